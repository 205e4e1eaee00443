// Trim, extend, join and mirror of drawing objects.
#include "sketch/SketchEdits.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_map>

#include "document/DrawingNumber.h"
#include "document/IDOrder.h"
#include "document/Project.h"
#include "platform/CAMError.h"
#include "sketch/EditablePolyline.h"
#include "sketch/SketchPlane.h"
#include "sketch/SketchPrim.h"

namespace qv {

namespace {

using SketchPlane::kTwoPi;
using SketchPlane::planarDistance;

}  // namespace

// Finds the piece of the outline around the point that a trim takes away, and the pieces that
// stay, without changing the project. Positions are parameters that run from 0 at the start of the
// outline to n, the number of its primitives, at the end. The point becomes the parameter s, and
// the nearest cuts on both sides of s bound the removed piece. The result is empty for an unknown
// id or a shape without primitives.
std::optional<TrimPlan> trimPlan(const Project& project, const std::string& id, const V& at) {
    const Shape* shape = project.shape(id);
    if (!shape) return std::nullopt;
    const std::optional<SketchPrims> found = sketchPrims(*shape);
    if (!found) return std::nullopt;
    const std::vector<SketchPrim>& prims = found->prims;
    const double n = static_cast<double>(prims.size());
    const std::vector<double> cuts = cutParameters(project, id, prims, found->closed);
    const double s = nearestParameter(prims, at);
    // A cut within 1e-9 of s counts for neither side, so the removed piece cannot shrink to
    // nothing at the point itself.
    const double hi = s + 1e-9, lo = s - 1e-9;

    TrimPlan plan;
    plan.closed = found->closed;
    if (!found->closed) {
        // A side without a cut keeps the outline's own end as its limit. With n = 3, cuts at 0.5
        // and 2.2 and s = 1, the piece 0.5 to 2.2 goes, and 0 to 0.5 and 2.2 to 3 stay.
        double a = 0, b = n;
        for (double c : cuts)
            if (c > 1e-9 && c < lo) a = std::max(a, c);
        for (double c : cuts)
            if (c > hi && c < n - 1e-9) b = std::min(b, c);
        // A limit still at the outline's end would give a kept piece of no length, so it is
        // skipped; without cuts nothing is kept.
        if (a > 1e-9) plan.kept.push_back(subCurve(prims, 0, a));
        if (b < n - 1e-9) plan.kept.push_back(subCurve(prims, b, n));
        plan.removed = subCurve(prims, a, b);
    } else if (cuts.size() >= 2) {
        // On a closed outline the search wraps past the start, and it relies on cuts being in
        // ascending order. With n = 4, cuts at 1 and 3 and s = 3.5, t becomes 5 and u is 3: the
        // piece 3 to 5 goes across the start and 5 to 7 stays. Parameters below 0 or above n
        // therefore reach subCurve.
        double t = cuts.front() + n;
        for (double c : cuts)
            if (c > hi) {
                t = c;
                break;
            }
        double u = cuts.back() - n;
        for (auto it = cuts.rbegin(); it != cuts.rend(); ++it)
            if (*it < lo) {
                u = *it;
                break;
            }
        plan.removed = subCurve(prims, u, t);
        plan.kept.push_back(subCurve(prims, t, u + n));
    } else {
        // Fewer than two cuts cannot bound a piece of a closed outline, so all of it is removed
        // and kept stays empty.
        plan.removed = subCurve(prims, 0, n);
    }
    return plan;
}

// Replaces the object with the kept pieces of its trim plan. A plan that keeps nothing deletes the
// object, and the returned list is then empty.
std::vector<std::string> trim(Project& project, const std::string& id, const V& at) {
    const Shape shape = requireEditable(project, id);
    const std::optional<TrimPlan> plan = trimPlan(project, id, at);
    if (!plan) throw CAMError(unsupportedSketchMessage(shape, "Utnij"));
    if (!plan->kept.empty()) return replaceWithPolylines(project, shape, plan->kept, false);
    project.removeShapes({id});
    return {};
}

// Lengthens the end nearer to p along its own line or circle up to the closest crossing with
// another visible object or with a distant part of the same outline. The search finishes before
// the first change, so finding no crossing leaves the object as it was.
void extend(Project& project, const std::string& id, const V& p) {
    const Shape shape = requireEditable(project, id);
    if (shape.closed()) throw CAMError("Wydłuż działa na otwartych liniach i łukach — #" + id + " jest zamknięty.");
    std::optional<SketchPrims> found = sketchPrims(shape);
    if (!found) throw CAMError(unsupportedSketchMessage(shape, "Wydłuż"));
    std::vector<SketchPrim>& prims = found->prims;
    const size_t n = prims.size();

    const double dStart = planarDistance(p, prims.front().point(0));
    const double dEnd = planarDistance(p, prims.back().point(1));
    // When both ends are equally far from p, the last one is extended.
    const bool atStart = dEnd > dStart;
    const size_t e = atStart ? 0 : n - 1;
    SketchPrim& E = prims[e];

    std::vector<SketchPrim> cutters;
    for (const Shape& other : project.shapes()) {
        if (other.hidden() || other.id() == id) continue;
        if (auto otherPrims = sketchPrims(other))
            cutters.insert(cutters.end(), otherPrims->prims.begin(), otherPrims->prims.end());
    }
    // The primitive itself and its direct neighbours are left out, since a neighbour already meets
    // it at their shared vertex. The subtraction is ordered because the indexes are unsigned.
    for (size_t j = 0; j < n; ++j)
        if ((j > e ? j - e : e - j) > 1) cutters.push_back(prims[j]);

    double best = std::numeric_limits<double>::infinity();
    for (const SketchPrim& Q : cutters) {
        for (const V& X : carrierIntersections(E, Q)) {
            const double u = Q.param(X);
            // A crossing may lie on the continuation of Q, where there is nothing to meet, so X
            // must also fall on Q itself.
            if (!onPrim(Q, u) || planarDistance(Q.point(std::clamp(u, 0.0, 1.0)), X) > 1e-6) continue;
            double distance = 0;
            bool counts = false;
            if (E.kind == SketchPrim::Kind::arc) {
                // For an arc the distance is an angle in radians, measured from the moving end in
                // the direction it would grow and brought into 0 to a full turn. An arc from 0 to
                // 90 degrees extended at its end towards a crossing at 180 degrees gets 90
                // degrees.
                const double theta0 = atStart ? E.start : E.start + E.sweep;
                const double phi = std::atan2(X.y - E.c.y, X.x - E.c.x);
                double delta = E.sweep >= 0 ? phi - theta0 : theta0 - phi;
                if (atStart) delta = -delta;
                delta = std::fmod(delta, kTwoPi);
                if (delta < 0) delta += kTwoPi;
                // The arc may only grow through the gap it leaves open; further on it would run
                // over itself.
                counts = delta > 1e-9 && delta < kTwoPi - std::fabs(E.sweep) - 1e-9;
                distance = delta;
            } else {
                const V d = E.b - E.a;
                const double L = d.length();
                // Here t is 0 at a and 1 at b. On a segment of length 10, a crossing 14 from a
                // gives t = 1.4, which is 4 beyond the end. A zero-length segment gets distance 0
                // and never counts, so the later division by its length is not reached.
                const double t = ((X.x - E.a.x) * d.x + (X.y - E.a.y) * d.y) / std::max(L * L, 1e-30);
                distance = atStart ? -t * L : (t - 1) * L;
                counts = distance > 1e-7;
            }
            if (counts && distance < best) best = distance;
        }
    }
    if (!std::isfinite(best)) throw CAMError("Na przedłużeniu tego końca nie ma innego obiektu.");

    if (E.kind == SketchPrim::Kind::arc) {
        // Growing at the start moves the start back by the same angle, which holds the other end
        // still: start 0 and sweep 90 grown by 30 become start -30 and sweep 120.
        const double delta = E.sweep >= 0 ? best : -best;
        E.sweep += delta;
        if (atStart) E.start -= delta;
    } else {
        const V d = E.b - E.a;
        const V direction = d * (1 / d.length());
        if (atStart) {
            E.a = E.a - direction * best;
        } else {
            E.b = E.b + direction * best;
        }
    }
    // E refers into prims, so the full run from 0 to n already contains the longer end.
    replaceWithPolylines(project, shape, {subCurve(prims, 0, static_cast<double>(n))}, false);
}

namespace {

// The ends of the waiting lists of a join, found by position: a grid of cells one tolerance wide, so a
// point within the tolerance lies in one of the nine cells around a query. Without a usable grid
// (tolerance not positive, coordinates too large for the cells) every end is compared in turn. A few
// ends are searched in turn, among the ends in the nine cells' buckets, which finds the same end.
class EndIndex {
public:
    EndIndex(std::vector<V> points, double tolerance) : points_(std::move(points)), tolerance_(tolerance) {
        gridded_ = std::isfinite(tolerance) && tolerance > 0;
        // The limit keeps every cell number within long long, since converting a larger value is
        // undefined; NaN fails the comparison as well.
        for (const V& p : points_)
            gridded_ = gridded_ && std::fabs(p.x) / tolerance < 1e15 && std::fabs(p.y) / tolerance < 1e15;
        if (!gridded_) return;
        if (points_.size() <= kScanned) {
            for (const V& p : points_) keys_.push_back(key(cell(p.x), cell(p.y)));
            return;
        }
        for (size_t i = 0; i < points_.size(); ++i) cells_[key(cell(points_[i].x), cell(points_[i].y))].push_back(i);
    }

