// A contour registered by a script for per-point queries: its points and its edges laid out for a fast
// distance loop.
#pragma once

#include <utility>
#include <vector>

namespace qv {

class ScriptContour {
public:
    // (x, y) points in mm; the contour is closed (the last point joins the first).
    explicit ScriptContour(std::vector<std::pair<double, double>> points);

    const std::vector<std::pair<double, double>>& points() const { return points_; }

    // Distance to the contour, positive inside (even-odd), negative outside, 0 on it; NaN for fewer
    // than 2 points.
    double signedDistance(double x, double y) const;
    // The lowest y where the vertical line at x crosses the contour; NaN where it does not.
    double lowestY(double x) const;

private:
    std::vector<std::pair<double, double>> points_;
    // Edge k runs from point k - 1 (the last point for k = 0) to point k: start, direction, and the
    // reciprocal of its squared length (0 for an edge of no length, whose nearest point is its start).
    std::vector<double> ax_, ay_, tx_, ty_, inverse2_;
};

}  // namespace qv
