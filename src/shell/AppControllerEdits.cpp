// The typed edits, layer and operation switches, view switches and shape clipboard commands of the main
// window: the canvas selection goes in, and the selection, framing and beep the command asks for come out.
#include <QApplication>

#include "canvas/gui/DrawingView.h"
#include "shell/AppController.h"
#include "workspace/gui/ProjectTreeView.h"

namespace qv {

EditContext AppController::editContext() const {
    EditContext context;
    if (canvas_) context.canvasSelection.insert(canvas_->state().selected.begin(), canvas_->state().selected.end());
    const SessionSelection& row = session_.selectedItem();
    if (row.shapeID) context.treeShapes.push_back(*row.shapeID);
    context.selectedLayer = row.layer;
    context.selectedOperation = row.operation;
    return context;
}

void AppController::apply(const EditOutcome& outcome) {
    if (outcome.beep) QApplication::beep();
    if (outcome.clearTreeSelection) session_.clearTreeSelection();
    if (!canvas_) return;
    // One place for both views: the tree selects the rows, the canvas selection follows the rows.
    if (outcome.select) {
        if (tree_) tree_->tree().showSelection(*outcome.select);
        else canvas_->state().selected = {outcome.select->begin(), outcome.select->end()};
    }
    if (outcome.fit) canvas_->fit();
    else if (outcome.redraw || outcome.select) canvas_->update();
}

void AppController::addRect() { apply(edits_.addRect()); }
void AppController::addCircle() { apply(edits_.addCircle()); }
void AppController::addPolyline() { apply(edits_.addPolyline()); }
void AppController::duplicateShapes() { apply(edits_.duplicateShapes(editContext())); }
void AppController::transformShapes() { apply(edits_.transformShapes(editContext())); }
void AppController::scaleSelection() { apply(edits_.scaleSelection(editContext())); }
void AppController::rotateSelection() { apply(edits_.rotateSelection(editContext())); }
void AppController::moveSelection() { apply(edits_.moveSelection(editContext())); }
void AppController::toggleLayer() { apply(edits_.toggleLayer(editContext())); }
void AppController::toggleOperation() { apply(edits_.toggleOperation(editContext())); }
void AppController::copy() { apply(edits_.copy(editContext())); }
void AppController::cut() { apply(edits_.cut(editContext())); }
void AppController::paste() { apply(edits_.paste()); }
void AppController::selectAll() { apply(edits_.selectAll()); }
void AppController::flipSelection(bool horizontal) { apply(edits_.flipSelection(editContext(), horizontal)); }

void AppController::hidden() {
    if (!canvas_) return;
    canvas_->state().showHidden = !canvas_->state().showHidden;
    canvas_->update();
}

void AppController::clearPath() {
    if (!canvas_) return;
    canvas_->state().toolpath.clear();
    canvas_->update();
}

}  // namespace qv