    // The smallest index of a waiting list whose end lies within the tolerance of p.
    std::optional<size_t> first(const V& p, const std::vector<bool>& taken) const {
        // Ends already taken stay in the index and are skipped here. The true distance is checked
        // for each candidate, because a bucket also holds ends that are near but outside the
        // tolerance.
        std::optional<size_t> best;
        auto consider = [&](size_t i) {
            if (taken[i] || (best && *best <= i)) return;
            if (planarDistance(points_[i], p) <= tolerance_) best = i;
        };
        if (!gridded_) {
            for (size_t i = 0; i < points_.size(); ++i) consider(i);
            return best;
        }
        if (!(std::fabs(p.x) / tolerance_ < 1e15 && std::fabs(p.y) / tolerance_ < 1e15)) return best;
        const long long cx = cell(p.x), cy = cell(p.y);
        if (!keys_.empty() || points_.empty()) {
            unsigned long long around[9];
            // k / 3 - 1 and k % 3 - 1 each run from -1 to 1: k = 0 is the cell (-1, -1), k = 4 the
            // query's own cell.
            for (int k = 0; k < 9; ++k) around[k] = key(cx + k / 3 - 1, cy + k % 3 - 1);
            // The keys stand in index order, so the first hit is the smallest index and the loop
            // can stop.
            for (size_t i = 0; i < keys_.size() && !best; ++i)
                if (std::find(around, around + 9, keys_[i]) != around + 9) consider(i);
            return best;
        }
        // The cells are not visited in index order, so all nine must be searched before the
        // smallest index is known.
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy) {
                auto it = cells_.find(key(cx + dx, cy + dy));
                if (it != cells_.end())
                    for (size_t i : it->second) consider(i);
            }
        return best;
    }

private:
    static constexpr size_t kScanned = 16;
    long long cell(double value) const { return static_cast<long long>(std::floor(value / tolerance_)); }
    // Negative cell numbers wrap in unsigned arithmetic, which is well defined. Two cells may
    // share a key; that costs only extra distance checks.
    static unsigned long long key(long long x, long long y) {
        return static_cast<unsigned long long>(x) * 0x9E3779B97F4A7C15ULL ^ static_cast<unsigned long long>(y);
    }

