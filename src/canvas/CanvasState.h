// The canvas without its pixels: camera, selection, toolpath, drafting and gesture state, the mapping
// between view points and world points, the vertex-handle cache, fitting the view and the shape hit test.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "cam/NCProgram.h"
#include "canvas/CanvasSamples.h"
#include "canvas/CanvasText.h"
#include "canvas/CanvasToolpath.h"
#include "canvas/DraftEngine.h"
#include "canvas/SnapEngine.h"
#include "canvas/ViewportCamera.h"
#include "constraints/DimensionPick.h"
#include "document/DerivedData.h"
#include "document/V.h"
#include "sketch/VertexEditing.h"

namespace qv {

class Project;
class ReliefCache;
class Settings;

// The navigation tool of the canvas, in its fixed order.
struct NavTool {
    enum Value { none, orbit, pan, zoom };
    Value value = none;

    constexpr NavTool(Value v = none) : value(v) {}
    friend constexpr bool operator==(NavTool, NavTool) = default;

    static const std::array<NavTool, 4>& allCases();
    // The tool with this text value ("none", "orbit", "pan", "zoom"); none for any other text.
    static std::optional<NavTool> fromRawValue(std::string_view raw);
    std::string_view rawValue() const;
    // The label on the navigation bar.
    std::string_view title() const;
};

// A shown dimension being dragged to a new placement.
struct DimensionDrag {
    std::string id;
    std::string key;
    double offset = 0;
    ViewPoint start;
    bool moved = false;
};

// What the in-place value field edits.
struct DimensionEditorTarget {
    std::string id;
    std::string key;
    std::optional<double> offset;
};

// The first point picked by the link tool: the object and its point reference ("c", "v2", "3" …).
struct LinkPick {
    std::string id;
    std::string ref;
};

// What the canvas draws and snaps to in a project: built on the worker that loads the project or imports a
// drawing into a copy of it (so that a large drawing is painted at once), and kept with it until the canvas
// takes it or the project reloads; or built on the canvas's own worker after an edit of a large drawing
// (CanvasPreparation), from a copy of that revision.
struct LoadedCanvasData final : DerivedData {
    CanvasSamples samples;
    SnapCandidates snap;
    // The vertex handles of the shapes asked for (CanvasState::handles), by shape id.
    std::map<std::string, std::vector<VertexHandle>, std::less<>> handles;
};
// Builds LoadedCanvasData of a project no other thread uses, with the handles of the shapes named, laying
// out text objects through `texts` when given.
std::shared_ptr<const LoadedCanvasData> canvasData(const Project& project,
                                                   const std::set<std::string, std::less<>>& handleIDs = {},
                                                   CanvasTextCache* texts = nullptr);
// Builds LoadedCanvasData and keeps it with the project; for a project no other thread uses.
void prepareCanvasData(Project& project);

// One canvas. It keeps no document data: every member that needs the drawing takes the open project
// (null when there is none) and, where a cache depends on it, the document revision
// (DocumentSession::documentRevision, a new number after every edit, undo, redo and load; none reads the
// drawing afresh at every call). The only document object it keeps across events is the preview of a
// vertex drag, which owns a copy of its element.
//
// Threads: one thread at a time uses a canvas, its caches (vertex handles, samples, snap candidates)
// included, and nothing in it is locked. That thread is the GUI thread, except while the widget has the
// kept layers painted on a pool thread: the GUI thread then waits for the painting to finish, and the
// hand-off in both directions goes through a mutex, so the pool thread's cache fills are seen afterwards.
// Settings and the relief cache come from the caller; the canvas reads no process-wide instance.
class CanvasState {
public:
    // The pick distance of handles, shape hits and snapping, view points.
    static constexpr double pickDistance = 8;

    CanvasState() = default;
    CanvasState(const CanvasState&) = delete;
    CanvasState& operator=(const CanvasState&) = delete;

