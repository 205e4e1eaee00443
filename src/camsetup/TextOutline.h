// Text turned into closed outline rings in drawing millimetres, for contours and V-carving.
#pragma once

#include <string_view>
#include <vector>

#include "document/V.h"

namespace qv {
class FontSession;
}

namespace qv::TextOutline {

// The letters' cap height is below this, mm.
inline constexpr double maxHeight = 5000;

// One element of a glyph outline path, in path units.
struct PathElement {
    enum Kind { moveTo, lineTo, quadTo, cubicTo, close };
    Kind kind = moveTo;
    V p;   // the target point (unused by close)
    V c1;  // quadTo: the control point; cubicTo: the first control point
    V c2;  // cubicTo: the second control point

    static PathElement move(V to) { return {moveTo, to, {}, {}}; }
    static PathElement line(V to) { return {lineTo, to, {}, {}}; }
    static PathElement quad(V control, V to) { return {quadTo, to, control, {}}; }
    static PathElement cubic(V control1, V control2, V to) { return {cubicTo, to, control1, control2}; }
    static PathElement closing() { return {close, {}, {}, {}}; }
};
using Path = std::vector<PathElement>;

// A ring: points with z 0 and bulge 0, implicitly closed (the last point does not repeat the first).
using Ring = std::vector<V>;

// The closed sub-paths of a path as rings. Every curve becomes 2 to 64 segments, more for longer
// curves and finer tolerances (tolerance in path units, at least 0.0001); a repeated closing point
// is dropped and so is any sub-path left with fewer than three points. Never throws.
std::vector<Ring> flatten(const Path& path, double tolerance);

// The outline rings of a text in a font by name (a PostScript name such as "Helvetica-Bold", a full
// name or a family, resolved by resolveFont, with fallback fonts for characters the font lacks). height is the cap height in mm; origin is the baseline start of the
// first line (x and y used); each "\n" starts a new line one line pitch lower. Rings keep the
// font's winding and carry no nesting: holes of letters are separate rings. Throws CAMError
// "Wpisz tekst." for blank text, "Wysokość liter musi być dodatnia." unless height > 0, "Wysokość liter
// musi być mniejsza niż 5000 mm." unless height < maxHeight, unknownFontMessage for a name that resolves
// to no font, "Czcionka nie dała konturów dla tego tekstu." when no glyph has an outline, and
// coordinateTooLargeMessage when the letters would reach beyond the drawing's limit.
std::vector<Ring> rings(std::string_view text, std::string_view font, double height, V origin,
                        double tolerance = 0.01);
// The same with the fonts of a session that the caller keeps, so that many texts open each font once.
std::vector<Ring> rings(FontSession& fonts, std::string_view text, std::string_view font, double height, V origin,
                        double tolerance = 0.01);

}  // namespace qv::TextOutline
