// Lines of a text as the G-code and program writers count them.
#include "document/TextLines.h"

#include "document/TextList.h"

namespace qv {

std::vector<std::string_view> splitLines(std::string_view text) { return splitKeepingEmpty(text, '\n'); }

std::string joinLines(const std::vector<std::string>& lines) {
    size_t size = 0;
    for (const std::string& line : lines) size += line.size() + 1;
    std::string text;
    text.reserve(size);
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

}  // namespace qv
