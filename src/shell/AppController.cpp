// The main window, its menu bar and status line, and the commands that drive the edit session.
#include "shell/AppController.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "app/CAMRunner.h"
#include "app/SetupCommands.h"
#include "app/InterchangeCommands.h"
#include "app/gui/CAMWindows.h"
#include "canvas/ConstraintTools.h"
#include "canvas/DimensionCommands.h"
#include "canvas/DimensionTool.h"
#include "canvas/DraftingCommands.h"
#include "canvas/SketchEditCommands.h"
#include "canvas/gui/DrawingView.h"
#include "app/gui/Machining3DWindow.h"
#include "app/gui/PartWindow.h"
#include "app/gui/ScriptWindow.h"
#include "nc/gui/StockPreviewWindow.h"
#include "camsetup/gui/ToolLibraryWindow.h"
#include "interchange/gui/CompareWindow.h"
#include "platform/Loc.h"
#include "platform/Settings.h"
#include "platform/WorkerPool.h"
#include "platform/qt/LocTranslator.h"
#include "shell/HelpMenu.h"
#include "shell/MainMenu.h"
#include "shell/ManualWindow.h"
#include "threed/ReliefCache.h"
#include "tools/ToolLibrary.h"
#include "workspace/TreeCommands.h"
#include "workspace/gui/LeftPanel.h"
#include "workspace/gui/ProjectTreeView.h"

namespace qv {

// Builds the main window and turns command names into calls on the edit session. command() maps a
// name to a closure, and the menu, the buttons, the extra shortcuts and the project tree execute
// theirs through run(), which brackets the call as one user event and shows a thrown error. The
// session answers through the listeners set in the AppController constructor, and these lead back
// to update() and showLoading(). start() fixes the order: menu, window, launch, show. An event
// filter on the whole application carries the menu's keys into other windows and keeps the wheel
// from changing unfocused fields.
MainWindow::MainWindow(AppController& controller) : controller_(controller) {}

// quit() sets its flag before it closes the window, so a close that comes from there is accepted
// at once without a question. A close by the user asks first, and a refusal leaves the window
// open. The zero timer lets this event finish before quit() starts; with the controller as its
// context, the call is dropped if the controller is destroyed first.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (controller_.quitting()) {
        event->accept();
        return;
    }
    if (!controller_.confirmClose()) {
        event->ignore();
        return;
    }
    event->accept();
    // Closing the only window quits the program; the question was asked once, on closing.
    QTimer::singleShot(0, &controller_, [controller = &controller_] { controller->quit(); });
}

// The listeners and hooks capture this before there is a window, canvas or menu, and the session
// may fire at that stage. What they touch therefore has to cope with null pointers, as update(),
// showLoading() and the canvas check below do.
AppController::AppController(PlatformServices services, SessionOptions options, QObject* parent)
    : QObject(parent),
      services_(services),
      session_(services, std::move(options)),
      cam_(std::make_unique<CAMRunner>(session_, ToolLibrary::shared())) {
    session_.listen(SessionEvent::updated, [this] { update(); });
    // Moving the focus to the canvas takes it away from the field being edited, and losing the
    // focus is what makes such a field hand over its value.
    session_.listen(SessionEvent::commitEdits, [this] {
        if (canvas_) canvas_->setFocus(Qt::OtherFocusReason);
    });
    // Qt keeps override cursors on a stack, so each busyStarted needs exactly one busyEnded; a
    // missing one would leave the wait cursor on for good.
    session_.listen(SessionEvent::busyStarted, [] { QApplication::setOverrideCursor(Qt::WaitCursor); });
    session_.listen(SessionEvent::busyEnded, [] { QApplication::restoreOverrideCursor(); });
    session_.listen(SessionEvent::loadingChanged, [this] { showLoading(); });
    // The inspector shows its values again in the new unit; the tool library window is built anew in it.
    session_.listen(SessionEvent::displayUnit, [this] {
        refillInspector();
        toolLibraryUnitChanged();
    });
    session_.showModel3D = [this](std::int64_t model) { showModel3D(model); };
    // The importer is created with the first opened STL and kept for later ones.
    session_.importOpenedSTL = [this](std::shared_ptr<const STLSource> source) {
        if (!modelImports_) modelImports_ = std::make_unique<ModelImports>(session_);
        modelImports_->importSource(std::move(source));
    };
    // The program's own resources (such as the sample project) are never remembered as the last document.
    session_.setProgramFolder(QCoreApplication::applicationDirPath().toStdString() + "/resources");
}

