// The bulge of the circular arc through three points.
#include "sketch/ArcThroughPoints.h"

#include <cmath>

namespace qv {

std::optional<double> bulgeThrough(const V& p1, const V& p2, const V& p3) {
    const double g = 2 * (p1.x * (p2.y - p3.y) + p2.x * (p3.y - p1.y) + p3.x * (p1.y - p2.y));
    if (!(std::fabs(g) > 1e-12)) return std::nullopt;
    const double s1 = p1.x * p1.x + p1.y * p1.y;
    const double s2 = p2.x * p2.x + p2.y * p2.y;
    const double s3 = p3.x * p3.x + p3.y * p3.y;
    const double cx = (s1 * (p2.y - p3.y) + s2 * (p3.y - p1.y) + s3 * (p1.y - p2.y)) / g;
    const double cy = (s1 * (p3.x - p2.x) + s2 * (p1.x - p3.x) + s3 * (p2.x - p1.x)) / g;
    constexpr double twoPi = 6.283185307179586;
    auto turn = [&](const V& p) {
        const double a1 = std::atan2(p1.y - cy, p1.x - cx);
        double d = std::fmod(std::atan2(p.y - cy, p.x - cx) - a1, twoPi);
        if (d < 0) d += twoPi;
        return d;
    };
    const double e = turn(p3);
    const double m = turn(p2);
    // The through point on the counter-clockwise way from start to end makes the arc counter-clockwise.
    const double sweep = m < e ? e : -(twoPi - e);
    const double bulge = std::tan(sweep / 4);
    if (!std::isfinite(bulge) || std::fabs(bulge) >= 1e6) return std::nullopt;
    return bulge;
}

}  // namespace qv
