// The words of a G-code line: a comment left open or opened inside another is reported, and the words
// read are the same whether or not the report is asked for (the program check reads them without it).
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

}  // namespace
}  // namespace qv