// The event filter goes first, so that destroying the windows below no longer calls into a
// half-destroyed controller. The menu bar must come after window_: a window deletes the menu bar
// it was given, and the pointer then reads null, which makes the last delete harmless.
AppController::~AppController() {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    delete ncPreview_.data();
    delete toolLibraryWindow_.data();
    delete compareWindow_.data();
    delete window_.data();
    delete menuBar_.data();  // still here only when no window took it
}

// The launch arguments are handled once the window exists, so their results have a canvas, tree
// and status line to appear in, but before it is shown. The windowMade hook, if set, gets the
// finished window before any document is opened.
void AppController::start(const std::vector<std::string>& arguments) {
    makeMenu();
    makeWindow();
    if (windowMade) windowMade(window_);
    session_.launch(arguments);
    update();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

// Returns an empty function for an unknown name; menu() relies on that to disable the item. The
// command groups are asked before the table, so a name known to both is answered by the group.
std::function<void()> AppController::command(std::string_view name) {
    static const std::map<std::string_view, void (AppController::*)()> commands = {
        {"newProject", &AppController::newProject},
        {"openProject", &AppController::openProject},
        {"save", &AppController::save},
        {"saveAs", &AppController::saveAs},
        {"exportCamBamFile", &AppController::exportCamBamFile},
        {"setMillimeters", &AppController::setMillimeters},
        {"undo", &AppController::undo},
        {"redo", &AppController::redo},
        {"quit", &AppController::quit},
        {"addRect", &AppController::addRect},
        {"addCircle", &AppController::addCircle},
        {"addPolyline", &AppController::addPolyline},
        {"duplicateShapes", &AppController::duplicateShapes},
        {"transformShapes", &AppController::transformShapes},
        {"scaleSelection", &AppController::scaleSelection},
        {"rotateSelection", &AppController::rotateSelection},
        {"moveSelection", &AppController::moveSelection},
        {"toggleLayer", &AppController::toggleLayer},
        {"toggleOperation", &AppController::toggleOperation},
        {"hidden", &AppController::hidden},
        {"clearPath", &AppController::clearPath},
        {"deleteSelection", &AppController::deleteSelection},
        {"deleteSelectionFromCanvas", &AppController::deleteSelectionFromCanvas},
        {"flipSelectionHorizontally", &AppController::flipSelectionHorizontally},
        {"flipSelectionVertically", &AppController::flipSelectionVertically},
        {"showWorkspaceHelp", &AppController::showWorkspaceHelp},
        {"fit", &AppController::fit},
        {"topView", &AppController::topView},
        {"isoView", &AppController::isoView},
        {"frontView", &AppController::frontView},
        {"rightView", &AppController::rightView},
        {"navOrbit", &AppController::navOrbit},
        {"navPan", &AppController::navPan},
        {"navZoom", &AppController::navZoom},
        {"navNone", &AppController::navNone},
        {"toggleWheelZoom", &AppController::toggleWheelZoom},
    };
    if (auto drafting = draftingCommand(name)) return drafting;
    if (auto edit = sketchEditCommand(name)) return edit;
    if (auto dimension = dimensionCommand(name)) return dimension;
    // The closure keeps the string view, not a copy of the text, so the characters behind name
    // have to outlive the returned function.
    if (name == "cut" || name == "copy" || name == "paste" || name == "selectAll")
        return [this, name] { clipboard(name); };
    if (std::function<void()> help = helpCommand(*this, name)) return help;
    if (std::function<void()> cam = camCommand(name)) return cam;
    if (std::function<void()> stock = stockCommand(name)) return stock;
    if (std::function<void()> layout = layoutCommand(name)) return layout;
    if (std::function<void()> setup = setupCommand(name)) return setup;
    if (std::function<void()> interchange = interchangeCommand(name)) return interchange;
    if (std::function<void()> script = scriptCommand(name)) return script;
    if (name == "extrudeSelection") return [this] { extrudeSelection(); };
    if (name == "openPartWindowAction") return [this] { openPartWindow(); };
    const auto found = commands.find(name);
    if (found == commands.end()) return {};
    // The table holds bare method pointers and is built once; the object is bound here, for each
    // request.
    return [this, method = found->second] { (this->*method)(); };
}

// prepareLaunch() has to run before the first uiText() call below, since the titles are fixed when
// the items are created. The menus are stored under their titles as written in the program, which
// is why action() can find them in any interface language.
void AppController::makeMenu() {
    session_.prepareLaunch(Settings::former());
    menuBar_ = new QMenuBar();
    for (const MainMenu::Menu& request : MainMenu::menus()) {
        QMenu* menu = menuBar_->addMenu(uiText(request.title));
        menu->setObjectName(QString::fromUtf8(request.title.data(), static_cast<qsizetype>(request.title.size())));
        menus_[menu->objectName()] = menu;
        for (const MainMenu::Item& item : request.items) {
            if (item.title.empty()) {
                menu->addSeparator();
                continue;
            }
            // A command that this version does not have yet is shown disabled, never as a silent no-op.
            QAction* action = this->menu(menu, item.title, command(item.command), item.key);
            action->setObjectName(QString::fromUtf8(item.command.data(), static_cast<qsizetype>(item.command.size())));
            // menu() has disabled an item whose command came back empty, so the two submenus with
            // content are enabled again here. Other "submenu:" items just get an empty menu and
            // keep the state they have.
            if (item.command == "submenu:language") {
                action->setMenu(languageMenu(menu));
                action->setEnabled(true);
            } else if (item.command == "submenu:generators") {
                action->setMenu(generatorsMenu(menu));
                action->setEnabled(true);
            } else if (item.command.starts_with("submenu:")) action->setMenu(new QMenu(menu));
        }
    }
    // A second key for redo that belongs to no menu. It works only once a widget holds it, so
    // makeWindow() adds it to the main window and menuKeyActions() appends it for the others.
    redoShortcut_ = new QAction(uiText("Ponów (Ctrl+Y)"), this);
    redoShortcut_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Y")));
    redoShortcut_->setShortcutContext(Qt::WindowShortcut);
    connect(redoShortcut_, &QAction::triggered, this, [this] { run([this] { redo(); }); });
}

// Collects the actions whose keys other windows may borrow, going down into submenus; an item that
// opens a submenu is not itself collected. The clipboard commands are left out so that each window
// and text field keeps its own handling of those keys.
std::vector<QAction*> AppController::menuKeyActions() const {
    static const std::set<QString> clipboardCommands = {QStringLiteral("cut"), QStringLiteral("copy"),
                                                        QStringLiteral("paste"), QStringLiteral("selectAll")};
    std::vector<QAction*> shared;
    const std::function<void(const QMenu*)> collect = [&](const QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (action->menu()) collect(action->menu());
            else if (!action->shortcut().isEmpty() && !clipboardCommands.contains(action->objectName()))
                shared.push_back(action);
        }
    };
    for (const auto& entry : menus_) collect(entry.second);
    if (redoShortcut_) shared.push_back(redoShortcut_);
    return shared;
}

