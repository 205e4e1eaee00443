// The stock preview window: thickness, margin and V angle fields, recompute, the simulation's figures and
// the simulated block in the shared mesh view.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "nc/StockPreview.h"
#include "platform/Loc.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace qv {

class MeshView;

// Opens for finished programs and a title, starts its first simulation itself; the caller shows it.
// Without OpenGL (the offscreen platform) the window has its fields and text and a plain dark area in
// place of the view, and never calls GL.
class StockPreviewController final : public QWidget {
    Q_OBJECT
public:
    // The pool runs the simulations and must outlive the window; results come back through mainThread.
    // The stock warnings of the run stand with every simulation's figures.
    StockPreviewController(std::vector<NCProgram> programs, const Loc::Named& title, Settings& settings,
                           ToolSnapshot tools, MainThread& mainThread, WorkerPool& pool, QWidget* parent = nullptr,
                           std::vector<std::string> stockWarnings = {});
    ~StockPreviewController() override;

    // "Przelicz" (also Return): checks the fields and starts a new simulation.
    void recompute();
    // "Dom": the oblique view from the front right; "Góra": straight down with +Y up.
    void viewHome();
    void viewTop();

    StockPreviewModel& model() { return *model_; }
    QLineEdit* thicknessField() const { return thicknessField_; }
    QLineEdit* marginField() const { return marginField_; }
    QLineEdit* angleField() const { return angleField_; }
    QLabel* info() const { return info_; }
    QProgressBar* spinner() const { return spinner_; }
    QPushButton* recomputeButton() const { return recomputeButton_; }
    // Null without OpenGL.
    MeshView* meshView() const { return view_; }
    // The mesh on show; null before the first result.
    const std::shared_ptr<const MeshBuffer>& mesh() const { return mesh_; }

private:
    void finish(const StockPreview::Outcome& outcome);

    std::vector<std::string> names_;  // the names the title holds, shown as given
    std::unique_ptr<StockPreviewModel> model_;
    QLineEdit* thicknessField_ = nullptr;
    QLineEdit* marginField_ = nullptr;
    QLineEdit* angleField_ = nullptr;
    QLabel* info_ = nullptr;
    QProgressBar* spinner_ = nullptr;
    QPushButton* recomputeButton_ = nullptr;
    MeshView* view_ = nullptr;
    std::shared_ptr<const MeshBuffer> mesh_;
};

}  // namespace qv
