// The window's side of a scripted capture run: the preamble on the project tree, the twenty scenarios
// driven through the controller's own commands, synthetic input sent to the canvas, the tree and the
// menu bar, and the pictures of the canvas, the window and the 3D views.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>

#include "app/UiCapture.h"
#include "document/V.h"

class QWidget;

namespace qv {

class AppController;
class TreeItem;

class UiCaptureDriver final : public UiCaptureHost {
public:
    // The controller and the queued form outlive the driver; the run's steps use the timers.
    UiCaptureDriver(AppController& controller, QueuedInputForm& form, Timers& timers, CapturePaths paths);
    ~UiCaptureDriver() override;

    // Starts the run of the named scenario (the launch calls it once, after the window shows).
    void start(const std::string& name);
    UiCaptureRun& run() { return run_; }

    bool busy() override;
    void preamble() override;
    void runScenario(const std::string& name) override;
    void clearEdited() override;
    void captureCanvas(const std::filesystem::path& file) override;
    void terminate() override;

    // What the launch runs to end the application; the tests replace it.
    std::function<void()> quit;

private:
    // ---- Helpers over the window.
    bool blankProject();
    std::vector<const TreeItem*> treeRows() const;  // depth first, every row (the tree is expanded)
    void expandTree();
    void selectRow(const TreeItem* item);
    const TreeItem* firstOperationRow() const;
    void click(const V& point);
    void capture(QWidget* widget, const std::filesystem::path& file);
    bool captureScene(QWidget* window3D, const std::filesystem::path& file);
    std::string statusText() const;
    int shapeCount() const;
    int operationCount() const;
    std::optional<std::string> lastShapeID() const;
    void queueAnswers(std::vector<std::string> answers);
    void command(const char* name);

    // ---- Scenarios.
    void adv();
    void distance();
    void keys();
    void window();
    void inches();
    void slotTogether();
    void generators();
    void sys();
    void dogbone();
    void sketch();
    void extrude();
    void typed();
    void movestep();
    void shapeinfo();
    void inspector();
    void treemenu();
    void part();
    void vcarve();
    void machining3d();
    void paths();
    void shoot();
    std::vector<std::string> toolRows() const;
    void generatorEdit(const std::string& kind, std::int64_t id);

    AppController& controller_;
    QueuedInputForm& form_;
    UiCaptureRun run_;
};

}  // namespace qv
