// Short routes through points, the order of path jobs and pocket rings, and the pieces of the work.
#include "cam/PathOrder.h"

#include <algorithm>
#include <numeric>

#include "cam/PathBuilder.h"
#include "cam/RingTools.h"
#include "platform/CAMError.h"
#include "geometry/Geometry.h"

namespace qv::AdvancedCAM {

namespace {

// Decides in which order things are cut so that the tool travels little between them. `tour`
// builds a nearest-neighbour route and lets `improve` shorten it; `ordered` runs it once per
// nesting depth, deepest first, carrying the tool position from one depth to the next.
// `PocketRingOrder` instead picks one ring at a time from where the tool stands, level by level,
// and can be reset for the next depth. The remaining methods tie jobs to pieces of the work and
// keep a corner point for each piece. Above this many points the 2-opt step is skipped, as one
// pass over 2000 points already tests about two million pairs.
constexpr size_t kTwoOptLimit = 2000;
constexpr int kTwoOptPasses = 50;

// 2-opt on the open route from `from`: reverses a stretch whenever that shortens the route by more than
// 1e-9 mm, scanning stretch ends in order and going on from the changed route. Edge lengths are kept,
// so each candidate costs two distances.
void improve(const std::vector<V>& points, const V& from, std::vector<size_t>& route) {
    const size_t n = route.size();
    std::vector<V> at(n);
    for (size_t k = 0; k < n; ++k) at[k] = V(points[route[k]].x, points[route[k]].y);
    std::vector<double> edge(n, 0);  // edge[k]: position k to k + 1
    for (size_t k = 0; k + 1 < n; ++k) edge[k] = planarDistance(at[k], at[k + 1]);
    double first = planarDistance(from, at[0]);

    for (int pass = 0; pass < kTwoOptPasses; ++pass) {
        bool changed = false;
        for (size_t a = 0; a + 1 < n; ++a) {
            for (size_t b = a + 1; b < n; ++b) {
                const V& prev = a == 0 ? from : at[a - 1];
                const bool last = b == n - 1;
                // Only the two edges at the ends of the stretch change, as its inner edges keep
                // their lengths when reversed. The route is open, so a stretch reaching the last
                // point has no edge after it. From 0 through 3, 1 and 6 on a line, reversing the
                // first two compares 3 + 5 with 1 + 3.
                const double before = (a == 0 ? first : edge[a - 1]) + (last ? 0.0 : edge[b]);
                const double after = planarDistance(prev, at[b]) + (last ? 0.0 : planarDistance(at[a], at[b + 1]));
                // The margin keeps rounding noise between equally long routes from counting as a
                // gain and flipping them back and forth.
                if (before - after <= 1e-9) continue;
                std::reverse(route.begin() + static_cast<std::ptrdiff_t>(a), route.begin() + static_cast<std::ptrdiff_t>(b) + 1);
                std::reverse(at.begin() + static_cast<std::ptrdiff_t>(a), at.begin() + static_cast<std::ptrdiff_t>(b) + 1);
                // A stretch from a to b has only b - a inner edges, so this range stops one short
                // of the other two. The edges on either side are then measured anew from the
                // reversed positions.
                std::reverse(edge.begin() + static_cast<std::ptrdiff_t>(a), edge.begin() + static_cast<std::ptrdiff_t>(b));
                if (a == 0)
                    first = planarDistance(from, at[0]);
                else
                    edge[a - 1] = planarDistance(at[a - 1], at[a]);
                if (!last) edge[b] = planarDistance(at[b], at[b + 1]);
                changed = true;
            }
        }
        if (!changed) break;
    }
}

// A ring ends where it began, so its first point is the tool's position afterwards; an open line
// ends at its last.
std::optional<V> jobEnd(const PathJob& job) {
    if (job.points.empty()) return std::nullopt;
    return job.open ? job.points.back() : job.points.front();
}

// Closed jobs of more than two points can hold others; the rest get empty boxes.
BoxIndex enclosures(const std::vector<PathJob>& jobs) {
    std::vector<BoxIndex::Box> boxes;
    boxes.reserve(jobs.size());
    for (const PathJob& job : jobs)
        boxes.push_back(!job.open && job.points.size() > 2 ? BoxIndex::bounds(job.points)
                                                            : BoxIndex::Box{INFINITY, INFINITY, -INFINITY, -INFINITY});
    return BoxIndex(std::move(boxes));
}

}  // namespace

std::vector<size_t> tour(const std::vector<V>& points, const V& from) {
    const size_t n = points.size();
    std::vector<size_t> route;
    route.reserve(n);
    if (n < 3) {
        for (size_t i = 0; i < n; ++i) route.push_back(i);
        return route;
    }
    PointIndex index(points);
    V at = from;
    // Each point is removed once visited, so the route names every point exactly once and the loop
    // ends when the index runs empty.
    while (auto next = index.nearest(at)) {
        route.push_back(*next);
        index.remove(*next);
        at = points[*next];
    }
    if (n <= kTwoOptLimit) improve(points, from, route);
    return route;
}

// ---- PocketRingOrder ----

PocketRingOrder::PocketRingOrder(const std::vector<std::vector<V>>& rings, const std::vector<int>& levels)
    : rings_(rings) {
    QV_ASSERT(rings.size() == levels.size());
    // Sorting the levels downwards puts the highest first in `groups_`, the order in which `take`
    // relies on finding them.
    std::vector<int> distinct(levels);
    std::sort(distinct.begin(), distinct.end(), std::greater<>());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    for (int level : distinct) {
        std::vector<size_t> members;
        std::vector<size_t> starts;
        std::vector<V> vertices;
        std::vector<size_t> keys;
        for (size_t i = 0; i < rings.size(); ++i) {
            if (levels[i] != level) continue;
            // Rings of 4, 0 and 3 points give the starts 0, 4, 4 and, with the closing entry, 7.
            // The closing entry lets the last ring's range be read like the others.
            starts.push_back(vertices.size());
            for (const V& p : rings[i]) {
                vertices.push_back(p);
                keys.push_back(members.size());
            }
            members.push_back(i);
        }
        starts.push_back(vertices.size());
        // Taken before `members` is moved into the group, since the later initialisers would find
        // it empty.
        const size_t count = members.size();
        groups_.push_back(Group{level, std::move(members), std::move(starts), std::vector<char>(count, 0), count,
                                PointIndex(vertices, std::move(keys))});
    }
}

std::optional<size_t> PocketRingOrder::take(const std::optional<V>& from) {
    for (Group& group : groups_) {
        if (group.pending == 0) continue;
        std::optional<size_t> chosen;
        if (from)
            if (auto vertex = group.index.nearest(*from)) {
                // The vertex's key is its ring's place in the group; the index breaks ties by key.
                const auto it = std::upper_bound(group.vertexStart.begin(), group.vertexStart.end(), *vertex);
                chosen = static_cast<size_t>(it - group.vertexStart.begin()) - 1;
            }
        if (!chosen)  // no position yet, or only rings without points left
            for (size_t k = 0; k < group.done.size() && !chosen; ++k)
                if (!group.done[k]) chosen = k;
        // A choice always exists here, because a group with pending rings has at least one not yet
        // done.
        const size_t k = *chosen;
        group.done[k] = 1;
        --group.pending;
        // Dropping all of the ring's vertices keeps later searches from finding a ring that is
        // already cut.
        for (size_t v = group.vertexStart[k]; v < group.vertexStart[k + 1]; ++v) group.index.remove(v);
        return group.rings[k];
    }
    return std::nullopt;
}

void PocketRingOrder::restart() {
    for (Group& group : groups_) {
        std::fill(group.done.begin(), group.done.end(), 0);
        group.pending = group.done.size();
        group.index.restoreAll();
    }
}

// Measures to the ring's vertices, not its sides: from the middle of a side of a 10 mm square the
// result is 5, not 0.
double PocketRingOrder::dist(size_t ring, const V& p) const {
    double best = INFINITY;
    for (const V& q : rings_[ring]) best = std::min(best, planarDistance(p, q));
    return best;
}

// ---- Job order and pieces ----

std::vector<PathJob> PathBuilder::ordered(std::vector<PathJob> jobs, V& from) const {
    if (jobs.empty()) return jobs;
    // With a fixed start point, or a single job, the given order stays and only the end position
    // is passed back through `from`.
    if (jobs.size() == 1 || settings_.startPoint) {
        if (auto end = jobEnd(jobs.back())) from = *end;
        return jobs;
    }

    // Nesting depth: how many other closed jobs hold the job's first point.
    const BoxIndex boxes = enclosures(jobs);
    std::vector<size_t> depth(jobs.size(), 0);
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (jobs[i].points.empty()) continue;
        const V& p = jobs[i].points.front();
        for (size_t j : boxes.holding(p))
            if (j != i && contains(jobs[j].points, p)) ++depth[i];
    }
    std::vector<size_t> depths(depth);
    // Deepest first, so a hole at depth 1 is cut before the outline around it at depth 0.
    std::sort(depths.begin(), depths.end(), std::greater<>());
    depths.erase(std::unique(depths.begin(), depths.end()), depths.end());

