// Capture scenarios of the window's panels and the canvas: the advanced inspector, the measuring and
// dimension tools, key equivalents, the main menu, display units, typed sizes, move steps, shape rows,
// tool rows, the tree's menu, the System tab and the toolpaths.
#include <cmath>

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QToolButton>

#include "app/CAMRunner.h"
#include "canvas/DimensionCommands.h"
#include "canvas/DimensionTool.h"
#include "canvas/DraftingCommands.h"
#include "canvas/gui/DraftingBar.h"
#include "canvas/gui/DrawingView.h"
#include "constraints/DimensionOptions.h"
#include "document/DisplayUnit.h"
#include "document/DrawingNumber.h"
#include "document/NcNumber.h"
#include "document/Project.h"
#include "platform/Settings.h"
#include "shell/AppController.h"
#include "shell/UiCaptureDriver.h"
#include "sketch/ShapeDimensions.h"
#include "workspace/Inspector.h"
#include "workspace/gui/InspectorView.h"
#include "workspace/gui/LeftPanel.h"
#include "workspace/gui/ProjectTreeView.h"

namespace qv {

namespace {

// Puts the separator between pieces only. Empty pieces are kept, so "a", "" and "b" joined with "
// | " show two bars in a row, which is how treemenu() makes a menu separator visible.
std::string joinedWith(const std::vector<std::string>& pieces, const std::string& separator) {
    std::string text;
    for (size_t i = 0; i < pieces.size(); ++i) text += (i ? separator : "") + pieces[i];
    return text;
}

// The action of the menu tree under the bar whose shortcut is the key sequence.
QAction* actionWithShortcut(const QList<QAction*>& actions, const QKeySequence& keys) {
    // Searches depth first and returns the first match. An entry that opens a submenu is not
    // compared itself, only its contents are. Disabled entries are returned as well, so the caller
    // has to test isEnabled.
    for (QAction* action : actions) {
        if (action->menu()) {
            if (QAction* found = actionWithShortcut(action->menu()->actions(), keys)) return found;
        } else if (action->shortcuts().contains(keys)) {
            return action;
        }
    }
    return nullptr;
}

// Writes each title ahead of its submenu's entries, indented by two spaces per level. A separator
// becomes a line holding only the indent, so at depth 1 it is just two spaces.
void walkMenu(const QList<QAction*>& actions, int depth, std::vector<std::string>& lines) {
    for (QAction* action : actions) {
        std::string indent;
        for (int i = 0; i < depth; ++i) indent += "  ";
        lines.push_back(indent + (action->isSeparator() ? std::string() : action->text().toStdString()));
        if (action->menu()) walkMenu(action->menu()->actions(), depth + 1, lines);
    }
}

}  // namespace

// Qt emits the toggled signal only when the state changes, so if the box is already ticked this
// sets nothing off.
void UiCaptureDriver::adv() {
    LeftPanel* panel = controller_.leftPanel();
    if (!panel || !panel->advancedToggle()) return;
    // The box's own action runs, as when the user ticks it.
    panel->advancedToggle()->setChecked(true);
}

void UiCaptureDriver::sys() {
    LeftPanel* panel = controller_.leftPanel();
    if (!panel || !panel->leftTabs()) return;
    // The tab is chosen by position, so reordering the tabs of the left panel means changing this
    // index.
    panel->leftTabs()->setCurrentIndex(1);
}

// Runs in three steps, each started by a timer of the one before: draw two circles, measure
// between them, then dimension them and type a new distance. The steps share form_.log, which is
// written as the report only at the end of the last.
void UiCaptureDriver::distance() {
    if (!blankProject()) return;
    std::optional<std::string> a, b;
    try {
        Project& project = *controller_.session().project();
        a = project.addCircle(V(0, 0), 5);
        b = project.addCircle(V(30, 20), 6);
    } catch (const std::exception&) {
    }
    controller_.rebuild();
    DrawingView* canvas = controller_.drawingView();
    if (!canvas) return;
    canvas->fit();
    canvas->setFocus();
    // The ids are captured by value because this method has returned by the time the callback
    // runs. The canvas is likewise fetched anew in each step instead of being kept.
    run_.after(0.6, [this, a, b] {
        DrawingView* canvas = controller_.drawingView();
        CanvasState& state = canvas->state();
        state.camera.zoom(0.35, ViewPoint{canvas->width() / 2.0, canvas->height() / 2.0});
        queueAnswers({"40", "30", "20"});
        command("startMeasure");
        const Settings& settings = controller_.session().settings();
        const std::optional<bool> objects = settings.boolean("draft.snapObjects");
        const std::optional<bool> grid = settings.boolean("draft.snapGrid");
        // A setting that was never stored is logged as on for objects and off for the grid.
        form_.log.push_back("snap obiekty=" + UiCapture::flag(objects.value_or(true)) +
                            " siatka=" + UiCapture::flag(grid.value_or(false)));
        // Reads the canvas state at each call, so the same helper gives the snap of the latest
        // click. "nil" stands for no shape under the snap.
        const auto snapText = [&state] {
            if (!state.snapResult) return std::string("- nil");
            return state.snapResult->label + " " + state.snapResult->shapeID.value_or("nil");
        };
        // The two clicks fall on the circle centres, (0, 0) and (30, 20), which lie about 36.06
        // apart: the square root of 900 + 400. The logged measurement can be held against that.
        click(V(0, 0));
        form_.log.push_back("start=" + state.measureStartShape.value_or("nil") + " snap=" + snapText());
        click(V(30, 20));
        const auto& measured = state.draft.lastMeasurement;
        form_.log.push_back("koniec snap=" + snapText() +
                            " pomiar=" + (measured ? drawingNumber(measured->distance()) : std::string("nil")));
        run_.after(0.5, [this, a, b] {
            DrawingView* canvas = controller_.drawingView();
            CanvasState& state = canvas->state();
            Project* project = controller_.session().project();
            // Reads the second circle's centre from the project at each call, so calling it again
            // after the typed distance gives the new position.
            const auto centre = [&]() -> std::pair<std::optional<double>, std::optional<double>> {
                if (!project || !b) return {};
                const std::optional<ShapeDims> dims = shapeDims(*project, *b);
                if (!dims) return {};
                return {dims->cx, dims->cy};
            };
            auto [cx, cy] = centre();
            // A centre that cannot be read shows as -1, -1 with distance 0. The distance is taken
            // from the origin, so it equals the gap between the circles only while the first one
            // stays at (0, 0).
            form_.log.push_back("Ø6 środek: " + drawingNumber(cx.value_or(-1)) + ", " + drawingNumber(cy.value_or(-1)) +
                                " odległość=" + drawingNumber(std::hypot(cx.value_or(0), cy.value_or(0))) +
                                "  (a=" + a.value_or("-") + ")");
            // Ends the measuring and empties the selection first, so that neither carries over
            // into the dimension tool.
            command("cancelDraft");
            controller_.selectShapes({}, false);
            command("startDimension");
            // On the rim of the first circle: diameter 5 gives a radius of 2.5, so the pick hits
            // the curve and not the centre.
            click(V(2.5, 0));
            form_.log.push_back("D klik 1: " + (state.dimPending ? state.dimPending->key : std::string("nil")));
            // The rim of the second circle again, its radius of 3 added to the centre's x, which
            // makes (33, 20) while the circle is where it was drawn.
            const V second(cx.value_or(0) + 3, cy.value_or(0));
            std::optional<DimensionPick> pick;
            // The pick is asked for ahead of the real click, so the log shows the shape found and
            // the link options on offer while the first pick is still pending. A count of -1 means
            // there was no project, 0 that there were no options.
            if (controller_.dimensionTool()) pick = controller_.dimensionTool()->dimensionPick(state.screen(second));
            std::string links = "-1";
            if (project)
                links = std::to_string(linkDimensionOptions(*project, pick ? pick->id : std::string(),
                                                            state.dimPending ? state.dimPending->id : std::string())
                                           .size());
            form_.log.push_back("pick2=" + (pick ? pick->id : std::string("nil")) + " link=" + links +
                                " pending=" + (state.dimPending ? state.dimPending->id : std::string("nil")));
            click(second);
            form_.log.push_back("D klik 2: " + (state.dimPending ? state.dimPending->key : std::string("nil")) +
                                " id=" + (state.dimPending ? state.dimPending->id : std::string("-")));
            // Places the dimension off the line between the circles: half of (30, 20) raised by 15
            // gives (15, 25).
            click(V(cx.value_or(0) * 0.5, cy.value_or(0) * 0.5 + 15));
            QLineEdit* editor = canvas->dimEditor();
            form_.log.push_back("D postaw: edytor=" + UiCapture::flag(editor != nullptr) +
                                " wartość=" + (editor ? editor->text().toStdString() : std::string("-")));
            if (editor) {
                editor->setText(QStringLiteral("50"));
                // The text is set from code, so the commit that would follow the user's entry is
                // called by hand. The hook may be unset, hence the test.
                if (canvas->calls.commitDimensionEditor) canvas->calls.commitDimensionEditor();
            }
            std::tie(cx, cy) = centre();
            form_.log.push_back("po wpisaniu 50: Ø6 środek " + drawingNumber(cx.value_or(-1)) + ", " +
                                drawingNumber(cy.value_or(-1)) +
                                " odległość=" + drawingNumber(std::hypot(cx.value_or(0), cy.value_or(0))));
            if (run_.paths().capture && controller_.window())
                capture(controller_.window()->centralWidget(), *run_.paths().capture);
            run_.paths().writeReport(".dist.txt", form_.log);
        });
    });
}

void UiCaptureDriver::keys() {
    if (!blankProject()) return;
    if (DrawingView* canvas = controller_.drawingView()) canvas->setFocus();
    run_.after(0.5, [this] {
        std::vector<std::string> lines;
        controller_.run([this] {
            // Added through the session's mutate under a title rather than directly on the
            // project, as the undo and redo keys below work on the session's changes.
            controller_.session().mutate("Dodaj prostokąt", [](Project& project) { project.addRect(V(0, 0), 20, 10); });
        });
        if (const std::optional<std::string> last = lastShapeID()) controller_.selectShapes({*last}, false);
        lines.push_back("start obiekty=" + std::to_string(shapeCount()));
        // Finds the menu entry bound to the keys and triggers it; no key event is sent. The letter
        // becomes a Qt key by its distance from 'a', so 'c' is Key_A + 2, that is Key_C. "BRAK"
        // remains when no entry has the shortcut or when the entry is disabled.
        const auto key = [&](char c, bool shift) {
            std::string outcome = "BRAK";
            if (QMenuBar* bar = controller_.menuBar()) {
                const QKeySequence keys(QKeyCombination(Qt::ControlModifier | (shift ? Qt::ShiftModifier : Qt::NoModifier),
                                                        Qt::Key(Qt::Key_A + (c - 'a'))));
                QAction* action = actionWithShortcut(bar->actions(), keys);
                if (action && action->isEnabled()) {
                    action->trigger();
                    outcome = "menu";
                }
            }
            lines.push_back(std::string("Ctrl+") + (shift ? "Shift+" : "") + c + ": " + outcome +
                            " obiekty=" + std::to_string(shapeCount()));
        };
        // The order matters, since each key acts on the selection, clipboard and history left by
        // the one before. The object count logged after each shows its effect.
        key('c', false);
        key('v', false);
        key('x', false);
        key('z', false);
        key('y', false);
        key('z', true);
        DrawingView* canvas = controller_.drawingView();
        if (canvas && controller_.window()) {
            QWidget* frame = controller_.window();
            // A point 10 pixels in from the window's left and bottom edges, converted to canvas
            // coordinates. Qt's mapFrom requires the canvas to be a descendant of the window.
            const QPoint inCanvas = canvas->mapFrom(frame, QPoint(10, frame->height() - 10));
            // The menu is built and read but not shown, and the unique_ptr deletes it at the end
            // of this block. Disabled entries are marked "(x)" in the list.
            if (std::unique_ptr<QMenu> menu = canvas->menuFor(canvas->viewPoint(inCanvas))) {
                std::vector<std::string> titles;
                for (QAction* action : menu->actions())
                    if (!action->isSeparator())
                        titles.push_back(action->text().toStdString() + (action->isEnabled() ? "" : "(x)"));
                lines.push_back("menu: " + joinedWith(titles, " | "));
            }
        }
        run_.paths().writeReport(".keys.txt", lines);
    });
}

// Takes the whole window with its menu bar, where distance() captures only the central widget.
// Without a capture path the menu listing is not written either.
void UiCaptureDriver::window() {
    if (!run_.paths().capture) return;
    run_.after(1.5, [this] {
        if (controller_.window()) capture(controller_.window(), *run_.paths().capture);
        std::vector<std::string> lines;
        if (QMenuBar* bar = controller_.menuBar()) walkMenu(bar->actions(), 0, lines);
        run_.paths().writeReport(".menu.txt", lines);
    });
}

void UiCaptureDriver::inches() {
    if (!blankProject()) return;
    std::vector<std::string> lines;
    // Kept so that the unit in use before can be put back at the end; the unit is shared by the
    // application and does not belong to this project.
    const DisplayUnit before = DisplayUnit::current();
    std::optional<std::string> c;
    try {
        // The project holds millimetres whatever unit is shown: 25.4 is one inch and 12.7 half an
        // inch, so the inspector rows should come out as round inch values.
        c = controller_.session().project()->addCircle(V(25.4, 0), 12.7);
    } catch (const std::exception&) {
    }
    controller_.rebuild();
    DraftingCommands* drafting = controller_.drafting();
    if (drafting) controller_.run([&] { drafting->setDisplayUnit(DisplayUnit::inch); });
    if (c) controller_.selectShape(*c, false);
    LeftPanel* panel = controller_.leftPanel();
    if (panel) {
        const std::vector<InspectorRow> rows = panel->inspector().rows();
        for (const InspectorRow& row : rows)
            if (row.key.rfind("geo:", 0) == 0) lines.push_back("ROW " + row.label + "=" + row.value);
        for (size_t i = 0; i < rows.size(); ++i) {
            // The position in the row list doubles as the row in the table model, which therefore
            // has to keep the same order. Setting the value through the model takes the path of an
            // edit in the table; DIAMETER_MM then tells whether "1" was read as an inch, 25.4 mm.
            if (rows[i].key != "geo:d" || !panel->table()) continue;
            QAbstractItemModel* model = panel->table()->model();
            model->setData(model->index(static_cast<int>(i), InspectorTableModel::valueColumn), QStringLiteral("1"));
            break;
        }
    }
    // Gives the stored diameter, independent of the display unit. -1 stands for no project, no
    // such shape or a shape without a diameter.
    const auto diameter = [this](const std::optional<std::string>& id) {
        const Project* project = controller_.session().project();
        if (!project || !id) return -1.0;
        const std::optional<ShapeDims> dims = shapeDims(*project, *id);
        return dims && dims->diameter ? *dims->diameter : -1.0;
    };
    lines.push_back("DIAMETER_MM " + UiCapture::plainNumber(diameter(c)));
    // Typed while inches are shown, so "0,5" means 12.7 mm if the prompts convert it. NEW_MM
    // reports the diameter actually stored for the new circle.
    queueAnswers({"2", "0", "0,5"});
    controller_.run([this] { controller_.addCircle(); });
    lines.push_back("NEW_MM " + UiCapture::plainNumber(diameter(lastShapeID())));
    // Only the logged prompts are copied, so the report shows the wording the user is given while
    // inches are on.
    for (const std::string& line : form_.log)
        if (line.rfind("PROMPT", 0) == 0) lines.push_back(line);
    std::vector<std::string> steps;
    DraftingBar* bar = controller_.draftingBar();
    // A button that does not exist adds an empty string, so the other step labels keep their
    // places.
    for (int i = 0; i < 4; ++i)
        steps.push_back(bar && bar->moveStepButton(i) ? bar->moveStepButton(i)->text().toStdString() : std::string());
    lines.push_back("STEPS " + joinedWith(steps, " "));
    lines.push_back("GRID " + (bar ? bar->gridUnitLabel()->text().toStdString() : std::string()) + "|" +
                    (bar ? bar->gridStepField()->currentText().toStdString() : std::string()));
    // Comes after the labels have been read, since changing the unit back would change what they
    // show.
    if (drafting) controller_.run([&] { drafting->setDisplayUnit(before); });
    run_.paths().writeReport(".units.txt", lines);
}

void UiCaptureDriver::typed() {
    if (!blankProject()) return;
    std::vector<std::string> lines;
    DrawingView* canvas = controller_.drawingView();
    DraftingCommands* drafting = controller_.drafting();
    DraftingBar* bar = controller_.draftingBar();
    if (!canvas || !drafting || !bar) return;
    // Passes the point straight to the drafting engine, past the mouse handling and the snapping
    // of the canvas. A command the click returns is dropped, so the shape has to come from the
    // typed size.
    const auto engineClick = [canvas](const V& p) {
        try {
            (void)canvas->state().draft.click(p);
        } catch (const std::exception&) {
        }
    };
    const auto lastDims = [this]() -> std::optional<ShapeDims> {
        const Project* project = controller_.session().project();
        const std::optional<std::string> id = lastShapeID();
        if (!project || !id) return std::nullopt;
        return shapeDims(*project, *id);
    };
    command("startCircle");
    engineClick(V(10, 10));
    drafting->focusTypedIfNeeded();
    bar->typedFieldA()->setText(QStringLiteral("25"));
    // QLineEdit::setText does not emit textEdited, so the bar's copy of the text and its dirty
    // mark, which typing would set, are set here by hand. The emitted returnPressed then stands
    // for the Enter key.
    drafting->bar.typedFieldA = "25";
    drafting->bar.typedDirty[0] = true;
    emit bar->typedFieldA()->returnPressed();
    if (const auto dims = lastDims()) {
        const Project* project = controller_.session().project();
        lines.push_back("okrąg: " + project->shapes().back().kind() + " Ø" + ncNumber(dims->diameter.value_or(0)) +
                        " środek " + ncNumber(dims->cx.value_or(0)) + "," + ncNumber(dims->cy.value_or(0)));
    }
    command("startRectangle");
    engineClick(V(0, 0));
    // Puts the cursor towards plus X and minus Y from the first corner, which gives the typed 40
    // by 20 a side to grow to. The X and Y in the report show where the rectangle ended up.
    canvas->state().draft.updateCursor(V(5, -5));
    bar->typedFieldA()->setText(QStringLiteral("40"));
    bar->typedFieldB()->setText(QStringLiteral("20"));
    drafting->bar.typedFieldA = "40";
    drafting->bar.typedFieldB = "20";
    drafting->bar.typedDirty = {true, true};
    controller_.run([drafting] { drafting->commitTypedSize(); });
    if (const auto dims = lastDims())
        lines.push_back("prostokąt: X " + ncNumber(dims->x) + " Y " + ncNumber(dims->y) + " " + ncNumber(dims->width) +
                        " × " + ncNumber(dims->height));
    // isHidden tells whether the field itself was hidden, whereas isVisible would also be false
    // when a parent is not on screen.
    lines.push_back("pola widoczne dla prostokąta: " +
                    UiCapture::flag(!bar->typedFieldA()->isHidden() && !bar->typedFieldB()->isHidden()));
    run_.paths().writeReport(".typed.txt", lines);
}

void UiCaptureDriver::movestep() {
    if (!blankProject()) return;
    std::optional<std::string> r;
    try {
        r = controller_.session().project()->addRect(V(0, 0), 10, 10);
    } catch (const std::exception&) {
    }
    if (!r) return;
    std::vector<std::string> lines;
    clearEdited();
    controller_.rebuild();
    controller_.selectShapes({*r}, false);
    DrawingView* canvas = controller_.drawingView();
    DraftingCommands* drafting = controller_.drafting();
    DraftingBar* bar = controller_.draftingBar();
    if (!canvas || !drafting || !bar) return;
    canvas->fit();
    // Button 1 is the 0,1 step named in the report, and it is chosen before the move starts so
    // that the snap below uses it.
    bar->moveStepButton(1)->click();
    command("startMove");
    CanvasState& state = canvas->state();
    try {
        (void)state.draft.click(V(0, 0));
    } catch (const std::exception&) {
    }
    // Asks for the snap without moving the mouse. On a 0,1 step from the origin the nearest point
    // to 12.34, 5.67 is 12.3, 5.7; the label tells which kind of snap took effect.
    const SnapResult snapped =
        state.snapped(controller_.session().project(), canvas->revision(), state.screen(V(12.34, 5.67)));
    lines.push_back("M krok 0,1: kursor 12.34,5.67 -> " + UiCapture::thousandths(snapped.point.x) + "," +
                    UiCapture::thousandths(snapped.point.y) + " (" + snapped.label + ")");
    // The second click completes the move and returns it as a command, which changes the project
    // only when commitDraft runs it. Without a returned command nothing is committed and the
    // position below stays as it was.
    try {
        if (const std::optional<DraftCommand> done = state.draft.click(snapped.point))
            controller_.run([&] { drafting->commitDraft(*done); });
    } catch (const std::exception&) {
    }
    const auto position = [this, &r] {
        const Project* project = controller_.session().project();
        const std::optional<ShapeDims> dims = project ? shapeDims(*project, *r) : std::nullopt;
        return "X=" + UiCapture::thousandths(dims ? dims->x : 0) + " Y=" + UiCapture::thousandths(dims ? dims->y : 0);
    };
    lines.push_back("po M: " + position());
    // Leaves the move tool and selects the rectangle again, so that the arrow keys find a plain
    // selection to act on and not a draft.
    canvas->cancelInteraction();
    command("startSelect");
    controller_.selectShapes({*r}, false);
    bar->moveStepButton(2)->click();
    // Two presses to the right at the 0,01 step of button 2 add up to 0.02 in X, and one press up
    // with Shift changes Y.
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Right, Qt::NoModifier}, std::pair{Qt::Key_Right, Qt::NoModifier},
                                         std::pair{Qt::Key_Up, Qt::ShiftModifier}}) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        // sendEvent delivers the event before it returns and does not take ownership, so the event
        // can live on the stack and the position can be read right after the loop.
        QCoreApplication::sendEvent(canvas, &press);
    }
    lines.push_back("po strzałkach (2× → 0,01, Shift+↑): " + position());
    run_.paths().writeReport(".move.txt", lines);
}

