// The numeric order of object ids.
#include "document/IDOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qv {
namespace {

// Pins numericIDOrder, the comparison used to sort object ids: ids that are whole integers come
// first by value, the others follow by their text. Equal values such as "007" and "7" are ordered
// by text, while equal ids compare false both ways, as std::sort requires. An empty id or one with
// a trailing blank is text.
TEST(IDOrder, NumbersFirstByValueThenByText) {
    struct Case {
        std::string a, b;
        bool before;
    };
    const std::vector<Case> cases = {
        {"9", "10", true},   {"10", "9", false},  {"10", "x", true},  {"x", "10", false},
        {"a", "b", true},    {"b", "a", false},   {"7", "7", false},  {"x", "x", false},
        {"007", "7", true},  {"7", "007", false}, {"-3", "2", true},  {"+5", "6", true},
        {"", "1", false},    {"1", "", true},     {"", "a", true},
        // Beyond 64 bits an id counts as the largest integer, so it sorts among the texts.
        {"99999999999999999999", "5", false},     {"99999999999999999999", "a", true},
        {"9223372036854775807", "a", true},       {"1 ", "2", false},
    };
    for (const Case& c : cases) EXPECT_EQ(numericIDOrder(c.a, c.b), c.before) << c.a << " < " << c.b;
}

TEST(IDOrder, SortsAnyOrderOfIdsTheSameWay) {
    std::vector<std::string> ids = {"b", "10", "2", "a", "007", "7", "-1", "x1"};
    const std::vector<std::string> expected = {"-1", "2", "007", "7", "10", "a", "b", "x1"};
    do {
        std::vector<std::string> sorted = ids;
        std::sort(sorted.begin(), sorted.end(), numericIDOrder);
        // ASSERT stops at the first order that fails, so one fault is not reported for each
        // further permutation.
        ASSERT_EQ(sorted, expected);
    } while (std::next_permutation(ids.begin(), ids.begin() + 4));
}

}  // namespace
}  // namespace qv
