// The controller's sketch edits on the canvas: trim, extend, fillet, join and offset, the canvas's click in
// the trim, extend and fillet tools, the fillet's radius field, what those tools draw over the drawing, and
// the shading of closed contours.
#include <QLineEdit>
#include <QPointer>

#include "canvas/DraftingCommands.h"
#include "canvas/SketchEditCommands.h"
#include "canvas/gui/DrawingView.h"
#include "canvas/gui/SketchEditPainter.h"
#include "platform/qt/LocTranslator.h"
#include "shell/AppController.h"

namespace qv {

// Connects the trim, extend, fillet, join and offset commands to the canvas. makeSketchEdits,
// which needs the canvas and the drafting commands, fills the canvas calls for clicks and the
// hooks for painting. A fillet click finds a corner, openFilletEditor opens the radius field
// beside it, and commitFilletEditor passes the typed text to commitFillet. The corner travels
// between these steps as a DimensionEditorTarget, read back from the canvas state.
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
        // A click that hits no corner opens no field.
        if (const std::optional<FilletCorner> corner = self->sketchEdits_->filletCorner(point))
            self->openFilletEditor(*corner);
    };
    // The three painting hooks also test the canvas, since the paint functions take it by
    // reference.
    canvas_->hooks.drawFilletHover = [self, canvas](QPainter& painter) {
        if (self && self->sketchEdits_ && canvas) paintFilletHover(painter, *canvas, *self->sketchEdits_);
    };
    canvas_->hooks.drawTrimPreview = [self, canvas](QPainter& painter) {
        if (self && self->sketchEdits_ && canvas) paintTrimPreview(painter, *canvas, *self->sketchEdits_);
    };
    canvas_->hooks.drawProfileShading = [self, canvas](QPainter& painter) {
        if (self && self->sketchEdits_ && canvas) paintShading(painter, *canvas, *self->sketchEdits_);
    };
}

void AppController::openFilletEditor(const FilletCorner& corner) {
    if (!canvas_ || !sketchEdits_) return;
    InPlaceFieldRequest request;
    // The corner is in drawing coordinates and the field in screen coordinates, so it is converted
    // first and the offset is added on the screen, independent of the zoom.
    const ViewPoint at = canvas_->state().screen(corner.world);
    request.origin = {at.x + SketchEditCommands::radiusFieldOffset.x, at.y + SketchEditCommands::radiusFieldOffset.y};
    request.size = SketchEditCommands::radiusFieldSize;
    request.objectName = QStringLiteral("filletRadiusField");
    request.text = QString::fromStdString(sketchEdits_->filletFieldText());
    request.placeholder = QStringLiteral("R");
    request.toolTip = uiText("Promień zaokrąglenia [mm]. Enter: zastosuj, Esc: anuluj.");
    request.alignment = Qt::AlignRight;
    request.commit = [this] { commitFilletEditor(); };
    // The key carries the corner's index: index 2 gives "fillet:2". filletIndex reads it back on
    // commit, so the prefix must stay the one it expects.
    canvas_->inPlaceField().open(DimensionEditorTarget{corner.id, "fillet:" + std::to_string(corner.index), {}},
                                 std::move(request));
}

void AppController::commitFilletEditor() {
    if (!canvas_ || !sketchEdits_) return;
    const QLineEdit* field = canvas_->dimEditor();
    const std::optional<DimensionEditorTarget> target = canvas_->state().dimEditorTarget;
    // The field may belong to another kind of dimension; a key without a fillet index ends the
    // commit here, with the field left open.
    if (!field || !target || !SketchEditCommands::filletIndex(target->key) || !session_.project()) return;
    // Text and target are copied before the editor closes, because the field and its state need
    // not outlast closeDimensionEditor.
    const std::string text = field->text().toStdString();
    canvas_->closeDimensionEditor();
    sketchEdits_->commitFillet(*target, text);
}

// Maps a command name to a method; an unknown name gives an empty function.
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
        // sketchEdits_ is looked up when the command runs, so a closure made before
        // makeSketchEdits works afterwards and does nothing until then.
        if (sketchEdits_) (sketchEdits_.get()->*method)();
    };
}

}  // namespace qv
