// The controller's drafting part: the drafting bar, its hooks into canvas and tree, and the menu commands
// of the drafting tools, nudging, operation order and the display unit.
#include <QComboBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "canvas/DraftingCommands.h"
#include "canvas/gui/DraftingBar.h"
#include "canvas/gui/DrawingView.h"
#include "platform/Loc.h"
#include "platform/qt/LocTranslator.h"
#include "platform/qt/QtDialogs.h"
#include "shell/AppController.h"
#include "threed/ReliefCache.h"
#include "workspace/TreeItem.h"
#include "workspace/gui/ProjectTreeView.h"

namespace qv {

// Creates the drafting commands and their bar, then joins them to the widgets in both directions.
// makeDraftBar fills the hooks by which the commands reach the canvas, the bar and a dialog.
// connectDrafting fills the calls by which the canvas reaches the commands, and adds the hooks for
// selection and tree rows. makeDraftBar has to run first, because connectDrafting returns without
// wiring anything while drafting_ is null. draftingCommand turns a command name into a closure
// that looks at drafting_ when it runs, not when it is made.
void AppController::makeDraftBar(QWidget* holder) {
    // canvas_ is dereferenced here, so the canvas has to exist before the bar is made.
    drafting_ = std::make_unique<DraftingCommands>(session_, canvas_->state(), ReliefCache::shared());
    DraftingCommands& commands = *drafting_;
    QPointer<DrawingView> canvas(canvas_);
    auto* finish = button("Zakończ polilinię", [this] { drafting_->finishDraft(); });
    auto* cancel = button("Anuluj · Esc", [this] { drafting_->cancelDraft(); });
    finish->setObjectName(QStringLiteral("finishDraft"));
    cancel->setObjectName(QStringLiteral("cancelDraft"));
    // The bar gets run() as the wrapper for its commands, the same route the measured distance
    // takes further down.
    draftingBar_ = new DraftingBar(commands, [this](const std::function<void()>& command) { run(command); }, finish,
                                   cancel, holder);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(draftingBar_);
    // The holder can grow but not shrink: with a height of 30 and a hint of 44 it is fixed at 44,
    // while a height of 60 stays 60.
    holder->setFixedHeight(std::max(holder->height(), draftingBar_->sizeHint().height()));

    // Deferred calls and hooks reach the widgets weakly: nothing runs on a destroyed canvas or bar.
    QPointer<DraftingBar> bar(draftingBar_);
    // The reference to commands is held by a hook stored inside that same object, so a copy of the
    // hook must not be kept elsewhere for longer. The canvas takes over the bar's text as its
    // accessible description, which lets assistive technology read the drafting state.
    commands.hooks.barChanged = [bar, canvas, &commands] {
        if (bar) bar->refresh();
        if (canvas) canvas->setAccessibleDescription(QString::fromStdString(commands.bar.accessibility));
    };
    commands.hooks.focusCanvas = [canvas] {
        if (canvas) canvas->setFocus(Qt::OtherFocusReason);
    };
    commands.hooks.focusTypedField = [bar] {
        if (!bar) return;
        // The zero timer moves the focus change to a later pass of the event loop, after the event
        // being handled now. With the bar as context object, Qt drops the call if the bar is
        // destroyed in between.
        QTimer::singleShot(0, bar, [bar] {
            if (bar) bar->focusTypedField();
        });
    };
    commands.hooks.redraw = [canvas] {
        if (canvas) canvas->update();
    };
    // Without a canvas the commands still get a usable, non-zero size.
    commands.hooks.viewSize = [canvas] { return canvas ? canvas->viewSize() : ViewSize{800, 600}; };
    commands.hooks.cancelInteraction = [canvas] {
        if (canvas) canvas->cancelInteraction();
    };
    // Asks in a modal box which operation takes the geometry. The result is an index into titles,
    // or nullopt when the user backs out.
    commands.hooks.chooseOperation = [this](const std::string& informative, const std::vector<std::string>& titles,
                                            int preselected) -> std::optional<int> {
        QMessageBox box(window_);
        box.setIcon(QMessageBox::Information);
        box.setText(uiText("Przypisz zaznaczoną geometrię"));
        box.setInformativeText(uiText(informative));
        auto* choice = new QComboBox(&box);
        choice->setFixedSize(460, 30);
        // Items go in by the order of titles, so the combo's index is also the index into titles:
        // with three titles and 1 preselected, confirming at once returns 1. The preselection has
        // to follow this loop, as an empty combo has no row to select.
        for (const std::string& title : titles) choice->addItem(QString::fromStdString(title));
        choice->setCurrentIndex(preselected);
        choice->setObjectName(QStringLiteral("operationChoice"));
        addAboveButtons(box, choice);
        QPushButton* assign = box.addButton(uiText("Przypisz"), QMessageBox::AcceptRole);
        box.addButton(uiText("Anuluj"), QMessageBox::RejectRole);
        box.setDefaultButton(assign);
        box.exec();
        // The test is for the one accepting button, so Esc and closing the box count as cancelling
        // too. The choice is read before the return because the combo is a child of the box and
        // goes with it.
        if (box.clickedButton() != assign) return std::nullopt;
        return choice->currentIndex();
    };
    // Edits not committed from the canvas, loads, undo and redo drop the canvas gesture: the bar follows.
    for (SessionEvent event : {SessionEvent::beforeEdit, SessionEvent::replaced})
        session_.listen(event, [this, bar] {
            // The bar is tested first: once it is destroyed, the test stops there and this is not
            // used.
            if (bar && drafting_) drafting_->updateDraftUI();
        });
    // Only the hooks assigned above are in place at this point; those for shapes, operations and
    // tree rows follow in connectDrafting.
    commands.makeDraftBar();
    // Needs the drafting_ set at the top of this method; without it makeSketchEdits returns and
    // leaves the canvas calls for trim and fillet unset.
    makeSketchEdits();
    makeDimensions();
}

// Delivers the edit in a later pass of the event loop. The lambda copies all three arguments,
// since the caller's references may have ended by then.
void AppController::postMeasuredDistance(const DraftMeasurement& measurement, const std::string& moving,
                                         const std::optional<std::string>& fixed) {
    QPointer<AppController> self(this);
    QTimer::singleShot(0, this, [self, measurement, moving, fixed] {
        // Checked on delivery rather than on posting, because the state can change in between.
        if (!self || !self->drafting_) return;
        self->run([&] { self->drafting_->setMeasuredDistance(measurement, moving, fixed); });
    });
}

void AppController::connectDrafting() {
    if (!canvas_ || !drafting_) return;
    // The drafting commands live as long as the controller; the canvas reaches them through it weakly.
    QPointer<AppController> self(this);
    // Looks the commands up afresh at each call, so a canvas call that finds no controller or no
    // commands gets nullptr and does nothing.
    const auto drafting = [self]() -> DraftingCommands* { return self ? self->drafting_.get() : nullptr; };
    CanvasCalls& calls = canvas_->calls;
    calls.commitDraft = [drafting](const DraftCommand& command) {
        if (DraftingCommands* d = drafting()) d->commitDraft(command);
    };
    calls.updateDraftUI = [drafting] {
        if (DraftingCommands* d = drafting()) d->updateDraftUI();
    };
    calls.updateTypedLive = [drafting] {
        if (DraftingCommands* d = drafting()) d->updateTypedLive();
    };
    calls.focusTypedIfNeeded = [drafting] {
        if (DraftingCommands* d = drafting()) d->focusTypedIfNeeded();
    };
    calls.commitVertex = [drafting](const VertexHandle& handle, const V& point) {
        if (DraftingCommands* d = drafting()) d->commitVertex(handle, point);
    };
    calls.tangentCircleClick = [drafting](const V& point) {
        if (DraftingCommands* d = drafting()) d->tangentCircleClick(point);
    };
    calls.nudgeSelection = [drafting](double dx, double dy) {
        if (DraftingCommands* d = drafting()) d->nudgeSelection(dx, dy);
    };
    // The canvas posts the measured distance after its event already.
    calls.setMeasuredDistance = [self](const DraftMeasurement& measurement, const std::string& moving,
                                       const std::optional<std::string>& fixed) {
        if (!self || !self->drafting_) return;
        self->run([&] { self->drafting_->setMeasuredDistance(measurement, moving, fixed); });
    };

    // The same struct already holds the hooks from makeDraftBar, so these are assigned one by one;
    // replacing the whole struct would lose the earlier ones.
    DraftingHooks& hooks = drafting_->hooks;
    hooks.shapesSelected = [self](const ShapeIDSet& ids) {
        if (self) self->selectShapes(ids, false);
    };
    hooks.selectOperation = [self](const xmlNode* operation) {
        if (self) self->selectOperation(operation);
    };
    // Gives an empty list when the controller or the tree is gone.
    hooks.treeShapeIDs = [self] {
        std::vector<std::string> ids;
        if (self && self->tree_)
            for (const std::string& id : self->tree_->tree().selectedObjectIDs()) ids.push_back(id);
        return ids;
    };
}

// Returns an empty function for an unknown name, so a caller can test the result before using it.
std::function<void()> AppController::draftingCommand(std::string_view name) {
    // This table decides which names are known. A null method marks a name that starts a drawing
    // mode, and its mode must then stand in the tools table: a null entry missing there would
    // reach the last return and call a null member pointer.
    static const std::map<std::string_view, void (DraftingCommands::*)()> commands = {
        {"startSelect", nullptr},
        {"startRectangle", nullptr},
        {"startCircle", nullptr},
        {"startCircle2", nullptr},
        {"startPolyline", nullptr},
        {"startMeasure", nullptr},
        {"startMove", nullptr},
        {"startArc3", nullptr},
        {"startCentreRectangle", nullptr},
        {"startCircleTangent", &DraftingCommands::startCircleTangent},
        {"startPolygon", &DraftingCommands::startPolygon},
        {"startMirror", &DraftingCommands::startMirror},
        {"finishDraft", &DraftingCommands::finishDraft},
        {"cancelDraft", &DraftingCommands::cancelDraft},
        {"toggleToolpathView", &DraftingCommands::toggleToolpathView},
        {"fitSelected", &DraftingCommands::fitSelected},
        {"duplicateSelectedOperation", &DraftingCommands::duplicateSelectedOperation},
        {"moveOperationUp", &DraftingCommands::moveOperationUp},
        {"moveOperationDown", &DraftingCommands::moveOperationDown},
        {"assignSelectedGeometry", &DraftingCommands::assignSelectedGeometry},
        {"displayMillimetres", &DraftingCommands::displayMillimetres},
        {"displayInches", &DraftingCommands::displayInches},
    };
    static const std::map<std::string_view, DraftMode> tools = {
        {"startSelect", DraftMode::select},   {"startRectangle", DraftMode::rectangle},
        {"startCircle", DraftMode::circle},   {"startCircle2", DraftMode::circle2},
        {"startPolyline", DraftMode::polyline}, {"startMeasure", DraftMode::measure},
        {"startMove", DraftMode::move},       {"startArc3", DraftMode::arc3},
        {"startCentreRectangle", DraftMode::centreRectangle},
    };
    const auto found = commands.find(name);
    if (found == commands.end()) return {};
    // The modes are looked up before the methods are used. "startCircle" is found here and starts
    // DraftMode::circle, while "finishDraft" is not and falls through to its method.
    if (const auto tool = tools.find(name); tool != tools.end())
        return [this, mode = tool->second] {
            if (drafting_) drafting_->startDraft(mode);
        };
    return [this, method = found->second] {
        if (drafting_) (drafting_.get()->*method)();
    };
}

}  // namespace qv