    std::vector<V> points_;
    double tolerance_;
    bool gridded_ = false;
    std::vector<unsigned long long> keys_;  // the bucket of each end, when they are searched in turn
    std::unordered_map<unsigned long long, std::vector<size_t>> cells_;
};

}  // namespace

// Chains the vertex lists end to end into vertices and returns whether the chain closes. List i
// covers points from starts[i] up to starts[i + 1] and must not be empty. List 0 sets the
// direction; each round attaches one waiting list at either end, reversed if needed, and throws
// when none fits. A choice is never undone, so where several ends meet, the list order decides the
// result.
bool chainVertexRuns(std::span<const V> points, std::span<const size_t> starts, double tolerance,
                     std::vector<V>& vertices) {
    QV_ASSERT(starts.size() >= 2);
    auto list = [&](size_t i) { return points.subspan(starts[i], starts[i + 1] - starts[i]); };
    // Lists 1 … count-1 wait; index i of the indexes stands for list i + 1.
    const size_t waiting = starts.size() - 2;
    std::vector<V> firsts, lasts;
    firsts.reserve(waiting);
    lasts.reserve(waiting);
    for (size_t i = 1; i <= waiting; ++i) {
        firsts.push_back(list(i).front());
        lasts.push_back(list(i).back());
    }
    const EndIndex firstIndex(std::move(firsts), tolerance), lastIndex(std::move(lasts), tolerance);
    std::vector<bool> taken(waiting, false);
    // The chain grows at both ends inside one buffer: [head, tail), with room for every list on each side.
    const size_t total = starts.back() - starts.front();
    // With 10 vertices in total the buffer holds 22 and the chain starts at 11, so either side can
    // take every list without moving the rest.
    vertices.assign(2 * total + 2, V());
    size_t head = total + 1, tail = head;
    for (const V& v : list(0)) vertices[tail++] = v;
    // The vertices of a list backwards: each bulge moves to the vertex that now starts its arc, negated.
    auto backwards = [](std::span<const V> r, size_t k) {
        // Bulges b0, b1, 0 on three vertices become -b1, -b0, 0 in reverse order.
        const size_t m = r.size();
        V out = r[m - 1 - k];
        out.bulge = k + 1 < m ? -r[m - 2 - k].bulge : 0;
        return out;
    };
    for (size_t joined = 0; joined < waiting; ++joined) {
        const V S = vertices[head], E = vertices[tail - 1];
        int rule = 0;
        std::optional<size_t> pick;
        // The chain's end is tried before its start. Rules 1 and 3 attach a list as it runs, rules
        // 2 and 4 attach it backwards.
        if ((pick = firstIndex.first(E, taken))) {
            rule = 1;
        } else if ((pick = lastIndex.first(E, taken))) {
            rule = 2;
        } else if ((pick = lastIndex.first(S, taken))) {
            rule = 3;
        } else if ((pick = firstIndex.first(S, taken))) {
            rule = 4;
        } else {
            throw CAMError("Końce zaznaczonych obiektów się nie stykają (tolerancja " + drawingNumber(tolerance) +
                           " mm). Użyj Wydłuż albo przyciągania do punktów.");
        }
        taken[*pick] = true;
        const std::span<const V> r = list(*pick + 1);
        const size_t m = r.size();
        if (rule == 1 || rule == 2) {
            // The chain's last vertex gives way to the list.
            --tail;
            // A bulge belongs to the segment after its vertex, so the list's first vertex has to
            // survive at the joint: A, B joined with C, D becomes A, C, D.
            for (size_t k = 0; k < m; ++k) vertices[tail++] = rule == 1 ? r[k] : backwards(r, k);
        } else {
            // The list without its last vertex goes before the chain.
            head -= m - 1;
            // Here the chain's first vertex survives for the same reason, as its bulge shapes the
            // segment that follows it.
            for (size_t k = 0; k + 1 < m; ++k) vertices[head + k] = rule == 3 ? r[k] : backwards(r, k);
        }
    }
    // The tail is cut first, because erasing at the front would shift the tail's position.
    vertices.erase(vertices.begin() + static_cast<std::ptrdiff_t>(tail), vertices.end());
    vertices.erase(vertices.begin(), vertices.begin() + static_cast<std::ptrdiff_t>(head));
    // The repeated last vertex is dropped, and the bulge of the one before it then leads back to
    // the start. Two half circles chain to three vertices and close with two.
    if (vertices.size() > 2 && planarDistance(vertices.front(), vertices.back()) <= tolerance) {
        vertices.pop_back();
        return true;
    }
    return false;
}

