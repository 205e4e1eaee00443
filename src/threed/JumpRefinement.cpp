// Points added where a row path jumps beside a steep wall.
#include "threed/JumpRefinement.h"

#include <cmath>
#include <cstdint>

namespace qv::Machining3D {

namespace {

struct Refiner {
    double cell;
    int stride;
    double tolerance;
    const HeightAt& height;
    const HeightAt& floor;
    std::vector<V>& out;

    V sampled(const V& p) const { return V(p.x, p.y, height(p.x, p.y)); }

    // Appends the points after p up to and including q.
    void between(const V& p, const V& q) {
        if (std::abs(q.z - p.z) <= jumpHeight) {
            out.push_back(q);
            return;
        }
        const std::int64_t cells = std::llround(std::hypot(q.x - p.x, q.y - p.y) / cell);
        if (cells >= 2) {
            const double t = static_cast<double>(cells / 2) / static_cast<double>(cells);
            const V m = sampled(p + (q - p) * t);
            // How far the surface at the middle rises above the straight move, square to the move.
            const double across = std::hypot(q.x - p.x, q.y - p.y);
            const double surface = &floor == &height ? m.z : floor(m.x, m.y);
            const double above = (surface - (p.z + (q.z - p.z) * t)) * across / std::hypot(across, q.z - p.z);
            // A thinned stretch of several samples follows the surface wherever it was sampled.
            if (cells > stride && above <= tolerance) {
                out.push_back(q);
                return;
            }
            const std::size_t mark = out.size();
            between(p, m);
            between(m, q);
            // Only the middle was added and the move passes over it: the move is good as it was.
            if (out.size() == mark + 2 && above <= tolerance) {
                out[mark] = q;
                out.pop_back();
            }
            return;
        }
        if (cells == 1) {
            const bool down = q.z < p.z;
            const V& high = down ? p : q;
            const V& low = down ? q : p;
            // The step continuing beyond the higher cell, away from the lower one: a smooth steep slope
            // goes on much as before, a wall's edge does not. And only a surface standing above the lower
            // point can be cut into on the way.
            const V beyond = high + (high - low);
            const double onward = height(beyond.x, beyond.y) - high.z;
            const bool edge = &floor == &height || floor(high.x, high.y) > low.z + tolerance;
            if (high.z - low.z > 2 * onward && edge) out.emplace_back(low.x, low.y, high.z);
        }
        out.push_back(q);
    }
};

}  // namespace

std::vector<V> refineJumps(const std::vector<V>& path, double cell, int stride, double tolerance,
                           const HeightAt& height, const HeightAt& floor) {
    if (path.size() < 2) return path;
    std::vector<V> out;
    out.reserve(path.size());
    out.push_back(path.front());
    Refiner refiner{cell, stride, tolerance, height, floor ? floor : height, out};
    for (std::size_t i = 1; i < path.size(); ++i) refiner.between(path[i - 1], path[i]);
    return out;
}

}  // namespace qv::Machining3D
