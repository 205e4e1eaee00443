// The NC preview table's rows as offsets into the program text.
#include "app/NCPreviewSource.h"

#include <cstring>
#include <limits>
#include <utility>

#include "platform/CAMError.h"

namespace qv {

NCPreviewSource::NCPreviewSource(std::string text) : text_(std::move(text)) {
    QV_ASSERT(text_.size() < std::numeric_limits<std::uint32_t>::max());
    size_t rows = 1;
    for (const char* p = text_.data(), *end = p + text_.size();
         (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) != nullptr; ++p)
        ++rows;
    starts_.reserve(rows);
    starts_.push_back(0);
    for (size_t at = text_.find('\n'); at != std::string::npos; at = text_.find('\n', at + 1))
        starts_.push_back(static_cast<std::uint32_t>(at + 1));
}

std::string_view NCPreviewSource::line(size_t row) const {
    const size_t start = starts_[row];
    const size_t end = row + 1 < starts_.size() ? starts_[row + 1] - 1 : text_.size();
    return std::string_view(text_).substr(start, end - start);
}

std::optional<std::string> NCPreviewSource::value(std::string_view column, std::int64_t row) const {
    if (row < 0 || static_cast<std::uint64_t>(row) >= starts_.size()) return std::nullopt;
    if (column == lineColumn) return std::to_string(row + 1);
    return std::string(line(static_cast<size_t>(row)));
}

}  // namespace qv
