// The canvas widget: one full repaint per frame in a fixed layer order, from the plain canvas state.
#include "canvas/gui/DrawingView.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLineF>
#include <QPaintEvent>
#include <QPainter>
#include <QThreadPool>
#include <QTimer>
#include <QTransform>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <vector>

#include "app/DocumentSession.h"
#include "canvas/CanvasLayout.h"
#include "canvas/CanvasTheme.h"
#include "canvas/gui/CanvasTextPainter.h"
#include "constraints/LinkConstraints.h"
#include "document/CamBamPrimitives.h"
#include "document/DisplayUnit.h"
#include "document/Matrix.h"
#include "document/Project.h"
#include "document/Shape.h"
#include "platform/CAMError.h"
#include "platform/Loc.h"
#include "platform/qt/LocTranslator.h"
#include "threed/ReliefCache.h"

namespace qv {

namespace {

QColor qColor(const Color& c) { return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha)); }

QColor withAlpha(const Color& c, double alpha) {
    Color copy = c;
    copy.alpha = alpha;
    return qColor(copy);
}

// A font of the given size in view points (one view point is one logical pixel).
QFont canvasFont(const QWidget& widget, double points) {
    QFont font = widget.font();
    font.setPointSizeF(points * 72.0 / std::max(widget.logicalDpiY(), 1));
    return font;
}

// Consecutive segments of one pen drawn as one batch: many small shapes of the same colour cost one call.
class LineBatch {
public:
    // The buffer is the view's own, kept between repaints so that a large drawing allocates it once.
    LineBatch(QPainter& painter, std::vector<QLineF>& lines) : painter_(painter), lines_(lines) { lines_.clear(); }
    ~LineBatch() { flush(); }
    void use(const QPen& pen) {
        if (pen == pen_) return;
        flush();
        pen_ = pen;
    }
    void add(const QPointF& a, const QPointF& b) {
        // Drawn in runs of bounded length: a drawing of millions of segments needs no buffer of them all.
        if (lines_.size() >= maxRun) flush();
        lines_.emplace_back(a, b);
    }
    void flush() {
        if (lines_.empty()) return;
        painter_.setPen(pen_);
        painter_.drawLines(lines_.data(), int(lines_.size()));
        lines_.clear();
    }

private:
    static constexpr size_t maxRun = 1 << 16;
    QPainter& painter_;
    QPen pen_;
    std::vector<QLineF>& lines_;
};

// Lines up to 1.5 points wide are drawn as one-pixel hairlines, which the raster engine draws without
// building a stroke outline: tens of thousands of outlines and a long toolpath stay fast to repaint.
QPen linePen(const QColor& colour, double width) { return QPen(colour, width <= 1.5 ? 0 : width); }

