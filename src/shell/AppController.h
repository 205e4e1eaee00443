// The one application object of the desktop program: the main window with its menu bar and status line,
// driving the edit session (app/DocumentSession.h) from menu actions and showing its state.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QObject>
#include <QMenuBar>
#include <QPointer>

#include "app/DocumentSession.h"
#include "app/gui/CAMWindows.h"
#include "app/EditCommands.h"
#include "app/LayoutCommands.h"
#include "app/Model3DCommands.h"
#include "interchange/gui/CompareWindow.h"
#include "platform/Loc.h"
#include "workspace/TreeItem.h"

class QAction;
class QComboBox;
class QKeyEvent;
class QFrame;
class QProgressBar;
class QPushButton;
class QToolButton;
class QLabel;
class QSplitter;

namespace qv {

class AppController;
class DraftingBar;
class DraftingCommands;
class SketchEditCommands;
class StockPreviewController;
class Machining3DWindow;
class PartWindow;
class ScriptWindow;
class WorkerPool;
class DimensionTool;
class ConstraintTools;
class DimensionCommands;
class SetupCommands;
class ToolLibraryWindow;
struct DraftMeasurement;
struct FilletCorner;
class DrawingView;
class InterchangeCommands;
class LeftPanel;
class ManualWindow;
class TreeController;
class UiCaptureDriver;

// The main window: closing it asks the controller first.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(AppController& controller);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    AppController& controller_;
};

class AppController final : public QObject {
    Q_OBJECT
    friend class UiCaptureDriver;  // a scripted capture run drives the commands as the menus do

public:
    // The services outlive the controller (the GUI start owns them; the tests pass headless ones); the
    // options go to the session.
    explicit AppController(PlatformServices services, SessionOptions options = {}, QObject* parent = nullptr);
    ~AppController() override;

    DocumentSession& session() { return session_; }
    MainWindow* window() const { return window_; }
    QLabel* status() const { return status_; }
    QWidget* canvas() const;
    // The drawing canvas; null before the window is made.
    DrawingView* drawingView() const { return canvas_; }
    QSplitter* mainSplit() const { return split_; }
    // The drafting commands and the drafting bar; null before the window is made.
    DraftingCommands* drafting() const { return drafting_.get(); }
    DraftingBar* draftingBar() const { return draftingBar_; }
    // After the click that finished a measurement: the distance dialog on the next turn of the event
    // loop, as one user event; nothing runs once the controller is gone.
    void postMeasuredDistance(const DraftMeasurement& measurement, const std::string& moving,
                              const std::optional<std::string>& fixed);
    QMenuBar* menuBar() const { return menuBar_; }
    // The menu action with that title in the named menu; null when none.
    QAction* action(const QString& menu, const QString& title) const;
    // Ctrl+Y: redo through the window, the menu shows no item for it.
    QAction* redoShortcut() const { return redoShortcut_; }
    // Gives a window of the project the main menu's keys and Ctrl+Y, so that they act on the project while
    // it is in front. A key the window has for itself (its own shortcut or action) stays its own, and so do
    // the clipboard keys (they act on what the window in front shows). Each window once; every window
    // other than the main window and the dialogs gets them when it is first shown, with Ctrl+W to close it.
    void shareMenuKeys(QWidget* window);
    // The main menu's items with a key, clipboard items left out, and Ctrl+Y: what other windows share.
    std::vector<QAction*> menuKeyActions() const;
    // The key as typed, and for a character other than a letter typed with Shift ("?") also as the menu
    // writes it (without the Shift); a key that is no character (Delete, the arrows) keeps its Shift.
    static QList<QKeySequence> typedKeys(const QKeyEvent& key);
    // The menu item the key fires in that window (the main window or one that shares the keys); null for
    // another key.
    QAction* menuKeyIn(QWidget* window, const QKeyEvent& key) const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Starts the program once the QApplication exists: menu (with the settings migration), window,
    // the first document, then shows the window in front.
    void start(const std::vector<std::string>& arguments);
    void makeMenu();
    void makeWindow();
    // Called with the window as soon as it exists (dialogs open over it).
    std::function<void(QWidget*)> windowMade;

    // Appends an item to a menu: the title, what it runs (as one user event; none: disabled) and the
    // key equivalent with Ctrl (a capital letter adds Shift).
    QAction* menu(QMenu* menu, std::string_view title, std::function<void()> action, std::string_view key = "");
    // A push button with the title that runs the action as one user event.
    QPushButton* button(std::string_view title, std::function<void()> action);

