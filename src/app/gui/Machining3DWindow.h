// The window "Obróbka 3D (STL / płaskorzeźba)": the scrolling form on the left, the shared mesh view on the
// right, the progress sheet of a run. It only mirrors Machining3DController.
#pragma once

#include <map>
#include <memory>
#include <string>

#include <QWidget>

#include "app/Machining3DController.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace qv {

class CAMSheet;
class MeshView;

// Without OpenGL (the offscreen platform) a plain dark area stands in for the view and GL is never touched.
class Machining3DWindow final : public QWidget {
    Q_OBJECT
public:
    // The pool runs the controller's work and must outlive the window.
    Machining3DWindow(DocumentSession& session, WorkerPool& pool, QWidget* parent = nullptr,
                      ReliefCache* reliefs = nullptr, ToolLibrary* tools = nullptr);
    ~Machining3DWindow() override;

    Machining3DController& controller() { return controller_; }

    // Controls by their form names ("rT", "fOver", "thickness" ...; "rough", "inside" ... for check boxes).
    QLineEdit* field(const std::string& name) const;
    QCheckBox* checkBox(const std::string& name) const;
    QComboBox* modelPopup() const { return modelPopup_; }
    // "rough", "finish", "rest".
    QComboBox* toolPopup(const std::string& pass) const;
    QComboBox* directionPopup() const { return direction_; }
    QPushButton* button(const std::string& title) const;
    QLabel* info() const { return info_; }
    QProgressBar* spinner() const { return spinner_; }
    // The sheet of the run under way; null when none.
    CAMSheet* sheet() const { return sheet_; }
    // Null without OpenGL.
    MeshView* meshView() const { return view_; }
    // The mesh on show; null before the first.
    const std::shared_ptr<const MeshBuffer>& mesh() const { return mesh_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The controller's state into the controls (without echoing edits back).
    void mirror();
    void showMesh(std::shared_ptr<const MeshBuffer> mesh, bool frame);

    WorkerPool& pool_;
    Machining3DController controller_;
    std::map<std::string, QLineEdit*> fields_;
    std::map<std::string, QCheckBox*> checks_;
    std::map<std::string, QPushButton*> buttons_;
    QComboBox* modelPopup_ = nullptr;
    QComboBox* roughTool_ = nullptr;
    QComboBox* finishTool_ = nullptr;
    QComboBox* restTool_ = nullptr;
    QComboBox* direction_ = nullptr;
    QLabel* info_ = nullptr;
    QProgressBar* spinner_ = nullptr;
    CAMSheet* sheet_ = nullptr;
    MeshView* view_ = nullptr;
    std::shared_ptr<const MeshBuffer> mesh_;
    bool mirroring_ = false;
};

}  // namespace qv
