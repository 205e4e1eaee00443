// Closed contours the benchmarks are measured on.
#pragma once

#include <cmath>
#include <numbers>
#include <vector>

#include "document/V.h"

namespace qv::bench {

// A closed wavy contour around (cx, cy): radius r + a sin(k t), n vertices, counter-clockwise.
inline std::vector<V> wavy(double cx, double cy, double r, double a, int k, int n) {
    std::vector<V> ring;
    ring.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = 2 * std::numbers::pi * i / n;
        const double rr = r + a * std::sin(k * t);
        ring.emplace_back(cx + rr * std::cos(t), cy + rr * std::sin(t));
    }
    return ring;
}

// A regular n-gon of radius r about (cx, cy), counter-clockwise.
inline std::vector<V> circle(double cx, double cy, double r, int n) { return wavy(cx, cy, r, 0, 0, n); }

}  // namespace qv::bench