void AppController::shareMenuKeys(QWidget* window) {
    // The main window already has the keys through its menu bar. The property marks a window as
    // done, because a window gets a Show event each time it reappears and would otherwise receive
    // a further close shortcut each time.
    if (!window || window == window_ || window->property("sharesMenuKeys").toBool()) return;
    window->setProperty("sharesMenuKeys", true);
    // The window's own keys are gathered before anything is added, and they win: two active
    // shortcuts with the same key would be ambiguous and Qt would trigger neither. This happens at
    // the first show, so a shortcut the window creates later is not compared with the menu's.
    QList<QKeySequence> own;
    for (const QShortcut* shortcut : window->findChildren<QShortcut*>()) own += shortcut->keys();
    for (const QAction* action : window->actions()) own += action->shortcuts();
    for (QAction* action : menuKeyActions())
        if (!own.contains(action->shortcut())) window->addAction(action);
    // Every window of the project closes with Ctrl+W, the same way.
    const QList<QKeySequence> close = QKeySequence::keyBindings(QKeySequence::Close);
    if (std::none_of(close.begin(), close.end(), [&own](const QKeySequence& key) { return own.contains(key); }))
        connect(new QShortcut(QKeySequence::Close, window), &QShortcut::activated, window, &QWidget::close);
}

