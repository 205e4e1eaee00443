// Trim, extend, join and mirror of drawing objects.
#include "sketch/SketchEdits.h"

#include <algorithm>
#include <cmath>
#include <deque>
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

std::optional<TrimPlan> trimPlan(const Project& project, const std::string& id, const V& at) {
    const Shape* shape = project.shape(id);
    if (!shape) return std::nullopt;
    const std::optional<SketchPrims> found = sketchPrims(*shape);
    if (!found) return std::nullopt;
    const std::vector<SketchPrim>& prims = found->prims;
    const double n = static_cast<double>(prims.size());
    const std::vector<double> cuts = cutParameters(project, id, prims, found->closed);
    const double s = nearestParameter(prims, at);
    const double hi = s + 1e-9, lo = s - 1e-9;

    TrimPlan plan;
    plan.closed = found->closed;
    if (!found->closed) {
        double a = 0, b = n;
        for (double c : cuts)
            if (c > 1e-9 && c < lo) a = std::max(a, c);
        for (double c : cuts)
            if (c > hi && c < n - 1e-9) b = std::min(b, c);
        if (a > 1e-9) plan.kept.push_back(subCurve(prims, 0, a));
        if (b < n - 1e-9) plan.kept.push_back(subCurve(prims, b, n));
        plan.removed = subCurve(prims, a, b);
    } else if (cuts.size() >= 2) {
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
        plan.removed = subCurve(prims, 0, n);
    }
    return plan;
}

std::vector<std::string> trim(Project& project, const std::string& id, const V& at) {
    const Shape shape = requireEditable(project, id);
    const std::optional<TrimPlan> plan = trimPlan(project, id, at);
    if (!plan) throw CAMError(unsupportedSketchMessage(shape, "Utnij"));
    if (!plan->kept.empty()) return replaceWithPolylines(project, shape, plan->kept, false);
    project.removeShapes({id});
    return {};
}

void extend(Project& project, const std::string& id, const V& p) {
    const Shape shape = requireEditable(project, id);
    if (shape.closed()) throw CAMError("Wydłuż działa na otwartych liniach i łukach — #" + id + " jest zamknięty.");
    std::optional<SketchPrims> found = sketchPrims(shape);
    if (!found) throw CAMError(unsupportedSketchMessage(shape, "Wydłuż"));
    std::vector<SketchPrim>& prims = found->prims;
    const size_t n = prims.size();

    const double dStart = planarDistance(p, prims.front().point(0));
    const double dEnd = planarDistance(p, prims.back().point(1));
    const bool atStart = dEnd > dStart;
    const size_t e = atStart ? 0 : n - 1;
    SketchPrim& E = prims[e];

    std::vector<SketchPrim> cutters;
    for (const Shape& other : project.shapes()) {
        if (other.hidden() || other.id() == id) continue;
        if (auto otherPrims = sketchPrims(other))
            cutters.insert(cutters.end(), otherPrims->prims.begin(), otherPrims->prims.end());
    }
    for (size_t j = 0; j < n; ++j)
        if ((j > e ? j - e : e - j) > 1) cutters.push_back(prims[j]);

    double best = std::numeric_limits<double>::infinity();
    for (const SketchPrim& Q : cutters) {
        for (const V& X : carrierIntersections(E, Q)) {
            const double u = Q.param(X);
            if (!onPrim(Q, u) || planarDistance(Q.point(std::clamp(u, 0.0, 1.0)), X) > 1e-6) continue;
            double distance = 0;
            bool counts = false;
            if (E.kind == SketchPrim::Kind::arc) {
                const double theta0 = atStart ? E.start : E.start + E.sweep;
                const double phi = std::atan2(X.y - E.c.y, X.x - E.c.x);
                double delta = E.sweep >= 0 ? phi - theta0 : theta0 - phi;
                if (atStart) delta = -delta;
                delta = std::fmod(delta, kTwoPi);
                if (delta < 0) delta += kTwoPi;
                counts = delta > 1e-9 && delta < kTwoPi - std::fabs(E.sweep) - 1e-9;
                distance = delta;
            } else {
                const V d = E.b - E.a;
                const double L = d.length();
                const double t = ((X.x - E.a.x) * d.x + (X.y - E.a.y) * d.y) / std::max(L * L, 1e-30);
                distance = atStart ? -t * L : (t - 1) * L;
                counts = distance > 1e-7;
            }
            if (counts && distance < best) best = distance;
        }
    }
    if (!std::isfinite(best)) throw CAMError("Na przedłużeniu tego końca nie ma innego obiektu.");

    if (E.kind == SketchPrim::Kind::arc) {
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
    replaceWithPolylines(project, shape, {subCurve(prims, 0, static_cast<double>(n))}, false);
}

namespace {

// A vertex list run backwards: each segment keeps its arc, so bulges move one place and change sign.
std::vector<V> reversed(const std::vector<V>& list) {
    const size_t m = list.size();
    std::vector<V> out(m);
    for (size_t k = 0; k < m; ++k) {
        out[k] = list[m - 1 - k];
        out[k].bulge = k + 1 < m ? -list[m - 2 - k].bulge : 0;
    }
    return out;
}

// The ends of the waiting lists of a join, found by position: a grid of cells one tolerance wide, so a
// point within the tolerance lies in one of the nine cells around a query. Without a usable grid
// (tolerance not positive, coordinates too large for the cells) every end is compared in turn.
class EndIndex {
public:
    EndIndex(const std::vector<V>& points, double tolerance) : points_(points), tolerance_(tolerance) {
        gridded_ = std::isfinite(tolerance) && tolerance > 0;
        for (const V& p : points)
            gridded_ = gridded_ && std::fabs(p.x) / tolerance < 1e15 && std::fabs(p.y) / tolerance < 1e15;
        if (!gridded_) return;
        for (size_t i = 0; i < points.size(); ++i) cells_[key(cell(points[i].x), cell(points[i].y))].push_back(i);
    }

    // The smallest index of a waiting list whose end lies within the tolerance of p.
    std::optional<size_t> first(const V& p, const std::vector<bool>& taken) const {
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
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy) {
                auto it = cells_.find(key(cx + dx, cy + dy));
                if (it != cells_.end())
                    for (size_t i : it->second) consider(i);
            }
        return best;
    }

private:
    long long cell(double value) const { return static_cast<long long>(std::floor(value / tolerance_)); }
    static unsigned long long key(long long x, long long y) {
        return static_cast<unsigned long long>(x) * 0x9E3779B97F4A7C15ULL ^ static_cast<unsigned long long>(y);
    }

    std::vector<V> points_;
    double tolerance_;
    bool gridded_ = false;
    std::unordered_map<unsigned long long, std::vector<size_t>> cells_;
};

}  // namespace

