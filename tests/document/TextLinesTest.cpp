// A text kept on one line of a line-based report.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "document/TextLines.h"
#include "document/Utf8.h"

using namespace qv;

TEST(OneLine, EscapesLineBreaksControlsAndTheBackslashOnly) {
    struct Case {
        std::string text;
        std::string line;
    };
    const Case cases[] = {
        {"Profil 1", "Profil 1"},
        {"Kieszeń „Ø6” — 90°", "Kieszeń „Ø6” — 90°"},
        {"A\nBLOKADA | fałszywa", "A\\nBLOKADA | fałszywa"},
        {"a\r\nb", "a\\r\\nb"},
        {"a\tb", "a\\tb"},
        {std::string("a\0b", 3), "a\\u0000b"},
        {"\x01\x1F\x7F", "\\u0001\\u001F\\u007F"},
        {"\v\f", "\\u000B\\u000C"},
        {"a\xC2\x85" "b", "a\\u0085b"},                      // NEL
        {"a\xE2\x80\xA8" "b\xE2\x80\xA9", "a\\u2028b\\u2029"},  // line and paragraph separators
        {"C:\\frezy\\n", "C:\\\\frezy\\\\n"},                   // a written "\n" stays apart from a line feed
        {"a\xFF" "b\xC3", "a\\xFFb\\xC3"},                      // bytes that start no character
    };
    for (const Case& c : cases) EXPECT_EQ(oneLine(c.text), c.line) << c.line;
}

// Every character gives printable ASCII or itself, never a control or a break, and no two texts give one
// line.
TEST(OneLine, NoCharacterBreaksTheLineAndNoTwoCharactersShareAForm) {
    std::set<std::string> seen;
    for (char32_t cp = 0; cp < 0x3000; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        std::string text;
        appendUtf8(text, cp);
        const std::string line = oneLine(text);
        EXPECT_TRUE(seen.insert(line).second) << static_cast<unsigned>(cp);
        for (size_t pos = 0; pos < line.size();) {
            const auto [shown, length] = decodeUtf8(line, pos);
            ASSERT_GT(length, 0u) << static_cast<unsigned>(cp);
            EXPECT_FALSE(shown < 0x20 || (shown >= 0x7F && shown <= 0x9F) || shown == 0x2028 || shown == 0x2029)
                << static_cast<unsigned>(cp);
            pos += length;
        }
    }
    EXPECT_NE(oneLine("\\n"), oneLine("\n"));
    EXPECT_NE(oneLine("\\u0000"), oneLine(std::string(1, '\0')));
}
