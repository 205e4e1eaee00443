// The objects of the canvas painted from their sampled outlines: colours, hidden and selected shapes, vertex
// markers, point crosses, region loops and text boxes, on any thread.
#include "canvas/gui/OutlinePainter.h"

#include <QPainter>
#include <QRectF>

#include <algorithm>
#include <array>
#include <cmath>

#include "canvas/CanvasTheme.h"
#include "canvas/gui/CanvasStrokes.h"
#include "canvas/gui/CanvasTextPainter.h"
#include "document/CamBamPrimitives.h"
#include "document/Matrix.h"
#include "document/Project.h"

namespace qv {

void paintOutlines(QPainter& painter, const OutlineScene& scene, OutlineBuffers& buffers) {
    const Project& project = scene.project;
    const CanvasSamples& samples = scene.samples;
    const ViewportCamera::Projection& camera = scene.camera;
    const auto widget = [&](ViewPoint p) { return QPointF(p.x, scene.height - p.y); };
    const std::vector<Shape>& shapes = project.shapes();
    const QColor orange = qColor(SystemColors::orange);
    LineBatch batch(painter, buffers.lines);
    std::vector<QRectF>& markers = buffers.markers;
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
    const size_t count = scene.current ? std::min(shapes.size(), samples.shapeCount()) : samples.shapeCount();
    // Whether shape k is selected, looked up once per shape: the next shape's answer is kept for its turn.
    auto isSelected = [&](size_t k) { return !scene.selected.empty() && scene.selected.count(samples.id(k)) > 0; };
    bool nextIsSelected = count > 0 && isSelected(0);
    for (size_t i = 0; i < count; ++i) {
        const std::string& id = samples.id(i);
        const bool selected = nextIsSelected;
        nextIsSelected = i + 1 < count && isSelected(i + 1);
        const bool hidden = samples.hidden(i);
        if (hidden && !selected && !scene.showHidden) continue;
        // A vertex drag shows the shape as it would be after it; colour and selection stay the shape's own.
        std::optional<Shape> preview;
        if (scene.dragged && scene.dragged->first == id) preview = scene.dragged->second;
        const Shape* shape = scene.current ? &shapes[i] : project.shape(id);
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
        std::vector<QPointF>& corners = buffers.points;
        corners.clear();
        bool cornersOnly = false;  // every drawn point of the outline is a marked vertex, in order
        if (selected && m) {
            const std::vector<VertexHandle>& handles = scene.handles(id);
            auto mark = [&](const QPointF& p) {
                if (p.x() > -3 && p.y() > -3 && p.x() < scene.width + 3 && p.y() < scene.height + 3)
                    markers.emplace_back(p.x() - 3, p.y() - 3, 6, 6);
            };
            if (handles.empty()) {
            } else if (const std::string element = drawn.kind(); !preview && (element == "pline" || element == "line")) {
                for (const VertexHandle& handle : handles) corners.push_back(widget(camera.screen(handle.world)));
                for (const QPointF& p : corners) mark(p);
                cornersOnly = kind == CanvasSamples::Kind::outline && !samples.textBox(i);
                for (size_t r = 0; cornersOnly && r < samples.runCount(i); ++r) {
                    const CanvasRun run = samples.run(i, r);
                    for (size_t k = 0; cornersOnly && k < run.size(); ++k) {
                        const QPointF p = widget(camera.screen(run[k]));
                        const QPointF& c = corners[k % corners.size()];
                        cornersOnly = std::abs(p.x() - c.x()) < 0.5 && std::abs(p.y() - c.y()) < 0.5;
                    }
                }
            } else {
                for (const V& vertex : drawn.vertices()) mark(widget(camera.screen(transform(vertex, *m))));
            }
        }

        if (kind == CanvasSamples::Kind::points && m) {
            batch.use(roundPen(colour, selected ? 2 : 1.2));
            for (const V& vertex : drawn.vertices()) {
                const QPointF p = widget(camera.screen(transform(vertex, *m)));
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
                        const QPointF p = widget(camera.screen(transform(world, *m)));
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
                        [&](const V* base, size_t k) { return widget(camera.screen(base[k])); });
            } else {
                for (size_t r = 0; r < samples.runCount(i); ++r) {
                    const CanvasRun run = samples.run(i, r);
                    outline(&run, run.size(), [&](const CanvasRun* points, size_t k) {
                        return widget(camera.screen((*points)[k]));
                    });
                }
                if (const CanvasSamples::TextBox* box = samples.textBox(i)) {
                    batch.flush();
                    std::array<QPointF, 4> corners;
                    for (size_t k = 0; k < 4; ++k) corners[k] = widget(camera.screen(box->corners[k]));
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

void paintToolpathLines(QPainter& painter, const ToolpathLines& lines, std::vector<QLineF>& buffer) {
    for (const bool rapid : {false, true}) {
        const std::vector<WidgetLine>& drawn = rapid ? lines.rapid : lines.feed;
        if (drawn.empty()) continue;
        buffer.clear();
        buffer.reserve(drawn.size());
        for (const WidgetLine& line : drawn) buffer.emplace_back(line.x1, line.y1, line.x2, line.y2);
        QPen pen = linePen(rapid ? withAlpha(SystemColors::yellow, 0.5) : qColor(SystemColors::green), 1.3);
        pen.setCapStyle(Qt::FlatCap);
        if (rapid) pen.setDashPattern({3, 4});  // in pixels of the hairline: 3 points on, 4 off
        painter.setPen(pen);
        painter.drawLines(buffer.data(), int(buffer.size()));
    }
}

std::shared_ptr<const CanvasRaster> paintRaster(int width, int height, double pixelRatio,
                                                const std::function<void(QPainter&)>& paint) {
    auto raster = std::make_shared<CanvasRaster>();
    raster->image = QImage(qRound(width * pixelRatio), qRound(height * pixelRatio), QImage::Format_ARGB32_Premultiplied);
    if (raster->image.isNull()) return nullptr;
    raster->image.setDevicePixelRatio(pixelRatio);
    raster->image.fill(Qt::transparent);
    QPainter painter(&raster->image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    paint(painter);
    return raster;
}

}  // namespace qv
