// The tangent arc that rounds the corner between two straight segments.
#include "sketch/FilletGeometry.h"

#include <algorithm>
#include <cmath>

#include "document/DrawingNumber.h"
#include "platform/CAMError.h"

namespace qv {

// Works from unit vectors that point from the corner along both segments: the angle between them
// gives the distance to the two tangent points, and the turning direction gives the sign of the
// bulge.
FilletPoints filletPoints(const V& a, const V& c, const V& b, double r, double scale) {
    const double la = (a - c).length();
    const double lb = (b - c).length();
    if (!(la > 1e-9) || !(lb > 1e-9)) throw CAMError("Narożnik ma odcinek zerowej długości.");
    const V u1 = (a - c) * (1 / la);
    const V u2 = (b - c) * (1 / lb);
    const double theta = std::acos(std::clamp(u1.x * u2.x + u1.y * u2.y, -1.0, 1.0));
    if (!(theta > 1e-6 && theta < 3.141591653589793))
        throw CAMError("Odcinki są współliniowe — tu nie ma narożnika do zaokrąglenia.");
    const double half = std::tan(theta / 2);
    // At a right angle half is 1, so r = 5 puts both tangent points 5 from the corner.
    const double t = r / half;
    const double lim = std::min(la, lb);
    if (!(t <= lim + 1e-9))
        throw CAMError("Promień za duży dla tego narożnika. Największy możliwy: R" + drawingNumber(lim * half * scale) +
                       ".");
    FilletPoints out;
    out.first = c + u1 * t;
    out.second = c + u2 * t;
    // Counter-clockwise when the path turns left at the corner.
    const double turn = cross(c - a, b - c);
    // The arc sweeps pi minus theta: a right-angled left turn sweeps 90 degrees and gets the bulge
    // tan(22.5°), about 0.414.
    const double sweep = (turn >= 0 ? 1 : -1) * (3.141592653589793 - theta);
    out.bulge = std::tan(sweep / 4);
    out.largest = lim * half;
    return out;
}

}  // namespace qv
