// LinuxCNC's interpreter rs274 as the independent judge of --compare-nc: a program it refuses is refused,
// and two programs it runs cut the same when the canonical motions it makes of them, sampled finely, hold
// the same lowest level (every cut within the Z tolerance above the lowest point; arcs in every plane, an
// end off its circle cut as a spiral).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "interchange/RoundTrip.h"
#include "nc/Rs274.h"

namespace qv::test {

// The cutting path of a canonical listing in machine millimetres (work offsets added back), sampled every
// kStep mm or finer (a move of more than 1,000,000 samples more coarsely), and its lowest point.
struct CanonicalCut {
    std::vector<V> points;
    double minZ = INFINITY;
    double rounding = 0;  // mm: how far the listing's numbers (four decimals of its unit) may lie off
};

inline constexpr double kStep = 0.005;  // mm between the samples of the listing

inline CanonicalCut canonicalCut(const std::string& canonical) {
    CanonicalCut cut;
    double unit = 1;                                // mm per unit of the listing
    double g5x[3] = {0, 0, 0}, g92[3] = {0, 0, 0};  // in units of the listing
    int plane[3] = {0, 1, 2};                       // the arc plane's first and second axes and the one across
    V at(0, 0, 0);                                  // mm
    auto machine = [&](const double p[3]) {
        return V((p[0] + g5x[0] + g92[0]) * unit, (p[1] + g5x[1] + g92[1]) * unit, (p[2] + g5x[2] + g92[2]) * unit);
    };
    auto call = [](const std::string& line, const char* name) -> std::optional<std::vector<double>> {
        const size_t open = line.find(name);
        if (open == std::string::npos) return std::nullopt;
        return callArguments(line, open + std::string(name).size() - 1);
    };
    auto coordinate = [](V& p, int axis) -> double& { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; };
    auto add = [&cut](const V& p) {
        cut.points.push_back(p);
        cut.minZ = std::min(cut.minZ, p.z);
    };
    std::stringstream lines(canonical);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("USE_LENGTH_UNITS(") != std::string::npos) unit = line.find("INCHES") != std::string::npos ? 25.4 : 1;
        if (line.find("_FEED(") != std::string::npos) cut.rounding = std::max(cut.rounding, 0.00005 * unit);
        if (line.find("CANON_PLANE_XY") != std::string::npos) plane[0] = 0, plane[1] = 1, plane[2] = 2;
        if (line.find("CANON_PLANE_XZ") != std::string::npos) plane[0] = 2, plane[1] = 0, plane[2] = 1;
        if (line.find("CANON_PLANE_YZ") != std::string::npos) plane[0] = 1, plane[1] = 2, plane[2] = 0;
        if (const auto v = call(line, "SET_G5X_OFFSET(")) g5x[0] = v->at(1), g5x[1] = v->at(2), g5x[2] = v->at(3);
        if (const auto v = call(line, "SET_G92_OFFSET(")) g92[0] = v->at(0), g92[1] = v->at(1), g92[2] = v->at(2);
        if (const auto v = call(line, "STRAIGHT_TRAVERSE(")) {
            const double p[3] = {v->at(0), v->at(1), v->at(2)};
            at = machine(p);
        }
        if (const auto v = call(line, "STRAIGHT_FEED(")) {
            const double p[3] = {v->at(0), v->at(1), v->at(2)};
            const V to = machine(p);
            const double n = std::clamp(std::ceil(std::hypot(to.x - at.x, to.y - at.y) / kStep), 1.0, 1e6);
            for (double k = 0; k <= n; ++k) add(at + (to - at) * (k / n));
            at = to;
        }
        if (const auto v = call(line, "ARC_FEED(")) {
            // The ends and centre on the plane's first and second axes, the turns (positive
            // counter-clockwise) and the end across the plane, in the listing's units.
            double end[3], centre[3];
            end[plane[0]] = v->at(0), end[plane[1]] = v->at(1), end[plane[2]] = v->at(5);
            centre[plane[0]] = v->at(2), centre[plane[1]] = v->at(3), centre[plane[2]] = v->at(5);
            V to = machine(end), c = machine(centre);
            const double u0 = coordinate(at, plane[0]) - coordinate(c, plane[0]), v0 = coordinate(at, plane[1]) - coordinate(c, plane[1]);
            const double u1 = coordinate(to, plane[0]) - coordinate(c, plane[0]), v1 = coordinate(to, plane[1]) - coordinate(c, plane[1]);
            const double turns = v->at(4), r0 = std::hypot(u0, v0), r1 = std::hypot(u1, v1);
            const double a0 = std::atan2(v0, u0);
            double sweep = std::atan2(v1, u1) - a0;
            const double turn = 2 * std::numbers::pi;
            if (turns > 0) {
                while (sweep <= 1e-12) sweep += turn;
                sweep += turn * (turns - 1);
            } else {
                while (sweep >= -1e-12) sweep -= turn;
                sweep -= turn * (-turns - 1);
            }
            // The controller cuts a spiral when the end lies off the circle: the radius changes evenly.
            const double across0 = coordinate(at, plane[2]), across1 = coordinate(to, plane[2]);
            const double n = std::clamp(std::ceil(std::max(r0, r1) * std::fabs(sweep) / kStep), 2.0, 1e6);
            for (double k = 0; k <= n; ++k) {
                const double t = k / n, a = a0 + sweep * t, r = r0 + (r1 - r0) * t;
                V p;
                coordinate(p, plane[0]) = coordinate(c, plane[0]) + r * std::cos(a);
                coordinate(p, plane[1]) = coordinate(c, plane[1]) + r * std::sin(a);
                coordinate(p, plane[2]) = across0 + (across1 - across0) * t;
                add(p);
            }
            at = to;
        }
    }
    return cut;
}