void UiCaptureDriver::shapeinfo() {
    const char* value = std::getenv(UiCapture::shapesVariable);
    if (!value) return;
    expandTree();
    std::vector<std::string> lines;
    const std::string text = value;
    size_t begin = 0;
    // Splits the list at commas and skips empty pieces. For "a1,,b2" the pieces are "a1", an empty
    // one and "b2"; after the last, begin is 7, past the length of 6, and the loop ends.
    while (begin <= text.size()) {
        const size_t end = std::min(text.find(',', begin), text.size());
        const std::string id = text.substr(begin, end - begin);
        begin = end + 1;
        if (id.empty()) continue;
        const TreeItem* found = nullptr;
        for (const TreeItem* row : treeRows())
            if (row->shape && row->shape->id() == id) {
                found = row;
                break;
            }
        // An id with no row in the tree gets no line in the report, so the output may have fewer
        // lines than the variable has ids.
        if (!found) continue;
        // The inspector describes the selected row, so the selection has to come before its rows
        // are read.
        selectRow(found);
        std::string line = "#" + id + ": ";
        if (LeftPanel* panel = controller_.leftPanel())
            for (const InspectorRow& row : panel->inspector().rows())
                if (row.key.rfind("geo:", 0) == 0) line += row.label + "=" + row.value + "  ";
        lines.push_back(line);
    }
    run_.paths().writeReport(".shapes.txt", lines);
}

