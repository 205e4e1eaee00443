// The canvas's pointer, scroll and key handlers over the plain canvas state.
#include "canvas/CanvasInput.h"

#include <algorithm>
#include <cmath>

#include "canvas/NavigationControls.h"
#include "constraints/SketchSolver.h"
#include "document/Project.h"
#include "document/Shape.h"
#include "platform/CAMError.h"

namespace qv {

namespace CanvasInput {

namespace {

// Besides adding to the selection, these keys stop a press from grabbing a vertex handle and from
// clearing the selection on empty canvas.
bool extending(const Modifiers& m) { return m.shift || m.command; }

bool finite(const V& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The outline of shape i in view points, run by run: visit(point, whether it starts a run).
template <class Visit>
void outlineOnScreen(CanvasState& state, const CanvasDocument& doc, size_t i, Visit visit) {
    const CanvasSamples& samples = state.samples(doc.project, doc.revision);
    const ViewportCamera::Projection projection = state.camera.projection();
    for (size_t r = 0; r < samples.runCount(i); ++r) {
        const CanvasRun run = samples.run(i, r);
        // The flag marks points that no segment joins to the point before, so a visitor must not
        // connect the end of one run with the start of the next.
        for (size_t k = 0; k < run.size(); ++k) visit(projection.screen(run[k]), k == 0);
    }
}

// A press of a drawing tool: one click of the drafting engine at the snapped point.
bool draftingPress(CanvasState& state, CanvasCalls& calls, const CanvasDocument& doc, const PointerEvent& event) {
    const bool option = event.modifiers.option;
    const SnapResult s = state.snapped(doc.project, doc.revision, event.point, option);
    state.snapResult = s;
    state.draft.updateCursor(s.point);
    const bool measuring = state.draft.mode == DraftMode::measure;
    // Read before the click, which can change the anchors: an anchor before and none after,
    // together with a last measurement, is how a finished measurement is recognised below.
    const bool hadAnchor = !state.draft.anchors.empty();
    if (measuring && !hadAnchor) state.measureStartShape = s.shapeID;
    // Eight view points are turned into drawing units, so the reach looks the same at each zoom:
    // at scale 4 it is 2 units. The lower bound on the scale prevents division by zero. With
    // Option held only the engine's minimum length remains.
    const double tolerance = option ? DraftEngine::minimumLength : 8 / std::max(state.camera.scale, 0.001);
    // The click and the commit share one try block, so a refused shape ends as a message, and
    // updateDraftUI is skipped. The event still counts as handled.
    try {
        const std::optional<DraftCommand> command = state.draft.click(s.point, tolerance);
        if (command && calls.commitDraft) calls.commitDraft(*command);
        if (calls.updateDraftUI) calls.updateDraftUI();
    } catch (const CAMError& error) {
        if (calls.showError) calls.showError(error.what());
    }
    if (calls.focusTypedIfNeeded) calls.focusTypedIfNeeded();
    // A finished measurement from one object to another offers to set their distance, after this event.
    if (measuring && hadAnchor && state.draft.anchors.empty() && state.draft.lastMeasurement && s.shapeID &&
        (!state.measureStartShape || *s.shapeID != *state.measureStartShape) && calls.post) {
        // The posted work runs later, when the draft may already have changed, so it takes copies
        // of the measurement and ids. The calls are captured by reference and must outlive it;
        // post drops the work if the canvas is gone. The start may have hit no object, which
        // leaves `fixed` empty.
        const DraftMeasurement measurement = *state.draft.lastMeasurement;
        const std::string moving = *s.shapeID;
        const std::optional<std::string> fixed = state.measureStartShape;
        calls.post([&calls, measurement, moving, fixed] {
            if (calls.setMeasuredDistance) calls.setMeasuredDistance(measurement, moving, fixed);
        });
    }
    return true;
}

bool selectPress(CanvasState& state, CanvasCalls& calls, const CanvasDocument& doc, const PointerEvent& event) {
    const ViewPoint p = event.point;
    // The start is set even when the press then hits a shape, so dragging from a shape still pulls
    // a rubber band. Only a grabbed handle takes it back.
    state.selectionStart = p;
    if (!extending(event.modifiers)) {
        if (std::optional<VertexHandle> handle = grabbedHandle(state, doc, p)) {
            // The drag begins at the handle's own position, so a release without movement has
            // distance 0 and commits nothing. This line must precede the move of `handle`.
            state.dragPoint = handle->world;
            state.dragHandle = std::move(handle);
            state.dragPreview.reset();
            state.selectionStart.reset();
            return true;
        }
    }
    if (const Shape* shape = state.shapeHit(doc.project, doc.revision, p)) {
        if (calls.selectShape) calls.selectShape(shape->id(), extending(event.modifiers));
        return true;
    }
    // An empty set without extending clears the selection; with Shift or Ctrl held, a miss leaves
    // it as it was.
    if (!extending(event.modifiers) && calls.selectShapes) calls.selectShapes({}, false);
    return true;
}

}  // namespace

// Each axis is tested alone: 3 points right and 3 down is still a click, while 4 points right and
// 0 down is a band.
bool bandApplies(ViewPoint a, ViewPoint b) {
    return std::fabs(b.x - a.x) > dragThreshold || std::fabs(b.y - a.y) > dragThreshold;
}

bool segmentMeetsRect(ViewPoint a, ViewPoint b, double minX, double minY, double maxX, double maxY) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    // Each index is one side of the rectangle, in the order left, right, minY, maxY. The part of
    // the segment inside is t0 to t1. For (0, 5) to (10, 5) and a rectangle of x 2 to 4 and y 0 to
    // 10, p is {-10, 10, 0, 0} and q is {-2, 4, 5, 5}, which gives 0.2 to 0.4: they meet.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - minX, maxX - a.x, a.y - minY, maxY - a.y};
    double t0 = 0, t1 = 1;
    for (int i = 0; i < 4; ++i) {
        // A segment parallel to this side never crosses it, so only the side it lies on matters,
        // and the division by almost zero is avoided. A segment of zero length takes this path
        // four times and becomes a test of its point.
        if (std::fabs(p[i]) < 1e-12) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means the segment enters across this side and raises t0; a positive p means
        // it leaves and lowers t1. Equal values still count as a touch.
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    return true;
}

std::set<std::string, std::less<>> bandSelection(CanvasState& state, const CanvasDocument& doc, ViewPoint start,
                                                 ViewPoint end) {
    std::set<std::string, std::less<>> taken;
    if (!doc.project) return taken;
    const double minX = std::min(start.x, end.x), maxX = std::max(start.x, end.x);
    const double minY = std::min(start.y, end.y), maxY = std::max(start.y, end.y);
    // The lower edges belong to the band and the upper ones do not, so a band without width or
    // height holds no point.
    auto inside = [&](ViewPoint p) { return p.x >= minX && p.x < maxX && p.y >= minY && p.y < maxY; };
    const bool window = start.x <= end.x;
    const CanvasSamples& samples = state.samples(doc.project, doc.revision);
    const std::vector<Shape>& shapes = doc.project->shapes();
    // Shapes and samples are matched by index, and the loop ends at the shorter of the two.
    for (size_t i = 0; i < shapes.size() && i < samples.shapeCount(); ++i) {
        if (!state.showHidden && samples.hidden(i)) continue;
        // Without points `all` would stay true, and any band dragged to the right would take the
        // shape.
        if (samples.pointCount(i) == 0) continue;
        bool all = true, any = false;
        std::optional<ViewPoint> last;
        outlineOnScreen(state, doc, i, [&](ViewPoint p, bool startsRun) {
            const bool in = inside(p);
            all = all && in;
            // The segment test catches outlines that cross the band with no sampled point in it,
            // such as a long line through a small band. It is skipped at the start of a run, where
            // `last` belongs to another run.
            any = any || in || (!startsRun && last && segmentMeetsRect(*last, p, minX, minY, maxX, maxY));
            last = p;
        });
        if (window ? all : any) taken.insert(samples.id(i));
    }
    return taken;
}

std::optional<VertexHandle> grabbedHandle(CanvasState& state, const CanvasDocument& doc, ViewPoint p) {
    if (!doc.project || state.selected.empty()) return std::nullopt;
    const CanvasSamples& samples = state.samples(doc.project, doc.revision);
    for (size_t i = 0; i < samples.shapeCount(); ++i) {
        const std::string& id = samples.id(i);
        if (!state.selected.count(id)) continue;
        const std::vector<VertexHandle>& handles = state.handles(doc.project, doc.revision, id);
        const VertexHandle* nearest = nullptr;
        double best = 0;
        for (const VertexHandle& handle : handles) {
            // Distances are measured on screen, so the grab radius does not shrink or grow with
            // the zoom.
            const ViewPoint s = state.screen(handle.world);
            const double d = std::hypot(s.x - p.x, s.y - p.y);
            if (!nearest || d < best) {
                nearest = &handle;
                best = d;
            }
        }
        // When this shape's nearest handle is out of reach, the search goes on with the next
        // selected shape.
        if (nearest && best <= CanvasState::pickDistance) return *nearest;
    }
    return std::nullopt;
}

bool mouseMoved(CanvasState& state, CanvasCalls& calls, const CanvasDocument& doc, const PointerEvent& event) {
    const ViewPoint p = event.point;
    state.lastCursor = p;
    if (state.draft.mode == DraftMode::dimension) {
        if (calls.dimensionPick) state.dimHover = calls.dimensionPick(p);
        if (calls.updatePendingDimension) calls.updatePendingDimension(p);
    }
    const SnapResult s = state.snapped(doc.project, doc.revision, p, event.modifiers.option);
    // A point that is not finite must not reach the draft: the marker disappears and the draft
    // keeps its last usable cursor.
    if (finite(s.point)) {
        state.snapResult = s;
        state.draft.updateCursor(s.point);
    } else {
        state.snapResult.reset();
    }
    if (calls.updateTypedLive) calls.updateTypedLive();
    return true;
}

bool mouseExited(CanvasState& state) {
    // Only the snap marker goes; lastCursor and the draft's cursor keep their last positions.
    state.snapResult.reset();
    return true;
}

bool mouseDown(CanvasState& state, CanvasCalls& calls, const CanvasDocument& doc, const PointerEvent& event) {
    const ViewPoint p = event.point;
    // The order of the tests in this handler is its priority. An open dimension editor takes the
    // whole press: it is committed, and the same click does not also select or draw.
    if (calls.dimensionEditorOpen && calls.dimensionEditorOpen()) {
        if (calls.commitDimensionEditor) calls.commitDimensionEditor();
        return true;
    }
    // Clears what an earlier press left, so that the release cannot act on an old band.
    state.selectionStart.reset();
    state.selectionEnd.reset();
    if (calls.navigationClick && calls.navigationClick(p)) return true;
    if (state.navTool != NavTool::none) {
        state.navStart = p;
        state.navLast = p;
        // The pivot is chosen once at the press, so the view turns about one point during the
        // whole drag.
        state.orbitPivot = Navigation::validPivot(state.camera, p);
        return true;
    }
    // While a new dimension is being placed, existing ones are not picked, and the click goes on
    // to the dimension tool.
    if (!state.dimPending && calls.dimensionAt) {
        if (const std::optional<DimensionTarget> target = calls.dimensionAt(p)) {
            if (event.clickCount == 2) {
                state.dimDrag.reset();
                if (calls.openDimensionEditor) calls.openDimensionEditor(target->id, target->key, std::nullopt);
            } else {
                // The drag starts from the current offset with `moved` false, so a plain click on
                // a dimension changes nothing.
                state.dimDrag = DimensionDrag{target->id, target->key, target->offset, p, false};
            }
            return true;
        }
    }
    // Modes with their own click handler use up the press even when that handler is empty. Modes
    // not listed, such as measure, go to the drafting engine, so a new mode lands there unless it
    // gets a case.
    switch (state.draft.mode.value) {
    case DraftMode::dimension:
        if (calls.dimensionToolClick) calls.dimensionToolClick(p);
        return true;
    case DraftMode::trim:
    case DraftMode::extend:
        if (calls.sketchEditClick) calls.sketchEditClick(p);
        return true;
    case DraftMode::circleTangent:
        if (calls.tangentCircleClick) calls.tangentCircleClick(state.world(p));
        return true;
    case DraftMode::constrain:
        if (calls.constraintClick) calls.constraintClick(p);
        return true;
    case DraftMode::link:
        if (calls.linkClick) calls.linkClick(p);
        return true;
    case DraftMode::fillet:
        if (calls.filletClick) calls.filletClick(p);
        return true;
    case DraftMode::select: return selectPress(state, calls, doc, event);
    default: return draftingPress(state, calls, doc, event);
    }
}

bool mouseDragged(CanvasState& state, CanvasCalls& calls, const CanvasDocument& doc, const PointerEvent& event) {
    const ViewPoint p = event.point;
    state.lastCursor = p;
    if (state.navTool != NavTool::none) {
        Navigation::navDrag(state, p);
        return true;
    }
    if (state.dimDrag) {
        DimensionDrag& drag = *state.dimDrag;
        // The threshold keeps a shaky click from moving the dimension. Once `moved` is set it
        // stays set: coming back within 3 points keeps the last offset, and the release commits
        // it.
        if (std::hypot(p.x - drag.start.x, p.y - drag.start.y) > dragThreshold && doc.project && calls.dimensionOffset)
            if (const std::optional<double> offset = calls.dimensionOffset(drag.id, drag.key, state.world(p))) {
                drag.offset = *offset;
                drag.moved = true;
            }
        return true;
    }
    if (state.dragHandle) {
        const VertexHandle handle = *state.dragHandle;
        const SnapResult s = state.snapped(doc.project, doc.revision, p, event.modifiers.option, {handle.shapeID});
        state.snapResult = s;
        if (doc.project) {
            try {
                // The preview is computed before the state changes. If it throws, dragPoint and
                // dragPreview both stay at the last good position and still match each other.
                VertexPreview preview = previewDrag(*doc.project, handle.shapeID, handle.index, s.point);
                state.dragPoint = s.point;
                state.dragPreview = std::move(preview);
            } catch (const CAMError&) {
                // The last good preview stays; the release commits its point.
            }
        }
        return true;
    }
    if (state.draft.mode == DraftMode::select) {
        state.selectionEnd = p;
        return true;
    }
    // With the drawing tools a drag acts like plain movement, so snapping and the draft keep
    // following the pointer.
    return mouseMoved(state, calls, doc, event);
}

bool mouseUp(CanvasState& state, CanvasCalls& calls, const CanvasDocument& doc, const PointerEvent& event) {
    if (state.navTool != NavTool::none) {
        state.navLast.reset();
        state.navStart.reset();
        return true;
    }
    if (state.dimDrag) {
        // The drag is copied and cleared before the call, so moveDimension already sees a canvas
        // with no drag in progress.
        const DimensionDrag drag = *state.dimDrag;
        state.dimDrag.reset();
        if (drag.moved && calls.moveDimension) calls.moveDimension(drag.id, drag.key, drag.offset);
        return true;
    }
    if (state.dragHandle) {
        // The handle and point are copied first, because all drag state is cleared before the
        // commit. The distance is taken from the handle's original position, so dragging a vertex
        // out and back again commits nothing.
        const VertexHandle handle = *state.dragHandle;
        const std::optional<V> point = state.dragPoint;
        state.dragHandle.reset();
        state.dragPreview.reset();
        state.dragPoint.reset();
        state.selectionStart.reset();
        state.selectionEnd.reset();
        if (point && std::hypot(point->x - handle.world.x, point->y - handle.world.y) > vertexMoveFloor &&
            calls.commitVertex)
            calls.commitVertex(handle, *point);
        return true;
    }
    if (state.draft.mode == DraftMode::select) {
        // A click without a drag has no selectionEnd and stops here, since the press already did
        // the selecting. A band that catches nothing still sends its empty set.
        if (state.selectionStart && state.selectionEnd && bandApplies(*state.selectionStart, *state.selectionEnd)) {
            const std::set<std::string, std::less<>> ids =
                bandSelection(state, doc, *state.selectionStart, *state.selectionEnd);
            if (calls.selectShapes) calls.selectShapes(ids, extending(event.modifiers));
        }
        state.selectionStart.reset();
        state.selectionEnd.reset();
        return true;
    }
    return false;
}

bool middleDown(CanvasState& state, CanvasCalls& calls, const PointerEvent& event) {
    // A double click fits the view and records no middlePoint, so it does not itself start a pan.
    if (event.clickCount == 2) {
        if (calls.fit) calls.fit();
        return true;
    }
    state.middlePoint = event.point;
    state.orbitPivot = Navigation::validPivot(state.camera, event.point);
    return false;
}

bool middleDragged(CanvasState& state, const PointerEvent& event) {
    if (!state.middlePoint) return false;
    const ViewPoint p = event.point;
    // The step is measured from the previous event, which is why middlePoint moves along below.
    // With events at 5 and then 8 points from the press, the steps are 5 and 3; measured from the
    // press they would add up to 13.
    const double dx = p.x - state.middlePoint->x, dy = p.y - state.middlePoint->y;
    if (event.modifiers.shift) state.camera.orbit(dx, -dy, state.orbitPivot);
    else state.camera.origin = ViewPoint{state.camera.origin.x + dx, state.camera.origin.y + dy};
    state.middlePoint = p;
    return true;
}

void middleUp(CanvasState& state) { state.middlePoint.reset(); }

bool magnify(CanvasState& state, ViewPoint p, double magnification) {
    state.camera.zoom(Navigation::pinchZoomFactor(magnification), p);
    return true;
}

bool scrollWheel(CanvasState& state, const ScrollEvent& event, bool reverseWheelZoom) {
    if (event.precise) {
        // gestureOrbit holds the Shift state of the last event before coasting. Coasting after an
        // orbit is dropped even if Shift has been released by then, so it cannot turn into a pan.
        if (event.momentum && state.gestureOrbit) return false;
        if (!event.momentum) state.gestureOrbit = event.modifiers.shift;
        if (event.modifiers.shift) {
            if (event.began || !state.gesturePivot) state.gesturePivot = Navigation::validPivot(state.camera, event.point);
            state.camera.orbit(event.deltaX, event.deltaY, state.gesturePivot);
        }
        if (event.ended) state.gesturePivot.reset();
        else state.camera.origin = ViewPoint{state.camera.origin.x + event.deltaX, state.camera.origin.y + event.deltaY};
        return true;
    }
    state.camera.zoom(Navigation::wheelZoomFactor(event.deltaY, reverseWheelZoom), event.point);
    return true;
}

bool keyDown(CanvasState& state, CanvasCalls& calls, const KeyEvent& event) {
    const Modifiers& m = event.modifiers;
    // An empty member and an unknown command both give false, so the key stays unhandled and goes
    // on to the menus.
    auto run = [&](std::string_view name) { return calls.command && calls.command(name); };
    switch (event.key) {
    case CanvasKey::left:
    case CanvasKey::right:
    case CanvasKey::down:
    case CanvasKey::up:
        if (!state.selected.empty() && !m.control && !m.option && !m.command && calls.nudgeSelection) {
            // With a moveStep of 0.5 an arrow moves the selection by 0.5, and with Shift by 5. Up
            // is positive y, as in the drawing.
            const double s = state.moveStep * (m.shift ? 10 : 1);
            const double dx = event.key == CanvasKey::left ? -s : event.key == CanvasKey::right ? s : 0;
            const double dy = event.key == CanvasKey::down ? -s : event.key == CanvasKey::up ? s : 0;
            calls.nudgeSelection(dx, dy);
            return true;
        }
        break;
    case CanvasKey::escape:
        // Each press of Escape undoes one layer: first the pending dimension, then the navigation
        // tool, and only then the draft.
        if (state.dimPending) {
            state.dimPending.reset();
            return true;
        }
        if (state.navTool != NavTool::none) {
            state.navTool = NavTool::none;
            return true;
        }
        return run("cancelDraft");
    case CanvasKey::f6:
        if (calls.fit) calls.fit();
        return true;
    case CanvasKey::home:
        if (calls.goHome) calls.goHome();
        return true;
    case CanvasKey::tab:
        if (state.draft.mode == DraftMode::dimension && state.dimPending && calls.cycleDimensionVariant) {
            calls.cycleDimensionVariant();
            return true;
        }
        break;
    default: break;
    }
    // This must come before the letters, or Ctrl+C would start a circle instead of reaching the
    // menu. Shift and Option are not tested, so they do not block the letter keys.
    if (m.command || m.control) return false;
    if (event.key == CanvasKey::returnKey || event.key == CanvasKey::keypadEnter) return run("finishDraft");
    if (event.letter) {
        static constexpr std::pair<char, std::string_view> tools[] = {
            {'r', "startRectangle"}, {'c', "startCircle"},     {'l', "startPolyline"},   {'m', "startMove"},
            {'i', "startMeasure"},   {'v', "startSelect"},     {'d', "startDimension"},  {'a', "startArc3"},
            {'f', "startFillet"},    {'o', "offsetSelection"}, {'t', "startTrim"},       {'e', "startExtend"},
            {'j', "joinSelection"},
        };
        for (const auto& [letter, name] : tools)
            if (letter == event.letter) return run(name);
    }
    // Outside select mode the delete keys stay unhandled, so they cannot remove selected shapes in
    // the middle of a drawing.
    if ((event.key == CanvasKey::deleteBackward || event.key == CanvasKey::deleteForward) &&
        state.draft.mode == DraftMode::select)
        return run("deleteSelection");
    return false;
}

}  // namespace CanvasInput

}  // namespace qv