    // ---- Commands of the menu.
    void newProject();
    void openProject();
    void save();
    void saveAs();
    void exportCamBamFile();
    void setMillimeters();
    void undo();
    void redo();
    // Typed edits, switches and the shape clipboard (app/EditCommands.h), applied to the canvas.
    void addRect();
    void addCircle();
    void addPolyline();
    void duplicateShapes();
    void transformShapes();
    void scaleSelection();
    void rotateSelection();
    void moveSelection();
    void toggleLayer();
    void toggleOperation();
    void copy();
    void cut();
    void paste();
    void selectAll();
    void flipSelectionHorizontally() { flipSelection(true); }
    void flipSelectionVertically() { flipSelection(false); }
    void flipSelection(bool horizontal);
    // View switches, not edits: objects on hidden layers drawn or not; the drawn toolpath dropped.
    void hidden();
    void clearPath();
    EditCommands& edits() { return edits_; }
    // Quits the application after the unsaved-changes question (not asked again when the window was
    // closed with it).
    void quit();

    // ---- Generators, replication, holding tabs and the flip frame (AppControllerGenerators.cpp).
    // The submenu "Generatory": the five part generators, the slot-together parts, editing a generated part.
    QMenu* generatorsMenu(QWidget* parent);
    LayoutCommands& layout() { return layout_; }

    // ---- Language menu (LanguageMenu.cpp).
    // The submenu "Język / Language": "Polski" and each language with a table in the folder, the
    // running one checked.
    QMenu* languageMenu(QWidget* parent, const std::optional<std::filesystem::path>& tables = Loc::resourceDir());
    // Writes the entry's language to the settings and offers to restart; an entry without a code is ignored.
    void chooseLanguage(const QAction* entry);
    // Starts the program again by its absolute path; true when it started. Tests replace it.
    std::function<bool(const QString& program)> startProgram;
    // ---- View commands (ViewCommands.cpp).
    void fit();
    void topView();
    void isoView();
    void frontView();
    void rightView();
    void navOrbit();
    void navPan();
    void navZoom();
    void navNone();
    void toggleWheelZoom();

    // ---- Icon toolbar and units pop-up (IconToolbar.cpp).
    // One toolbar button: the symbol icon, the tooltip, and the named command (disabled when this
    // version has none); the object name is the command's.
    QToolButton* iconButton(std::string_view symbol, std::string_view tooltip, std::string_view command);
    QFrame* toolbarSeparator();
    // The two rows of the icon toolbar with the units pop-up.
    QWidget* makeIconToolbar();
    // The units pop-up's choice becomes the display unit; the pop-up shows the display unit.
    void changeUnits();
    void syncUnitsPopup();
    QComboBox* unitsPopup() const { return unitsPopup_; }

    // Title, edited mark and status line from the session; the progress text while a load runs.
    void update();
    // The progress line of a background load (null before the window is made).
    QProgressBar* loadProgress() const { return loadProgress_; }
    QToolButton* loadCancel() const { return loadCancel_; }

    // ---- The project tree and the shared selection (null before the window is made).
    TreeController* projectTree() const { return tree_; }
    void rebuild();
    void selectShape(const std::string& id, bool extending = false);
    void selectShapes(const ShapeIDSet& ids, bool extending);
    void selectOperation(const xmlNode* element);
    // The shape ids in the order the user picked them.
    const std::vector<std::string>& selectionOrder() const;
    // Deletes the tree's selected operations and objects, or the canvas selection when no row is selected.
    void deleteSelection();
    // The canvas's delete: the tree rows are let go first, so the canvas selection is what goes.
    void deleteSelectionFromCanvas();
    void showWorkspaceHelp();
    // "Instrukcja obsługi": the manual in the program's own window, made on first use and kept, shown from
    // its beginning; the error alert when the resources lack it.
    void openManual();
    ManualWindow* manualWindow() const;

    // ---- CAM runs (AppControllerCAM.cpp): the runner, its sheet while a run is shown, the NC preview.
    CAMRunner& cam() { return *cam_; }
    CAMSheet* camSheet() const { return camSheet_; }
    NCPreviewWindow* ncPreview() const { return ncPreview_; }
    // The tree menu's runs of the selected operation, part or project: toolpaths only, or the G-code.
    void toolpathsForTreeSelection();
    void gcodeForTreeSelection();