// Picks rows by the start of their displayed label, so it depends on the Polish wording: a label
// that is reworded drops out without an error. The inner break keeps a row from being listed
// twice.
std::vector<std::string> UiCaptureDriver::toolRows() const {
    std::vector<std::string> rows;
    LeftPanel* panel = controller_.leftPanel();
    if (!panel) return rows;
    for (const InspectorRow& row : panel->inspector().rows())
        for (const char* start : {"Narzędzie", "Średnica", "Numer", "Kąt"})
            if (row.label.rfind(start, 0) == 0) {
                rows.push_back(row.label + "=" + row.value);
                break;
            }
    return rows;
}

void UiCaptureDriver::inspector() {
    const char* name = std::getenv(UiCapture::operationVariable);
    if (!name) return;
    command("useCached");
    expandTree();
    const TreeItem* found = nullptr;
    // The name has to match exactly, and the first row wins when several operations share it.
    // Without a match no report is written.
    for (const TreeItem* row : treeRows())
        if (row->operation && row->operation->name() == name) {
            found = row;
            break;
        }
    if (!found) return;
    selectRow(found);
    // Copied before the tool is changed, because the same inspector rows are read again afterwards
    // for comparison.
    const std::vector<std::string> before = toolRows();
    if (LeftPanel* panel = controller_.leftPanel(); panel && panel->table()) {
        const std::vector<InspectorRow> rows = panel->inspector().rows();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].key != "LibraryTool") continue;
            const InspectorChoices choices = panel->inspector().choices(i);
            for (size_t k = 0; k < choices.size(); ++k) {
                if (choices[k].first != "T1") continue;
                QAbstractItemModel* model = panel->table()->model();
                // The cell takes the position of the choice in the list, not the text "T1". If
                // that tool is not among the choices, nothing is set and the two lists in the
                // report come out alike.
                model->setData(model->index(static_cast<int>(i), InspectorTableModel::valueColumn), static_cast<int>(k));
                break;
            }
            break;
        }
    }
    const std::vector<std::string> after = toolRows();
    controller_.run([this] { controller_.toolpathsForTreeSelection(); });
    // Once the toolpaths are drawn and the status line tells of them.
    run_.whenIdle([this, before, after] {
        run_.paths().writeReport(".insp.txt",
                                 {"przed: " + joinedWith(before, ", "), "po: " + joinedWith(after, ", "), statusText()});
    });
}

