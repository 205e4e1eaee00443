// The controller's sketch edits on the canvas: trim, extend, fillet, join and offset, the canvas's click in
// the trim, extend and fillet tools, the fillet's radius field, what those tools draw over the drawing, and
// the shading of closed contours.
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPointer>

#include "canvas/CanvasTheme.h"
#include "canvas/DraftingCommands.h"
#include "canvas/SketchEditCommands.h"
#include "canvas/gui/DrawingView.h"
#include "platform/qt/LocTranslator.h"
#include "shell/AppController.h"

namespace qv {

namespace {

QColor qColor(const Color& c) { return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha)); }

// The ring that marks the end an extend grows and the corner a fillet rounds: 14 points across, 1.5 wide,
// cyan.
void drawRing(QPainter& painter, const DrawingView& canvas, ViewPoint centre) {
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(qColor(SystemColors::cyan), 1.5));
    const double r = SketchEditCommands::extendRingDiameter / 2;
    painter.drawEllipse(canvas.toWidget(centre), r, r);
    painter.restore();
}

// The piece a trim would remove: 3 points wide, dashed 6 on and 4 off, red; the extend tool's ring.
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
    painter.restore();
    if (const std::optional<ViewPoint> end = edits.extendRing()) drawRing(painter, canvas, *end);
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
    canvas_->calls.filletClick = [self](ViewPoint point) {
        if (!self || !self->sketchEdits_) return;
        if (const std::optional<FilletCorner> corner = self->sketchEdits_->filletCorner(point))
            self->openFilletEditor(*corner);
    };
    canvas_->hooks.drawFilletHover = [self, canvas](QPainter& painter) {
        if (!self || !self->sketchEdits_ || !canvas) return;
        if (const std::optional<ViewPoint> corner = self->sketchEdits_->filletHover())
            drawRing(painter, *canvas, *corner);
    };
    canvas_->hooks.drawTrimPreview = [self, canvas](QPainter& painter) {
        if (self && self->sketchEdits_ && canvas) drawSketchEditPreview(painter, *canvas, *self->sketchEdits_);
    };
    canvas_->hooks.drawProfileShading = [self, canvas](QPainter& painter) {
        if (self && self->sketchEdits_ && canvas) drawShading(painter, *canvas, *self->sketchEdits_);
    };
}

void AppController::openFilletEditor(const FilletCorner& corner) {
    if (!canvas_ || !sketchEdits_) return;
    InPlaceFieldSpec spec;
    const ViewPoint at = canvas_->state().screen(corner.world);
    spec.origin = {at.x + SketchEditCommands::radiusFieldOffset.x, at.y + SketchEditCommands::radiusFieldOffset.y};
    spec.size = SketchEditCommands::radiusFieldSize;
    spec.objectName = QStringLiteral("filletRadiusField");
    spec.text = QString::fromStdString(sketchEdits_->filletFieldText());
    spec.placeholder = QStringLiteral("R");
    spec.toolTip = uiText("Promień zaokrąglenia [mm]. Enter: zastosuj, Esc: anuluj.");
    spec.alignment = Qt::AlignRight;
    spec.commit = [this] { commitFilletEditor(); };
    canvas_->inPlaceField().open(DimensionEditorTarget{corner.id, "fillet:" + std::to_string(corner.index), {}},
                                 std::move(spec));
}

void AppController::commitFilletEditor() {
    if (!canvas_ || !sketchEdits_) return;
    const QLineEdit* field = canvas_->dimEditor();
    const std::optional<DimensionEditorTarget> target = canvas_->state().dimEditorTarget;
    if (!field || !target || !SketchEditCommands::filletIndex(target->key) || !session_.project()) return;
    const std::string text = field->text().toStdString();
    canvas_->closeDimensionEditor();
    sketchEdits_->commitFillet(*target, text);
}

std::function<void()> AppController::sketchEditCommand(std::string_view name) {
    static const std::map<std::string_view, void (SketchEditCommands::*)()> commands = {
        {"startTrim", &SketchEditCommands::startTrim},
        {"startExtend", &SketchEditCommands::startExtend},
        {"startFillet", &SketchEditCommands::startFillet},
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
