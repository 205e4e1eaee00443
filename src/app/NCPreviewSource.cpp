// The NC preview table's rows as offsets into the program text.
#include "app/NCPreviewSource.h"

#include <cstring>
#include <limits>
#include <utility>

#include "platform/CAMError.h"

namespace qv {

NCPreviewSource::NCPreviewSource(std::string text) : text_(std::move(text)) {
    QV_ASSERT(text_.size() < std::numeric_limits<std::uint32_t>::max());
    // One pass over the bytes; the first guess of the row count is a short G-code line's length.
    starts_.reserve(text_.size() / 24 + 1);
    starts_.push_back(0);
    const char* const begin = text_.data();
    const char* const end = begin + text_.size();
    for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) != nullptr;)
        starts_.push_back(static_cast<std::uint32_t>(++p - begin));
    starts_.shrink_to_fit();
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