    ViewportCamera camera;
    bool gestureOrbit = false;                    // Shift held at the last trackpad scroll
    std::optional<ViewPoint> selectionStart;      // rubber band corners
    std::optional<ViewPoint> selectionEnd;
    std::optional<ViewPoint> middlePoint;         // last pointer position of a middle-button drag
    bool showHidden = false;                      // hidden shapes are shown, framed, hit and snapped to
    std::set<std::string, std::less<>> selected;  // the canvas selection (shape ids)
    CanvasToolpath toolpath;                      // the toolpath shown
    DraftEngine draft;
    double gridStep = 1;                          // grid snapping step, drawing units
    double moveStep = 1;                          // nudging and move-tool step, drawing units
    std::optional<std::string> measureStartShape; // the shape the measure tool's first point snapped to
    bool gridSnap = true;
    bool pointSnap = true;
    std::optional<SnapResult> snapResult;         // the last snap, shown at the cursor
    std::set<std::string, std::less<>> moveIDs;   // the shapes the move tool moves
    std::optional<VertexHandle> dragHandle;       // the vertex being dragged
    std::optional<VertexPreview> dragPreview;     // the dragged shape with the vertex at dragPoint
    std::optional<V> dragPoint;                   // snapped world position of the dragged vertex
    std::optional<ViewPoint> lastCursor;
    std::optional<DimensionPending> dimPending;
    std::string constraintKind = "ch";            // what the constrain and link tools add
    std::optional<DimensionPick> constraintFirst;
    std::optional<LinkPick> linkFirst;
    std::optional<DimensionPick> dimHover;
    std::optional<DimensionDrag> dimDrag;
    std::optional<DimensionEditorTarget> dimEditorTarget;
    NavTool navTool = NavTool::none;
    std::optional<ViewPoint> navLast;
    std::optional<ViewPoint> navStart;
    std::optional<V> orbitPivot;
    std::optional<V> gesturePivot;

    double scale() const { return camera.scale; }
    void setScale(double value) { camera.scale = value; }
    ViewPoint origin() const { return camera.origin; }
    void setOrigin(ViewPoint value) { camera.origin = value; }

    // The user setting "nav.reverseWheelZoom", read at every use; false when absent or not a Boolean.
    static bool reverseWheelZoom(const Settings& settings);

    // The toolpath is drawn. A new canvas shows it whatever the setting holds; every change is stored
    // under "view.toolpath" (a settings file that cannot be written keeps the value in memory only).
    bool showToolpath() const { return showToolpath_; }
    void setShowToolpath(bool value, Settings& settings);

    // World point to view point and back (the plane Z = 0; x and y not finite when it is seen edge-on).
    ViewPoint screen(const V& world) const { return camera.screen(world); }
    V world(ViewPoint view) const { return camera.worldOnXY(view); }

    // The vertex handles of a shape, asked of the project once per shape and revision; empty without a
    // project or for a shape that is not an editable contour.
    const std::vector<VertexHandle>& handles(const Project* project, std::optional<std::uint64_t> revision,
                                             const std::string& id);
    // Builds the handles of many shapes at once, on the threads the budget lends, so that the repaint of a
    // large selection finds them cached; the same handles that handles() would give one by one. Fewer than
    // handlesBuiltAlone ids not cached yet are left to handles().
    static constexpr size_t handlesBuiltAlone = 1024;
    void prepareHandles(const Project* project, std::optional<std::uint64_t> revision,
                        const std::set<std::string, std::less<>>& ids);

    // Frames the shown shapes (their sampled outlines), the toolpath (rapids included) and the extents of
    // the 3D models whose reliefs are already cached, keeping yaw and pitch, in a view of that size.
    void fit(Project* project, std::optional<std::uint64_t> revision, ViewSize view, const ReliefCache& reliefs);
    // Frames the sampled outlines of the selected shapes (text outlines included), as fit frames the shown
    // ones.
    void fitSelection(const Project* project, std::optional<std::uint64_t> revision, ViewSize view);
    // Frames the world points with a margin of 50 view points; no points give scale 5, origin (60, 60)
    // and centre (0, 0, 0).
    void fitPoints(const std::vector<V>& points, ViewSize view);

    // Drops every half-done interaction: pending, hovered and dragged dimensions and the editor's
    // target, the drafting figure (back to select), the vertex drag, the rubber band, the snap and the
    // move tool's shapes. Selection, navigation, camera, toolpath and the constrain and link picks stay.
    // The widget closes its in-place field itself.
    void cancelInteraction();

    // The shown shape whose outline passes nearest to the view point, strictly closer than the pick
    // distance; ties keep the earlier shape. The pointer is valid until the project's next reload.
    const Shape* shapeHit(const Project* project, std::optional<std::uint64_t> revision, ViewPoint point);

