// The involute spur gear outline.
#include <cmath>
#include <numbers>

#include "generators/Generators.h"
#include "platform/CAMError.h"

namespace qv::Generators {

// Builds the closed gear outline tooth by tooth, counter-clockwise about the origin. One flank
// table of radii and half-tooth angles is computed first, then mirrored about each tooth's centre
// angle: up one flank, across the tip, down the other. Root points and a bulge towards the next
// tooth are added only when the base circle lies outside the root circle.
std::vector<V> spurGear(double module, int teeth, double pressureAngle, int pointsPerFlank) {
    if (!(module > 0) || !std::isfinite(module) || teeth < 6 || teeth > 400 || !(pressureAngle >= 10) ||
        !(pressureAngle <= 30) || pointsPerFlank < 1)
        throw CAMError(std::string(gearMessage));
    const double pi = std::numbers::pi;
    const double alpha = pressureAngle * pi / 180;
    const int n = pointsPerFlank;
    const double rp = teeth * module / 2;
    const double rb = rp * std::cos(alpha);
    const double rf = std::max(rp - 1.25 * module, 0.1);
    const double ra = rp + module;
    // An involute does not exist inside its base circle, so the flank starts at the larger radius.
    const double r0 = std::max(rb, rf);
    const double involuteAlpha = std::tan(alpha) - alpha;

    // The flank table, the same for every tooth: radius and half-tooth angle.
    std::vector<double> radius(n + 1), half(n + 1);
    for (int j = 0; j <= n; ++j) {
        radius[j] = r0 + (ra - r0) * j / n;
        // Capping at 1 keeps rounding at the base circle from turning acos into NaN.
        const double phi = std::acos(std::min(rb / radius[j], 1.0));
        half[j] = pi / (2 * teeth) + involuteAlpha - (std::tan(phi) - phi);
    }
    const bool rootArcs = rb > rf;
    const auto at = [](double r, double angle, double bulge = 0) {
        return V(r * std::cos(angle), r * std::sin(angle), 0, bulge);
    };
    std::vector<V> outline;
    outline.reserve(static_cast<size_t>(teeth) * (2 * static_cast<size_t>(n) + 4));
    for (int i = 0; i < teeth; ++i) {
        const double gamma = 2 * pi * i / teeth;
        if (rootArcs) outline.push_back(at(rf, gamma - half[0]));
        for (int j = 0; j <= n; ++j) outline.push_back(at(radius[j], gamma - half[j]));
        for (int j = n; j >= 0; --j) outline.push_back(at(radius[j], gamma + half[j]));
        // A bulge is the tangent of a quarter of the arc's angle, here the gap left between two
        // neighbouring teeth.
        if (rootArcs) outline.push_back(at(rf, gamma + half[0], std::tan((2 * pi / teeth - 2 * half[0]) / 4)));
    }
    return outline;
}

}  // namespace qv::Generators
