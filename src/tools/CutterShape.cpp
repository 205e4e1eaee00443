// The cutting end of a cutter: flat, ball nose or V.
#include "tools/CutterShape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv {

// Treats the cutting end as a profile turned around the axis: heightAt() goes from distance to
// height and radiusAt() goes back, sharing this slope for a V.
double CutterShape::flankSpread(double vAngle) { return std::tan(vAngle * std::numbers::pi / 360); }

std::optional<double> CutterShape::heightAt(double distance) const {
    const double radius = diameter * 0.5;
    const double d = std::fabs(distance);
    // Written as a negated test so that NaN is refused too.
    if (!(d <= radius)) return std::nullopt;
    switch (kind) {
        case Kind::flat: return 0.0;
        case Kind::ball: return radius - std::sqrt(radius * radius - d * d);
        case Kind::vee: return d / flankSpread(vAngle);
    }
    return std::nullopt;
}

double CutterShape::radiusAt(double height) const {
    const double radius = diameter * 0.5;
    // At the tip only a flat cutter has width.
    if (!(height > 0)) return kind == Kind::flat ? radius : 0.0;
    switch (kind) {
        case Kind::flat: return radius;
        // With diameter 6 and height 1 this gives sqrt(5), about 2.24.
        case Kind::ball: return height >= radius ? radius : std::sqrt(height * (2 * radius - height));
        case Kind::vee: return std::min(radius, height * flankSpread(vAngle));
    }
    return radius;
}

}  // namespace qv
