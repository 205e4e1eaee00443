// The canvas widget: one full repaint per frame in a fixed layer order, from the plain canvas state.
#include "canvas/gui/DrawingView.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLineF>
#include <QPaintEvent>
#include <QPainter>
#include <QThreadPool>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <vector>

#include "app/DocumentSession.h"
#include "canvas/CanvasLayout.h"
#include "canvas/CanvasTheme.h"
#include "canvas/gui/CanvasStrokes.h"
#include "canvas/gui/OutlinePainter.h"
#include "constraints/LinkConstraints.h"
#include "document/DisplayUnit.h"
#include "document/Project.h"
#include "document/Shape.h"
#include "platform/CAMError.h"
#include "platform/Loc.h"
#include "platform/qt/LocTranslator.h"
#include "threed/ReliefCache.h"

namespace qv {

namespace {

// A font of the given size in view points (one view point is one logical pixel).
QFont canvasFont(const QWidget& widget, double points) {
    QFont font = widget.font();
    font.setPointSizeF(points * 72.0 / std::max(widget.logicalDpiY(), 1));
    return font;
}

// A painting handed to a pool thread: the work, and how it ended.
struct PoolJob {
    const std::function<void()>* work = nullptr;
    bool done = false;
    std::exception_ptr error;
};

// The hand-off between a waiting thread and the pool threads that paint for it. Everything they share
// passes through this mutex, the job itself included (the pool's runnable captures nothing), so the order
// of their work is one that ThreadSanitizer sees; Qt's own locks are invisible to it.
struct PoolPainting {
    std::mutex mutex;
    std::condition_variable finished;
    std::deque<PoolJob*> pending;  // jobs handed over, each taken by one pool runnable, oldest first
};

PoolPainting& poolPainting() {
    static PoolPainting shared;
    return shared;
}

// Qt's raster engine splits every large batch of spans across the global thread pool and waits for the
// pieces, unless the painting thread belongs to that pool itself; for the many small batches of a drawing
// the hand-offs cost more than they save. So the kept layers are painted on a pool thread while the GUI
// thread waits (nothing else reads or changes the view meanwhile); without a free pool thread, right here.
void paintOnPoolThread(const std::function<void()>& work) {
    PoolPainting& painting = poolPainting();
    PoolJob job;
    job.work = &work;
    std::unique_lock lock(painting.mutex);
    // Queued and started under the lock, so that a refused start takes back its own job; each runnable
    // takes the oldest job waiting.
    painting.pending.push_back(&job);
    const bool started = QThreadPool::globalInstance()->tryStart([] {
        PoolPainting& shared = poolPainting();
        PoolJob* taken = nullptr;
        {
            std::lock_guard hold(shared.mutex);
            QV_ASSERT(!shared.pending.empty());
            taken = shared.pending.front();
            shared.pending.pop_front();
        }
        std::exception_ptr error;
        try {
            (*taken->work)();
        } catch (...) {
            error = std::current_exception();
        }
        // Notified under the lock: the waiter cannot return, and its job go, before this thread is done
        // with both.
        std::lock_guard hold(shared.mutex);
        taken->error = error;
        taken->done = true;
        shared.finished.notify_all();
    });
    if (!started) {
        painting.pending.pop_back();
        lock.unlock();
        return work();
    }
    painting.finished.wait(lock, [&] { return job.done; });
    if (job.error) std::rethrow_exception(job.error);
}

// Whether the text is a non-empty run of decimal digits that fits an int.
std::optional<int> decimalIndex(const std::string& text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

const char* const DrawingView::helpText =
    "Mysz: środkowy = przesuń  •  Shift+środkowy = orbita  •  kółko = zoom  •  2× środkowy / F6 = dopasuj   |   "
    "Gładzik: 2 palce, szczypanie, Shift+2 palce";

DrawingView::DrawingView(DocumentSession& session, ReliefCache& reliefs, QWidget* parent)
    : QWidget(parent), session_(session), reliefs_(reliefs), preparation_(session.services().mainThread) {
    setObjectName(QStringLiteral("cadCanvas"));
    setAccessibleName(uiText("Rysunek CAD"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Every pixel is painted by paint(): no background fill from the palette first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setUpInput();
    // Projects loaded on a worker are sampled there too: the first paint of a large drawing draws at once.
    session_.prepareLoaded = prepareCanvasData;

    // The session outlives the view, but not necessarily the other way round: listeners hold it weakly.
    QPointer<DrawingView> self(this);
    session_.listen(SessionEvent::beforeEdit, [self] {
        if (self) self->cancelInteraction();
    });
    session_.listen(SessionEvent::replaced, [self] {
        if (!self) return;
        // A canvas command refused and rolled back leaves the canvas's tool on, as its kept edits do.
        if (!self->session_.applyingCanvasCommand()) self->cancelInteraction();
        // The objects painted for a tree that is gone are never drawn again.
        self->objectsRaster_.reset();
        if (self->project() != self->shownProject_) {
            self->shownProject_ = self->project();
            self->fitPending_ = true;
            self->state_.selected.clear();  // ids of another document
        }
        // A project read in the background comes with its outlines and snap points already built.
        if (Project* project = self->project()) self->state_.adoptLoaded(*project, self->revision());
    });
    session_.listen(SessionEvent::camInvalidated, [self] {
        if (!self) return;
        self->state_.toolpath.clear();
        self->update();
    });
    session_.listen(SessionEvent::edited, [self] {
        if (self) self->update();
    });
    // Framed as F6 does once the view has its size.
    session_.listen(SessionEvent::rescaled, [self] {
        if (!self) return;
        self->fitPending_ = true;
        self->update();
    });
}

Project* DrawingView::project() const { return session_.project(); }

std::optional<std::uint64_t> DrawingView::revision() const { return session_.documentRevision(); }

void DrawingView::fit() {
    fitPending_ = false;
    state_.fit(project(), revision(), viewSize(), reliefs_);
    update();
}

void DrawingView::cancelInteraction() {
    state_.cancelInteraction();
    inPlaceField_.close(false);
    update();
}

void DrawingView::paintEvent(QPaintEvent*) {
    // A document that arrived before the view had its size is framed now.
    if (fitPending_ && width() > 0 && height() > 0) {
        fitPending_ = false;
        state_.fit(project(), revision(), viewSize(), reliefs_);
    }
    QPainter painter(this);
    paint(painter);
}

DrawingView::RasterView DrawingView::rasterView() const {
    return RasterView{state_.camera.projection(), width(), height(), devicePixelRatioF()};
}

void DrawingView::prepareRevision() {
    const Project* project = this->project();
    const std::optional<std::uint64_t> revision = this->revision();
    if (!project || !revision || state_.samplesReady(project, revision) ||
        state_.sampledPoints() < CanvasState::preparedFrom || preparation_.asked(project, *revision))
        return;
    state_.awaitPrepared(project, *revision);
    // The worker paints the objects too, as this view shows them now: when they arrive and the view is still
    // the same, the repaint blits them.
    const RasterView view = rasterView();
    auto paint = [view, selected = state_.selected, showHidden = state_.showHidden](
                     const Project& copy, const LoadedCanvasData& data) -> CanvasPreparation::Picture {
        return paintRaster(view.width, view.height, view.pixelRatio, [&](QPainter& painter) {
            static const std::vector<VertexHandle> none;
            OutlineScene scene{copy, data.samples, true, view.camera, double(view.width), double(view.height), selected,
                               showHidden, [&](const std::string& id) -> const std::vector<VertexHandle>& {
                                   const auto found = data.handles.find(id);
                                   return found == data.handles.end() ? none : found->second;
                               }};
            OutlineBuffers buffers;
            paintOutlines(painter, scene, buffers);
        });
    };
    QPointer<DrawingView> self(this);
    preparation_.prepare(
        project, *revision, session_.documentBytesLater(), state_.selected,
        [self, project, view, selected = state_.selected, showHidden = state_.showHidden](
            std::uint64_t revision, std::shared_ptr<const LoadedCanvasData> data, CanvasPreparation::Picture picture) {
            if (!self || self->project() != project) return;
            self->objectsRaster_.reset();
            if (auto raster = std::dynamic_pointer_cast<const CanvasRaster>(picture))
                self->objectsRaster_.emplace(ObjectsRaster{view, data, selected, showHidden, std::move(raster)});
            self->state_.adoptPrepared(project, revision, std::move(data));
            self->update();
        },
        std::move(paint));
}

void DrawingView::prepareToolpath() {
    const CanvasToolpath& toolpath = state_.toolpath;
    if (!state_.showToolpath() || toolpath.size() < toolpathPreparedFrom) return;
    const ToolpathView wanted = toolpathView();
    const RasterView view = rasterView();
    if ((toolpathRaster_ && toolpathRaster_->version == wanted.version && toolpathRaster_->view == view) ||
        linesAwaited_ == wanted)
        return;
    // Any other repaint draws the toolpath in place.
    if (!layersValid_ || layerKey_.toolpath == wanted.version || layerKey_.camera.projection() != wanted.camera ||
        layerKey_.width != width() || layerKey_.height != height())
        return;
    linesAwaited_ = wanted;
    QPointer<DrawingView> self(this);
    preparation_.prepareToolpath(
        toolpath.shared(), wanted.camera, wanted.height,
        [self, wanted, view](CanvasPreparation::Picture picture) {
            if (!self) return;
            if (self->linesAwaited_ == wanted) self->linesAwaited_.reset();
            self->toolpathRaster_.reset();
            if (auto raster = std::dynamic_pointer_cast<const CanvasRaster>(picture))
                self->toolpathRaster_.emplace(ToolpathRaster{wanted.version, view, std::move(raster)});
            self->update();
        },
        [view](const ToolpathLines& lines) -> CanvasPreparation::Picture {
            return paintRaster(view.width, view.height, view.pixelRatio, [&](QPainter& painter) {
                std::vector<QLineF> buffer;
                paintToolpathLines(painter, lines, buffer);
            });
        });
}

bool DrawingView::toolpathAwaited() const { return linesAwaited_ && *linesAwaited_ == toolpathView(); }

void DrawingView::paint(QPainter& painter) {
    prepareRevision();
    prepareToolpath();
    const Project* project = this->project();
    // The outlines this paint draws are at hand before the kept layers are judged by them.
    if (project) state_.drawnSamples(project, revision());
    // The models whose grids are ready; the missing ones go to the cache's background build, and the
    // end of a build repaints.
    QPointer<DrawingView> self(this);
    shownModels_ = models_.gather(this->project(), revision(), reliefs_, session_.services().mainThread, [self] {
        if (self) self->update();
    });
    // Read here, on the GUI thread: the layers may be painted on a pool thread.
    if (!shownModels_.empty()) {
        modelFont_ = canvasFont(*this, 11);
        modelFont_.setWeight(QFont::Medium);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The kept image is blitted 1:1 only where the painter maps view points straight onto device pixels of
    // the same ratio; a vertex drag changes the objects with every move and is painted directly.
    const double pixelRatio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const bool straight = painter.transform().isIdentity();
    const bool keep = straight && !state_.dragHandle && !state_.dragPreview;
    const std::optional<QTransform> moved = keep ? layersMove(project, pixelRatio) : std::nullopt;
    if (moved && moved->isIdentity()) {
        painter.drawImage(QPointF(0, 0), layers_);
    } else if (moved) {
        // During a pan or zoom the kept layers move with the view; they are painted afresh when it ends.
        painter.fillRect(QRectF(0, 0, width(), height()), qColor(CanvasTheme::background));
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.setTransform(*moved, true);
        painter.drawImage(QPointF(0, 0), layers_);
        painter.restore();
    } else if (keep && width() > 0 && height() > 0) {
        if (!layersCurrent(project, pixelRatio)) {
            paintLayersOnPool(project, pixelRatio);
            layersValid_ = true;
        }
        painter.drawImage(QPointF(0, 0), layers_);
    } else if (straight && width() > 0 && height() > 0) {
        // A vertex drag repaints the layers at every move, into the same image and on a pool thread for the
        // reason above; they are not kept, as the drawing under them changes.
        invalidateLayers();
        paintLayersOnPool(project, pixelRatio);
        painter.drawImage(QPointF(0, 0), layers_);
    } else {
        invalidateLayers();
        paintBase(painter, project);
    }
    if (hooks.drawDimensionOverlay) hooks.drawDimensionOverlay(painter);
    drawFirstPicks(painter, project);
    drawDraftOverlay(painter, project);
    if (hooks.drawFilletHover) hooks.drawFilletHover(painter);
    if (hooks.drawTrimPreview) hooks.drawTrimPreview(painter);
    drawRubberBand(painter);
    drawNavigation(painter);
    if (hooks.drawNavigation) hooks.drawNavigation(painter);
    drawHelpLine(painter);
    painter.restore();
}

void DrawingView::paintLayersOnPool(const Project* project, double pixelRatio) {
    const QSize pixels(qRound(width() * pixelRatio), qRound(height() * pixelRatio));
    if (layers_.size() != pixels) layers_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    layers_.setDevicePixelRatio(pixelRatio);
    paintOnPoolThread([&] {
        QPainter base(&layers_);
        base.setRenderHint(QPainter::Antialiasing, true);
        paintBase(base, project);
    });
}

void DrawingView::paintBase(QPainter& painter, const Project* project) {
    painter.fillRect(QRectF(0, 0, width(), height()), qColor(CanvasTheme::background));
    drawGridAndAxes(painter);
    drawModels3D(painter);
    if (hooks.drawProfileShading) hooks.drawProfileShading(painter);
    drawObjects(painter, project);
    drawToolpath(painter);
    if (hooks.drawDimensions) hooks.drawDimensions(painter);
    if (hooks.drawConstraintGlyphs) hooks.drawConstraintGlyphs(painter);
    if (hooks.drawLinkGlyphs) hooks.drawLinkGlyphs(painter);
}

bool DrawingView::layersShowSameDrawing(const Project* project, double pixelRatio) const {
    // The shading of closed contours, the dimensions and the glyphs follow only what the key holds
    // (drawing, view, hidden objects shown, selection, the dimensions left to the overlay, the display
    // unit), so they keep the layers; the 3D models join the key with their grids and the finished builds.
    const std::optional<std::uint64_t> revision = this->revision();
    // While a large drawing's outlines of a new revision are prepared, a paint would draw the very outlines
    // the image holds: the image stands for the previous revision until they arrive (their arrival changes
    // the samples and repaints), instead of being painted again with nothing new in it.
    return layersValid_ && revision && layerKey_.project == project &&
           (layerKey_.revision == revision || state_.awaiting(project, revision)) &&
           layerKey_.width == width() && layerKey_.height == height() && layerKey_.pixelRatio == pixelRatio &&
           layerKey_.showToolpath == state_.showToolpath() && layerKey_.showHidden == state_.showHidden &&
           layerKey_.gridSnap == state_.gridSnap && layerKey_.gridStep == state_.gridStep &&
           layerKey_.selected == state_.selected && layerKey_.samples == state_.keptSamples() &&
           (layerKey_.toolpath == state_.toolpath.version() || toolpathAwaited()) &&
           layerKey_.editedDimension == editedDimension() && layerKey_.draggedDimension == draggedDimension() &&
           layerKey_.displayUnit == static_cast<int>(DisplayUnit::current().value) &&
           layerKey_.modelBuilds == models_.finished() && layerKey_.models == shownModelGrids();
}

bool DrawingView::layersCurrent(const Project* project, double pixelRatio) {
    const ViewportCamera& c = state_.camera;
    const ViewportCamera& k = layerKey_.camera;
    const bool same = layersShowSameDrawing(project, pixelRatio) && c.scale == k.scale && c.origin == k.origin &&
                      c.center.x == k.center.x && c.center.y == k.center.y && c.center.z == k.center.z &&
                      c.yaw == k.yaw && c.pitch == k.pitch;
    if (same) return true;
    layersValid_ = false;
    layerKey_.project = project;
    layerKey_.revision = this->revision();
    layerKey_.camera = c;
    layerKey_.width = width();
    layerKey_.height = height();
    layerKey_.pixelRatio = pixelRatio;
    layerKey_.showToolpath = state_.showToolpath();
    layerKey_.showHidden = state_.showHidden;
    layerKey_.gridSnap = state_.gridSnap;
    layerKey_.gridStep = state_.gridStep;
    layerKey_.selected = state_.selected;
    layerKey_.samples = state_.keptSamples();
    layerKey_.toolpath = state_.toolpath.version();
    layerKey_.editedDimension = editedDimension();
    layerKey_.draggedDimension = draggedDimension();
    layerKey_.displayUnit = static_cast<int>(DisplayUnit::current().value);
    layerKey_.models = shownModelGrids();
    layerKey_.modelBuilds = models_.finished();
    return false;
}

std::optional<QTransform> DrawingView::layersMove(const Project* project, double pixelRatio) const {
    const ViewportCamera& was = layerKey_.camera;
    const ViewportCamera& now = state_.camera;
    if (!gesture_ || !layersShowSameDrawing(project, pixelRatio) || was.yaw != now.yaw || was.pitch != now.pitch ||
        !(was.scale > 0) || !(now.scale > 0))
        return std::nullopt;
    // The same parallel projection shifted and scaled: a view point p of the kept image is now at
    // screen(kept centre) + k (p - kept origin), with k the ratio of the scales; in widget points y is flipped.
    const double k = now.scale / was.scale;
    const ViewPoint anchor = now.screen(was.center);
    const double h = height();
    const double dx = anchor.x - k * was.origin.x;
    const double dy = h - anchor.y - k * (h - was.origin.y);
    if (!std::isfinite(k) || !std::isfinite(dx) || !std::isfinite(dy)) return std::nullopt;
    return QTransform(k, 0, 0, k, dx, dy);
}

void DrawingView::beginGesture(bool endsAfterPause) {
    gesture_ = true;
    if (!endsAfterPause) {
        if (gestureEnd_) gestureEnd_->stop();
        return;
    }
    if (!gestureEnd_) {
        gestureEnd_ = new QTimer(this);
        gestureEnd_->setSingleShot(true);
        gestureEnd_->setInterval(gesturePause);
        connect(gestureEnd_, &QTimer::timeout, this, &DrawingView::endGesture);
    }
    gestureEnd_->start();
}

void DrawingView::endGesture() {
    if (!gesture_) return;
    gesture_ = false;
    if (gestureEnd_) gestureEnd_->stop();
    update();
}

void DrawingView::drawGridAndAxes(QPainter& painter) {
    const ViewportCamera::Projection camera = state_.camera.projection();
    const std::optional<CanvasLayout::Extent> extent = CanvasLayout::visibleExtent(state_.camera, viewSize());
    if (!extent) return;  // the plane Z = 0 is seen edge-on
    const double spacing = CanvasLayout::gridSpacing(state_.camera.scale, state_.gridSnap, state_.gridStep);
    const std::vector<std::pair<V, V>> lines = CanvasLayout::gridLines(*extent, spacing);
    if (!lines.empty()) {
        // Hairlines on whole pixels: a half-point line smeared over two pixels would all but vanish.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        std::vector<QLineF> segments;
        segments.reserve(lines.size());
        for (const auto& [a, b] : lines)
            segments.emplace_back(toWidget(camera.screen(a)), toWidget(camera.screen(b)));
        QPen pen(qColor(CanvasTheme::grid), 0);
        painter.setPen(pen);
        painter.drawLines(segments.data(), int(segments.size()));
        painter.restore();
    }
    for (const auto& [axis, colour] : {std::pair{CanvasLayout::xAxis(*extent), CanvasTheme::xAxis},
                                       std::pair{CanvasLayout::yAxis(*extent), CanvasTheme::yAxis}}) {
        painter.setPen(linePen(qColor(colour), 1));
        painter.drawLine(toWidget(camera.screen(axis.first)), toWidget(camera.screen(axis.second)));
    }
}

void DrawingView::drawModels3D(QPainter& painter) {
    if (shownModels_.empty()) return;
    modelPainter_.draw(painter, shownModels_, state_.camera.projection(), height(), modelFont_);
}

std::vector<const Relief*> DrawingView::shownModelGrids() const {
    std::vector<const Relief*> grids;
    for (const CanvasModels::Shown& model : shownModels_) grids.push_back(model.relief.get());
    return grids;
}

void DrawingView::drawObjects(QPainter& painter, const Project* project) {
    objectsFromWorker_ = false;
    if (!project) return;
    const std::optional<std::uint64_t> revision = this->revision();
    // The markers of a large selection read every selected contour: their handles are built together.
    state_.prepareHandles(project, revision, state_.selected);
    OutlineScene scene{*project,
                       state_.drawnSamples(project, revision),
                       // The previous revision's outlines, while this one's are prepared, list their own
                       // shapes: the project's are found by id.
                       state_.drawnCurrent(project, revision),
                       state_.camera.projection(),
                       double(width()),
                       double(height()),
                       state_.selected,
                       state_.showHidden,
                       [&](const std::string& id) -> const std::vector<VertexHandle>& {
                           return state_.handles(project, revision, id);
                       }};
    if (state_.dragHandle && state_.dragPreview)
        scene.dragged.emplace(state_.dragHandle->shapeID, state_.dragPreview->shape());
    // The objects the worker painted with these outlines, while they are the revision's own, for this view,
    // selection and hidden objects.
    const double pixelRatio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    objectsFromWorker_ = scene.current && !scene.dragged && objectsRaster_ &&
                         &objectsRaster_->data->samples == &scene.samples &&
                         objectsRaster_->view == RasterView{scene.camera, width(), height(), pixelRatio} &&
                         objectsRaster_->showHidden == scene.showHidden && objectsRaster_->selected == scene.selected;
    if (objectsFromWorker_) painter.drawImage(QPointF(0, 0), objectsRaster_->raster->image);
    else paintOutlines(painter, scene, buffers_);
}

void DrawingView::drawToolpath(QPainter& painter) {
    toolpathFromWorker_ = false;
    if (state_.toolpath.size() < 2 || !state_.showToolpath()) return;
    const ToolpathView shown = toolpathView();
    const double pixelRatio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    toolpathFromWorker_ = toolpathRaster_ && toolpathRaster_->version == shown.version &&
                          toolpathRaster_->view == RasterView{shown.camera, width(), height(), pixelRatio};
    if (toolpathFromWorker_) painter.drawImage(QPointF(0, 0), toolpathRaster_->raster->image);
    else paintToolpathLines(painter, toolpathLines(state_.toolpath.moves(), shown.camera, shown.height), buffers_.lines);
}

void DrawingView::drawFirstPicks(QPainter& painter, const Project* project) {
    if (state_.draft.mode == DraftMode::link && state_.linkFirst && project) {
        if (const std::optional<V> point = pointRef(*project, state_.linkFirst->id, state_.linkFirst->ref)) {
            painter.setPen(QPen(qColor(SystemColors::cyan), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(toWidget(state_.screen(*point)), 7.0, 7.0);
        } else if (const std::optional<int> edge = decimalIndex(state_.linkFirst->ref)) {
            if (hooks.drawPick) hooks.drawPick(painter, DimensionPick{state_.linkFirst->id, *edge});
        }
    }
    if (state_.draft.mode == DraftMode::constrain && state_.constraintFirst && hooks.drawPick)
        hooks.drawPick(painter, *state_.constraintFirst);
}

void DrawingView::drawDraftOverlay(QPainter& painter, const Project* project) {
    const ViewportCamera::Projection camera = state_.camera.projection();
    const DraftEngine& draft = state_.draft;
    const QColor cyan = qColor(SystemColors::cyan);
    painter.setBrush(Qt::NoBrush);

    if (const std::vector<V> preview = draft.preview(); !preview.empty()) {
        QPainterPath path(toWidget(camera.screen(preview.front())));
        for (size_t k = 1; k < preview.size(); ++k) path.lineTo(toWidget(camera.screen(preview[k])));
        painter.setPen(roundPen(cyan, 1.6));
        painter.drawPath(path);
    }
    if (draft.mode == DraftMode::move && !draft.anchors.empty() && draft.cursor && project) {
        const V delta = *draft.cursor - draft.anchors.front();
        const CanvasSamples& samples = state_.samples(project, revision());
        const std::vector<Shape>& shapes = project->shapes();
        LineBatch batch(painter, buffers_.lines);
        batch.use(roundPen(withAlpha(SystemColors::cyan, 0.7), 1.3));
        for (size_t i = 0; i < shapes.size() && i < samples.shapeCount(); ++i) {
            if (!state_.moveIDs.count(samples.id(i))) continue;
            for (size_t r = 0; r < samples.runCount(i); ++r) {
                const CanvasRun run = samples.run(i, r);
                auto at = [&](size_t k) {
                    const V p = run[k];
                    return toWidget(camera.screen(V(p.x + delta.x, p.y + delta.y, p.z + delta.z)));
                };
                for (size_t k = 1; k < run.size(); ++k) batch.add(at(k - 1), at(k));
            }
        }
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(cyan);
    for (const V& anchor : draft.anchors) painter.drawEllipse(toWidget(camera.screen(anchor)), 3.0, 3.0);
    painter.setBrush(Qt::NoBrush);
    if (state_.snapResult) {
        const QPointF p = toWidget(camera.screen(state_.snapResult->point));
        painter.setPen(QPen(cyan, 1));
        painter.drawLine(p + QPointF(-6, 0), p + QPointF(6, 0));
        painter.drawLine(p + QPointF(0, -6), p + QPointF(0, 6));
    }

    const std::string unit = CanvasLayout::unitWord(project != nullptr, project && project->isMillimeters());
    const std::vector<std::string> lines =
        CanvasLayout::overlayLines(draft, CanvasLayout::snapLine(state_.snapResult, unit));
    if (lines.empty()) return;
    const CanvasLayout::OverlayBox box = CanvasLayout::overlayBox(lines.size(), viewSize());
    QPainterPath panel;
    panel.addRoundedRect(QRectF(box.x, height() - box.y - box.height, box.width, box.height), 5, 5);
    painter.fillPath(panel, QColor::fromRgbF(0.05f, 0.05f, 0.05f, 0.86f));
    painter.setFont(canvasFont(*this, 12));
    painter.setPen(cyan);
    // Every drawn line passes the translation layer (a line built from translated pieces stays as it is).
    for (size_t i = 0; i < lines.size(); ++i) drawText(painter, box.lineOrigins[i], uiText(lines[i]));
}

void DrawingView::drawRubberBand(QPainter& painter) {
    if (!state_.selectionStart || !state_.selectionEnd) return;
    const QPointF a = toWidget(*state_.selectionStart), b = toWidget(*state_.selectionEnd);
    const QRectF band = QRectF(a, b).normalized();
    painter.fillRect(band, withAlpha(SystemColors::blue, 0.12));
    painter.setPen(QPen(qColor(SystemColors::blue), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(band);
}

void DrawingView::drawHelpLine(QPainter& painter) {
    painter.setFont(canvasFont(*this, 10.5));
    painter.setPen(qColor(SystemColors::lightGray));
    drawText(painter, ViewPoint{14, 38}, uiText(helpText));
}

void DrawingView::drawText(QPainter& painter, ViewPoint at, const QString& text) {
    const QFontMetricsF metrics(painter.font());
    painter.drawText(QPointF(at.x, height() - at.y - metrics.descent()), text);
}

}  // namespace qv
