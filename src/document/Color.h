// A display colour of the document (layer colours), independent of any GUI toolkit.
#pragma once

namespace qv {

// An sRGB colour, each component 0 … 1.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    friend constexpr bool operator==(const Color&, const Color&) = default;

    // The teal used for objects whose layer has no readable colour.
    static constexpr Color systemTeal() { return Color{48 / 255.0, 176 / 255.0, 199 / 255.0, 1}; }
};

}  // namespace qv
