// The NC preview table's rows: split at every line feed, empty pieces kept, rows outside give nothing.
#include <gtest/gtest.h>

#include "app/NCPreviewSource.h"

namespace qv::test {
namespace {

// Builds a source from each sample text, checks its row count, then reads the "code" and "line"
// columns inside the range and just past both ends.
TEST(NCPreviewSource, RowsAreThePiecesBetweenLineFeeds) {
    struct Case {
        std::string text;
        std::vector<std::string> rows;
    };
    // Rows are one more than the line feeds: three feeds after M30 make four rows, the last empty,
    // and a carriage return stays in its row.
    const Case cases[] = {
        {"", {""}},
        {"G0 X1", {"G0 X1"}},
        {"G21\n  (komentarz)\nM30\n", {"G21", "  (komentarz)", "M30", ""}},
        {"\n\n", {"", "", ""}},
        {"a\r\nb", {"a\r", "b"}},
    };
    for (const Case& c : cases) {
        const NCPreviewSource source(c.text);
        ASSERT_EQ(source.rowCount(), c.rows.size()) << c.text;
        for (size_t row = 0; row < c.rows.size(); ++row) {
            EXPECT_EQ(source.value("code", static_cast<std::int64_t>(row)), c.rows[row]);
            // Rows count from 0 but their labels from 1, so row 0 reads "1".
            EXPECT_EQ(source.value("line", static_cast<std::int64_t>(row)), std::to_string(row + 1));
        }
        // The nearest indices outside: -1 and the row count itself, 1 for the empty text.
        for (std::int64_t outside : {std::int64_t{-1}, static_cast<std::int64_t>(c.rows.size())}) {
            EXPECT_FALSE(source.value("line", outside));
            EXPECT_FALSE(source.value("code", outside));
        }
    }
}

}  // namespace
}  // namespace qv::test
