// An exact drop cutter over a triangle mesh, written from the geometry alone as an independent check of
// the relief-based 3D toolpaths: ball and flat end mills, vertex, edge and facet contacts.
//
// The tool's axis is vertical at (x, y) and the tool is lowered from above until it first touches a
// triangle; the answer is the height of its tip (its lowest point). Every triangle counts, whatever its
// winding, so a closed solid works as well as a surface. Triangles are found through a grid of square
// bins over the mesh's plan view, then kept only when their bounding box meets the tool's footprint box.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "threed/Tri3.h"

namespace qv::test {

// radius in mm; ball true: a ball-nosed end mill, whose tip is the lowest point of its ball; false: a flat
// end mill, whose tip is its flat bottom.
struct ExactCutter {
    double radius = 0;
    bool ball = false;
};

class ExactDropCutter {
public:
    static constexpr double kNone = -std::numeric_limits<double>::infinity();

    explicit ExactDropCutter(const std::vector<Tri3>& mesh, double binSize = 1.0) : bin_(binSize) {
        double lo[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
        double hi[2] = {-lo[0], -lo[1]};
        tris_.reserve(mesh.size());
        for (const Tri3& t : mesh) {
            Tri tri;
            tri.p[0] = t.a, tri.p[1] = t.b, tri.p[2] = t.c;
            tri.lo[0] = std::min({t.a.x, t.b.x, t.c.x});
            tri.lo[1] = std::min({t.a.y, t.b.y, t.c.y});
            tri.hi[0] = std::max({t.a.x, t.b.x, t.c.x});
            tri.hi[1] = std::max({t.a.y, t.b.y, t.c.y});
            const V n = cross3(t.b - t.a, t.c - t.a);
            const double length = len3(n);
            if (length > 0) tri.n = n.z < 0 ? n * (-1 / length) : n * (1 / length);
            for (int k = 0; k < 2; ++k) lo[k] = std::min(lo[k], tri.lo[k]), hi[k] = std::max(hi[k], tri.hi[k]);
            tris_.push_back(tri);
        }
        if (tris_.empty()) return;
        x0_ = lo[0], y0_ = lo[1];
        nx_ = binIndex(hi[0] - x0_) + 1;
        ny_ = binIndex(hi[1] - y0_) + 1;
        bins_.resize(static_cast<std::size_t>(nx_) * ny_);
        for (std::size_t i = 0; i < tris_.size(); ++i) {
            Tri& t = tris_[i];
            t.bx = binIndex(t.lo[0] - x0_), t.by = binIndex(t.lo[1] - y0_);
            for (int by = t.by; by <= binIndex(t.hi[1] - y0_); ++by)
                for (int bx = t.bx; bx <= binIndex(t.hi[0] - x0_); ++bx)
                    bins_[static_cast<std::size_t>(by) * nx_ + bx].push_back(i);
        }
    }

    std::size_t triangles() const { return tris_.size(); }

    // The tip height (mm) of the cutter lowered at (x, y) onto the mesh; kNone when its footprint (the
    // closed disc of its radius) meets no triangle.
    double tipHeight(double x, double y, ExactCutter cutter) const {
        const double r = cutter.radius;
        double best = kNone;
        forEachNear(x, y, r, [&](const Tri& t) {
            best = std::max(best, cutter.ball ? ballCentre(t, x, y, r) - r : flatTip(t, x, y, r));
        });
        return best;
    }

    // The cutter grown by an offset o (o < 0 shrinks it) has radius + o and its tip o lower (a ball keeps
    // its centre). Answers the largest o up to `most` for which the grown cutter with its tip at z (before
    // growing) lies clear of every triangle, within 1e-8 mm; -radius when only the bare axis is left.
    // most − o is how deep the cutter reaches into the layer of thickness `most` over the mesh, measured
    // square to the surface: for a ball, the distance from its centre to the mesh is radius + o.
    double clearOffset(double x, double y, double z, ExactCutter cutter, double most) const {
        const auto clear = [&](double o) {
            const double r = cutter.radius + o;
            return r <= 0 || z - o >= tipHeight(x, y, {r, cutter.ball});
        };
        if (clear(most)) return most;
        double lo = -cutter.radius, hi = most;  // clear at lo (taken as such), not at hi
        while (hi - lo > 1e-8) {
            const double mid = 0.5 * (lo + hi);
            (clear(mid) ? lo : hi) = mid;
        }
        return lo;
    }

private:
    struct Tri {
        V p[3];
        V n;            // unit normal turned upwards; zero for a degenerate triangle
        double lo[2];   // plan-view bounding box
        double hi[2];
        int bx = 0;     // bin of the box's low corner
        int by = 0;
    };

    int binIndex(double offset) const { return std::max(0, static_cast<int>(std::floor(offset / bin_))); }

    // Calls visit once for each triangle whose bounding box meets the square of half side r around (x, y).
    // A triangle spans several bins; it is visited from the first bin that both it and the square cover.
    template <class Visit>
    void forEachNear(double x, double y, double r, const Visit& visit) const {
        if (tris_.empty()) return;
        const int bx0 = binIndex(x - r - x0_), by0 = binIndex(y - r - y0_);
        const int bx1 = std::min(nx_ - 1, binIndex(x + r - x0_)), by1 = std::min(ny_ - 1, binIndex(y + r - y0_));
        for (int by = by0; by <= by1; ++by)
            for (int bx = bx0; bx <= bx1; ++bx)
                for (std::size_t i : bins_[static_cast<std::size_t>(by) * nx_ + bx]) {
                    const Tri& t = tris_[i];
                    if (bx != std::max(t.bx, bx0) || by != std::max(t.by, by0)) continue;
                    if (t.lo[0] > x + r || t.hi[0] < x - r || t.lo[1] > y + r || t.hi[1] < y - r) continue;
                    visit(t);
                }
    }

    // Whether (x, y) lies in the triangle's plan view, edges included.
    static bool insidePlan(const Tri& t, double x, double y) {
        const V &a = t.p[0], &b = t.p[1], &c = t.p[2];
        const double d1 = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        const double d2 = (c.x - b.x) * (y - b.y) - (c.y - b.y) * (x - b.x);
        const double d3 = (a.x - c.x) * (y - c.y) - (a.y - c.y) * (x - c.x);
        return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
    }

    // The triangle's plane height at (x, y); its normal must not be horizontal.
    static double planeZ(const Tri& t, double x, double y) {
        const V& a = t.p[0];
        return a.z - (t.n.x * (x - a.x) + t.n.y * (y - a.y)) / t.n.z;
    }

    // The highest centre of a ball of radius r on the axis (x, y) that touches the triangle: the largest
    // p.z + sqrt(r² − d²) over the triangle's points p at plan distance d ≤ r. That function is concave
    // on the triangle, so its top is where the ball touches the facet square to it, or else on an edge,
    // where the ball touches the edge's line square to it, or else at a vertex.
    static double ballCentre(const Tri& t, double x, double y, double r) {
        double best = kNone;
        for (int k = 0; k < 3; ++k) {
            const V& v = t.p[k];
            const double d2 = (v.x - x) * (v.x - x) + (v.y - y) * (v.y - y);
            if (d2 <= r * r) best = std::max(best, v.z + std::sqrt(r * r - d2));
        }
        for (int k = 0; k < 3; ++k) {
            const V& p = t.p[k];
            const V u = t.p[(k + 1) % 3] - p;
            const double length = std::hypot(u.x, u.y);
            if (length < 1e-12) continue;  // a vertical edge touches first at its upper vertex
            // In the vertical plane of the edge: s along the edge from p, h the axis's distance across.
            const double ex = u.x / length, ey = u.y / length;
            const double s = ex * (x - p.x) + ey * (y - p.y);
            const double h = ex * (y - p.y) - ey * (x - p.x);
            if (std::abs(h) > r) continue;
            // The ball cuts that plane in a disc of radius rho, which rests on the edge's line z = p.z + m s.
            const double rho = std::sqrt(r * r - h * h), m = u.z / length, k1 = std::sqrt(1 + m * m);
            const double touch = s + rho * m / k1;
            if (touch < 0 || touch > length) continue;
            best = std::max(best, p.z + m * s + rho * k1);
        }
        if (t.n.z > 1e-12 && insidePlan(t, x - r * t.n.x, y - r * t.n.y)) {
            const V& a = t.p[0];
            best = std::max(best, a.z + (r - t.n.x * (x - a.x) - t.n.y * (y - a.y)) / t.n.z);
        }
        return best;
    }

    // The highest point of the triangle within plan distance r of (x, y): a linear height over a convex
    // piece, so its top is at a vertex inside the disc, where an edge crosses the disc's circle, or on
    // the circle where the plane rises most (at the axis for a level facet).
    static double flatTip(const Tri& t, double x, double y, double r) {
        double best = kNone;
        for (int k = 0; k < 3; ++k) {
            const V& v = t.p[k];
            if ((v.x - x) * (v.x - x) + (v.y - y) * (v.y - y) <= r * r) best = std::max(best, v.z);
        }
        for (int k = 0; k < 3; ++k) {
            const V& p = t.p[k];
            const V u = t.p[(k + 1) % 3] - p;
            const double a = u.x * u.x + u.y * u.y;
            if (a < 1e-24) continue;
            const double b = 2 * (u.x * (p.x - x) + u.y * (p.y - y));
            const double c = (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y) - r * r;
            const double disc = b * b - 4 * a * c;
            if (disc < 0) continue;
            for (const double sign : {-1.0, 1.0}) {
                const double f = (-b + sign * std::sqrt(disc)) / (2 * a);
                if (f >= 0 && f <= 1) best = std::max(best, p.z + f * u.z);
            }
        }
        if (t.n.z > 1e-12) {
            const double gx = -t.n.x, gy = -t.n.y, g = std::hypot(gx, gy);  // uphill, scaled by n.z
            const double px = g > 0 ? x + r * gx / g : x, py = g > 0 ? y + r * gy / g : y;
            if (insidePlan(t, px, py)) best = std::max(best, planeZ(t, px, py));
        }
        return best;
    }

    double bin_;
    double x0_ = 0, y0_ = 0;
    int nx_ = 0, ny_ = 0;
    std::vector<Tri> tris_;
    std::vector<std::vector<std::size_t>> bins_;
};

}  // namespace qv::test
