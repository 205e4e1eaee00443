// Round inward offsets built from the input vertices that can reach the result: the offsetter's raw
// polygon made here point for point as the library makes it, with far vertices standing in for their
// offset points, then the library's own union.
#include "geometry/CulledOffset.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace qv::RCKernel {

namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

// The library's rounding of offset points: halves away from zero.
cInt roundAway(double v) { return v < 0 ? static_cast<cInt>(v - 0.5) : static_cast<cInt>(v + 0.5); }

struct Normal {
    double x = 0, y = 0;
};

// The unit normal of the edge a -> b as the offsetter takes it (zero for a repeated point).
Normal unitNormal(const IntPoint& a, const IntPoint& b) {
    if (a == b) return {};
    double dx = static_cast<double>(b.X - a.X), dy = static_cast<double>(b.Y - a.Y);
    const double f = 1 * 1.0 / std::sqrt(dx * dx + dy * dy);
    dx *= f;
    dy *= f;
    return {dy, -dx};
}

struct Box {
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    void add(double x, double y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    void add(const Box& b) {
        add(b.x0, b.y0);
        add(b.x1, b.y1);
    }
    double distance(double x, double y) const {
        const double dx = std::max({x0 - x, 0.0, x - x1}), dy = std::max({y0 - y, 0.0, y - y1});
        return std::sqrt(dx * dx + dy * dy);
    }
    double distance(const Box& b) const {
        const double dx = std::max({x0 - b.x1, 0.0, b.x0 - x1}), dy = std::max({y0 - b.y1, 0.0, b.y0 - y1});
        return std::sqrt(dx * dx + dy * dy);
    }
};

// Segments (grid units) under a hierarchy of boxes over runs of consecutive segments, which along a
// ring lie close together: the distance from a point to the nearest segment.
class SegmentIndex {
public:
    void add(const IntPoint& a, const IntPoint& b) {
        segments_.push_back({static_cast<double>(a.X), static_cast<double>(a.Y), static_cast<double>(b.X),
                             static_cast<double>(b.Y)});
    }

    void build() {
        nodes_.clear();
        if (segments_.empty()) return;
        std::vector<size_t> level;
        for (size_t lo = 0; lo < segments_.size(); lo += kLeaf) {
            Node node;
            node.lo = lo;
            node.hi = std::min(lo + kLeaf, segments_.size());
            for (size_t i = node.lo; i < node.hi; ++i) {
                node.box.add(segments_[i].ax, segments_[i].ay);
                node.box.add(segments_[i].bx, segments_[i].by);
            }
            level.push_back(nodes_.size());
            nodes_.push_back(node);
        }
        while (level.size() > 1) {
            std::vector<size_t> up;
            for (size_t i = 0; i < level.size(); i += 2) {
                if (i + 1 == level.size()) {
                    up.push_back(level[i]);
                    continue;
                }
                Node node;
                node.left = level[i];
                node.right = level[i + 1];
                node.box = nodes_[level[i]].box;
                node.box.add(nodes_[level[i + 1]].box);
                up.push_back(nodes_.size());
                nodes_.push_back(node);
            }
            level = std::move(up);
        }
        root_ = level.front();
    }

    bool empty() const { return segments_.empty(); }

    // The distance from (x, y) to the nearest segment when it is below bound, else bound.
    double nearest(double x, double y, double bound) const { return nearest({x, y, x, y}, bound); }

    // The same from the segment a -> b; found (when given) is set to the nearest segment's index when
    // one lies below bound.
    double nearest(const IntPoint& a, const IntPoint& b, double bound, size_t* found = nullptr) const {
        return nearest(segment(a, b), bound, found);
    }

    // The distance from the segment a -> b to the segments around index i (an upper bound of nearest).
    double near(const IntPoint& a, const IntPoint& b, size_t i) const {
        const Segment q = segment(a, b);
        double best = std::numeric_limits<double>::infinity();
        for (size_t k = i >= 2 ? i - 2 : 0; k < std::min(i + 3, segments_.size()); ++k)
            best = std::min(best, distance(segments_[k], q));
        return best;
    }

private:
    static constexpr size_t kLeaf = 8;
    static constexpr size_t kNone = static_cast<size_t>(-1);
    struct Segment {
        double ax, ay, bx, by;
    };