// Gives the key sequences that a key press may stand for. If "+" needs Shift on the keyboard, the
// press arrives as Ctrl+Shift++, and the list also gets Ctrl++, which is how a menu would name it.
// Letters get no second form, or Ctrl+Shift+Z would also match Ctrl+Z.
QList<QKeySequence> AppController::typedKeys(const QKeyEvent& key) {
    QList<QKeySequence> typed = {QKeySequence(key.keyCombination())};
    // Key codes below the first special key (Escape) are the characters' code points; Delete, the arrows
    // and the other special keys lie above the 16 bits of a QChar.
    const int code = key.key();
    const bool character = code > 0 && code < Qt::Key_Escape;
    const Qt::KeyboardModifiers modifiers = key.modifiers();
    if (character && modifiers.testFlag(Qt::ShiftModifier) && !QChar::isLetter(static_cast<char32_t>(code)))
        typed += QKeySequence(QKeyCombination(modifiers & ~Qt::ShiftModifier, Qt::Key(code)));
    return typed;
}

// Finds the enabled menu action that this key would trigger in the given window, or null. Outside
// the main window an action counts only if shareMenuKeys() added it, so a key the window uses for
// itself is not taken from it. A disabled action is passed over, and the key stays with the field.
QAction* AppController::menuKeyIn(QWidget* window, const QKeyEvent& key) const {
    if (!window) return nullptr;
    const QList<QKeySequence> typed = typedKeys(key);
    for (QAction* action : menuKeyActions())
        if (typed.contains(action->shortcut()) && action->isEnabled() &&
            (window == window_ || window->actions().contains(action)))
            return action;
    return nullptr;
}

