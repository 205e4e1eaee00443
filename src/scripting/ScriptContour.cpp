// Point queries against a script's registered contour.
#include "scripting/ScriptContour.h"

#include <algorithm>
#include <cmath>

namespace qv {

ScriptContour::ScriptContour(std::vector<std::pair<double, double>> points) : points_(std::move(points)) {
    const size_t n = points_.size();
    ax_.resize(n);
    ay_.resize(n);
    tx_.resize(n);
    ty_.resize(n);
    inverse2_.resize(n);
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        ax_[i] = points_[j].first;
        ay_[i] = points_[j].second;
        tx_[i] = points_[i].first - ax_[i];
        ty_[i] = points_[i].second - ay_[i];
        const double length2 = tx_[i] * tx_[i] + ty_[i] * ty_[i];
        inverse2_[i] = length2 > 0 ? 1 / length2 : 0;
    }
}

// Under the fuzzer's coverage instrumentation clang cannot vectorise the distance loop and says so as a
// warning; an instrumented build only runs slower for it.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wpass-failed"
#endif
double ScriptContour::signedDistance(double x, double y) const {
    const size_t n = points_.size();
    if (n < 2) return std::nan("");
    const double *ax = ax_.data(), *ay = ay_.data(), *tx = tx_.data(), *ty = ty_.data(), *inverse = inverse2_.data();
    // The nearest point of each edge: its start plus the clamped projection along it (the start itself
    // for an edge of no length).
    // Written without branches so that the loop runs on vector registers.
    double best = INFINITY;
#pragma omp simd reduction(min : best)
    for (size_t k = 0; k < n; ++k) {
        const double px = x - ax[k], py = y - ay[k];
        double w = (px * tx[k] + py * ty[k]) * inverse[k];
        w = w > 0 ? w : 0;
        w = w < 1 ? w : 1;
        const double dx = px - w * tx[k], dy = py - w * ty[k];
        const double d2 = dx * dx + dy * dy;
        best = d2 < best ? d2 : best;
    }
    // Even-odd crossings of the ray to the right; an end counts as above when its y is greater.
    bool inside = false;
    for (size_t k = 0; k < n; ++k) {
        const double by = ay[k] + ty[k];
        if ((ay[k] > y) != (by > y)) {
            const double bx = ax[k] + tx[k];
            if (x < bx + (ax[k] - bx) * (y - by) / (ay[k] - by)) inside = !inside;
        }
    }
    const double d = std::sqrt(best);
    return inside ? d : -d;
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

double ScriptContour::lowestY(double x) const {
    double best = INFINITY;
    for (size_t k = 0; k < points_.size(); ++k) {
        const double px = ax_[k], py = ay_[k];
        const auto [cx, cy] = points_[k];
        if ((x >= cx) != (x >= px)) best = std::min(best, py + (x - px) * (cy - py) / (cx - px));
    }
    return std::isfinite(best) ? best : std::nan("");
}

}  // namespace qv
