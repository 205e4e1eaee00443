// The canvas widget of the main window: paints the open project (grid, axes, objects, selection,
// toolpath, drafting overlay, help line) from the plain canvas state, and repaints when the session changes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QPointer>
#include <QTransform>
#include <QWidget>

#include "canvas/CanvasInput.h"
#include "canvas/CanvasModels.h"
#include "canvas/CanvasPreparation.h"
#include "canvas/CanvasState.h"
#include "canvas/NavigationControls.h"
#include "canvas/gui/InPlaceField.h"
#include "canvas/gui/ModelPainter.h"
#include "canvas/gui/OutlinePainter.h"

class QMenu;
class QPainter;
class QTimer;

namespace qv {

class DocumentSession;
class Project;
class ReliefCache;

// View points are y-up with the origin at the bottom-left corner; the widget flips them once, where it
// hands points to QPainter (toWidget). Text is placed by its bottom-left corner in view points, upright.
class DrawingView final : public QWidget {
    Q_OBJECT
public:
    // The help line at the bottom-left of the canvas.
    static const char* const helpText;

    // The session and the relief cache (which draws and frames the 3D models and builds their missing
    // grids in the background) outlive the view.
    DrawingView(DocumentSession& session, ReliefCache& reliefs, QWidget* parent = nullptr);

    CanvasState& state() { return state_; }
    const CanvasState& state() const { return state_; }
    // The open project; null without one.
    Project* project() const;
    // The document revision the caches are keyed by.
    std::optional<std::uint64_t> revision() const;
    ViewSize viewSize() const { return ViewSize{double(width()), double(height())}; }
    // A view point in the widget's own (y-down) coordinates.
    QPointF toWidget(ViewPoint p) const { return QPointF(p.x, height() - p.y); }

    // Frames the shown drawing and the toolpath, keeping the view's orientation; then repaints.
    void fit();
    // Drops every half-done gesture, closes the in-place field (the focus stays where it is) and repaints.
    void cancelInteraction();

    // The canvas's one in-place value field (InPlaceField.h), shared by the dimension value editor and the
    // fillet radius field.
    InPlaceField& inPlaceField() { return inPlaceField_; }
    // The open in-place field, or null.
    QLineEdit* dimEditor() const { return inPlaceField_.field(); }
    // Closes the in-place field without committing it; with `focus` the canvas takes the keys back.
    void closeDimensionEditor(bool focus = true) { inPlaceField_.close(focus); }

    // Paints the whole canvas in paint order; the painter covers the view's bounds. The layers under the
    // drafting overlay are kept as an image and reused while nothing they show has changed. A paint only
    // draws: a large drawing's outlines of a new revision are prepared on a worker (CanvasPreparation), with
    // its objects painted there for the view of that moment, and until they are, the paint shows the previous
    // revision's; a large toolpath just shown is thinned and painted there too, the layers standing for the
    // toolpath before until it is. A picture from the worker is drawn only into the view it was painted for.
    void paint(QPainter& painter);
    // Tests and measurements: waits until the preparation of the drawing has nothing left to run (its
    // result is then posted to the window's thread).
    void waitForPreparation() { preparation_.waitIdle(); }
    // Tests and measurements: whether the last paint of the kept layers drew the objects, and the toolpath,
    // from the worker's picture of them.
    bool objectsFromWorker() const { return objectsFromWorker_; }
    bool toolpathFromWorker() const { return toolpathFromWorker_; }
    // Drops the kept image of the layers under the drafting overlay: the next paint draws them afresh.
    void invalidateLayers() { layersValid_ = false; }

    // A pan or zoom under way: meanwhile repaints move and scale the kept layers with the view instead of
    // painting them afresh (a turn of the view still paints them). A wheel or touchpad gesture ends after
    // a pause of gesturePause without events, a drag when its button is released; the end repaints fully.
    static constexpr int gesturePause = 150;  // milliseconds
    void beginGesture(bool endsAfterPause);
    void endGesture();
    bool inGesture() const { return gesture_; }