namespace {

// A field whose value the wheel steps: choice lists, number boxes, sliders (a scroll bar only scrolls) and
// tab bars.
bool stepsOnTheWheel(const QObject* object) {
    // This test must come first: a scroll bar is also a QAbstractSlider and would pass the check
    // below, and then the wheel would stop scrolling over it.
    if (qobject_cast<const QScrollBar*>(object)) return false;
    return qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractSpinBox*>(object) ||
           qobject_cast<const QAbstractSlider*>(object) || qobject_cast<const QTabBar*>(object);
}

// Ends the editing of the table cell that has the focus, as leaving the cell does: its value is committed,
// its editor closed, and the focus goes back to the table. Nothing for a focus outside a cell.
void leaveOpenCell(QWidget* focus) {
    // A cell editor may consist of several widgets, so the search climbs from the focus towards
    // the window. For a line edit inside a number box, the first round sees the box as the parent
    // and finds no view; the second takes the box as the editor, its parent as the viewport and
    // the table above that.
    for (QWidget* editor = focus; editor && !editor->isWindow(); editor = editor->parentWidget()) {
        QWidget* viewport = editor->parentWidget();
        auto* view = qobject_cast<QAbstractItemView*>(viewport ? viewport->parentWidget() : nullptr);
        // The viewport comparison tells a widget lying in the cell area from other children
        // somewhere inside the view. Giving the view the focus is what makes the editor commit and
        // close.
        if (view && view->viewport() == viewport) {
            view->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

}  // namespace

bool AppController::eventFilter(QObject* watched, QEvent* event) {
    // The wheel changes a field only once the user has picked it: over a field without the focus it
    // scrolls the form, the list or the window that holds the field, and it never gives a field the focus.
    if (event->type() == QEvent::Polish && stepsOnTheWheel(watched)) {
        auto* field = static_cast<QWidget*>(watched);
        if (field->focusPolicy() == Qt::WheelFocus) field->setFocusPolicy(Qt::StrongFocus);
    }
    if (event->type() == QEvent::Wheel && stepsOnTheWheel(watched) && !static_cast<QWidget*>(watched)->hasFocus()) {
        // An ignored wheel event goes on to the field's parents.
        event->ignore();
        // Returning true keeps the event from the field itself; the ignored flag set above is what
        // lets Qt offer it to the parent. Without either one the field would change or the form
        // would not scroll.
        return true;
    }
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const Qt::WindowType type = widget->windowType();
        // Dialogs, popups and tooltips have other window types and do not take the menu's keys.
        if (widget->isWindow() && (type == Qt::Window || type == Qt::Tool)) shareMenuKeys(widget);
    }
    // A text field claims Ctrl plus a letter for its own editing (Ctrl+E: end of line, Ctrl+K ...) before
    // any shortcut. A menu key is the menu's in every window of the project: the field never sees the claim,
    // so the shortcut fires. Undo and redo stay the field's, like the clipboard keys, which are not shared.
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType()) {
        const QAction* action = menuKeyIn(static_cast<QWidget*>(watched)->window(), *static_cast<QKeyEvent*>(event));
        // The extra redo action has no object name, so it is compared by pointer, while the menu's
        // undo and redo are recognised by their command names. For these three the event goes on
        // to the field as usual.
        if (action && action != redoShortcut_ && action->objectName() != QLatin1String("undo") &&
            action->objectName() != QLatin1String("redo")) {
            // The command sees what was typed into an open table cell.
            leaveOpenCell(static_cast<QWidget*>(watched));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Adds one item to a menu. An empty action gives a disabled item with no connection; otherwise the
// click goes through run(), so an exception from the command ends up as a shown error and does not
// escape into Qt's event loop.
QAction* AppController::menu(QMenu* menu, std::string_view title, std::function<void()> action, std::string_view key) {
    QAction* item = menu->addAction(uiText(title));
    item->setShortcut(MainMenu::shortcut(key));
    if (!action) item->setEnabled(false);
    else connect(item, &QAction::triggered, this, [this, action = std::move(action)] { run(action); });
    return item;
}

// Unlike menu(), this does not check for an empty action, so callers have to pass a real one. The
// button has no parent yet; whoever places it in a layout gives it an owner.
QPushButton* AppController::button(std::string_view title, std::function<void()> action) {
    auto* button = new QPushButton(uiText(title));
    connect(button, &QPushButton::clicked, this, [this, action = std::move(action)] { run(action); });
    return button;
}

// Looks up an item by the menu's title as written in the program and by the item's own title.
// Submenus are not searched, the first match wins, and an unknown menu or title gives null.
QAction* AppController::action(const QString& menu, const QString& title) const {
    const auto found = menus_.find(menu);
    if (found == menus_.end()) return nullptr;
    // The title as written in the program or as shown in the interface language.
    const QString shown = uiText(title.toStdString());
    for (QAction* action : found->second->actions())
        if (action->text() == title || action->text() == shown) return action;
    return nullptr;
}

void AppController::makeWindow() {
    window_ = new MainWindow(*this);
    window_->setObjectName(QStringLiteral("mainWindow"));
    window_->setWindowTitle(QStringLiteral("Quorvane"));
    // The menu has to exist by now, since both the menu bar and the extra redo action are used
    // next. start() has made it already; this covers a direct call.
    if (!menuBar_) makeMenu();
    window_->setMenuBar(menuBar_);
    window_->addAction(redoShortcut_);
    // F6 frames the drawing and its models from anywhere in the window, as the toolbar's fit button says,
    // not only while the canvas has the focus.
    connect(new QShortcut(QKeySequence(Qt::Key_F6), window_), &QShortcut::activated, this,
            [this] { run([this] { fit(); }); });
    // The other windows of the project take the menu's keys as they open.
    QCoreApplication::instance()->installEventFilter(this);

    auto* content = new QWidget(window_);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 8, 0, 6);
    layout->setSpacing(0);

    // The icon toolbar of command buttons, then the drafting bar of the canvas tools.
    auto* iconToolbar = new QWidget(content);
    iconToolbar->setObjectName(QStringLiteral("iconToolbar"));
    auto* iconToolbarLayout = new QHBoxLayout(iconToolbar);
    iconToolbarLayout->setContentsMargins(0, 0, 0, 0);
    iconToolbarLayout->addWidget(makeIconToolbar());
    // The height is read after the buttons have been added, because the layout's size hint follows
    // its contents.
    iconToolbar->setFixedHeight(iconToolbarLayout->sizeHint().height());
    auto* toolbarRow = new QHBoxLayout();
    toolbarRow->setContentsMargins(10, 0, 10, 0);
    toolbarRow->addWidget(iconToolbar);
    layout->addLayout(toolbarRow);
    layout->addSpacing(6);
    auto* draftBar = new QWidget(content);
    draftBar->setObjectName(QStringLiteral("draftBar"));
    draftBar->setFixedHeight(26);
    auto* draftRow = new QHBoxLayout();
    draftRow->setContentsMargins(10, 0, 10, 0);
    draftRow->addWidget(draftBar);
    layout->addLayout(draftRow);
    layout->addSpacing(6);
    auto* separator = new QFrame(content);
    separator->setObjectName(QStringLiteral("separator"));
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    layout->addWidget(separator);

    split_ = new QSplitter(Qt::Horizontal, content);
    split_->setObjectName(QStringLiteral("mainSplit"));
    split_->setHandleWidth(1);
    split_->setChildrenCollapsible(false);
    auto* leftPanel = new QWidget(split_);
    leftPanel->setObjectName(QStringLiteral("leftPanel"));
    leftPanel->setMinimumWidth(200);
    // The canvas is created before the drafting bar and the tree: the tree is handed the canvas's
    // selection state on construction and asks the canvas to repaint through its callback.
    canvas_ = new DrawingView(session_, ReliefCache::shared(), split_);
    canvas_->setMinimumWidth(420);
    makeDraftBar(draftBar);
    tree_ = new TreeController(session_, canvas_->state().selected, [this] { if (canvas_) canvas_->update(); }, this);
    // The tree gets its commands already wrapped in run(), so it calls them directly. An unknown
    // name stays empty here too; wrapping it would hide from the tree that there is no such
    // command.
    tree_->commandFor = [this](std::string_view name) -> std::function<void()> {
        std::function<void()> found = command(name);
        if (!found) return {};
        return [this, found = std::move(found)] { run(found); };
    };
    auto* leftLayout = new QVBoxLayout(leftPanel);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(makeLeftPanel(tree_->view()), 1);
    connectCanvas();
    connectCAM();
    // The order of the two calls fixes the indices used for the stretch factors and setSizes(): 0
    // is the left panel, which keeps its width when the window grows, and 1 is the canvas, which
    // takes the rest.
    split_->addWidget(leftPanel);
    split_->addWidget(canvas_);
    split_->setStretchFactor(0, 0);
    split_->setStretchFactor(1, 1);
    layout->addWidget(split_, 1);
    layout->addSpacing(6);

    status_ = new QLabel(content);
    status_->setObjectName(QStringLiteral("status"));
    status_->setFixedHeight(18);
    QFont statusFont = status_->font();
    statusFont.setPixelSize(12);
    status_->setFont(statusFont);
    QPalette statusColours = status_->palette();
    statusColours.setColor(QPalette::WindowText, statusColours.color(QPalette::PlaceholderText));
    status_->setPalette(statusColours);
    status_->setTextInteractionFlags(Qt::NoTextInteraction);
    // The progress line of a background load: a busy bar, and for a DXF import its cancel button.
    loadProgress_ = new QProgressBar(content);
    loadProgress_->setObjectName(QStringLiteral("loadProgress"));
    // An equal minimum and maximum of 0 turns the bar into a moving busy indicator, as the length
    // of a load is not known.
    loadProgress_->setRange(0, 0);
    loadProgress_->setTextVisible(false);
    loadProgress_->setFixedSize(160, 10);
    loadProgress_->hide();
    loadCancel_ = new QToolButton(content);
    loadCancel_->setObjectName(QStringLiteral("loadCancel"));
    loadCancel_->setText(uiText("Anuluj"));
    loadCancel_->setAutoRaise(true);
    loadCancel_->setFont(statusFont);
    loadCancel_->setFixedHeight(18);
    loadCancel_->hide();
    connect(loadCancel_, &QToolButton::clicked, this, [this] { run([this] { session_.cancelLoad(); }); });
    auto* statusRow = new QHBoxLayout();
    statusRow->setContentsMargins(12, 0, 12, 0);
    statusRow->setSpacing(10);
    statusRow->addWidget(loadProgress_);
    statusRow->addWidget(status_, 1);
    statusRow->addWidget(loadCancel_);
    layout->addLayout(statusRow);

    window_->setCentralWidget(content);
    const int menuHeight = menuBar_->sizeHint().height();
    // The menu's height is added to both sizes so that the content keeps its 650 and 900 pixels
    // below a menu bar inside the window. The splitter starts with 360 for the panel and 1440 -
    // 360 = 1080 for the canvas.
    window_->setMinimumSize(1100, 650 + menuHeight);
    window_->resize(1440, 900 + menuHeight);
    split_->setSizes({360, 1440 - 360});
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window_->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window_->move(frame.topLeft());
    }
}

QWidget* AppController::canvas() const { return canvas_; }

// Brings title, edited mark, status line, units and canvas in line with the session. It can be
// called at any time, as session events may arrive before makeWindow() has run, and then it does
// nothing.
void AppController::update() {
    if (!window_) return;
    // The document's name is shown as it is; only the name of a new project is an interface text.
    QString title = QString::fromStdString(session_.windowTitle());
    const QString suffix = QString::fromStdString(DocumentSession::windowTitleSuffix);
    static const QString untitled = QStringLiteral("Nowy projekt");
    // The translation has to come before the mark is inserted, because the comparison needs the
    // bare name followed by the suffix.
    if (title == untitled + suffix) title = uiText("Nowy projekt") + suffix;
    // The edited mark goes right after the document name.
    if (session_.project() && title.endsWith(suffix)) title.insert(title.size() - suffix.size(), QStringLiteral("[*]"));
    window_->setWindowTitle(title);
    window_->setWindowModified(session_.project() && session_.project()->changed());
    if (status_)
        status_->setText(session_.loading() ? uiText(session_.loadingText()) : QString::fromStdString(session_.shownStatus()));
    syncUnitsPopup();
    if (canvas_) canvas_->update();
}

void AppController::showLoading() {
    if (!window_) return;
    const std::optional<DocumentSession::Loading>& loading = session_.loading();
    loadProgress_->setVisible(loading.has_value());
    // The cancel button appears only for a load that can be stopped; with no load running both
    // widgets are hidden. update() then swaps the status text.
    loadCancel_->setVisible(loading && loading->cancellable);
    update();
}

// The begin and end calls must stay paired, so the error is caught between them and endUserEvent()
// also follows a failed command. Only exceptions derived from std::exception are caught; a command
// that threw anything else would skip the end call.
void AppController::run(const std::function<void()>& command) {
    session_.beginUserEvent();
    try {
        command();
    } catch (const std::exception& error) {
        session_.showError(error);
    }
    session_.endUserEvent();
}

// The table in command() takes methods without parameters, so the flag of saveProject() is fixed
// in these wrappers: false for save, true for saveAs.
void AppController::newProject() { session_.newProject(); }
void AppController::openProject() { session_.openProject(); }
void AppController::save() { session_.saveProject(false); }
void AppController::saveAs() { session_.saveProject(true); }
void AppController::exportCamBamFile() { session_.exportCamBamFile(); }
void AppController::setMillimeters() { session_.setMillimeters(); }
void AppController::undo() { session_.undo(); }
void AppController::redo() { session_.redo(); }

// The tree exists only after makeWindow(). Like the selection methods below, this does nothing
// before that.
void AppController::rebuild() {
    if (tree_) tree_->rebuild();
}

void AppController::selectShape(const std::string& id, bool extending) {
    if (tree_) tree_->tree().selectShape(id, extending);
}

void AppController::selectShapes(const ShapeIDSet& ids, bool extending) {
    if (tree_) tree_->tree().selectShapes(ids, extending);
}

void AppController::selectOperation(const xmlNode* element) {
    if (tree_) tree_->tree().selectOperation(element);
}

// Returns a reference, so without a tree it needs a list that outlives the call; the static empty
// one serves for that.
const std::vector<std::string>& AppController::selectionOrder() const {
    static const std::vector<std::string> none;
    return tree_ ? tree_->tree().selectionOrder : none;
}

void AppController::deleteSelection() {
    if (tree_) tree_->deleteSelection();
}

void AppController::deleteSelectionFromCanvas() {
    // The tree's rows are cleared first; in the other order the deletion would run with them still
    // in place.
    if (tree_) tree_->clearRows();
    deleteSelection();
}

void AppController::showWorkspaceHelp() { qv::showWorkspaceHelp(services_); }

void AppController::clipboard(std::string_view name) {
    // A text field being edited cuts, copies, pastes and selects its own text.
    QWidget* focus = QApplication::focusWidget();
    // The three editor classes share these method names but no base class that offers them, hence
    // the generic lambda. A name other than the first three means select all; command() passes
    // just the four clipboard names.
    auto apply = [name](auto* editor) {
        if (name == "cut") editor->cut();
        else if (name == "copy") editor->copy();
        else if (name == "paste") editor->paste();
        else editor->selectAll();
    };
    // With no focused widget the casts give null, and the command falls through to the drawing's
    // own cut, copy, paste or select all.
    if (auto* line = qobject_cast<QLineEdit*>(focus)) apply(line);
    else if (auto* text = qobject_cast<QTextEdit*>(focus)) apply(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) apply(plain);
    else if (name == "cut") cut();
    else if (name == "copy") copy();
    else if (name == "paste") paste();
    else selectAll();
}

bool AppController::confirmClose() { return session_.windowShouldClose(); }

void AppController::quit() {
    // A second call returns at once, and a refusal by the session leaves the flag unset, so the
    // program carries on and can be asked again.
    if (quitting_ || !session_.applicationShouldTerminate()) return;
    // Must be set before close(), which calls closeEvent() directly: with the flag still false the
    // user would be asked again and another quit would be scheduled.
    quitting_ = true;
    if (window_) window_->close();
    QCoreApplication::quit();
}

}  // namespace qv
