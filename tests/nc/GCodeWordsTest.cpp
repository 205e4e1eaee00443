// The words of a G-code line: a comment left open or opened inside another is reported, and the words
// read are the same whether or not the report is asked for (the program check reads them without it), and
// where each character outside the words starts.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "nc/GCodeWords.h"

namespace qv {
namespace {

std::string letters(const std::vector<GCode::Word>& words) {
    std::string out;
    for (const GCode::Word& word : words) out += std::string(word.text) + ";";
    return out;
}

TEST(GCodeWords, CommentFaultsAreReportedAndTheWordsStayTheSame) {
    struct Case {
        std::string line;
        std::string words;
        std::optional<std::string> fault;  // the comment reported
        bool open = false;
    };
    const std::vector<Case> cases = {
        {"G1 X1 (note) Y2", "G1;X1;Y2;", std::nullopt},
        {"G1 Y30 (note", "G1;Y30;", "(note", true},
        {"(a (b) G1 X1", "G1;X1;", "(a (b)", false},
        {"G1 X1 (a)(b (c)", "G1;X1;", "(b (c)", false},
        {"G1 X1 ; (open", "G1;X1;", std::nullopt},
        {"(ok) G0 (open", "G0;", "(open", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<GCode::Word> plain, checked;
        GCode::words(c.line, plain);
        std::optional<std::string_view> stray;
        std::optional<GCode::CommentFault> fault;
        GCode::words(c.line, checked, &stray, &fault);
        EXPECT_EQ(letters(plain), c.words);
        EXPECT_EQ(letters(checked), c.words);
        ASSERT_EQ(fault.has_value(), c.fault.has_value());
        if (fault) {
            EXPECT_EQ(std::string(fault->text), *c.fault);
            EXPECT_EQ(fault->open, c.open);
        }
    }
}

TEST(GCodeWords, StraysAreWhereEachCharacterOutsideWordsStarts) {
    struct Case {
        std::string line;
        std::vector<size_t> strays;
    };
    // "ż" is two bytes, "€" three; a byte that starts no UTF-8 sequence stands alone.
    const std::vector<Case> cases = {
        {"G1 X1 Y2", {}},
        {"% G1 X1", {0}},
        {"#1=2 G1 X#1", {0, 1, 2, 3, 9, 10}},
        {"G1 ż€X1 (ż) / ; #", {3, 5, 16}},
        {"\xC3X1 \xFF", {0, 4}},
        {"(open # ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<GCode::Word> plain, found;
        std::optional<std::string_view> stray;
        std::vector<size_t> strays = {99};
        GCode::words(c.line, plain);
        GCode::words(c.line, found, &stray, nullptr, &strays);
        EXPECT_EQ(letters(found), letters(plain));
        EXPECT_EQ(strays, c.strays);
        ASSERT_EQ(stray.has_value(), !c.strays.empty());
        if (stray) {
            EXPECT_EQ(stray->data(), c.line.data() + c.strays.front());
        }
    }
}

}  // namespace
}  // namespace qv