    // The drawing steps that other subsystems provide, called in paint order with the canvas's painter:
    // profile shading under the objects; dimensions, constraint and link glyphs over
    // the toolpath; a first pick of the link or constrain tool (drawPick); fillet hover and trim preview
    // over the drafting overlay; the navigation controls under the help line. An empty slot draws nothing.
    struct Hooks {
        std::function<void(QPainter&)> drawProfileShading;
        std::function<void(QPainter&)> drawDimensions;
        std::function<void(QPainter&)> drawConstraintGlyphs;
        std::function<void(QPainter&)> drawLinkGlyphs;
        std::function<void(QPainter&, const DimensionPick&)> drawPick;
        std::function<void(QPainter&)> drawFilletHover;
        std::function<void(QPainter&)> drawTrimPreview;
        std::function<void(QPainter&)> drawNavigation;
        // Over the kept layers, before the drafting overlay: the dragged, pending and edited dimensions and
        // the dimension tool's hover.
        std::function<void(QPainter&)> drawDimensionOverlay;
    };
    Hooks hooks;

    // ---- Input and navigation (DrawingViewInput.cpp).
    // What the pointer and key handlers call in the controller and in other subsystems' canvas members;
    // an empty member is skipped. The navigation members are the canvas's own.
    CanvasCalls calls;
    // A widget point (y down) as a view point (y up).
    ViewPoint viewPoint(QPointF widgetPoint) const { return ViewPoint{widgetPoint.x(), height() - widgetPoint.y()}; }
    // The navigation bar's buttons in the current bounds, measured in the bar's font.
    std::vector<NavBarItem> navBarItems() const;
    // A press on the navigation controls: true when a control took it.
    bool navigationClick(ViewPoint p);
    // Turns the camera to the angles in 14 steps 1/60 s apart, fitting the drawing at each; a turn away from
    // the top view first ends a drafting tool.
    void animateView(double yaw, double pitch);
    void goHome();
    // One step of the running view animation, as its timer takes it; false when none runs.
    bool stepAnimation();
    bool animating() const { return animation_.has_value(); }
    // Ends a running view animation where it is, so that a view set at once is not turned away again.
    void stopAnimation();
    // The right-click menu at a view point; null where the canvas has none (no project, another tool).
    std::unique_ptr<QMenu> menuFor(ViewPoint p);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The layers under the drafting overlay: background, grid, axes, 3D models, objects, selection,
    // toolpath, dimensions and glyphs.
    void paintBase(QPainter& painter, const Project* project);
    // Paints the layers under the overlay into the layers image, on a pool thread, at the given ratio.
    void paintLayersOnPool(const Project* project, double pixelRatio);
    // Whether the kept image shows the layers as they would be painted now; records the inputs otherwise.
    bool layersCurrent(const Project* project, double pixelRatio);
    // Whether the kept image shows the same drawing, whatever the camera.
    bool layersShowSameDrawing(const Project* project, double pixelRatio) const;
    // During a gesture: how the kept image maps onto the view now (widget points), when only the view's
    // position and scale changed since it was painted.
    std::optional<QTransform> layersMove(const Project* project, double pixelRatio) const;
    // The dimension under the value field and the one being dragged (shape id and key), which the overlay
    // draws.
    std::optional<std::pair<std::string, std::string>> editedDimension() const {
        if (!state_.dimEditorTarget) return std::nullopt;
        return std::pair{state_.dimEditorTarget->id, state_.dimEditorTarget->key};
    }
    std::optional<std::pair<std::string, std::string>> draggedDimension() const {
        if (!state_.dimDrag) return std::nullopt;
        return std::pair{state_.dimDrag->id, state_.dimDrag->key};
    }
    // Asks the worker for this revision's outlines when the drawing is large and they are not at hand.
    void prepareRevision();
    // Asks the worker for the lines of a large toolpath just shown over kept layers that are otherwise as they
    // would be painted now; meanwhile those layers stand for the toolpath before (its arrival repaints).
    void prepareToolpath();
    // The lines of the toolpath the next paint draws are being made on the worker.
    bool toolpathAwaited() const;
    void drawGridAndAxes(QPainter& painter);
    // The 3D models whose grids are ready (gathered at the start of the paint), under the objects.
    void drawModels3D(QPainter& painter);
    std::vector<const Relief*> shownModelGrids() const;
    void drawObjects(QPainter& painter, const Project* project);
    void drawToolpath(QPainter& painter);
    void drawFirstPicks(QPainter& painter, const Project* project);
    void drawDraftOverlay(QPainter& painter, const Project* project);
    void drawRubberBand(QPainter& painter);
    void drawHelpLine(QPainter& painter);
    // The view cube, home button, axis triad and navigation bar.
    void drawNavigation(QPainter& painter);
    // Fills the canvas's own members of `calls`.
    void setUpInput();
    void press(QMouseEvent* event, int clickCount);
    CanvasDocument document() const { return CanvasDocument{project(), revision()}; }
    // Draws text with its bottom-left corner at the view point.
    void drawText(QPainter& painter, ViewPoint at, const QString& text);