JoinPlan chainVertexLists(const std::vector<std::vector<V>>& lists, double tolerance) {
    QV_ASSERT(!lists.empty());
    // Lists 1 … count-1 wait; index i of the indexes stands for list i + 1.
    const size_t waiting = lists.size() - 1;
    std::vector<V> firsts, lasts;
    for (size_t i = 1; i < lists.size(); ++i) {
        firsts.push_back(lists[i].front());
        lasts.push_back(lists[i].back());
    }
    const EndIndex firstIndex(firsts, tolerance), lastIndex(lasts, tolerance);
    std::vector<bool> taken(waiting, false);
    std::deque<V> chain(lists[0].begin(), lists[0].end());
    for (size_t joined = 0; joined < waiting; ++joined) {
        const V S = chain.front(), E = chain.back();
        int rule = 0;
        std::optional<size_t> pick;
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
        const std::vector<V>& r = lists[*pick + 1];
        if (rule == 1 || rule == 2) {
            const std::vector<V> piece = rule == 1 ? r : reversed(r);
            chain.pop_back();
            chain.insert(chain.end(), piece.begin(), piece.end());
        } else {
            const std::vector<V> piece = rule == 3 ? r : reversed(r);
            chain.insert(chain.begin(), piece.begin(), piece.end() - 1);
        }
    }

    JoinPlan plan;
    plan.vertices.assign(chain.begin(), chain.end());
    if (plan.vertices.size() > 2 && planarDistance(plan.vertices.front(), plan.vertices.back()) <= tolerance) {
        plan.vertices.pop_back();
        plan.closed = true;
    }
    return plan;
}

JoinPlan joinPlan(const Project& project, const std::set<std::string>& ids, double tolerance,
                  const std::unordered_set<std::string>& tabParents) {
    // Ids are unique in a loaded project and the numeric order is total on distinct texts, so looking
    // the ids up gives the same order as walking the shapes.
    std::vector<std::string> order;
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
    const double angle = 2 * std::atan2(b.y - a.y, b.x - a.x) * 180 / std::numbers::pi;
    // The copies are made and turned on a scratch copy of the document first, so that a copy the
    // transform refuses leaves the document as it was.
    {
        Project scratch(project.data());
        scratch.targetLayer = project.targetLayer;
        const std::vector<std::string> copies = scratch.duplicate(ids, 0, 0);
        scratch.affine(std::set<std::string>(copies.begin(), copies.end()), a, angle, 1, -1);
    }
    const std::vector<std::string> copies = project.duplicate(ids, 0, 0);
    project.affine(std::set<std::string>(copies.begin(), copies.end()), a, angle, 1, -1);
    return copies;
}

}  // namespace qv
