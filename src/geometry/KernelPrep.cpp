// Preparation of canonical rings for round offsets, and the size bound of one offset.
#include "geometry/KernelPrep.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <queue>
#include <vector>
#include <utility>

namespace qv::RCKernel {

namespace {

// Offsets run on rings thinned within this share of the arc tolerance.
constexpr double thinningShare = 0.25;
// Vertices one thinned segment may replace, at most; bounds the work on degenerate rings.
constexpr size_t maxThinningRun = 256;

// Sum of |turning angle| at every vertex of a closed ring.
double turning(const ClipperLib::Path& ring) {
    const size_t n = ring.size();
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const ClipperLib::IntPoint& a = ring[(i + n - 1) % n];
        const ClipperLib::IntPoint& b = ring[i];
        const ClipperLib::IntPoint& c = ring[(i + 1) % n];
        const double ux = static_cast<double>(b.X - a.X), uy = static_cast<double>(b.Y - a.Y);
        const double vx = static_cast<double>(c.X - b.X), vy = static_cast<double>(c.Y - b.Y);
        sum += std::fabs(std::atan2(ux * vy - uy * vx, ux * vx + uy * vy));
    }
    return sum;
}

// Whether the offsetter adds a spike back to vertex b between a and c for an offset by delta: a corner
// turning against the offset by more than one grid unit at that distance.
bool spikes(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b, const ClipperLib::IntPoint& c,
            double delta) {
    const double ux = static_cast<double>(b.X - a.X), uy = static_cast<double>(b.Y - a.Y);
    const double vx = static_cast<double>(c.X - b.X), vy = static_cast<double>(c.Y - b.Y);
    const double sine = (ux * vy - uy * vx) / (std::hypot(ux, uy) * std::hypot(vx, vy));
    return sine * delta <= -1;
}

}  // namespace

ClipperLib::Path thinned(const ClipperLib::Path& ring, double eps) {
    const size_t n = ring.size();
    if (n <= 3) return ring;
    const auto at = [&](size_t k) { return ring[k % n]; };  // vertex n closes the ring
    ClipperLib::Path out{ring[0]};
    size_t anchor = 0;
    while (anchor < n) {
        // The directions from the anchor whose segments pass within eps of every vertex seen so far form
        // the wedge [lo, hi] (radians, relative to the first direction); a vertex can end the segment when
        // its direction lies in the wedge and no earlier vertex lies farther from the anchor.
        const ClipperLib::IntPoint a = at(anchor);
        double lo = -std::numbers::pi, hi = std::numbers::pi, reach = 0, reference = 0;
        bool directed = false;
        size_t end = anchor + 1;
        for (size_t k = anchor + 1; k <= n && k - anchor <= maxThinningRun; ++k) {
            const ClipperLib::IntPoint p = at(k);
            const double dx = static_cast<double>(p.X - a.X), dy = static_cast<double>(p.Y - a.Y);
            const double r = std::hypot(dx, dy);
            double theta = 0;
            if (r > eps) {
                const double angle = std::atan2(dy, dx);
                if (!directed) reference = angle;
                directed = true;
                theta = std::remainder(angle - reference, 2 * std::numbers::pi);
            }
            if (r >= reach && (r <= eps || (theta >= lo && theta <= hi))) end = k;
            reach = std::max(reach, r);
            if (r > eps) {
                const double half = std::asin(eps / r);
                lo = std::max(lo, theta - half);
                hi = std::min(hi, theta + half);
                if (lo > hi) break;
            }
        }
        anchor = end;
        if (anchor < n) out.push_back(at(anchor));
    }
    return out.size() >= 3 ? out : ring;
}

OffsetInput prepareOffsetInput(ClipperLib::Paths canonical, double arcTolerance) {
    OffsetInput input;
    input.paths.reserve(canonical.size());
    for (const ClipperLib::Path& ring : canonical) input.paths.push_back(thinned(ring, arcTolerance * thinningShare));
    input.original = std::move(canonical);
    for (const ClipperLib::Path& ring : input.paths) {
        input.pointCount += ring.size();
        input.turn += turning(ring);
    }
    return input;
}

double inradiusBound(const ClipperLib::Paths& canonical) {
    if (canonical.empty()) return 0;
    ClipperLib::cInt left = canonical[0][0].X, right = left, bottom = canonical[0][0].Y, top = bottom;
    double area = 0;
    for (const ClipperLib::Path& ring : canonical) {
        area += ClipperLib::Area(ring);
        for (const ClipperLib::IntPoint& p : ring) {
            left = std::min(left, p.X);
            right = std::max(right, p.X);
            bottom = std::min(bottom, p.Y);
            top = std::max(top, p.Y);
        }
    }
    const double half = static_cast<double>(std::min(right - left, top - bottom)) / 2;
    return std::min(half, std::sqrt(std::fabs(area) / std::numbers::pi));
}

