// The canvas without its pixels: view mapping, handle cache, fitting, interaction reset and hit test.
#include "canvas/CanvasState.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include <nlohmann/json.hpp>

#include "document/DrawingNumber.h"
#include "document/Project.h"
#include "platform/CAMError.h"
#include "platform/RunControl.h"
#include "platform/Settings.h"
#include "platform/ThreadBudget.h"
#include "sketch/EditablePolyline.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"

namespace qv {

namespace {

// The views refer to string literals, which last as long as the program, so the texts handed out
// by NavTool need no owner.
struct NavInfo {
    std::string_view raw;
    std::string_view title;
};

// Indexed by NavTool::Value, so the rows must stand in the enum's order: pan is 2 and finds the
// third row. Moving a row without its enumerator would give a tool another tool's text and label.
constexpr std::array<NavInfo, 4> navTable = {{
    {"none", "Wybór"},
    {"orbit", "Orbita"},
    {"pan", "Przesuń"},
    {"zoom", "Zoom"},
}};

}  // namespace

const std::array<NavTool, 4>& NavTool::allCases() {
    static const std::array<NavTool, 4> all = {NavTool::none, NavTool::orbit, NavTool::pan, NavTool::zoom};
    return all;
}

// The comparison is exact, case included: "pan" gives NavTool::pan, "Pan" gives nullopt. An
// unknown text thus stays distinct from the text "none", which gives a tool holding NavTool::none.
std::optional<NavTool> NavTool::fromRawValue(std::string_view raw) {
    for (NavTool tool : allCases())
        if (tool.rawValue() == raw) return tool;
    return std::nullopt;
}

// The table is indexed without a range check, so value has to be one of the four enumerators.
std::string_view NavTool::rawValue() const { return navTable[value].raw; }
std::string_view NavTool::title() const { return navTable[value].title; }

bool CanvasState::reverseWheelZoom(const Settings& settings) {
    return settings.boolean("nav.reverseWheelZoom").value_or(false);
}

// The member changes before the store is tried, so the view follows the switch even when storing
// throws CAMError. Exceptions of other types pass on to the caller.
void CanvasState::setShowToolpath(bool value, Settings& settings) {
    showToolpath_ = value;
    try {
        settings.setValue("view.toolpath", value);
    } catch (const CAMError&) {
        // A view switch is no reason to stop the user: the store keeps the value in memory.
    }
}

// Handles and tab parents are read from the same revision, so they are dropped together; keeping
// either would mix two states of the drawing.
void CanvasState::followHandleRevision(std::optional<std::uint64_t> revision) {
    if (revision == handleRevision_) return;
    handleRevision_ = revision;
    cachedHandles_.clear();
    handleTabParents_.reset();
}

// The returned reference points into a map node: adding handles of other shapes leaves it valid, a
// call with a different revision clears the map and ends it.
const std::vector<VertexHandle>& CanvasState::handles(const Project* project,
                                                      std::optional<std::uint64_t> revision,
                                                      const std::string& id) {
    // Has to come before the lookup, or a list of the previous revision could be found under the
    // same id.
    followHandleRevision(revision);
    if (auto found = cachedHandles_.find(id); found != cachedHandles_.end()) return found->second;
    std::vector<VertexHandle> list;
    if (project) {
        try {
            if (!handleTabParents_) handleTabParents_ = savedTabParents(*project);
            list = vertexHandles(*project, id, *handleTabParents_);
        } catch (const CAMError&) {
            // Not an editable contour: no handles, nothing to report.
        }
    }
    // An empty list is stored too, so a shape that is not an editable contour is not tried again
    // at the next repaint of this revision.
    return cachedHandles_.emplace(id, std::move(list)).first->second;
}

// Works in three steps: collect the ids not cached, build their lists in parallel into slots of
// their own, then move the slots into the cache. The threads never touch cachedHandles_.
void CanvasState::prepareHandles(const Project* project, std::optional<std::uint64_t> revision,
                                 const std::set<std::string, std::less<>>& ids) {
    followHandleRevision(revision);
    // A cheap first test that spares the walk over a small selection. The second one counts what
    // is really missing: 5000 ids with 4500 cached leave 500, below 1024, and nothing is built
    // here.
    if (!project || ids.size() < handlesBuiltAlone) return;
    // Pointers into ids, not copies, so the caller's set must stay unchanged until the call
    // returns.
    std::vector<const std::string*> missing;
    for (const std::string& id : ids)
        if (!cachedHandles_.contains(id)) missing.push_back(&id);
    if (missing.size() < handlesBuiltAlone) return;
    // Filled before the parallel loop because the threads share it by reference and must only read
    // it.
    if (!handleTabParents_) handleTabParents_ = savedTabParents(*project);
    // Each contour is read on its own from the unchanged document; the cache is filled afterwards, in
    // the ids' order, on this thread.
    std::vector<std::vector<VertexHandle>> built(missing.size());
    // An exception may not leave the body of an OpenMP loop, so each iteration parks its own here
    // and it is thrown again after the loop.
    std::vector<std::exception_ptr> failures(missing.size());
    const std::unordered_set<std::string>& tabParents = *handleTabParents_;
    const std::int64_t count = static_cast<std::int64_t>(missing.size());
    // Whole groups of 1024 missing shapes set the number passed on: 1024 gives 1, 5000 gives 4.
    // The lease is held to the end of the function and so covers the loop.
    const ThreadLease leased = lease(RunControl(), missing.size() / handlesBuiltAlone);
    [[maybe_unused]] const int threads = static_cast<int>(leased.count());  // unused where OpenMP is off
#pragma omp parallel for schedule(dynamic, 256) num_threads(threads)
    // Iteration i writes only built[i] and failures[i], so no lock is needed. Chunks of 256 go to
    // whichever thread is free, which evens out contours of unequal cost.
    for (std::int64_t i = 0; i < count; ++i) {
        try {
            built[size_t(i)] = vertexHandles(*project, *missing[size_t(i)], tabParents);
        } catch (const CAMError&) {
            // Not an editable contour: no handles, as handles() finds.
        } catch (...) {
            failures[size_t(i)] = std::current_exception();
        }
    }
    // Runs before the cache is filled, so a failure leaves no lists of this batch behind. With
    // several failures the one of the lowest index is thrown.
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
    // missing follows the order of ids, which is also the map's order, so the hint at the end fits
    // when the cache starts empty. With other ids already cached a wrong hint costs time, not
    // correctness.
    for (size_t i = 0; i < missing.size(); ++i)
        cachedHandles_.emplace_hint(cachedHandles_.end(), *missing[i], std::move(built[i]));
}

bool CanvasState::isShown(const Shape& shape) const {
    return showHidden || !shape.hidden() || selected.count(shape.id()) > 0;
}

namespace {

// Frames every point that `each` hands to its visitor (see fitPoints); the points are walked twice, never
// gathered, so that a drawing of millions of sampled points is framed without copying them.
template <class EachPoint>
void fitCamera(ViewportCamera& camera, ViewSize view, EachPoint each) {
    // Starting from inverted infinite bounds, the first point replaces both lo and hi without a
    // special case.
    constexpr double inf = std::numeric_limits<double>::infinity();
    V lo(inf, inf, inf), hi(-inf, -inf, -inf);
    bool any = false;
    each([&](const V& p) {
        any = true;
        lo = V(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = V(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    });
    if (!any) {
        camera.center = V(0, 0, 0);
        camera.scale = 5;
        camera.origin = ViewPoint{60, 60};
        return;
    }
    // The first walk gives the centre of the box in world space. The second measures the same
    // points as projected, since the box's extent in a turned view differs from its world extent.
    camera.center = V((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
    const ViewportCamera::Projection projection = camera.projection();
    double minX = inf, minY = inf, maxX = -inf, maxY = -inf;
    each([&](const V& p) {
        const V q = projection.projected(p);
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    });
    // The 100 leaves 50 view points on either side. The floor of 80 keeps the scale positive in a
    // tiny view, and the floor of 1 avoids dividing by zero for a single point or a line seen
    // end-on.
    const double sx = std::max(view.width - 100, 80.0) / std::max(maxX - minX, 1.0);
    const double sy = std::max(view.height - 100, 80.0) / std::max(maxY - minY, 1.0);
    // The smaller scale lets both directions fit. A view of 900 by 600 and an extent of 400 by 100
    // give 800/400 = 2 and 500/100 = 5, so the scale is 2.
    camera.scale = std::clamp(std::min(sx, sy), 0.001, 10000.0);
    // Puts the middle of the projected extent at the middle of the view. With width 900, extent 0
    // to 400 and scale 2 the origin is 450 - 200 * 2 = 50, so the drawing runs from 50 to 850.
    camera.origin = ViewPoint{view.width / 2 - (minX + maxX) / 2 * camera.scale,
                              view.height / 2 - (minY + maxY) / 2 * camera.scale};
}

}  // namespace

void CanvasState::fit(Project* project, std::optional<std::uint64_t> revision, ViewSize view,
                      const ReliefCache& reliefs) {
    // Null only without a project; shown then stays empty, so the visitor below does not reach
    // outlines. The toolpath is still framed in that case.
    const CanvasSamples* outlines = project ? &samples(project, revision) : nullptr;
    // Which shapes are framed, decided once (the same test as isShown, from the sampled facts).
    std::vector<unsigned char> shown;
    if (outlines) {
        shown.resize(outlines->shapeCount());
        for (size_t i = 0; i < shown.size(); ++i)
            shown[i] = showHidden || !outlines->hidden(i) || selected.count(outlines->id(i)) > 0;
    }
    // Gathered before fitCamera because the visitor runs twice and the cache would otherwise be
    // asked for every relief again.
    std::vector<V> extra;
    if (project)
        for (const ReliefModel& model : models3D(*project))
            if (const auto relief = reliefs.cached(model)) {
                const double top = relief->highest();
                extra.emplace_back(relief->minX, relief->minY, top);
                extra.emplace_back(relief->maxX(), relief->maxY(), top);
            }
    fitCamera(camera, view, [&](auto&& visit) {
        for (size_t i = 0; i < shown.size(); ++i)
            if (shown[i]) {
                outlines->eachPoint(i, visit);
            }
        for (const Move& move : toolpath) visit(move.p);
        for (const V& p : extra) visit(p);
    });
}

// The hidden flag is not consulted: a selected shape is framed even while hidden, as isShown would
// have it. Without a project or a matching id no point is visited and the camera gets the default
// view of fitCamera.
void CanvasState::fitSelection(const Project* project, std::optional<std::uint64_t> revision, ViewSize view) {
    const CanvasSamples* outlines = project ? &samples(project, revision) : nullptr;
    fitCamera(camera, view, [&](auto&& visit) {
        if (!outlines) return;
        for (size_t i = 0; i < outlines->shapeCount(); ++i)
            if (selected.contains(outlines->id(i))) outlines->eachPoint(i, visit);
    });
}

void CanvasState::fitPoints(const std::vector<V>& points, ViewSize view) {
    fitCamera(camera, view, [&](auto&& visit) {
        for (const V& p : points) visit(p);
    });
}

void CanvasState::cancelInteraction() {
    dimPending.reset();
    dimHover.reset();
    dimDrag.reset();
    dimEditorTarget.reset();
    draft.cancel();
    dragHandle.reset();
    dragPreview.reset();
    dragPoint.reset();
    selectionStart.reset();
    selectionEnd.reset();
    snapResult.reset();
    moveIDs.clear();
}

// Measures the distance to each segment in view points rather than world units, so the pick
// distance feels the same at every zoom.
const Shape* CanvasState::shapeHit(const Project* project, std::optional<std::uint64_t> revision,
                                   ViewPoint point) {
    if (!project) return nullptr;
    const CanvasSamples& outlines = samples(project, revision);
    const ViewportCamera::Projection projection = camera.projection();
    auto screenPoint = [&](const CanvasRun& run, size_t k) { return projection.screen(run[k]); };
    double best = pickDistance;
    const Shape* result = nullptr;
    const std::vector<Shape>& shapes = project->shapes();
    // Shape and outline are paired by position, hence both lengths bound the loop.
    for (size_t i = 0; i < shapes.size() && i < outlines.shapeCount(); ++i) {
        if (!isShown(shapes[i])) continue;
        for (size_t r = 0; r < outlines.runCount(i); ++r) {
            const CanvasRun run = outlines.run(i, r);
            const size_t count = run.size();
            if (count < 2) continue;
            ViewPoint a = screenPoint(run, 0);
            for (size_t k = 1; k < count; ++k) {
                const ViewPoint b = screenPoint(run, k);
                const double dx = b.x - a.x, dy = b.y - a.y;
                // t is the position of the foot of the perpendicular along the segment. For a =
                // (0, 0), b = (10, 0) and the point (4, 3) it is 40/100 = 0.4, and the distance is
                // 3. The floor of 1e-15 turns coinciding ends into t = 0, the distance to a.
                double t = ((point.x - a.x) * dx + (point.y - a.y) * dy) / std::max(dx * dx + dy * dy, 1e-15);
                // Keeps the foot on the segment: the point (14, 3) gives 1.4, cut to 1, so the
                // distance is hypot(4, 3) = 5 to the end b, not 3 to the endless line.
                t = std::max(std::min(t, 1.0), 0.0);
                const double d = std::hypot(point.x - (a.x + t * dx), point.y - (a.y + t * dy));
                if (d < best) {
                    best = d;
                    result = &shapes[i];
                }
                a = b;
            }
        }
    }
    return result;
}

// Asks SnapEngine first; the move tool may then replace its answer by a whole number of steps.
SnapResult CanvasState::snapped(const Project* project, std::optional<std::uint64_t> revision, ViewPoint point,
                                bool bypass, const std::set<std::string, std::less<>>& excluding) {
    std::vector<V> additional;
    // The dragged vertex is left out of its contour's points, otherwise it would be attracted to
    // the place it is being dragged from.
    if (dragHandle) {
        for (const VertexHandle& handle : handles(project, revision, dragHandle->shapeID))
            if (handle.index != dragHandle->index) additional.push_back(handle.world);
    } else if (draft.mode == DraftMode::polyline) {
        additional = draft.anchors;
    }
    SnapResult result = SnapEngine::snap(camera, point, snapCandidates(project, revision), gridStep, gridSnap && !bypass,
                                         pointSnap && !bypass, additional, pickDistance, showHidden, excluding);
    // Only a result without a shape is replaced, so snapping to a shape wins over the step while a
    // grid snap yields to it. The test moveStep > 0 also guards the divisions below.
    if (draft.mode == DraftMode::move && !draft.anchors.empty() && moveStep > 0 && !result.shapeID && !bypass) {
        const V w = world(point);
        if (std::isfinite(w.x) && std::isfinite(w.y)) {
            // The offset from the first anchor is rounded, not the position. With step 5, anchor x
            // 2 and pointer x 14, 12/5 = 2.4 rounds to 2, dx is 10 and the point lands at x 12,
            // off the multiples of 5.
            const V a = draft.anchors.front();
            // std::round takes halves away from zero.
            const double dx = moveStep * std::round((w.x - a.x) / moveStep);
            const double dy = moveStep * std::round((w.y - a.y) / moveStep);
            result = SnapResult{V(a.x + dx, a.y + dy), SnapKind::grid,
                                "Krok " + drawingNumber(moveStep, 3) + " mm · ΔX " + drawingNumber(dx, 3) + " ΔY " +
                                    drawingNumber(dy, 3),
                                std::nullopt};
        }
    }
    return result;
}

namespace {

// What prepareCanvasData built with the project's tree, kept with it since its last reload (a worker's
// import adopted as it was), when it still matches the shape list.
std::shared_ptr<const LoadedCanvasData> preparedCanvasData(const Project* project) {
    if (!project) return nullptr;
    std::shared_ptr<const LoadedCanvasData> loaded = project->derived<LoadedCanvasData>();
    if (loaded && loaded->samples.shapeCount() != project->shapes().size()) return nullptr;
    return loaded;
}

// The cached data for this project and revision, built afresh for another project, another revision or
// no revision at all.
template <class Cache, class Build>
const auto& cached(Cache& cache, const Project* project, std::optional<std::uint64_t> revision, Build build) {
    // The key is written after build returns, so a build that throws leaves the old data under its
    // old key.
    if (!revision || project != cache.project || revision != cache.revision) {
        cache.data = build();
        cache.project = project;
        cache.revision = revision;
    }
    return cache.data;
}

}  // namespace

const CanvasSamples& CanvasState::samples(const Project* project, std::optional<std::uint64_t> revision) {
    // Outlines are found by position in the shape list: a list that no longer matches in length (a change
    // the caller did not give a new revision) is sampled again rather than read out of range.
    if (project && samples_.data && samples_.data->shapeCount() != project->shapes().size()) samples_.project = nullptr;
    // The builder returns a non-null pointer in each branch, empty samples without a project, so
    // the result can be dereferenced. The reference lasts until samples_ is replaced.
    return *cached(samples_, project, revision, [&] {
        // The returned pointer aims at the samples member but shares ownership of the whole
        // LoadedCanvasData, which therefore outlives its removal from the project.
        if (const auto loaded = preparedCanvasData(project))
            return std::shared_ptr<const CanvasSamples>(loaded, &loaded->samples);
        return std::make_shared<const CanvasSamples>(
            project ? CanvasSamples(project->shapes(), CanvasSamples::defaultBudget, &texts_) : CanvasSamples());
    });
}

// Kept under a key of its own, apart from the samples, so drawing alone does not build candidates.
const SnapCandidates& CanvasState::snapCandidates(const Project* project, std::optional<std::uint64_t> revision) {
    return *cached(snap_, project, revision, [&] {
        if (const auto loaded = preparedCanvasData(project))
            return std::shared_ptr<const SnapCandidates>(loaded, &loaded->snap);
        return std::make_shared<const SnapCandidates>(project ? SnapCandidates(project->shapes()) : SnapCandidates());
    });
}

bool CanvasState::samplesReady(const Project* project, std::optional<std::uint64_t> revision) const {
    return drawnCurrent(project, revision) || preparedCanvasData(project) != nullptr;
}

bool CanvasState::drawnCurrent(const Project* project, std::optional<std::uint64_t> revision) const {
    return revision && samples_.data && samples_.project == project && samples_.revision == revision;
}

// One revision is awaited at a time: a later call replaces the earlier one, whose result then
// arrives as an overtaken revision.
void CanvasState::awaitPrepared(const Project* project, std::uint64_t revision) {
    awaitedProject_ = project;
    awaited_ = revision;
}

// With 12 awaited and 10 drawn, data for 13 is dropped, 12 fills the caches and ends the wait, and
// 11 replaces only the drawn samples, leaving snap candidates, handles and the wait as they are.
void CanvasState::adoptPrepared(const Project* project, std::uint64_t revision,
                                std::shared_ptr<const LoadedCanvasData> data) {
    QV_ASSERT(data);
    if (!project || project != awaitedProject_ || !awaited_ || revision > *awaited_) return;
    const std::shared_ptr<const CanvasSamples> samples(data, &data->samples);
    if (revision == *awaited_) {
        awaited_.reset();
        awaitedProject_ = nullptr;
        // Samples already built here for this revision are kept, so references to them stay valid;
        // the same holds for the snap candidates below.
        if (!drawnCurrent(project, revision)) samples_ = {project, revision, samples};
        if (snap_.project != project || snap_.revision != revision)
            snap_ = {project, revision, std::shared_ptr<const SnapCandidates>(data, &data->snap)};
        // Must precede the filling: it clears lists of another revision, and a later call with
        // this revision then keeps the new ones. emplace leaves lists already cached for this
        // revision alone.
        followHandleRevision(revision);
        for (const auto& [id, handles] : data->handles) cachedHandles_.emplace(id, handles);
        return;
    }
    // An earlier revision, overtaken while it was prepared: still a newer picture than the one drawn.
    if (samples_.project != project || !samples_.revision || *samples_.revision < revision)
        samples_ = {project, revision, samples};
}

// Testing the wait first matters, because samples() would sample the new revision on the calling
// thread.
const CanvasSamples& CanvasState::drawnSamples(const Project* project, std::optional<std::uint64_t> revision) {
    if (awaiting(project, revision) && samples_.project == project && samples_.data) return *samples_.data;
    return samples(project, revision);
}

// The local pointer keeps the data alive after it is dropped from the project. The drop comes
// before the checks, so a missing revision or a different shape count returns false with the data
// gone as well.
bool CanvasState::adoptLoaded(Project& project, std::optional<std::uint64_t> revision) {
    const std::shared_ptr<const LoadedCanvasData> loaded = project.derived<LoadedCanvasData>();
    if (!loaded) return false;
    // Taken once: after the next edit the project's shapes no longer match what was built.
    project.dropDerived<LoadedCanvasData>();
    if (!revision || loaded->samples.shapeCount() != project.shapes().size()) return false;
    samples_ = {&project, revision, std::shared_ptr<const CanvasSamples>(loaded, &loaded->samples)};
    snap_ = {&project, revision, std::shared_ptr<const SnapCandidates>(loaded, &loaded->snap)};
    return true;
}

std::shared_ptr<const LoadedCanvasData> canvasData(const Project& project,
                                                   const std::set<std::string, std::less<>>& handleIDs,
                                                   CanvasTextCache* texts) {
    auto data = std::make_shared<LoadedCanvasData>();
    data->samples = CanvasSamples(project.shapes(), CanvasSamples::defaultBudget, texts);
    data->snap = SnapCandidates(project.shapes());
    // The tab parents are read once for the whole set, and not at all when no handles are asked
    // for.
    if (!handleIDs.empty()) {
        const std::unordered_set<std::string> tabParents = savedTabParents(project);
        for (const std::string& id : handleIDs) {
            std::vector<VertexHandle> handles;
            try {
                handles = vertexHandles(project, id, tabParents);
            } catch (const CAMError&) {
                // Not an editable contour: no handles, as CanvasState::handles finds.
            }
            // An empty list is recorded too, so adoptPrepared caches the answer and handles() need
            // not try the shape again.
            data->handles.emplace(id, std::move(handles));
        }
    }
    return data;
}

// Uses the default arguments: no handles are built and no text cache is shared.
void prepareCanvasData(Project& project) { project.keepDerived<LoadedCanvasData>(canvasData(project)); }

}  // namespace qv