    double nearest(const Segment& q, double bound, size_t* found = nullptr) const {
        if (nodes_.empty()) return bound;
        Box box;
        box.add(q.ax, q.ay);
        box.add(q.bx, q.by);
        double best = bound;
        size_t stack[128];
        size_t top = 0;
        stack[top++] = root_;
        while (top > 0) {
            const Node& node = nodes_[stack[--top]];
            if (node.box.distance(box) >= best) continue;
            if (node.left == kNone) {
                for (size_t i = node.lo; i < node.hi; ++i) {
                    const double d = distance(segments_[i], q);
                    if (d < best) {
                        best = d;
                        if (found) *found = i;
                    }
                }
                continue;
            }
            // The nearer child is searched first, so its answer prunes the other.
            size_t near = node.left, far = node.right;
            if (nodes_[far].box.distance(box) < nodes_[near].box.distance(box)) std::swap(near, far);
            stack[top++] = far;
            stack[top++] = near;
        }
        return best;
    }

    // Whether the segments p and q cross or touch.
    static bool crossing(const Segment& p, const Segment& q) {
        const auto side = [](double ax, double ay, double bx, double by, double x, double y) {
            const double c = (bx - ax) * (y - ay) - (by - ay) * (x - ax);
            return (c > 0) - (c < 0);
        };
        const int s1 = side(p.ax, p.ay, p.bx, p.by, q.ax, q.ay), s2 = side(p.ax, p.ay, p.bx, p.by, q.bx, q.by);
        const int s3 = side(q.ax, q.ay, q.bx, q.by, p.ax, p.ay), s4 = side(q.ax, q.ay, q.bx, q.by, p.bx, p.by);
        return s1 * s2 < 0 && s3 * s4 < 0;
    }

    static Segment segment(const IntPoint& a, const IntPoint& b) {
        return {static_cast<double>(a.X), static_cast<double>(a.Y), static_cast<double>(b.X), static_cast<double>(b.Y)};
    }

    static double distance(const Segment& p, const Segment& q) {
        if (crossing(p, q)) return 0;
        return std::min(std::min(distance(p, q.ax, q.ay), distance(p, q.bx, q.by)),
                        std::min(distance(q, p.ax, p.ay), distance(q, p.bx, p.by)));
    }
    struct Node {
        Box box;
        size_t left = kNone, right = kNone;  // children, or none for a leaf
        size_t lo = 0, hi = 0;               // a leaf's segments
    };

    static double distance(const Segment& s, double x, double y) {
        const double ex = s.bx - s.ax, ey = s.by - s.ay, px = x - s.ax, py = y - s.ay;
        const double length = ex * ex + ey * ey;
        const double t = length > 0 ? std::clamp((px * ex + py * ey) / length, 0.0, 1.0) : 0.0;
        const double dx = px - t * ex, dy = py - t * ey;
        return std::sqrt(dx * dx + dy * dy);
    }