QPen roundPen(const QColor& colour, double width) {
    QPen pen = linePen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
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

void DrawingView::prepareRevision() {
    const Project* project = this->project();
    const std::optional<std::uint64_t> revision = this->revision();
    if (!project || !revision || state_.samplesReady(project, revision) ||
        state_.sampledPoints() < CanvasState::preparedFrom || preparation_.asked(project, *revision))
        return;
    state_.awaitPrepared(project, *revision);
    QPointer<DrawingView> self(this);
    preparation_.prepare(project, *revision, session_.documentBytesLater(), state_.selected,
                         [self, project](std::uint64_t revision, std::shared_ptr<const LoadedCanvasData> data) {
                             if (!self || self->project() != project) return;
                             self->state_.adoptPrepared(project, revision, std::move(data));
                             self->update();
                         });
}

void DrawingView::paint(QPainter& painter) {
    prepareRevision();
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
           layerKey_.toolpath == state_.toolpath.version() &&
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
    if (!project) return;
    const ViewportCamera::Projection camera = state_.camera.projection();
    const std::optional<std::uint64_t> revision = this->revision();
    const CanvasSamples& samples = state_.drawnSamples(project, revision);
    // The previous revision's outlines, while this one's are prepared, list their own shapes: the project's
    // are found by id.
    const bool current = state_.drawnCurrent(project, revision);
    const std::vector<Shape>& shapes = project->shapes();
    const QColor orange = qColor(SystemColors::orange);
    LineBatch batch(painter, lineBuffer_);
    std::vector<QRectF>& markers = markerBuffer_;
    markers.clear();
    // Vertex markers: opaque squares on whole pixels, filled in one call.
    constexpr size_t maxMarkerRun = 1 << 16;
    auto drawMarkers = [&] {
        if (markers.empty()) return;
        batch.flush();
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        painter.setBrush(orange);
        painter.drawRects(markers.data(), int(markers.size()));
        painter.restore();
        markers.clear();
    };
    // Ids, colours, hidden flags, matrices and kinds come from the per-revision cache, not the XML.
    const size_t count = current ? std::min(shapes.size(), samples.shapeCount()) : samples.shapeCount();
    // The markers of a large selection read every selected contour: their handles are built together.
    state_.prepareHandles(project, revision, state_.selected);
    // Whether shape k is selected, looked up once per shape: the next shape's answer is kept for its turn.
    auto isSelected = [&](size_t k) { return !state_.selected.empty() && state_.selected.count(samples.id(k)) > 0; };
    bool nextIsSelected = count > 0 && isSelected(0);
    for (size_t i = 0; i < count; ++i) {
        const std::string& id = samples.id(i);
        const bool selected = nextIsSelected;
        nextIsSelected = i + 1 < count && isSelected(i + 1);
        const bool hidden = samples.hidden(i);
        if (hidden && !selected && !state_.showHidden) continue;
        // A vertex drag shows the shape as it would be after it; colour and selection stay the shape's own.
        std::optional<Shape> preview;
        if (state_.dragHandle && state_.dragHandle->shapeID == id && state_.dragPreview)
            preview = state_.dragPreview->shape();
        const Shape* shape = current ? &shapes[i] : project->shape(id);
        if (!shape) continue;  // removed since
        const Shape& drawn = preview ? *preview : *shape;
        const QColor colour = selected ? orange : withAlpha(samples.color(i), hidden ? 0.28 : 0.85);
        const std::optional<Matrix> m = preview ? matrix(drawn.node()) : samples.matrix(i);
        const CanvasSamples::Kind kind = !preview ? samples.kind(i)
                                        : drawn.kind() == "points" ? CanvasSamples::Kind::points
                                        : drawn.kind() == "entity" ? CanvasSamples::Kind::entity
                                                                   : CanvasSamples::Kind::outline;

        // The vertex markers of a selected editable contour. A polyline's handles hold the world points of
        // its vertices (the closing twin left out: it would fill the same square again); arcs, splines,
        // rectangles and a dragged contour give theirs from the drawn shape.
        std::vector<QPointF>& corners = pointBuffer_;
        corners.clear();
        bool cornersOnly = false;  // every drawn point of the outline is a marked vertex, in order
        if (selected && m) {
            const std::vector<VertexHandle>& handles = state_.handles(project, revision, id);
            auto mark = [&](const QPointF& p) {
                if (p.x() > -3 && p.y() > -3 && p.x() < width() + 3 && p.y() < height() + 3)
                    markers.emplace_back(p.x() - 3, p.y() - 3, 6, 6);
            };
            if (handles.empty()) {
            } else if (const std::string element = drawn.kind(); !preview && (element == "pline" || element == "line")) {
                for (const VertexHandle& handle : handles) corners.push_back(toWidget(camera.screen(handle.world)));
                for (const QPointF& p : corners) mark(p);
                cornersOnly = kind == CanvasSamples::Kind::outline && !samples.textBox(i);
                for (size_t r = 0; cornersOnly && r < samples.runCount(i); ++r) {
                    const CanvasRun run = samples.run(i, r);
                    for (size_t k = 0; cornersOnly && k < run.size(); ++k) {
                        const QPointF p = toWidget(camera.screen(run[k]));
                        const QPointF& c = corners[k % corners.size()];
                        cornersOnly = std::abs(p.x() - c.x()) < 0.5 && std::abs(p.y() - c.y()) < 0.5;
                    }
                }
            } else {
                for (const V& vertex : drawn.vertices()) mark(toWidget(camera.screen(transform(vertex, *m))));
            }
        }

        if (kind == CanvasSamples::Kind::points && m) {
            batch.use(roundPen(colour, selected ? 2 : 1.2));
            for (const V& vertex : drawn.vertices()) {
                const QPointF p = toWidget(camera.screen(transform(vertex, *m)));
                batch.add(p + QPointF(-4, 4), p + QPointF(4, -4));
                batch.add(p + QPointF(-4, -4), p + QPointF(4, 4));
            }
        } else {
            // An outline that turns only at its markers ends each segment under a 6-point square, where a
            // round cap (1.2 points and the edge's smoothing) cannot show: flat ends stroke far faster.
            QPen pen = roundPen(colour, selected ? 2.4 : 1.1);
            if (cornersOnly) pen.setCapStyle(Qt::FlatCap);
            batch.use(pen);
            if (kind == CanvasSamples::Kind::entity && m) {
                // Region loops walked as closed, arcs within the same sampling budget as every outline.
                for (const std::vector<V>& loop : camBamRegionLoops(drawn.node())) {
                    if (loop.size() < 2) continue;
                    std::optional<QPointF> last;
                    auto to = [&](const V& world) {
                        const QPointF p = toWidget(camera.screen(transform(world, *m)));
                        if (last) batch.add(*last, p);
                        last = p;
                    };
                    for (size_t j = 0; j < loop.size(); ++j) {
                        const std::vector<V> piece = arcPoints(loop[j], loop[(j + 1) % loop.size()], samples.arcSegments());
                        for (size_t k = 0; k + 1 < piece.size(); ++k) to(piece[k]);
                    }
                    to(loop.front());
                }
            }
            // Points closer than half a pixel to the last one drawn are skipped (never the end point): a
            // shape a few pixels across is drawn with a few segments, not with its full sampling.
            auto outline = [&](auto begin, size_t count, auto point) {
                if (count < 2) return;
                QPointF last = point(begin, 0);
                for (size_t k = 1; k < count; ++k) {
                    const QPointF next = point(begin, k);
                    if (k + 1 < count && std::abs(next.x() - last.x()) < 0.5 && std::abs(next.y() - last.y()) < 0.5)
                        continue;
                    batch.add(last, next);
                    last = next;
                }
            };
            if (preview) {
                const std::vector<V> points = preview->sampled(samples.arcSegments());
                outline(points.data(), points.size(),
                        [&](const V* base, size_t k) { return toWidget(camera.screen(base[k])); });
            } else {
                for (size_t r = 0; r < samples.runCount(i); ++r) {
                    const CanvasRun run = samples.run(i, r);
                    outline(&run, run.size(), [&](const CanvasRun* points, size_t k) {
                        return toWidget(camera.screen((*points)[k]));
                    });
                }
                if (const CanvasSamples::TextBox* box = samples.textBox(i)) {
                    batch.flush();
                    std::array<QPointF, 4> corners;
                    for (size_t k = 0; k < 4; ++k) corners[k] = toWidget(camera.screen(box->corners[k]));
                    CanvasTextPainter::drawBoxText(painter, corners, QString::fromStdString(box->text), colour);
                }
            }
        }
        // The markers wait while the following shapes are selected too: those draw in the same opaque
        // orange, so putting all their outlines first and then all markers in one call looks the same,
        // while an unselected outline or a text drawn next still goes over the markers before it.
        const bool nextSelected = nextIsSelected && !samples.textBox(i + 1) && !samples.textBox(i);
        if (!markers.empty() && (!nextSelected || markers.size() >= maxMarkerRun)) drawMarkers();
    }
    drawMarkers();
}

void DrawingView::drawToolpath(QPainter& painter) {
    const std::vector<Move>& moves = state_.toolpath.moves();
    if (moves.size() < 2 || !state_.showToolpath()) return;
    const ViewportCamera::Projection camera = state_.camera.projection();
    std::vector<QPointF>& points = pointBuffer_;
    points.clear();
    for (const Move& move : moves) points.push_back(toWidget(camera.screen(move.p)));
    for (const bool rapid : {false, true}) {
        std::vector<QLineF>& segments = lineBuffer_;
        segments.clear();
        // A run of moves of one kind is drawn as the outlines are: a move ending closer than half a pixel to
        // where the drawn run stands goes on with the next move of the run (never the run's last), so a
        // toolpath of a million moves draws about as many segments as the view has pixels along it.
        std::optional<QPointF> at;  // where the drawn run of this kind stands
        for (size_t k = 1; k < moves.size(); ++k) {
            if (moves[k].rapid != rapid) {
                at.reset();
                continue;
            }
            const QPointF from = at ? *at : points[k - 1];
            const QPointF& to = points[k];
            const bool runGoesOn = k + 1 < moves.size() && moves[k + 1].rapid == rapid;
            if (runGoesOn && std::abs(to.x() - from.x()) < 0.5 && std::abs(to.y() - from.y()) < 0.5) {
                at = from;
                continue;
            }
            segments.emplace_back(from, to);
            at = to;
        }
        if (segments.empty()) continue;
        QPen pen = linePen(rapid ? withAlpha(SystemColors::yellow, 0.5) : qColor(SystemColors::green), 1.3);
        pen.setCapStyle(Qt::FlatCap);
        if (rapid) pen.setDashPattern({3, 4});  // in pixels of the hairline: 3 points on, 4 off
        painter.setPen(pen);
        painter.drawLines(segments.data(), int(segments.size()));
    }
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
        LineBatch batch(painter, lineBuffer_);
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