    std::vector<PathJob> out;
    out.reserve(jobs.size());
    for (size_t d : depths) {
        std::vector<size_t> members;
        std::vector<V> representatives;
        for (size_t i = 0; i < jobs.size(); ++i) {
            if (depth[i] != d) continue;
            members.push_back(i);
            // A job without points is represented by the tool's own position, so it adds no travel
            // at the start of the route.
            V nearest = from;
            double best = INFINITY;
            for (const V& p : jobs[i].points)
                if (const double distance = planarDistance(p, from); distance < best) {
                    best = distance;
                    nearest = p;
                }
            representatives.push_back(nearest);
        }
        V at = from;
        for (size_t k : tour(representatives, from)) {
            PathJob& job = jobs[members[k]];
            // Only a closed job with neither source nor dogbones may have its points replaced
            // here. This has to happen before the job's end is read, since a ring ends at its
            // first point.
            if (!job.open && !job.source && job.dogbones.empty()) job.points = starting(job.points, at);
            if (auto end = jobEnd(job)) at = *end;
            out.push_back(std::move(job));
        }
        // The next depth starts from where this one ended, and after the last depth the caller
        // receives the final position.
        from = at;
    }
    return out;
}

// Gives each job the index of the largest closed job in `joined` that holds its first point, so
// everything nested inside one outer contour shares its piece. If no closed job holds it, the job
// gets offset + i, a number of its own within the call. Jobs without points keep their piece.
void PathBuilder::assign(std::vector<PathJob>& jobs, size_t offset, const std::vector<PathJob>& joined) {
    const BoxIndex boxes = enclosures(joined);
    std::vector<double> areas;
    areas.reserve(joined.size());
    for (const PathJob& job : joined) areas.push_back(std::fabs(Geometry::area(job.points)));
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (jobs[i].points.empty()) continue;
        const V& p = jobs[i].points.front();
        std::optional<size_t> best;
        for (size_t j : boxes.holding(p))
            if (contains(joined[j].points, p) && (!best || areas[j] > areas[*best])) best = j;
        jobs[i].piece = static_cast<int>(best ? *best : offset + i);
    }
}

// Keeps the lower left corner of all points noted for a piece, over any number of calls: (5, 2)
// and then (3, 7) give (3, 2), which need not be a noted point.
void PathBuilder::note(int piece, const std::vector<V>& points) {
    for (const V& p : points) {
        const auto it = anchors_.find(piece);
        const V anchor = it == anchors_.end() ? p : it->second;
        anchors_[piece] = V(std::min(anchor.x, p.x), std::min(anchor.y, p.y), 0);
    }
}

}  // namespace qv::AdvancedCAM
