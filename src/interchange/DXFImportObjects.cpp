// The objects a DXF import makes before they become document elements, and the lengths of their texts.
#include "interchange/DXFImportObjects.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "document/NumberText.h"
#include "platform/CAMError.h"

namespace qv::dxfimport {

namespace {

// Bytes of the parts of a written element that serializedBytesAtMost counts: `<name a="v">…</name>`.
constexpr size_t elementBytesOf(std::string_view name) { return 2 * name.size() + 5; }
constexpr size_t attrBytesOf(std::string_view name) { return name.size() + 4; }
size_t pointTextBytes(const V& p) { return generalBytes(p.x, 12) + 1 + generalBytes(p.y, 12); }
size_t digitCount(long long id) { return std::to_string(id).size(); }

}  // namespace

bool inRange(double x, double y) {
    return std::isfinite(x) && std::isfinite(y) && std::fabs(x) < dxfRangeLimit && std::fabs(y) < dxfRangeLimit;
}

std::string pointText(double x, double y) { return formatGeneral(x, 12) + "," + formatGeneral(y, 12); }

// Characters that XML cannot hold in an attribute (control characters other than tab) become "_".
std::string xmlSafeName(std::string name) {
    for (char& ch : name)
        if (static_cast<unsigned char>(ch) < 0x20 && ch != '\t') ch = '_';
    return name;
}

// Coordinates as the document keeps them: written with 12 significant digits and read back.
double asWritten(double value) {
    // Integers below 10¹² and every number whose shortest exact text has at most 12 significant digits
    // come back unchanged (the 12-digit text is that text), which is most of a drawing.
    if (std::fabs(value) < 1e12 && value == std::trunc(value)) return value;
    char buffer[64];
    const auto shortest = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    QV_ASSERT(shortest.ec == std::errc());
    int digits = 0;
    for (const char* c = buffer; c != shortest.ptr && *c != 'e'; ++c) digits += *c >= '0' && *c <= '9' ? 1 : 0;
    if (digits <= 12) return value;
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 12);
    QV_ASSERT(written.ec == std::errc());
    return parseDouble(std::string_view(buffer, static_cast<size_t>(written.ptr - buffer))).value_or(value);
}

// The length of formatGeneral(value, precision) for a finite value, without building the text.
size_t generalBytes(double value, int precision) {
    char buffer[40];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    QV_ASSERT(written.ec == std::errc());
    return static_cast<size_t>(written.ptr - buffer);
}

// The length of number(value), which a joined contour writes its coordinates with.
size_t numberBytes(double value) { return std::fabs(value) < 1e-10 ? 1 : generalBytes(value, 10); }

// Whether two vertices are one point in the document: written with 12 significant digits and read back,
// they lie closer than the join's shortest segment (a segment it passes over). Rounding to 12 digits
// moves a coordinate by at most 5e-12 of its size, so vertices farther apart are told apart unwritten.
bool samePointAsWritten(const V& p, const V& q) {
    const double reach = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(q.x), std::fabs(q.y)});
    if (std::hypot(p.x - q.x, p.y - q.y) > 1e-12 + 2e-11 * reach) return false;
    return std::hypot(asWritten(p.x) - asWritten(q.x), asWritten(p.y) - asWritten(q.y)) < 1e-12;
}

bool flattens(const Affine2& map) {
    // The singular values of [a c; b d], taken on the entries divided by the largest (no overflow):
    // σmax² = (F² + √(F⁴ − 4·det²)) / 2 and σmin·σmax = |det|.
    const double largest = std::max({std::fabs(map.a), std::fabs(map.b), std::fabs(map.c), std::fabs(map.d)});
    if (!(largest > 0)) return true;
    const double a = map.a / largest, b = map.b / largest, c = map.c / largest, d = map.d / largest;
    const double f2 = a * a + b * b + c * c + d * d, det = std::fabs(a * d - b * c);
    const double maxSquared = (f2 + std::sqrt(std::max(0.0, f2 * f2 - 4 * det * det))) / 2;
    return det <= writtenRelativeStep * maxSquared;
}

// The bytes serializedBytesAtMost gives for element(object, id): what the object adds to the saved
// project, exactly, from the lengths of its number texts.
size_t elementBytes(Emission::Kind kind, bool closed, std::span<const V> points, double diameter, long long degree,
                    std::span<const double> knots, std::span<const double> weights, long long id) {
    size_t bytes = attrBytesOf("id") + digitCount(id) + elementBytesOf("mat") + attrBytesOf("m") + 8;
    switch (kind) {
        case Emission::Kind::pline:
            bytes += elementBytesOf("pline") + attrBytesOf("Closed") + (closed ? 4 : 5) + elementBytesOf("pts");
            for (const V& p : points) {
                bytes += vertexElementBytes + pointTextBytes(p) + 2;
                if (std::fabs(p.bulge) > 1e-15) bytes += attrBytesOf("b") + generalBytes(p.bulge, 12);
            }
            break;
        case Emission::Kind::circle:
            bytes += elementBytesOf("circle") + attrBytesOf("c") + pointTextBytes(points[0]) + 2 + attrBytesOf("d") +
                     generalBytes(diameter, 12);
            break;
        case Emission::Kind::points:
            bytes += elementBytesOf("points") + elementBytesOf("pts");
            for (const V& p : points) bytes += vertexElementBytes + pointTextBytes(p);
            break;
        case Emission::Kind::spline:
            bytes += elementBytesOf("spline") + attrBytesOf("deg") + digitCount(degree) + attrBytesOf("flags") + 1 +
                     elementBytesOf("knots") + elementBytesOf("weights") + elementBytesOf("ctrl");
            for (const double k : knots) bytes += elementBytesOf("k") + generalBytes(k, 12);
            for (const double w : weights) bytes += elementBytesOf("w") + generalBytes(w, 12);
            for (const V& p : points) bytes += vertexElementBytes + pointTextBytes(p) + 2;
            break;
    }
    return bytes;
}

// The bytes serializedBytesAtMost gives for the joined contour's element (newPolylineElement).
size_t joinedBytes(std::span<const V> points, bool closed, long long id) {
    size_t bytes = elementBytesOf("pline") + attrBytesOf("id") + digitCount(id) + attrBytesOf("Closed") +
                   (closed ? 4 : 5) + elementBytesOf("mat") + attrBytesOf("m") + 8 + elementBytesOf("pts");
    for (const V& p : points) {
        bytes += vertexElementBytes + numberBytes(p.x) + 1 + numberBytes(p.y) + 2;
        if (std::fabs(p.bulge) > 1e-15) bytes += attrBytesOf("b") + generalBytes(p.bulge, 17);
    }
    return bytes;
}

}  // namespace qv::dxfimport