void UiCaptureDriver::treemenu() {
    expandTree();
    const TreeItem* row = firstOperationRow();
    TreeController* tree = controller_.projectTree();
    // makeMenu is a callable held by the view and may be unset, so it is tested like the pointers
    // before it.
    if (!row || !tree || !tree->view() || !tree->view()->makeMenu) return;
    selectRow(row);
    std::unique_ptr<QMenu> menu(tree->view()->makeMenu(*row));
    if (!menu) return;
    std::vector<std::string> titles;
    // Separators are kept as empty titles, so the groups of the menu remain visible in the joined
    // line.
    for (QAction* action : menu->actions()) titles.push_back(action->isSeparator() ? std::string() : action->text().toStdString());
    // The titles are already copied, so the menu is gone before the toolpath command runs. The
    // callback below gets the finished line by value.
    menu.reset();
    const std::string line = joinedWith(titles, " | ");
    controller_.run([this] { controller_.toolpathsForTreeSelection(); });
    run_.whenIdle([this, line] { run_.paths().writeReport(".menu.txt", {line, statusText()}); });
}

void UiCaptureDriver::paths() {
    if (TreeController* tree = controller_.projectTree()) {
        // The selection is cleared both in the view and in the tree behind it, so that
        // generateToolpaths starts with no rows selected in either.
        if (tree->view()) tree->view()->clearSelection();
        tree->tree().setSelection({});
    }
    command("generateToolpaths");
    run_.whenIdle([this] {
        if (DrawingView* canvas = controller_.drawingView()) {
            // The camera is turned before the fit, since fitting first would frame the drawing for
            // the earlier viewing angle.
            canvas->state().camera.isometric();
            canvas->fit();
        }
        run_.paths().writeReport(".status.txt", {statusText()});
    });
}

}  // namespace qv
