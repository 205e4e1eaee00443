// Preparation of canonical rings for round offsets, and the size bound of one offset.
#include "geometry/KernelPrep.h"

#include <algorithm>
#include <cmath>
#include <numbers>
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
