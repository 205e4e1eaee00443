// Helpers shared by the path machinery tests: settings and rings.
#pragma once

#include <vector>

#include "cam/PathBuilder.h"

namespace qv::test {

// Plunge 100, feed 1000, clearance 5, stock top 0, a 3 mm tool; the target depth is the last level.
inline AdvancedCAM::PathSettings pathSettings(std::vector<double> levels) {
    AdvancedCAM::PathSettings s;
    s.plunge = 100;
    s.feed = 1000;
    s.clearance = 5;
    s.stockTop = 0;
    s.targetDepth = levels.back();
    s.toolDiameter = 3;
    s.levels = std::move(levels);
    return s;
}

// The rectangle's corners counter-clockwise from (x0, y0).
inline std::vector<V> square(double x0, double y0, double x1, double y1) {
    return {V(x0, y0), V(x1, y0), V(x1, y1), V(x0, y1)};
}

}  // namespace qv::test