// Packs the lists into one run of points with their boundaries: lists of 3 and 2 vertices give
// starts 0, 3, 5. Only the vertices and the closed flag are filled in.
JoinPlan chainVertexLists(const std::vector<std::vector<V>>& lists, double tolerance) {
    QV_ASSERT(!lists.empty());
    std::vector<V> points;
    std::vector<size_t> starts{0};
    for (const std::vector<V>& list : lists) {
        QV_ASSERT(!list.empty());
        points.insert(points.end(), list.begin(), list.end());
        starts.push_back(points.size());
    }
    JoinPlan plan;
    plan.closed = chainVertexRuns(points, starts, tolerance, plan.vertices);
    return plan;
}

// Plans a join without changing the project. The lowest id in numeric order keeps its object and
// gives the chain its direction; the others are marked for removal.
JoinPlan joinPlan(const Project& project, const std::set<std::string>& ids, double tolerance,
                  const std::unordered_set<std::string>& tabParents) {
    // Ids are unique in a loaded project and the numeric order is total on distinct texts, so looking
    // the ids up gives the same order as walking the shapes.
    std::vector<std::string> order;
    // Unknown ids drop out silently, so the check for two objects has to count what is left.
    for (const std::string& id : ids)
        if (project.shape(id)) order.push_back(id);
    std::stable_sort(order.begin(), order.end(),
                     [](const std::string& a, const std::string& b) { return numericIDOrder(a, b); });
    if (order.size() < 2) throw CAMError("Zaznacz co najmniej dwa otwarte obiekty do połączenia.");

    std::vector<std::vector<V>> lists;
    for (const std::string& id : order) {
        const Shape shape = requireEditable(project, id, tabParents);
        const std::optional<SketchPrims> found = sketchPrims(shape);
        if (!found || found->closed)
            throw CAMError("Połącz działa na otwartych liniach i łukach (#" + id +
                           " jest zamknięty lub nieobsługiwany).");
        lists.push_back(subCurve(found->prims, 0, static_cast<double>(found->prims.size())));
    }

    JoinPlan plan = chainVertexLists(lists, tolerance);
    plan.kept = order.front();
    plan.removed.insert(order.begin() + 1, order.end());
    return plan;
}

