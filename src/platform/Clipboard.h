// The system clipboard as the shape commands use it: text under the program's own type for copied shapes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The private clipboard type of copied drawing objects.
inline constexpr std::string_view shapesMimeType = "application/x-quorvane-shapes";

// Implemented for the desktop (platform/qt) and headless (platform/headless).
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Empties the clipboard, then puts the text there under the shapes type.
    virtual void setShapes(const std::string& text) = 0;
    // The text under the shapes type; none when the clipboard holds none.
    virtual std::optional<std::string> shapes() const = 0;
};

}  // namespace qv
