// Object matrices and the expansion of bulge arcs into points.
#include "document/Matrix.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "document/NumberText.h"
#include "document/Xml.h"

namespace qv {

// Reads, writes and combines column-major matrices, where element column * 4 + row is used and the
// translation sits in elements 12 to 14, and expands bulge segments into points. A segment's bulge
// is carried by its start point. arcPoints takes the arc from bulgeArc, which gets its centre from
// bulgeCentre, and then samples it through BulgeArc::at.
const Matrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

std::optional<Matrix> parseMatrix(std::string_view text) {
    if (text == "Identity") return identity;
    Matrix m{};
    size_t count = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t next = whitespaceEnd(text, pos);
        if (next != pos) {
            pos = next;
            continue;
        }
        size_t end = pos;
        while (end < text.size() && whitespaceEnd(text, end) == end) ++end;
        // A seventeenth value must be refused before the write below, which would otherwise go
        // past the end of the array.
        if (count == 16) return std::nullopt;
        auto value = parseDouble(text.substr(pos, end - pos));
        if (!value || !std::isfinite(*value)) return std::nullopt;
        m[count++] = *value;
        pos = end;
    }
    if (count != 16) return std::nullopt;
    return m;
}

std::optional<Matrix> matrix(const xmlNode* object) {
    xmlNode* mat = child(object, "mat");
    auto m = mat ? attr(mat, "m") : std::nullopt;
    if (!m) return identity;
    return parseMatrix(*m);
}

bool isAffine(const Matrix& m) { return m[3] == 0 && m[7] == 0 && m[11] == 0 && m[15] == 1; }

std::string matrixText(const Matrix& m) {
    std::string out;
    for (size_t i = 0; i < m.size(); ++i) {
        if (i) out += ' ';
        out += number(m[i]);
    }
    return out;
}

void setMatrix(xmlNode* object, const Matrix& m) { setAttr(ensure(object, "mat"), "m", matrixText(m)); }

Matrix multiplied(const Matrix& a, const Matrix& b) {
    Matrix out{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[column * 4 + k];
            out[column * 4 + row] = sum;
        }
    return out;
}

Matrix translation(double dx, double dy) {
    Matrix t = identity;
    t[12] = dx;
    t[13] = dy;
    return t;
}

Matrix turnAndScale(V pivot, double degrees, double scaleX, double scaleY) {
    // Whole turns come off exactly (fmod is exact) before the degrees become radians, so a turn far from
    // zero is the turn by its remainder rather than by the rounding of its product with π.
    const double radians = std::fmod(degrees, 360) * std::numbers::pi / 180;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double px = pivot.x;
    const double py = pivot.y;
    Matrix t = identity;
    t[0] = c * scaleX;
    t[1] = s * scaleX;
    t[4] = -s * scaleY;
    t[5] = c * scaleY;
    // The translation is the pivot minus its turned and scaled image, which keeps the pivot in
    // place. With pivot (10, 0), 90 degrees and scales of 1 it is (10, -10): the turn takes the
    // pivot to (0, 10), and the translation brings it back to (10, 0).
    t[12] = px - c * scaleX * px + s * scaleY * py;
    t[13] = py - s * scaleX * px - c * scaleY * py;
    return t;
}

V transform(const V& p, const Matrix& m) {
    return V(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
             m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

V bulgeCentre(const V& a, const V& b) {
    // Signed distance from the chord's midpoint to the centre, as a fraction of the chord. From
    // (0, 0) to (10, 0) with bulge 0.41421, a quarter circle, f is 0.5 and the centre is (5, 5).
    // Bulge 1 gives f = 0, a half circle centred on the chord. A zero bulge would divide by zero,
    // so callers must exclude it.
    const double f = (1 - a.bulge * a.bulge) / (4 * a.bulge);
    return V((a.x + b.x) / 2 - (b.y - a.y) * f, (a.y + b.y) / 2 + (b.x - a.x) * f);
}

BulgeArc bulgeArc(const V& a, const V& b) {
    BulgeArc arc;
    arc.centre = bulgeCentre(a, b);
    arc.radius = std::hypot(a.x - arc.centre.x, a.y - arc.centre.y);
    arc.start = std::atan2(a.y - arc.centre.y, a.x - arc.centre.x);
    arc.sweep = 4 * std::atan(a.bulge);
    return arc;
}

V BulgeArc::at(double t) const {
    const double angle = start + sweep * t;
    return V(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle));
}

std::vector<V> arcPoints(const V& a, const V& b, int maxSegments) {
    const double bulge = a.bulge;
    // Both tests must come before bulgeArc: a bulge near zero puts the centre extremely far away,
    // and coinciding ends leave no chord to build an arc on.
    if (std::fabs(bulge) < 1e-12 || std::hypot(b.x - a.x, b.y - a.y) < 1e-10) return {a, b};
    const BulgeArc arc = bulgeArc(a, b);
    const double r = arc.radius, sweep = arc.sweep;
    constexpr double maxStep = 0.1308996938995747;  // 7.5 degrees
    double step = maxStep;
    // A chord spanning angle s strays from its arc by r * (1 - cos(s / 2)); solving that for 0.01
    // gives this step. For r = 10 it is about 0.0894 radians, so a half circle takes 36 segments.
    // Below a radius of roughly 4.7 the 7.5 degree cap is the smaller step and decides.
    if (r > 0.01) step = std::clamp(2 * std::acos(std::clamp(1 - 0.01 / r, -1.0, 1.0)), 1e-5, maxStep);
    // An arc too large for doubles (no sweep to divide) gets the fewest segments.
    const double segments = std::ceil(std::fabs(sweep) / step);
    // The caller's maximum is first brought into 2 to 10000, because std::clamp needs its upper
    // bound to be no less than its lower one. A maximum of 0 or 1 therefore still gives 2
    // segments.
    const int n = static_cast<int>(std::isfinite(segments) ? std::clamp(segments, 2.0, std::clamp(static_cast<double>(maxSegments), 2.0, 10000.0)) : 2.0);
    std::vector<V> out;
    out.reserve(static_cast<size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double t = static_cast<double>(i) / n;
        const V p = arc.at(t);
        // Height runs linearly from a to b. The end points are computed from the arc too, so they
        // may differ from a and b in the last digits.
        out.emplace_back(p.x, p.y, a.z + (b.z - a.z) * t);
    }
    return out;
}

}  // namespace qv