    // The snapped world point under a view point, as pointer moves and drafting clicks use it: the other
    // handles of a dragged contour, or the clicked points of a polyline, attract too; with `bypass` (Option
    // held) nothing snaps; the move tool rounds a free point to whole move steps from its first point.
    SnapResult snapped(const Project* project, std::optional<std::uint64_t> revision, ViewPoint point,
                       bool bypass = false, const std::set<std::string, std::less<>>& excluding = {});

    // The sampled outlines of the project's shapes in document order, once per revision (every call
    // without one), under the sampling budget; those kept with the project (LoadedCanvasData) are taken.
    const CanvasSamples& samples(const Project* project, std::optional<std::uint64_t> revision);

    // The snap candidates of the project's shapes, read once per revision (every call without one), or
    // taken from the project as the samples are.
    const SnapCandidates& snapCandidates(const Project* project, std::optional<std::uint64_t> revision);

    // Takes the samples and snap candidates built with a freshly loaded project (LoadedCanvasData, kept
    // with it by prepareCanvasData) as the caches of that revision, and drops them from the project.
    // False when the project has none.
    bool adoptLoaded(Project& project, std::optional<std::uint64_t> revision);

    // ---- Large drawings, prepared off the window's thread after every edit (CanvasPreparation).
    // From this many sampled points on, a drawing's next revisions are prepared elsewhere: sampling them
    // here would hold the window's thread longer than a frame.
    static constexpr size_t preparedFrom = 50'000;
    // The points of the samples last built or taken.
    size_t sampledPoints() const { return samples_.data ? samples_.data->pointCount() : 0; }
    // Whether this revision's samples are at hand: samples() would not build them.
    bool samplesReady(const Project* project, std::optional<std::uint64_t> revision) const;
    // This revision's samples, snap candidates and handles are being prepared elsewhere: until
    // adoptPrepared brings them, drawnSamples gives the previous picture.
    void awaitPrepared(const Project* project, std::uint64_t revision);
    // Takes what was prepared for a revision of the project: as this revision's caches when it is the
    // revision awaited; as the previous picture (drawnSamples) while a later one is still awaited.
    void adoptPrepared(const Project* project, std::uint64_t revision, std::shared_ptr<const LoadedCanvasData> data);
    // The samples a paint draws: this revision's; while they are awaited (awaitPrepared), the newest samples
    // at hand of an earlier revision of the same project, which may list other shapes than the project
    // (drawnCurrent says which), and built here only when there are none.
    const CanvasSamples& drawnSamples(const Project* project, std::optional<std::uint64_t> revision);
    // The samples last built, taken or drawn (identity); null before any.
    const CanvasSamples* keptSamples() const { return samples_.data.get(); }
    // Whether drawnSamples gives this revision's samples, their shapes in the project's order.
    bool drawnCurrent(const Project* project, std::optional<std::uint64_t> revision) const;
    // Whether this revision's samples are being prepared elsewhere and not yet at hand.
    bool awaiting(const Project* project, std::optional<std::uint64_t> revision) const {
        return revision && awaited_ == revision && awaitedProject_ == project && !drawnCurrent(project, revision);
    }

    // Whether a shape takes part in drawing, framing and hit tests: hidden shapes only when shown or selected.
    bool isShown(const Shape& shape) const;

private:
    // Drops the cached handles of another revision.
    void followHandleRevision(std::optional<std::uint64_t> revision);

    bool showToolpath_ = true;
    std::optional<std::uint64_t> handleRevision_;
    std::map<std::string, std::vector<VertexHandle>, std::less<>> cachedHandles_;
    // The ids named by saved holding tabs at handleRevision_, taken once for all handles of a revision.
    std::optional<std::unordered_set<std::string>> handleTabParents_;
    // Samples and snap candidates are kept only for a known revision of the same project.
    template <class Data>
    struct RevisionCache {
        const Project* project = nullptr;
        std::optional<std::uint64_t> revision;
        Data data;
    };
    // Shared, so that data built with a loaded project is taken over without a copy.
    RevisionCache<std::shared_ptr<const CanvasSamples>> samples_;
    // The revision being prepared elsewhere (awaitPrepared); none when none is.
    const Project* awaitedProject_ = nullptr;
    std::optional<std::uint64_t> awaited_;
    CanvasTextCache texts_;  // text outlines, kept across revisions while the drawing shows them
    RevisionCache<std::shared_ptr<const SnapCandidates>> snap_;
};

}  // namespace qv
