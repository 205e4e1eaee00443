// Counting user-perceived characters in UTF-8 text.
#include <gtest/gtest.h>

#include "document/Utf8.h"

using namespace qv;

TEST(Utf8, CharacterCountJoinsMarksSequencesAndFlags) {
    struct Case {
        const char* text;
        size_t count;
    };
    const Case cases[] = {
        {"", 0},
        {"Frez płaski Ø3", 14},
        {"e\xCC\x81", 1},                                       // e + combining acute
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 1},                // thumbs up + skin tone
        {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", 1},    // man ZWJ woman
        {"\xF0\x9F\x87\xB5\xF0\x9F\x87\xB1\xF0\x9F\x87\xA9", 2}, // PL flag + a lone indicator
        {"a\r\nb", 3},
        {"a\xFF" "b", 3},                                       // an invalid byte counts once
    };
    for (const Case& c : cases) EXPECT_EQ(characterCount(c.text), c.count) << c.text;
}
