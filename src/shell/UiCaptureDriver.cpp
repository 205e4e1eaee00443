// The frame of a capture run in the window: tree preamble, dispatch to the scenarios, synthetic clicks,
// pictures of widgets and 3D views, and the end of the application.
#include "shell/UiCaptureDriver.h"

#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QProgressBar>

#include "app/gui/Machining3DWindow.h"
#include "app/gui/PartWindow.h"
#include "canvas/gui/DrawingView.h"
#include "document/Project.h"
#include "nc/gui/MeshView.h"
#include "nc/gui/StockPreviewWindow.h"
#include "shell/AppController.h"
#include "workspace/gui/LeftPanel.h"
#include "workspace/gui/ProjectTreeView.h"

namespace qv {

// Drives the window through a scripted capture run: start() hands this object to the run as its
// host, and the overrides let the run ask whether work is still going on, prepare the tree, play a
// named scenario, take pictures and end the application. The helpers below are the scenarios'
// tools: they read the project and the tree, send mouse events, queue form answers and run
// controller commands. State lives in the controller and the form, which are held by reference, so
// windows, panels and the project are fetched anew and tested for null at each use.
UiCaptureDriver::UiCaptureDriver(AppController& controller, QueuedInputForm& form, Timers& timers,
                                 CapturePaths paths)
    : controller_(controller), form_(form), run_(timers, std::move(paths)) {
    // The default way out; the member is public, so it can be replaced before terminate() calls
    // it.
    quit = [this] { controller_.quit(); };
}

UiCaptureDriver::~UiCaptureDriver() = default;

void UiCaptureDriver::start(const std::string& name) { run_.start(name, *this); }

// True as soon as one source of work is active: loading, toolpath work with a cancellation object,
// checks, a part being built, the stock preview or 3D machining. A panel or window that does not
// exist counts as idle.
bool UiCaptureDriver::busy() {
    const DocumentSession& session = controller_.session();
    if (session.loading() || session.camCancellation()) return true;
    if (controller_.layout().checks.running()) return true;
    if (LeftPanel* panel = controller_.leftPanel(); panel && panel->inspector().checks.running()) return true;
    if (PartWindow* window = controller_.partWindow();
        window && (window->controller().building() || window->controller().checks.running()))
        return true;
    // The preview's work is read from its spinner. isHidden() tells only whether the spinner
    // itself is hidden, so the answer does not depend on its window being on screen.
    if (StockPreviewController* preview = controller_.stockPreview(); preview && !preview->spinner()->isHidden())
        return true;
    if (Machining3DWindow* window = controller_.machining3D(); window && window->controller().running()) return true;
    return false;
}

// The tree is expanded before a row is selected. A project without operations keeps the selection
// it had.
void UiCaptureDriver::preamble() {
    expandTree();
    if (const TreeItem* row = firstOperationRow()) selectRow(row);
}

void UiCaptureDriver::runScenario(const std::string& name) {
    // Names map to member functions, and the table is built once. "slots" runs slotTogether(); the
    // other names match their methods. A new scenario needs an entry here to be reachable.
    static const std::map<std::string, void (UiCaptureDriver::*)()> scenarios = {
        {"adv", &UiCaptureDriver::adv},
        {"distance", &UiCaptureDriver::distance},
        {"keys", &UiCaptureDriver::keys},
        {"window", &UiCaptureDriver::window},
        {"inches", &UiCaptureDriver::inches},
        {"slots", &UiCaptureDriver::slotTogether},
        {"generators", &UiCaptureDriver::generators},
        {"sys", &UiCaptureDriver::sys},
        {"dogbone", &UiCaptureDriver::dogbone},
        {"sketch", &UiCaptureDriver::sketch},
        {"extrude", &UiCaptureDriver::extrude},
        {"typed", &UiCaptureDriver::typed},
        {"movestep", &UiCaptureDriver::movestep},
        {"shapeinfo", &UiCaptureDriver::shapeinfo},
        {"inspector", &UiCaptureDriver::inspector},
        {"treemenu", &UiCaptureDriver::treemenu},
        {"part", &UiCaptureDriver::part},
        {"vcarve", &UiCaptureDriver::vcarve},
        {"machining3d", &UiCaptureDriver::machining3d},
        {"paths", &UiCaptureDriver::paths},
    };
    // An unknown name does nothing and reports nothing.
    if (const auto found = scenarios.find(name); found != scenarios.end()) (this->*found->second)();
}

void UiCaptureDriver::clearEdited() {
    if (Project* project = controller_.session().project()) project->setChanged(false);
}

void UiCaptureDriver::captureCanvas(const std::filesystem::path& file) { capture(controller_.canvas(), file); }

void UiCaptureDriver::terminate() {
    // Without a quit function neither step runs; calling an empty std::function would throw.
    if (!quit) return;
    quit();
    // An alert a driven command left open runs an event loop of its own: every loop ends, status 0.
    QCoreApplication::exit(0);
}

// ---- Helpers.

bool UiCaptureDriver::blankProject() {
    // A failure to make or set the project returns false before the rebuild. An exception from
    // rebuild() itself is not caught here.
    try {
        controller_.session().setProject(std::make_unique<Project>(Project::blank()));
    } catch (const std::exception&) {
        return false;
    }
    controller_.rebuild();
    return true;
}

std::vector<const TreeItem*> UiCaptureDriver::treeRows() const {
    std::vector<const TreeItem*> rows;
    TreeController* tree = controller_.projectTree();
    if (!tree) return rows;
    // A std::function, because the lambda has to call itself by name. A parent is added before its
    // children, and the pointers are good only while the tree keeps its items.
    std::function<void(const TreeItem&)> visit = [&](const TreeItem& item) {
        rows.push_back(&item);
        for (const auto& child : item.children) visit(*child);
    };
    for (const auto& root : tree->tree().roots()) visit(*root);
    return rows;
}

void UiCaptureDriver::expandTree() {
    TreeController* tree = controller_.projectTree();
    if (!tree) return;
    // The expanded state is set in the tree's own data, for rows with children, and then in the
    // view if there is one.
    for (const TreeItem* row : treeRows())
        if (!row->children.empty()) tree->tree().setExpanded(row, true);
    if (tree->view()) tree->view()->expandAll();
}

void UiCaptureDriver::selectRow(const TreeItem* item) {
    TreeController* tree = controller_.projectTree();
    if (!tree || !item) return;
    const QModelIndex index = tree->model().indexOf(item);
    // The view's selection is changed first, as a user's choice would be; an item without a valid
    // index skips this.
    if (tree->view() && index.isValid())
        tree->view()->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                   QItemSelectionModel::Rows);
    // Sets the tree's own selection only if the view's change has not already brought it to this
    // item.
    if (tree->tree().selectedItem() != item) tree->tree().setSelection({item}, item);
    controller_.update();
}

