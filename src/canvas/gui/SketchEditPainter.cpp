// The sketch edit tools' marks on the canvas, painted from the view points SketchEditCommands gives.
#include "canvas/gui/SketchEditPainter.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include "canvas/CanvasTheme.h"
#include "canvas/SketchEditCommands.h"
#include "canvas/gui/DrawingView.h"

namespace qv {

namespace {

QColor qColor(const Color& c) { return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha)); }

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
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (const std::vector<ViewPoint>& loop : edits.shadingLoops()) {
        path.moveTo(canvas.toWidget(loop.front()));
        for (size_t k = 1; k < loop.size(); ++k) path.lineTo(canvas.toWidget(loop[k]));
        path.closeSubpath();
    }
    if (!path.isEmpty()) painter.fillPath(path, QColor::fromRgbF(0.42f, 0.62f, 0.85f, 0.1f));
}

}  // namespace qv
