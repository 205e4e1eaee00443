// Move emission of one 2D toolpath: the move gate with its limits, depth passes, full circles and the
// linked pocket passes.
#include "cam/PathBuilder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/CAMCancellation.h"
#include "cam/RingTools.h"
#include "platform/CAMError.h"
#include "geometry/Geometry.h"

namespace qv::AdvancedCAM {

// The cancellation token is held as a bare pointer and not owned, so it must outlive the builder;
// null turns polling off.
PathBuilder::PathBuilder(PathSettings settings, const CAMCancellation* cancellation, std::optional<Operation> operation)
    : settings_(std::move(settings)), cancellation_(cancellation), operation_(std::move(operation)) {}

// ---- Moves ----

void PathBuilder::admit(const V& p) {
    if (cancellation_ && moves_.size() % 1000 == 0) cancellation_->check();
    if (moves_.size() >= moveLimit) throw MoveLimitError();
    auto ok = [](double c) { return std::isfinite(c) && std::fabs(c) < coordinateLimit; };
    if (!ok(p.x) || !ok(p.y) || !ok(p.z)) throw CAMError(std::string(pathCoordinateLimitMessage));
}

void PathBuilder::move(const V& p, bool rapid, std::optional<double> rate) {
    // Runs before anything is computed or appended, so a refused point leaves the list as it was
    // and the rate arithmetic below sees only finite coordinates.
    admit(p);
    if (!rapid && rate && !moves_.empty()) {
        const V& last = moves_.back().p;
        const double dz = p.z - last.z;
        // Moving a length L at rate F takes L / F, so the vertical speed is F * |dz| / L; holding
        // that to the plunge feed gives this cap. For a step of (4, 0, -3) with plunge 300 the cap
        // is 5 * 300 / 3 = 500. Climbing moves are capped too, while the first move has no
        // predecessor and keeps its rate.
        if (std::fabs(dz) > 1e-10) rate = std::min(*rate, (p - last).length3() * settings_.plunge / std::fabs(dz));
    }
    moves_.push_back(Move{V(p.x, p.y, p.z), rapid, rate, std::nullopt});
}

void PathBuilder::dwell(const V& p, double seconds) {
    admit(p);
    moves_.push_back(Move{V(p.x, p.y, p.z), false, std::nullopt, seconds});
}

void PathBuilder::lift() {
    if (moves_.empty()) return;
    const V last = moves_.back().p;
    if (last.z < settings_.clearance - 1e-9) move(V(last.x, last.y, settings_.clearance), true);
}

HoldingTabsEngine::RingTabMapping& PathBuilder::tabMapping(const PathJob& job, double toolDiameter) {
    // Entries are grouped by the shape's XML node, then matched on exact diameter and exact ring
    // points, so passes of one job at different depths share a mapping. The returned reference
    // lasts only until another entry is added for the same node, which may reallocate the vector.
    std::vector<TabCacheEntry>& entries = tabCache_[job.source->node()];
    for (TabCacheEntry& entry : entries)
        if (entry.toolDiameter == toolDiameter && entry.ring == job.points) return entry.mapping;
    entries.push_back({toolDiameter, job.points, {}});
    return entries.back().mapping;
}

std::vector<V> PathBuilder::path(const PathJob& job, double z) {
    std::vector<V> out;
    if (job.source) {
        QV_ASSERT(operation_.has_value());
        const double diameter = job.tabToolDiameter.value_or(settings_.toolDiameter);
        out = HoldingTabsEngine::apply(*operation_, *job.source, job.points, settings_.targetDepth, z, diameter,
                                       tabMapping(job, diameter));
    } else {
        out.reserve(job.points.size() + 1);
        for (const V& p : job.points) out.emplace_back(p.x, p.y, z);
        if (!job.open && !out.empty()) out.push_back(out.front());
    }
    if (job.dogbones.empty()) return out;

    // Corners sorted by x, so each point only looks at the corners within 1e-6 mm of its x.
    std::vector<std::pair<double, size_t>> byX;
    byX.reserve(job.dogbones.size());
    for (size_t k = 0; k < job.dogbones.size(); ++k) byX.emplace_back(job.dogbones[k].first.x, k);
    std::sort(byX.begin(), byX.end());
    std::vector<V> relieved;
    relieved.reserve(out.size() + 2 * job.dogbones.size());
    for (size_t i = 0; i < out.size(); ++i) {
        const V& p = out[i];
        relieved.push_back(p);
        // The relief at this corner went in with the first point; stopping after the push keeps
        // the ring closed without cutting it twice.
        if (!job.open && i + 1 == out.size()) break;  // the closing point repeats the start
        std::optional<size_t> match;
        // The scan covers the whole x window instead of stopping at the first hit, because the
        // lowest dogbone index wins and the order here is by x.
        for (auto it = std::lower_bound(byX.begin(), byX.end(), std::make_pair(p.x - 1e-6, size_t{0}));
             it != byX.end() && it->first <= p.x + 1e-6; ++it)
            if ((!match || it->second < *match) && planarDistance(job.dogbones[it->second].first, p) < 1e-6)
                match = it->second;
        if (!match) continue;
        const V& tip = job.dogbones[*match].second;
        // The tip takes the point's own Z, so a relief on a stretch raised over a tab stays at
        // that height.
        relieved.emplace_back(tip.x, tip.y, p.z);
        relieved.push_back(p);
    }
    return relieved;
}

double PathBuilder::top(size_t level) const {
    QV_ASSERT(level <= settings_.levels.size());
    // With stockTop 0 and levels -2 and -4, level 0 gives 0, level 1 gives -2 and level 2 gives
    // -4.
    return level == 0 ? settings_.stockTop : settings_.levels[level - 1];
}

int PathBuilder::count(double r) {
    // A chord spanning angle s strays r * (1 - cos(s / 2)) from the circle; solving for the
    // tolerance gives this step. A tolerance of r / 1000 gives about 0.0894 rad, hence 71
    // segments. The clamp keeps acos defined for radii under half the tolerance.
    double step = 2 * std::acos(std::clamp(1 - Geometry::tolerance / r, -1.0, 1.0));
    // The floor also keeps the division below from reaching zero on huge radii, and limits the
    // result to 62,832 segments.
    if (!(step >= 0.0001)) step = 0.0001;  // also a radius that is not a number
    return std::max(32, static_cast<int>(std::ceil(2 * std::numbers::pi / step)));
}

void PathBuilder::circle(const V& centre, double r, double z) {
    const int n = count(r);
    for (int i = 1; i <= n; ++i) {
        const double angle = -2 * std::numbers::pi * i / n;
        move(V(centre.x + r * std::cos(angle), centre.y + r * std::sin(angle), z), false, settings_.feed);
    }
}

// ---- Pocket passes ----

void PathBuilder::setPocketRegion(const std::vector<std::vector<V>>& rings, double clearingInset) {
    region_ = std::make_unique<EdgeIndex>(rings);
    std::vector<std::vector<V>> boundary;
    for (GeometryRing& ring : Geometry::offset(rings, -clearingInset, cancellation_)) boundary.push_back(std::move(ring.points));
    clearing_ = std::make_unique<EdgeIndex>(boundary);
}

void PathBuilder::beginGroup(std::optional<V> position) {
    current_ = position;
    linked_ = false;
}

// A link runs straight at the depth of the pass it leaves. It must cross no wall of the region, and no
// edge of the clearing boundary either (the walls moved in by the tool radius), so that the tool never
// touches a wall or an island corner on the way; its middle must lie inside both.
bool PathBuilder::linkStaysInside(const V& from, const V& to) const {
    if (!region_ || !clearing_) return false;
    const V middle((from.x + to.x) / 2, (from.y + to.y) / 2);
    // A segment that crosses no edge lies wholly on one side of the boundary, so testing its
    // middle settles which side.
    return !region_->crosses(from, to) && region_->inside(middle) && !clearing_->crosses(from, to) &&
           clearing_->inside(middle);
}

void PathBuilder::emit(const std::vector<V>& points, double z, size_t level, bool closed) {
    if (points.empty()) return;
    std::vector<V> path;
    path.reserve(points.size() + 1);
    for (const V& p : points) path.emplace_back(p.x, p.y, z);
    // The starting point must be settled before the ring is closed, since the closing point
    // repeats whichever point comes first.
    if (closed && current_) path = starting(path, *current_);
    if (closed && planarDistance(path.back(), path.front()) > 1e-9) path.push_back(path.front());
    const V start = path.front();

    if (linked_ && current_ && linkStaysInside(*current_, start)) {
        move(V(start.x, start.y, current_->z), false, settings_.feed);
        // A link at an unchanged depth already ends on the path's first point, so only a deeper
        // pass needs an entry.
        if (z + 1e-9 < current_->z) rampDown(path, closed, current_->z);
    } else {
        if (current_ && current_->z < settings_.clearance - 1e-9)
            move(V(current_->x, current_->y, settings_.clearance), true);
        move(V(start.x, start.y, settings_.clearance), true);
        // Rapids stop 0.5 mm above the material left by the previous pass: with a level top of -2
        // and clearance 5, the tool drops to -1.5 and feeds from there.
        const double approach = std::min(top(level) + 0.5, settings_.clearance);
        if (approach < settings_.clearance - 1e-9) move(V(start.x, start.y, approach), true);
        rampDown(path, closed, approach);
    }
    for (size_t i = 1; i < path.size(); ++i) move(path[i], false, settings_.feed);
    current_ = path.back();
    linked_ = true;
}

// Swapping twice restores x and y, so one function serves both directions; a swapped point loses
// its Z.
V PathBuilder::sw(const V& p) const { return settings_.swap ? V(p.y, p.x, 0) : p; }

void PathBuilder::setSolidRings(std::vector<std::vector<V>> rings) {
    solid_ = std::move(rings);
    solidAreas_.clear();
    std::vector<BoxIndex::Box> boxes;
    for (const std::vector<V>& ring : solid_) {
        // Areas and boxes are filled in ring order, so one index addresses the same ring in all
        // three containers.
        solidAreas_.push_back(std::fabs(Geometry::area(ring)));
        boxes.push_back(BoxIndex::bounds(ring));
    }
    solidBoxes_ = std::make_unique<BoxIndex>(std::move(boxes));
}

size_t PathBuilder::region(const V& p) const {
    if (!solidBoxes_) return 0;
    std::optional<size_t> best;
    // The boxes only narrow the candidates; contains decides. Where rings of area 100 and 25 both
    // hold p, the inner one wins.
    for (size_t i : solidBoxes_->holding(p))
        if (contains(solid_[i], p) && (!best || solidAreas_[i] < solidAreas_[*best])) best = i;
    return best.value_or(0);
}

}  // namespace qv::AdvancedCAM
