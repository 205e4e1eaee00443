// Deep pocket passes offset only from the input that can reach them, against the same passes offset from
// the whole input: within 0.001 mm of them and never outside them, on the benchmark outlines and on 500
// generated outlines with islands.
#include <gtest/gtest.h>

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "geometry/CulledOffset.h"
#include "geometry/KernelPrep.h"

namespace qv {
namespace {

using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

constexpr double grid = 100000;  // grid units per mm
constexpr double arcTolerance = 0.002 * grid;

// A closed outline around (cx, cy) mm: radius r (1 + a1 sin(k1 t + p1) + a2 sin(k2 t + p2)), n points.
Path outline(double cx, double cy, double r, double a1, int k1, double p1, double a2, int k2, double p2, int n) {
    Path ring;
    for (int i = 0; i < n; ++i) {
        const double t = 2 * std::numbers::pi * i / n;
        const double rr = r * (1 + a1 * std::sin(k1 * t + p1) + a2 * std::sin(k2 * t + p2));
        ring.emplace_back(std::llround((cx + rr * std::cos(t)) * grid), std::llround((cy + rr * std::sin(t)) * grid));
    }
    return ring;
}

Paths clip(const Paths& a, const Paths& b, ClipperLib::ClipType type) {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(a, ClipperLib::ptSubject, true);
    clipper.AddPaths(b, ClipperLib::ptClip, true);
    Paths out;
    clipper.Execute(type, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return out;
}

Paths canonical(const Paths& paths) {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(paths, ClipperLib::ptSubject, true);
    Paths out;
    clipper.Execute(ClipperLib::ctUnion, out, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    return out;
}

Paths grown(const Paths& paths, double by) {
    ClipperLib::ClipperOffset offsetter(2.0, arcTolerance);
    offsetter.AddPaths(paths, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    Paths out;
    offsetter.Execute(out, by);
    return out;
}

// Culled rings against whole-input rings: no part of the culled region more than two grid units
// outside the whole one, and the whole one within 0.001 mm of the culled one. Empty text when they
// agree.
std::string compare(const Paths& culled, const Paths& whole) {
    if (culled.empty() != whole.empty()) return "one is empty";
    if (!clip(culled, grown(whole, 2), ClipperLib::ctDifference).empty()) return "culled reaches outside";
    // Slivers a grid unit or two thin, which the Booleans leave along touching edges, do not count.
    if (!grown(clip(whole, grown(culled, 0.001 * grid), ClipperLib::ctDifference), -2).empty())
        return "whole reaches farther than 0.001 mm beyond culled";
    return {};
}

// Every pass from the third on, offset from the input that reaches the pass two before, against the
// same pass from the whole input; how many passes left vertices out.
int checkPocket(const Paths& input, double radius, double step, const std::string& name) {
    const RCKernel::OffsetInput prepared = RCKernel::prepareOffsetInput(canonical(input), arcTolerance);
    std::vector<Paths> passes;
    int culledPasses = 0;
    for (int i = 0;; ++i) {
        const double delta = -(radius + i * step) * grid;
        passes.push_back(RCKernel::roundOffset(prepared, delta, arcTolerance));
        if (passes.back().empty()) break;
        if (i < 2) continue;
        const double earlierDelta = -(radius + (i - 2) * step) * grid;
        const Paths culled = RCKernel::culledRoundOffset(prepared, delta, arcTolerance, passes[i - 2], earlierDelta);
        const std::string fault = compare(culled, passes[i]);
        EXPECT_EQ(fault, "") << name << " pass " << i;
        if (!fault.empty()) return culledPasses;
        culledPasses += culled != passes[i];
    }
    return culledPasses;
}

TEST(CulledOffset, BenchmarkOutlinesKeepTheirPasses) {
    Paths islands{outline(0, 0, 100, 0.04, 12, 0, 0, 1, 0, 3000)};
    for (int i = 0; i < 20; ++i) {
        const double angle = 2 * std::numbers::pi * i / 20, at = i % 2 ? 40 : 70;
        islands.push_back(outline(at * std::cos(angle), at * std::sin(angle), 6, 0.5 / 6, 5, 0, 0, 1, 0, 100));
    }
    checkPocket(islands, 1.506, 1.2, "islands");
    EXPECT_GT(checkPocket({outline(0, 0, 45, 2.0 / 45, 6, 0, 0, 1, 0, 16000)}, 1.506, 1.2, "smooth"), 0);
}

// Fewer generated outlines under the sanitizers, which run the offsets many times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kGeneratedShapes = 100;
#else
constexpr int kGeneratedShapes = 500;
#endif

// Outlines of two harmonics with up to three islands (touching or overlapping ones included), varied
// tool radius and step.
TEST(CulledOffset, GeneratedOutlinesKeepTheirPasses) {
    std::mt19937 random(46);
    const auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    const auto integer = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    int culled = 0;
    for (int shape = 0; shape < kGeneratedShapes; ++shape) {
        const double r = uniform(5, 25);
        Paths input{outline(0, 0, r, uniform(0, 0.3), integer(2, 9), uniform(0, 6.3), uniform(0, 0.1), integer(5, 30),
                            uniform(0, 6.3), integer(60, 300))};
        for (int k = integer(0, 3); k > 0; --k) {
            const double at = uniform(0, 0.5 * r), angle = uniform(0, 6.3);
            input.push_back(outline(at * std::cos(angle), at * std::sin(angle), uniform(0.3, 0.15 * r), uniform(0, 0.3),
                                    integer(2, 6), uniform(0, 6.3), 0, 1, 0, integer(4, 80)));
        }
        const double radius = uniform(0.2, 3);
        culled += checkPocket(input, radius, radius * uniform(0.2, 1), "shape " + std::to_string(shape));
        if (HasFailure()) return;
    }
    EXPECT_GT(culled, kGeneratedShapes / 5);  // the cull is exercised, not skipped
}

}  // namespace
}  // namespace qv