    // ---- The stock preview and its commands (AppControllerStock.cpp).
    // Ctrl+3: asks which CAM part to simulate when it must and runs it for the preview.
    void simulateStock();
    // The tree menu's simulation of the selected operation, part or project.
    void simulateTreeSelection();
    // Opens the stock preview for finished programs (replacing the one open), in front; it simulates
    // them itself and shows the run's stock warnings with its figures. The V-carving and setup dialogs
    // call it as they are. The programs are handed over, not copied.
    void showStockPreview(std::vector<NCProgram> programs, const Loc::Named& title,
                          const std::vector<std::string>& stockWarnings = {});
    // The preview window held now; null before the first.
    StockPreviewController* stockPreview() const { return stockPreview_.get(); }
    void toggleArcFitting();
    // The 3D machining window, made on first use and kept: refills its model list, chooses the model
    // (none: keeps its choice) and brings it to the front. Its runs' moves go to the canvas. A project
    // without models gets the alert "Brak modelu 3D" offering the two imports instead; no project, nothing.
    void openMachining3D(std::optional<std::int64_t> model = std::nullopt);
    // The window held now; null before the first opening.
    Machining3DWindow* machining3D() const { return machining3D_.get(); }
    // ---- 2.5D extrusions (AppControllerExtrude.cpp).
    // The extrusion form for the contours selected on the canvas; a new feature goes to the part window.
    void extrudeSelection();
    // Shows the part window on the feature (none: the one it shows); without features, the message.
    void openPartWindow(std::optional<std::int64_t> select = std::nullopt);
    // The part window held now; null before the first opening.
    PartWindow* partWindow() const { return partWindow_.get(); }
    // The menu's and toolbar's 3D machining: the window without a model choice, or the import offer.
    void openMachining3DWindow();
    // A model just added: the canvas framed, its size in the status line, the 3D machining window on it.
    void showModel3D(std::int64_t id);
    // The 3D imports through their placement forms: an STL file (from the open panel or given) and a
    // picture turned into a relief.
    void importSTLFile();
    void importSTL(const std::filesystem::path& file);
    void importReliefImage();
    // ---- Machining setup (AppControllerSetup.cpp): the new-operation form, holding tabs, the feeds
    // calculator, the tool library window, library tools, text as contours and V-carving.
    void createCAM(int preset);
    void configureTabs();
    void feedsCalculator();
    void showToolLibrary();
    void applyLibraryTool();
    void addTextOutline();
    void vCarveSelection();
    SetupCommands& setupCommands();
    // The tool library window; null before it is first shown.
    ToolLibraryWindow* toolLibraryWindow() const;
    // The display unit changed: the tool library window is built again for its column titles.
    void toolLibraryUnitChanged();

    // ---- The left panel (AppControllerPanels.cpp; null before the window is made).
    // The tabs, the project tree given and the System tree above the inspector.
    LeftPanel* makeLeftPanel(QWidget* treeView);
    LeftPanel* leftPanel() const { return leftPanel_; }
    // Rebuilds the inspector's rows from the tree's selection (the display unit changed).
    void refillInspector();

    // ---- Dimensions, constraints and links on the canvas (AppControllerDimensions.cpp; null before the
    // window is made).
    DimensionCommands* dimensions() const { return dimensionCommands_.get(); }
    ConstraintTools* constraintTools() const { return constraintTools_.get(); }
    DimensionTool* dimensionTool() const { return dimensionTool_.get(); }
    // ---- DXF and the CamBam round trip (AppControllerInterchange.cpp).
    InterchangeCommands& interchange();
    // The window of the last comparison; null when none is kept.
    CompareWindow* compareWindow() const { return compareWindow_; }
    // ---- The project script (AppControllerScript.cpp): the window, made on first use and kept, filled
    // from the project and brought to the front; nothing without a project.
    void openScriptWindow();
    ScriptWindow* scriptWindow() const { return scriptWindow_.get(); }

    // What the main window's closeEvent asks first: the unsaved-changes question; true when it may close.
    bool confirmClose();
    bool quitting() const { return quitting_; }