    DocumentSession& session_;
    ReliefCache& reliefs_;
    CanvasState state_;
    CanvasPreparation preparation_;
    // The models of the paint under way and the pictures drawn for them.
    CanvasModels models_;
    std::vector<CanvasModels::Shown> shownModels_;
    ModelPainter modelPainter_;
    QFont modelFont_;  // the labels' font
    InPlaceField inPlaceField_{*this, state_};
    // The project object last shown: another one (a load or a new project) is framed at the next paint,
    // when the view has its final size.
    const Project* shownProject_ = nullptr;
    bool fitPending_ = false;
    // Scratch buffers of the paint routine, kept so that repaints of a large drawing do not reallocate.
    OutlineBuffers buffers_;
    // The kept image of the layers under the overlay, and everything it was painted from.
    struct LayerKey {
        const Project* project = nullptr;
        std::optional<std::uint64_t> revision;
        ViewportCamera camera;
        int width = 0, height = 0;
        double pixelRatio = 0;
        std::set<std::string, std::less<>> selected;
        // The outlines drawn (identity): the previous revision's while this one's are prepared.
        const CanvasSamples* samples = nullptr;
        std::uint64_t toolpath = 0;  // CanvasToolpath::version
        bool showToolpath = false, showHidden = false, gridSnap = false;
        double gridStep = 0;
        // The dimensions the overlay draws instead of the layers (shape id and key), and the unit of labels.
        std::optional<std::pair<std::string, std::string>> editedDimension, draggedDimension;
        int displayUnit = 0;
        // The model grids drawn and the count of finished background builds, after which the cache may
        // hold pictures the image lacks.
        std::vector<const Relief*> models;
        std::uint64_t modelBuilds = 0;
    };
    // A toolpath (CanvasToolpath::version) seen through a camera in a view of a height.
    struct ToolpathView {
        std::uint64_t version = 0;
        ViewportCamera::Projection camera;
        double height = 0;
        friend bool operator==(const ToolpathView&, const ToolpathView&) = default;
    };
    ToolpathView toolpathView() const {
        return ToolpathView{state_.toolpath.version(), state_.camera.projection(), double(height())};
    }
    // From this many moves on, the lines of a new toolpath are made on the worker: thinning them here would
    // hold the window's thread longer than a frame.
    static constexpr size_t toolpathPreparedFrom = 100'000;
    // The view a layer painted on the worker shows: blitted only into the same view.
    struct RasterView {
        ViewportCamera::Projection camera;
        int width = 0, height = 0;
        double pixelRatio = 1;
        friend bool operator==(const RasterView&, const RasterView&) = default;
    };
    RasterView rasterView() const;
    // The objects painted on the worker with a revision's prepared outlines (held, so that their identity is
    // not another's), for the selection and hidden objects of the moment they were asked for.
    struct ObjectsRaster {
        RasterView view;
        std::shared_ptr<const LoadedCanvasData> data;
        std::set<std::string, std::less<>> selected;
        bool showHidden = false;
        std::shared_ptr<const CanvasRaster> raster;
    };
    std::optional<ObjectsRaster> objectsRaster_;
    // A large toolpath (CanvasToolpath::version) painted on the worker.
    struct ToolpathRaster {
        std::uint64_t version = 0;
        RasterView view;
        std::shared_ptr<const CanvasRaster> raster;
    };
    std::optional<ToolpathRaster> toolpathRaster_;
    // The toolpath whose lines are being made on the worker.
    std::optional<ToolpathView> linesAwaited_;
    bool objectsFromWorker_ = false, toolpathFromWorker_ = false;
    QImage layers_;  // kept at its size and reused, so a full repaint allocates no new image
    bool layersValid_ = false;
    LayerKey layerKey_;
    bool gesture_ = false;
    QPointer<QTimer> gestureEnd_;
    // The running view animation and its timer (a child of the view, so it never outlives it).
    std::optional<ViewAnimation> animation_;
    QPointer<QTimer> navAnimation_;
};

}  // namespace qv