    std::vector<Segment> segments_;
    std::vector<Node> nodes_;
    size_t root_ = 0;
};

// The closed rings as the offsetter keeps them: closing and repeated points dropped, rings of fewer
// than three points left out, and every ring reversed when the one holding the lowest point (largest
// y, then smallest x) runs clockwise.
Paths offsetterRings(const Paths& paths) {
    Paths rings;
    long lowestRing = -1;
    IntPoint lowest;
    for (const Path& path : paths) {
        if (path.empty()) continue;
        size_t high = path.size() - 1;
        while (high > 0 && path[0] == path[high]) --high;
        Path ring{path[0]};
        size_t k = 0;
        for (size_t i = 1; i <= high; ++i)
            if (ring.back() != path[i]) {
                ring.push_back(path[i]);
                if (path[i].Y > ring[k].Y || (path[i].Y == ring[k].Y && path[i].X < ring[k].X)) k = ring.size() - 1;
            }
        if (ring.size() < 3) continue;
        if (lowestRing < 0 || ring[k].Y > lowest.Y || (ring[k].Y == lowest.Y && ring[k].X < lowest.X)) {
            lowestRing = static_cast<long>(rings.size());
            lowest = ring[k];
        }
        rings.push_back(std::move(ring));
    }
    if (lowestRing >= 0 && !ClipperLib::Orientation(rings[static_cast<size_t>(lowestRing)]))
        for (Path& ring : rings) ClipperLib::ReversePath(ring);
    return rings;
}

// The raw polygons of a round-joined closed-polygon offset as the offsetter makes them, except that a
// vertex whose flag in far[ring][vertex] is set adds only itself.
class RawOffset {
public:
    // shortened: how far short of its vertex a spike turns back (see ring()), 0 for never.
    RawOffset(double delta, double arcTolerance, double shortened) : delta_(delta) {
        constexpr double pi = 3.141592653589793238, twoPi = pi * 2, defaultTolerance = 0.25;
        const double y = arcTolerance <= 0.0                                    ? defaultTolerance
                         : arcTolerance > std::fabs(delta) * defaultTolerance ? std::fabs(delta) * defaultTolerance
                                                                                : arcTolerance;
        double steps = pi / std::acos(1 - y / std::fabs(delta));
        if (steps > std::fabs(delta) * pi) steps = std::fabs(delta) * pi;
        sin_ = std::sin(twoPi / steps);
        cos_ = std::cos(twoPi / steps);
        stepsPerRad_ = steps / twoPi;
        if (delta < 0.0) sin_ = -sin_;
        if (shortened > 0 && shortened < std::fabs(delta) / 2) reach_ = 1 - shortened / std::fabs(delta);
    }

    // Vertices of the spikes turned back short of them, in the order made.
    const Path& shortenedSpikes() const { return spikes_; }

    Path ring(const Path& src, const std::vector<char>& far) {
        const size_t len = src.size();
        normals_.resize(len);
        for (size_t j = 0; j < len; ++j) normals_[j] = unitNormal(src[j], src[(j + 1) % len]);
        Path out;
        out.reserve(len + len / 2);
        size_t k = len - 1;
        for (size_t j = 0; j < len; ++j) point(src, j, k, far[j] != 0, out);
        return out;
    }

private:
    // Whether the offset edges before and after corner j (edge k ends at j) cross within both: the
    // crossing lies |delta| tan(turn / 2) back along each, which both must exceed with room to spare.
    bool trimmed(const Path& src, size_t j, size_t k, double sinA, double cosA) const {
        if (reach_ >= 1 || (k + 1) % src.size() != j) return false;
        const double back = std::fabs(delta_) * std::fabs(sinA) / (1 + cosA);
        const IntPoint& a = src[k];
        const IntPoint& c = src[(j + 1) % src.size()];
        const double before = std::hypot(static_cast<double>(src[j].X - a.X), static_cast<double>(src[j].Y - a.Y));
        const double after = std::hypot(static_cast<double>(c.X - src[j].X), static_cast<double>(c.Y - src[j].Y));
        return cosA > 0 && back + 2 < 0.5 * std::min(before, after);
    }

    IntPoint at(const IntPoint& p, const Normal& n) const {
        return IntPoint(roundAway(static_cast<double>(p.X) + n.x * delta_),
                        roundAway(static_cast<double>(p.Y) + n.y * delta_));
    }

