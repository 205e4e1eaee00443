// The one application object of the desktop program: the main window with its menu bar and status line,
// driving the edit session (app/DocumentSession.h) from menu actions and showing its state.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QObject>
#include <QMenuBar>
#include <QPointer>

#include "app/DocumentSession.h"

class QAction;
class QPushButton;
class QLabel;
class QSplitter;

namespace qv {

class AppController;
class DrawingView;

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
public:
    // The services outlive the controller (the GUI start owns them; the tests pass headless ones).
    explicit AppController(PlatformServices services, QObject* parent = nullptr);
    ~AppController() override;

    DocumentSession& session() { return session_; }
    MainWindow* window() const { return window_; }
    QLabel* status() const { return status_; }
    QWidget* canvas() const;
    // The drawing canvas; null before the window is made.
    DrawingView* drawingView() const { return canvas_; }
    QSplitter* mainSplit() const { return split_; }
    QMenuBar* menuBar() const { return menuBar_; }
    // The menu action with that title in the named menu; null when none.
    QAction* action(const QString& menu, const QString& title) const;
    // Ctrl+Y: redo through the window, the menu shows no item for it.
    QAction* redoShortcut() const { return redoShortcut_; }

    // Launch: menu (with the settings migration), window, the first document, the window in front.
    void applicationDidFinishLaunching(const std::vector<std::string>& arguments);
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
    // Quits after the unsaved-changes question (not asked again when the window was closed with it).
    void terminate();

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

    // Title, edited mark and status line from the session.
    void update();

    // The window asks before closing; true when it may close.
    bool windowShouldClose();
    bool terminating() const { return terminating_; }

private:
    // Runs a command as one user event: its edits undo together.
    void run(const std::function<void()>& command);
    // The command behind a menu item; empty when it is not built in this version.
    std::function<void()> command(std::string_view name);
    void clipboard(std::string_view name);
    // Gives the canvas its reach into the controller's commands.
    void connectCanvas();

    PlatformServices services_;
    DocumentSession session_;
    QPointer<MainWindow> window_;
    QPointer<QMenuBar> menuBar_;
    QLabel* status_ = nullptr;
    DrawingView* canvas_ = nullptr;
    QSplitter* split_ = nullptr;
    QAction* redoShortcut_ = nullptr;
    std::map<QString, QMenu*> menus_;
    bool terminating_ = false;
};

}  // namespace qv