// The whole plan is made before the first change, so a refusal while planning leaves the document
// untouched. The kept object is looked up after the removal, so the pointer comes from the current
// shapes.
std::string join(Project& project, const std::set<std::string>& ids, double tolerance) {
    const JoinPlan plan = joinPlan(project, ids, tolerance, savedTabParents(project));
    project.removeShapes(plan.removed);
    const Shape* first = project.shape(plan.kept);
    if (!first) throw CAMError("Brak obiektu.");
    replaceWithPolylines(project, *first, {plan.vertices}, plan.closed);
    return plan.kept;
}

std::vector<std::string> mirror(Project& project, const std::set<std::string>& ids, const V& a, const V& b) {
    if (planarDistance(a, b) <= 1e-9) throw CAMError("Oś odbicia wymaga dwóch różnych punktów.");
    // Reflection in a line equals flipping Y and then turning by twice the line's angle. For a
    // vertical axis that is 180 degrees: (x, y) becomes (x, -y) and then (-x, y).
    const double angle = 2 * std::atan2(b.y - a.y, b.x - a.x) * 180 / std::numbers::pi;
    // The copies are made and turned on a scratch copy of the document first, so that a copy the
    // transform refuses leaves the document as it was.
    {
        Project scratch(project.data());
        // The target layer is set separately, so the trial duplicates under the same setting as
        // the real run.
        scratch.targetLayer = project.targetLayer;
        const std::vector<std::string> copies = scratch.duplicate(ids, 0, 0);
        scratch.affine(std::set<std::string>(copies.begin(), copies.end()), a, angle, 1, -1);
    }
    // The same two steps now run on the real document; the originals stay, and the ids of the
    // copies are returned.
    const std::vector<std::string> copies = project.duplicate(ids, 0, 0);
    project.affine(std::set<std::string>(copies.begin(), copies.end()), a, angle, 1, -1);
    return copies;
}

}  // namespace qv