    // Vertex j after the edge k (the last one that moved the offset on), as the offsetter treats it;
    // a far vertex adds itself in place of what it would add.
    void point(const Path& src, size_t j, size_t& k, bool far, Path& out) {
        const Normal& nk = normals_[k];
        const Normal& nj = normals_[j];
        double sinA = nk.x * nj.y - nj.x * nk.y;
        if (std::fabs(sinA * delta_) < 1.0) {
            const double cosA = nk.x * nj.x + nj.y * nk.y;
            if (cosA > 0) {
                out.push_back(far ? src[j] : at(src[j], nk));
                return;  // k stays: nearly straight on
            }
        } else if (sinA > 1.0) {
            sinA = 1.0;
        } else if (sinA < -1.0) {
            sinA = -1.0;
        }
        if (far) {
            out.push_back(src[j]);
        } else if (sinA * delta_ < 0 && trimmed(src, j, k, sinA, nk.x * nj.x + nk.y * nj.y)) {
            // The two offset edges cross before their ends: their crossing alone, without the loop past
            // it that the union drops; taken three grid units deeper, so that rounding never puts the
            // corner outside the library's own.
            const double q = (delta_ < 0 ? delta_ - 3 : delta_ + 3) / (1 + nk.x * nj.x + nk.y * nj.y);
            out.push_back(IntPoint(roundAway(static_cast<double>(src[j].X) + (nk.x + nj.x) * q),
                                   roundAway(static_cast<double>(src[j].Y) + (nk.y + nj.y) * q)));
        } else if (sinA * delta_ < 0) {
            // The spike back to a corner turning against the offset; turned back `shortened` short of
            // the corner when that is set.
            out.push_back(at(src[j], nk));
            if (reach_ < 1) {
                out.push_back(at(src[j], {nk.x * reach_, nk.y * reach_}));
                out.push_back(at(src[j], {nj.x * reach_, nj.y * reach_}));
                spikes_.push_back(src[j]);
            } else {
                out.push_back(src[j]);
            }
            out.push_back(at(src[j], nj));
        } else {
            const double a = std::atan2(sinA, nk.x * nj.x + nk.y * nj.y);
            const int steps = std::max(static_cast<int>(roundAway(stepsPerRad_ * std::fabs(a))), 1);
            double x = nk.x, y = nk.y;
            for (int i = 0; i < steps; ++i) {
                out.push_back(at(src[j], {x, y}));
                const double x2 = x;
                x = x * cos_ - sin_ * y;
                y = x2 * sin_ + y * cos_;
            }
            out.push_back(at(src[j], nj));
        }
        k = j;
    }

    double delta_, sin_ = 0, cos_ = 0, stepsPerRad_ = 0;
    double reach_ = 1;  // share of the offset distance a spike goes back towards its corner
    std::vector<Normal> normals_;
    Path spikes_;
};

// The library's union of raw inward-offset polygons into the offset's rings.
Paths unionInward(const Paths& raw) {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(raw, ClipperLib::ptSubject, true);
    const ClipperLib::IntRect r = clipper.GetBounds();
    const Path outer{IntPoint(r.left - 10, r.bottom + 10), IntPoint(r.right + 10, r.bottom + 10),
                     IntPoint(r.right + 10, r.top - 10), IntPoint(r.left - 10, r.top - 10)};
    clipper.AddPath(outer, ClipperLib::ptSubject, true);
    clipper.ReverseSolution(true);
    Paths out;
    clipper.Execute(ClipperLib::ctUnion, out, ClipperLib::pftNegative, ClipperLib::pftNegative);
    if (!out.empty()) out.erase(out.begin());
    return out;
}

}  // namespace