// The samples of a cut at or below Z top, in the XY plane.
inline std::vector<V> canonicalLevel(const CanonicalCut& cut, double top) {
    std::vector<V> out;
    for (const V& p : cut.points)
        if (p.z <= top + 1e-9) out.emplace_back(p.x, p.y);
    return out;
}

enum class Outcome { same, differs, refused };

inline const char* outcomeName(Outcome outcome) {
    return outcome == Outcome::same ? "same" : outcome == Outcome::differs ? "differs" : "refused";
}

// What rs274 makes of a pair: refused when it refuses either program; else whether their lowest levels
// (one level when the lowest points lie within the Z tolerance of each other) lie within the comparison's
// band (0.02 mm) plus the samples' spacing. The listings' rounding widens each tolerance.
inline Outcome rs274Outcome(const Rs274Run& a, const Rs274Run& b) {
    if (a.status != 0 || b.status != 0) return Outcome::refused;
    const CanonicalCut cutA = canonicalCut(a.canonical), cutB = canonicalCut(b.canonical);
    if (cutA.points.empty() || cutB.points.empty()) return Outcome::differs;
    const double rounding = cutA.rounding + cutB.rounding;
    if (std::fabs(cutA.minZ - cutB.minZ) >= RoundTrip::ncZTolerance + rounding) return Outcome::differs;
    const double top = std::min(cutA.minZ, cutB.minZ) + RoundTrip::ncZTolerance + rounding;
    return RoundTrip::hausdorff(canonicalLevel(cutA, top), canonicalLevel(cutB, top)) <= 0.02 + kStep + rounding
               ? Outcome::same
               : Outcome::differs;
}

// What the comparison makes of a pair (the files a.nc and b.nc), and its refusal or report.
inline Outcome comparisonOutcome(const std::string& a, const std::string& b, std::string& said) {
    RoundTripReport report;
    said = thrownMessage([&] { report = RoundTrip::compareNC(RoundTrip::NCText{a, "a.nc"}, RoundTrip::NCText{b, "b.nc"}); });
    if (!said.empty()) return Outcome::refused;
    said = report.text();
    return report.problems == 0 ? Outcome::same : Outcome::differs;
}

}  // namespace qv::test
