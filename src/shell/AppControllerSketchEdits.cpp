// The controller's sketch edits on the canvas: trim, extend, join and offset, the canvas's click in the
// trim and extend tools, what those tools draw over the drawing, and the shading of closed contours.
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPointer>

#include "canvas/CanvasTheme.h"
#include "canvas/DraftingCommands.h"
#include "canvas/SketchEditCommands.h"
#include "canvas/gui/DrawingView.h"
#include "shell/AppController.h"

namespace qv {

namespace {

QColor qColor(const Color& c) { return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha)); }

// The piece a trim would remove: 3 points wide, dashed 6 on and 4 off, red. The extend tool's ring: 14
// points across, 1.5 wide, cyan.
void drawSketchEditPreview(QPainter& painter, const DrawingView& canvas, SketchEditCommands& edits) {
    painter.save();
    painter.setBrush(Qt::NoBrush);
    if (const std::vector<ViewPoint> path = edits.trimPreview(); path.size() >= 2) {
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
    }
    if (const std::optional<ViewPoint> end = edits.extendRing()) {
        painter.setPen(QPen(qColor(SystemColors::cyan), 1.5));
        const double r = SketchEditCommands::extendRingDiameter / 2;
        painter.drawEllipse(canvas.toWidget(*end), r, r);
    }
    painter.restore();
}

// Closed contours filled translucent blue, even-odd.
void drawShading(QPainter& painter, const DrawingView& canvas, SketchEditCommands& edits) {
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (const std::vector<ViewPoint>& loop : edits.shadingLoops()) {
        path.moveTo(canvas.toWidget(loop.front()));
        for (size_t k = 1; k < loop.size(); ++k) path.lineTo(canvas.toWidget(loop[k]));
        path.closeSubpath();
    }
    if (!path.isEmpty()) painter.fillPath(path, QColor::fromRgbF(0.42f, 0.62f, 0.85f, 0.1f));
}

}  // namespace

void AppController::makeSketchEdits() {
    if (!canvas_ || !drafting_) return;
    sketchEdits_ = std::make_unique<SketchEditCommands>(session_, canvas_->state(), *drafting_);
    QPointer<AppController> self(this);
    QPointer<DrawingView> canvas(canvas_);
    canvas_->calls.sketchEditClick = [self](ViewPoint point) {
        if (self && self->sketchEdits_) self->sketchEdits_->sketchEditClick(point);
    };
    canvas_->hooks.drawTrimPreview = [self, canvas](QPainter& painter) {
        if (self && self->sketchEdits_ && canvas) drawSketchEditPreview(painter, *canvas, *self->sketchEdits_);
    };
    canvas_->hooks.drawProfileShading = [self, canvas](QPainter& painter) {
        if (self && self->sketchEdits_ && canvas) drawShading(painter, *canvas, *self->sketchEdits_);
    };
}

std::function<void()> AppController::sketchEditCommand(std::string_view name) {
    static const std::map<std::string_view, void (SketchEditCommands::*)()> commands = {
        {"startTrim", &SketchEditCommands::startTrim},
        {"startExtend", &SketchEditCommands::startExtend},
        {"joinSelection", &SketchEditCommands::joinSelection},
        {"offsetSelection", &SketchEditCommands::offsetSelection},
    };
    const auto found = commands.find(name);
    if (found == commands.end()) return {};
    return [this, method = found->second] {
        if (sketchEdits_) (sketchEdits_.get()->*method)();
    };
}

}  // namespace qv