Paths roundOffset(const OffsetInput& input, double delta, double arcTolerance) {
    ClipperLib::ClipperOffset offsetter(2.0, arcTolerance);
    offsetter.AddPaths(input.paths, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    Paths out;
    offsetter.Execute(out, delta);
    return out;
}

Paths culledRoundOffset(const OffsetInput& input, double delta, double arcTolerance, const Paths& earlier,
                        double earlierDelta) {
    if (!(delta < earlierDelta && earlierDelta < 0) || earlier.empty()) return roundOffset(input, delta, arcTolerance);
    // Sagitta of the offsetter's round joins: they lie inside the true arcs, so an inward offset by
    // delta holds only points at least |delta| - sagitta - 1 from the input. The earlier rings hold every
    // point at least |earlierDelta| from it, and eroding them by the difference less slack (with the same
    // library, which only errs outwards) holds every point at least |delta| - slack from it: all of this
    // offset when slack exceeds sagitta + 1.
    const double sagitta = std::min(arcTolerance, std::fabs(delta) * 0.25);
    const double slack = 10 * sagitta + 20, margin = 5 * sagitta + 20;
    // The earlier rings are thinned within slack first: a region within slack of them, grown by slack,
    // holds the earlier region, so eroding the thinned rings by slack less still holds it eroded.
    if (earlierDelta - delta <= 2 * slack) return roundOffset(input, delta, arcTolerance);
    OffsetInput earlierInput;
    for (const Path& ring : earlier) earlierInput.paths.push_back(thinned(ring, slack));
    const Paths enclosing = roundOffset(earlierInput, delta - earlierDelta + 2 * slack, arcTolerance);
    if (enclosing.empty()) return {};  // nothing lies |delta| - slack deep
    SegmentIndex boundary;
    for (const Path& ring : enclosing)
        for (size_t i = 0; i < ring.size(); ++i) boundary.add(ring[i], ring[(i + 1) % ring.size()]);
    boundary.build();
    const double reach = -delta + margin;
    const Paths rings = offsetterRings(input.paths);
    RawOffset offset(delta, arcTolerance, slack);
    SegmentIndex farEdges;
    Paths raw;
    raw.reserve(rings.size());
    size_t farCount = 0;
    for (const Path& ring : rings) {
        const size_t len = ring.size();
        // far[j]: edge j -> j + 1 lies beyond reach. An edge's distance differs from another's by at
        // most the farther of their corresponding ends, so from the last edge measured exactly, a lower
        // bound settles most far edges; the boundary segments next to the last one found nearest give
        // an upper bound that settles most near ones. Only the rest are searched.
        std::vector<char> farEdge(len);
        IntPoint anchorA, anchorB;
        double anchorDistance = -1;
        size_t nearestSegment = 0;
        bool haveNearest = false;
        for (size_t j = 0; j < len; ++j) {
            const IntPoint& a = ring[j];
            const IntPoint& b = ring[(j + 1) % len];
            bool far;
            const auto length = [](const IntPoint& p, const IntPoint& q) {
                const double dx = static_cast<double>(p.X - q.X), dy = static_cast<double>(p.Y - q.Y);
                return std::sqrt(dx * dx + dy * dy);
            };
            const double moved = anchorDistance < 0 ? 0 : std::max(length(a, anchorA), length(b, anchorB));
            if (anchorDistance >= 0 && anchorDistance - moved > reach) {
                far = true;
            } else if (haveNearest && boundary.near(a, b, nearestSegment) <= reach) {
                far = false;
            } else {
                const double bound =
                    anchorDistance < 0 ? std::numeric_limits<double>::infinity() : anchorDistance + moved + 1;
                anchorDistance = boundary.nearest(a, b, bound, &nearestSegment);
                haveNearest = true;
                anchorA = a;
                anchorB = b;
                far = anchorDistance > reach;
            }
            farEdge[j] = far;
            if (far) farEdges.add(a, b);
        }
        std::vector<char> farVertex(len);
        for (size_t j = 0; j < len; ++j) {
            farVertex[j] = farEdge[j] && farEdge[(j + len - 1) % len];
            farCount += farVertex[j] ? 1 : 0;
        }
        raw.push_back(offset.ring(ring, farVertex));
    }
    Paths out = unionInward(raw);
    // Every point of the offset lies within the enclosing region, so more than |delta| + margin from
    // each left-out edge, and at least |delta| - sagitta - 1 from every input vertex. A ring kept
    // anywhere else lies within |delta| + 1 of a left-out edge or within |delta| - slack + 1 of the
    // corner of a shortened spike, apart from the offset's own rings; those are dropped.
    if (farCount == 0 && offset.shortenedSpikes().empty()) return out;
    farEdges.build();
    SegmentIndex corners;
    for (const IntPoint& p : offset.shortenedSpikes()) corners.add(p, p);
    corners.build();
    const double apartFromEdges = -delta + margin / 2, apartFromCorners = -delta - slack / 2;
    std::erase_if(out, [&](const Path& ring) {
        if (ring.empty()) return true;
        const double x = static_cast<double>(ring[0].X), y = static_cast<double>(ring[0].Y);
        return farEdges.nearest(x, y, apartFromEdges) < apartFromEdges ||
               corners.nearest(x, y, apartFromCorners) < apartFromCorners;
    });
    return out;
}

}  // namespace qv::RCKernel
