// The sketch edit tools' marks on the canvas, painted from the view points SketchEditCommands gives.
#include "canvas/gui/SketchEditPainter.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <vector>

#include "canvas/CanvasTheme.h"
#include "canvas/SketchEditCommands.h"
#include "canvas/gui/CanvasStrokes.h"
#include "canvas/gui/DrawingView.h"

namespace qv {

namespace {

// The ring that marks the end an extend grows and the corner a fillet rounds: 14 points across, 1.5 wide,
// cyan.
void paintRing(QPainter& painter, const DrawingView& canvas, ViewPoint centre) {
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(qColor(SystemColors::cyan), 1.5));
    const double r = SketchEditCommands::extendRingDiameter / 2;
    painter.drawEllipse(canvas.toWidget(centre), r, r);
    painter.restore();
}

}  // namespace

void paintTrimPreview(QPainter& painter, const DrawingView& canvas, SketchEditCommands& edits) {
    if (const std::vector<ViewPoint> path = edits.trimPreview(); path.size() >= 2) {
        painter.save();
        painter.setBrush(Qt::NoBrush);
        QPainterPath line(canvas.toWidget(path.front()));
        for (size_t k = 1; k < path.size(); ++k) line.lineTo(canvas.toWidget(path[k]));
        constexpr double width = 3;
        QPen pen(qColor(SystemColors::red), width);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setDashPattern({6 / width, 4 / width});  // Qt measures dashes in pen widths
        pen.setDashOffset(0);
        painter.setPen(pen);
        painter.drawPath(line);
        painter.restore();
    }
    if (const std::optional<ViewPoint> end = edits.extendRing()) paintRing(painter, canvas, *end);
}

void paintFilletHover(QPainter& painter, const DrawingView& canvas, SketchEditCommands& edits) {
    if (const std::optional<ViewPoint> corner = edits.filletHover()) paintRing(painter, canvas, *corner);
}

void paintShading(QPainter& painter, const DrawingView& canvas, SketchEditCommands& edits) {
    // Loops wholly outside the widget are left out. The rasteriser's cost grows far faster than the path
    // when thousands of loops go into one fill, so the widget is split into quarters, again and again,
    // while a part is reached by many loops; each part is filled with the loops that reach it, clipped to
    // its whole pixels. Every loop that can cover a pixel of a part is in that part's path, so even-odd
    // and the edge smoothing come out as with one fill.
    struct Loop {
        size_t first, count;
        QRectF box;
    };
    std::vector<QPointF> points;
    std::vector<Loop> loops;
    const QRect area(0, 0, canvas.width(), canvas.height());
    for (const std::vector<ViewPoint>& loop : edits.shadingLoops()) {
        const size_t first = points.size();
        double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
        for (const ViewPoint& v : loop) {
            const QPointF p = canvas.toWidget(v);
            x0 = std::min(x0, p.x()), y0 = std::min(y0, p.y()), x1 = std::max(x1, p.x()), y1 = std::max(y1, p.y());
            points.push_back(p);
        }
        if (!(x1 >= area.left() && x0 <= area.right() + 1 && y1 >= area.top() && y0 <= area.bottom() + 1)) {
            points.resize(first);  // outside, or not finite
            continue;
        }
        loops.push_back(Loop{first, loop.size(), QRectF(QPointF(x0, y0), QPointF(x1, y1))});
    }
    const QColor shade = QColor::fromRgbF(0.42f, 0.62f, 0.85f, 0.1f);
    constexpr size_t loopsPerFill = 16;
    constexpr int smallestPart = 16;  // pixels across
    auto reaches = [](const QRectF& box, const QRect& part) {
        return box.right() >= part.left() && box.left() <= part.right() + 1 && box.bottom() >= part.top() &&
               box.top() <= part.bottom() + 1;
    };
    painter.save();
    auto fill = [&](auto& self, const QRect& part, const std::vector<size_t>& reaching) -> void {
        if (reaching.empty() || part.isEmpty()) return;
        if (reaching.size() > loopsPerFill && (part.width() > smallestPart || part.height() > smallestPart)) {
            const int w = part.width() / 2, h = part.height() / 2;
            for (const QRect& quarter : {QRect(part.left(), part.top(), w, h),
                                         QRect(part.left() + w, part.top(), part.width() - w, h),
                                         QRect(part.left(), part.top() + h, w, part.height() - h),
                                         QRect(part.left() + w, part.top() + h, part.width() - w, part.height() - h)}) {
                std::vector<size_t> inside;
                for (const size_t i : reaching)
                    if (reaches(loops[i].box, quarter)) inside.push_back(i);
                self(self, quarter, inside);
            }
            return;
        }
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        for (const size_t i : reaching) {
            const Loop& loop = loops[i];
            path.moveTo(points[loop.first]);
            for (size_t k = 1; k < loop.count; ++k) path.lineTo(points[loop.first + k]);
            path.closeSubpath();
        }
        painter.setClipRect(part);
        painter.fillPath(path, shade);
    };
    std::vector<size_t> all(loops.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;
    fill(fill, area, all);
    painter.restore();
}

}  // namespace qv
