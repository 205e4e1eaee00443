// The window "Część 3D z wyciągnięć": the feature and stock form with its info lines on the left, the
// shared mesh view of the finished part on the right. It only mirrors PartController.
#pragma once

#include <map>
#include <memory>
#include <string>

#include <QWidget>

#include "app/PartController.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace qv {

class MeshView;

// Closing hides the window; it keeps its controls and the user's view of the part for the next opening.
// Without OpenGL (the offscreen platform) a plain dark area stands in for the view.
class PartWindow final : public QWidget {
    Q_OBJECT
public:
    // The pool builds the preview and must outlive the window.
    PartWindow(DocumentSession& session, WorkerPool& pool, QWidget* parent = nullptr, ToolLibrary* tools = nullptr,
               ReliefCache* reliefs = nullptr);
    ~PartWindow() override;

    PartController& controller() { return controller_; }

    // "name", "depth", "thickness", "margin".
    QLineEdit* field(const std::string& name) const;
    QComboBox* featurePopup() const { return featurePopup_; }
    QComboBox* kindPopup() const { return kind_; }
    QComboBox* toolPopup() const { return tools_; }
    QPushButton* button(const std::string& title) const;
    QLabel* info() const { return info_; }
    // The label of "depth", "thickness" or "margin": its unit is the one the field is read in.
    QLabel* unitLabel(const std::string& field) const;
    QProgressBar* spinner() const { return spinner_; }
    // Null without OpenGL.
    MeshView* meshView() const { return view_; }
    // The mesh on show; null before the first.
    const std::shared_ptr<const MeshBuffer>& mesh() const { return mesh_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void mirror();
    void showMesh(std::shared_ptr<const MeshBuffer> mesh, bool frame);

    WorkerPool& pool_;
    PartController controller_;
    std::map<std::string, QLineEdit*> fields_;
    std::map<std::string, QPushButton*> buttons_;
    std::map<std::string, QLabel*> unitLabels_;
    DisplayUnit labelledIn_ = DisplayUnit::mm;
    QComboBox* featurePopup_ = nullptr;
    QComboBox* kind_ = nullptr;
    QComboBox* tools_ = nullptr;
    QLabel* info_ = nullptr;
    QProgressBar* spinner_ = nullptr;
    MeshView* view_ = nullptr;
    std::shared_ptr<const MeshBuffer> mesh_;
    bool mirroring_ = false;
};

}  // namespace qv