double inscribedRadiusBound(const ClipperLib::Paths& canonical, double precision, double maxWork) {
    const double cheap = inradiusBound(canonical);
    struct Edge {
        double ax, ay, bx, by;
    };
    std::vector<Edge> edges;
    double left = std::numeric_limits<double>::infinity(), right = -left, bottom = left, top = -left;
    for (const ClipperLib::Path& ring : canonical) {
        const size_t n = ring.size();
        for (size_t i = 0; i < n; ++i) {
            const ClipperLib::IntPoint& a = ring[i];
            const ClipperLib::IntPoint& b = ring[(i + 1) % n];
            edges.push_back({static_cast<double>(a.X), static_cast<double>(a.Y), static_cast<double>(b.X),
                             static_cast<double>(b.Y)});
            left = std::min(left, edges.back().ax);
            right = std::max(right, edges.back().ax);
            bottom = std::min(bottom, edges.back().ay);
            top = std::max(top, edges.back().ay);
        }
    }
    const double size = std::min(right - left, top - bottom);
    if (edges.empty() || !(size > 0)) return cheap;
    const double perCell = static_cast<double>(edges.size());
    double work = 0;
    // Distance to the nearest edge, negative outside the region (even-odd over all rings).
    const auto depth = [&](double x, double y) {
        work += perCell;
        bool inside = false;
        double nearest = std::numeric_limits<double>::infinity();
        for (const Edge& e : edges) {
            if ((e.ay > y) != (e.by > y) && x < (e.bx - e.ax) * (y - e.ay) / (e.by - e.ay) + e.ax) inside = !inside;
            const double ex = e.bx - e.ax, ey = e.by - e.ay, px = x - e.ax, py = y - e.ay;
            const double length = ex * ex + ey * ey;
            const double t = length > 0 ? std::clamp((px * ex + py * ey) / length, 0.0, 1.0) : 0.0;
            const double dx = px - t * ex, dy = py - t * ey;
            nearest = std::min(nearest, dx * dx + dy * dy);
        }
        return inside ? std::sqrt(nearest) : -std::sqrt(nearest);
    };
    struct Cell {
        double x, y, half, reach;  // centre, half side, deepest any of its points can lie
        bool operator<(const Cell& other) const { return reach < other.reach; }
    };
    std::priority_queue<Cell> cells;
    double best = 0;  // the deepest centre seen (0: the region may be empty)
    const auto add = [&](double x, double y, double half) {
        const double d = depth(x, y);
        best = std::max(best, d);
        const double reach = d + half * std::numbers::sqrt2;
        if (reach > best) cells.push({x, y, half, reach});
    };
    const double half = size / 2;
    const double columns = std::ceil((right - left) / size), rows = std::ceil((top - bottom) / size);
    if (columns * rows * perCell > maxWork) return cheap;
    for (double i = 0; i < columns; ++i)
        for (double j = 0; j < rows; ++j) add(left + (2 * i + 1) * half, bottom + (2 * j + 1) * half, half);
    while (!cells.empty() && cells.top().reach - best > precision && work + 4 * perCell <= maxWork) {
        const Cell c = cells.top();
        cells.pop();
        const double h = c.half / 2;
        add(c.x - h, c.y - h, h);
        add(c.x + h, c.y - h, h);
        add(c.x - h, c.y + h, h);
        add(c.x + h, c.y + h, h);
    }
    // Every cell left or dropped lies no deeper than its reach; one grid unit covers rounding.
    const double bound = (cells.empty() ? best : std::max(best, cells.top().reach)) + 1;
    return std::min(cheap, bound);
}

double sweepCost(const ClipperLib::Paths& paths, double offsetDelta) {
    const double spread = std::fabs(offsetDelta);
    std::vector<double> lows, highs, minima;
    for (const ClipperLib::Path& ring : paths) {
        const size_t n = ring.size();
        for (size_t i = 0; i < n; ++i) {
            const ClipperLib::IntPoint& a = ring[(i + n - 1) % n];
            const ClipperLib::IntPoint& b = ring[i];
            const ClipperLib::IntPoint& c = ring[(i + 1) % n];
            const double y = static_cast<double>(b.Y);
            lows.push_back(static_cast<double>(std::min(b.Y, c.Y)) - spread);
            highs.push_back(static_cast<double>(std::max(b.Y, c.Y)) + spread);
            if (a.Y >= b.Y && c.Y >= b.Y && (a.Y > b.Y || c.Y > b.Y)) {
                minima.push_back(y);
            } else if (spread > 0 && spikes(a, b, c, offsetDelta)) {
                minima.push_back(y);
            }
        }
    }
    std::sort(lows.begin(), lows.end());
    std::sort(highs.begin(), highs.end());
    double cost = 0;
    for (double y : minima) {
        const auto started = std::upper_bound(lows.begin(), lows.end(), y) - lows.begin();
        const auto ended = std::lower_bound(highs.begin(), highs.end(), y) - highs.begin();
        cost += static_cast<double>(started - ended);
    }
    return cost;
}

double offsetPointBound(const OffsetInput& input, double delta, double arcTolerance) {
    const double d = std::fabs(delta);
    if (input.paths.empty() || d == 0) return static_cast<double>(input.pointCount);
    // The offsetter's own step count for a full circle.
    const double y = arcTolerance <= 0 ? 0.25 : std::min(arcTolerance, d * 0.25);
    double steps = std::numbers::pi / std::acos(1 - y / d);
    if (steps > d * std::numbers::pi) steps = d * std::numbers::pi;
    const double perRadian = steps / (2 * std::numbers::pi);
    return perRadian * input.turn + 3.0 * static_cast<double>(input.pointCount) + 4.0;
}

double joinCost(const OffsetInput& input, double delta, double arcTolerance) {
    if (delta == 0) return 0;
    double count = 0;
    for (const ClipperLib::Path& ring : input.paths) {
        const size_t n = ring.size();
        for (size_t i = 0; i < n; ++i) {
            const ClipperLib::IntPoint& a = ring[(i + n - 1) % n];
            const ClipperLib::IntPoint& b = ring[i];
            const ClipperLib::IntPoint& c = ring[(i + 1) % n];
            // Only a spike whose two offset points lie on one side of its vertex in y makes a loop of its
            // own; one that the ring passes straight through in y stays part of the ring's bound.
            const bool ownLoop = (b.X > a.X && c.X > b.X) || (b.X < a.X && c.X < b.X);
            if (ownLoop && spikes(a, b, c, delta)) ++count;
        }
    }
    return count * offsetPointBound(input, delta, arcTolerance);
}

}  // namespace qv::RCKernel