    // ---- The fillet tool's radius field (AppControllerSketchEdits.cpp).
    // Opens the canvas's in-place field beside the corner with the last radius; its Enter and a click on
    // the canvas commit it.
    void openFilletEditor(const FilletCorner& corner);
    // Rounds the corner of the open radius field (target key "fillet:" and the index) with its radius.
    void commitFilletEditor();

private:
    // Runs a command as one user event: its edits undo together.
    void run(const std::function<void()>& command);
    // The command behind a menu item; empty when it is not built in this version.
    std::function<void()> command(std::string_view name);
    void clipboard(std::string_view name);
    // The CAM commands of the menus; empty for another name.
    std::function<void()> camCommand(std::string_view name);
    // The generator, replication, tab and flip-frame commands; empty for another name.
    std::function<void()> layoutCommand(std::string_view name);
    LayoutContext layoutContext() const;
    // The machining setup commands of the menus; empty for another name.
    std::function<void()> setupCommand(std::string_view name);
    // Gives the runner its sheet, preview, toolpath and overlap question in this window.
    void connectCAM();
    // The stock preview's commands; empty for another name.
    std::function<void()> stockCommand(std::string_view name);
    // The drafting commands over the canvas and their bar, placed into the holder.
    void makeDraftBar(QWidget* holder);
    std::function<void()> draftingCommand(std::string_view name);
    // The trim, extend, join and offset commands over the canvas, and their click and preview on it.
    void makeSketchEdits();
    std::function<void()> sketchEditCommand(std::string_view name);
    // The dimension, constraint and link tools over the canvas, their calls, drawing and value field.
    void makeDimensions();
    std::function<void()> dimensionCommand(std::string_view name);
    // The canvas selection and the tree row a command starts from, and what it leaves for the canvas.
    EditContext editContext() const;
    void apply(const EditOutcome& outcome);
    // Gives the canvas its reach into the controller's commands.
    void connectCanvas();
    // Gives the canvas its drafting calls and the drafting commands their reach into the tree.
    void connectDrafting();
    // Shows or hides the progress line as the session's background load starts and ends.
    void showLoading();
    // The DXF and round-trip commands of the menus; empty for another name.
    std::function<void()> interchangeCommand(std::string_view name);

    PlatformServices services_;
    DocumentSession session_;
    EditCommands edits_{session_};
    LayoutCommands layout_{session_, [] { return ToolLibrary::shared().snapshot(); }};
    QPointer<MainWindow> window_;
    QPointer<QMenuBar> menuBar_;
    QLabel* status_ = nullptr;
    QProgressBar* loadProgress_ = nullptr;
    QToolButton* loadCancel_ = nullptr;
    DrawingView* canvas_ = nullptr;
    std::unique_ptr<DraftingCommands> drafting_;
    std::unique_ptr<SketchEditCommands> sketchEdits_;
    DraftingBar* draftingBar_ = nullptr;
    QComboBox* unitsPopup_ = nullptr;
    TreeController* tree_ = nullptr;
    LeftPanel* leftPanel_ = nullptr;
    QSplitter* split_ = nullptr;
    QAction* redoShortcut_ = nullptr;
    std::map<QString, QMenu*> menus_;
    std::unique_ptr<CAMRunner> cam_;
    QPointer<CAMSheet> camSheet_;
    QPointer<NCPreviewWindow> ncPreview_;
    // The preview's simulations run on this pool, which outlives the preview: closing it never waits.
    std::unique_ptr<WorkerPool> previewPool_;
    std::unique_ptr<StockPreviewController> stockPreview_;
    // The 3D machining window's runs and model views; the pool outlives the window.
    std::unique_ptr<WorkerPool> machiningPool_;
    std::unique_ptr<Machining3DWindow> machining3D_;
    // The part window's previews; the pool outlives the window.
    std::unique_ptr<WorkerPool> partPool_;
    std::unique_ptr<PartWindow> partWindow_;
    // Showing models and opening the 3D machining window (AppControllerStock.cpp); made on first use.
    std::unique_ptr<Model3DCommands> model3DCommands_;
    Model3DCommands& model3DCommands();
    void showMachining3DWindow(std::optional<std::int64_t> model);
    std::unique_ptr<ModelImports> modelImports_;  // made on first use
    std::unique_ptr<SetupCommands> setup_;
    QPointer<ToolLibraryWindow> toolLibraryWindow_;
    bool quitting_ = false;
    std::unique_ptr<DimensionTool> dimensionTool_;
    std::unique_ptr<ConstraintTools> constraintTools_;
    std::unique_ptr<DimensionCommands> dimensionCommands_;
    std::unique_ptr<InterchangeCommands> interchange_;
    QPointer<CompareWindow> compareWindow_;
    // The script window's command; empty for another name.
    std::function<void()> scriptCommand(std::string_view name);
    // A script run was applied: the 3D windows follow the document.
    void scriptRunApplied();
    // The script window's runs go on this pool, which outlives the window.
    std::unique_ptr<WorkerPool> scriptPool_;
    std::unique_ptr<ScriptWindow> scriptWindow_;
    std::unique_ptr<ManualWindow> manualWindow_;
};

}  // namespace qv