const TreeItem* UiCaptureDriver::firstOperationRow() const {
    for (const TreeItem* row : treeRows())
        if (row->operation) return row;
    return nullptr;
}

// A left click at a drawing point, delivered straight to the canvas: a move to the point, the press and
// the release, each handled before the next.
void UiCaptureDriver::click(const V& point) {
    DrawingView* canvas = controller_.drawingView();
    if (!canvas) return;
    // The drawing point goes through the canvas state to screen coordinates and then to the
    // widget's, so the click follows the current zoom and position.
    const QPointF local = canvas->toWidget(canvas->state().screen(point));
    const QPointF global = canvas->mapToGlobal(local);
    QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &move);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &press);
    // The release names the left button as its cause but lists no button as held, as Qt does for a
    // real release.
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &release);
}

void UiCaptureDriver::capture(QWidget* widget, const std::filesystem::path& file) {
    if (!widget) return;
    // The format is PNG whatever the file's extension; a null widget or an empty picture writes
    // nothing.
    const QPixmap picture = widget->grab();
    if (picture.isNull()) return;
    picture.save(QString::fromStdString(file.string()), "PNG");
}

// The 3D view's own rendering into the file; nothing without a GL context or a picture.
bool UiCaptureDriver::captureScene(QWidget* view, const std::filesystem::path& file) {
    auto* mesh = qobject_cast<MeshView*>(view);
    // The cast gives null for a widget of another class, and a view not yet initialised has no
    // context.
    if (!mesh || !mesh->context() || !mesh->isValid()) return false;
    const QImage picture = mesh->grabFramebuffer();
    if (picture.isNull()) return false;
    return picture.save(QString::fromStdString(file.string()), "PNG");
}

std::string UiCaptureDriver::statusText() const {
    return controller_.status() ? controller_.status()->text().toStdString() : std::string();
}

int UiCaptureDriver::shapeCount() const {
    const Project* project = controller_.session().project();
    // -1 means no project, which keeps it apart from 0 for an empty one.
    return project ? static_cast<int>(project->shapes().size()) : -1;
}

int UiCaptureDriver::operationCount() const {
    const Project* project = controller_.session().project();
    return project ? static_cast<int>(project->operations().size()) : -1;
}

std::optional<std::string> UiCaptureDriver::lastShapeID() const {
    const Project* project = controller_.session().project();
    // back() on an empty list is undefined, so emptiness is tested first.
    if (!project || project->shapes().empty()) return std::nullopt;
    return project->shapes().back().id();
}

void UiCaptureDriver::queueAnswers(std::vector<std::string> answers) {
    // Leftover answers are dropped, so two calls in a row leave only the second list, queued as
    // one entry.
    form_.answers.clear();
    form_.answers.push_back(std::move(answers));
}

void UiCaptureDriver::command(const char* name) {
    // A name the controller does not know gives an empty function and is skipped.
    if (std::function<void()> run = controller_.command(name)) controller_.run(run);
}

}  // namespace qv
