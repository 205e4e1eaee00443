// The data of the NC preview table: a program's text split once into rows at every line feed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Keeps the text whole and the start offset of each row, so a program of millions of lines costs its bytes
// plus four bytes a row. Splitting keeps empty pieces: a text ending in a line feed has an empty last row,
// an empty text one empty row.
class NCPreviewSource {
public:
    // The identifier of the line-number column; every other identifier is the code column.
    static constexpr std::string_view lineColumn = "line";

    explicit NCPreviewSource(std::string text);

    size_t rowCount() const { return starts_.size(); }
    // The row's text without its line feed.
    std::string_view line(size_t row) const;
    // The table's value: the row number from 1 in the "line" column, else the row's text; none for a row
    // outside the table.
    std::optional<std::string> value(std::string_view column, std::int64_t row) const;
    // Bytes held: the text and the offsets.
    size_t bytes() const { return text_.capacity() + starts_.capacity() * sizeof(std::uint32_t); }

private:
    std::string text_;
    // Rows start at these offsets; the text is at most 4 GiB (programs stop far below that).
    std::vector<std::uint32_t> starts_;
};

}  // namespace qv
