// The left panel of the main window: the "Rysunek" / "System" switch over the project tree or the
// read-only System tree, and below a split the inspector with its order controls, heading and subtitle.
#pragma once

#include <functional>
#include <memory>

#include <QWidget>

#include "workspace/Inspector.h"
#include "workspace/SystemTree.h"

class QCheckBox;
class QLabel;
class QSplitter;
class QTabBar;
class QToolButton;
class QTreeWidget;

namespace qv {

class CanvasState;
class DocumentSession;
class InspectorTable;
class InspectorTableModel;
class ProjectTree;

class LeftPanel final : public QWidget {
    Q_OBJECT
public:
    // The session, tree and canvas state outlive the panel; `treeView` is the project tree's widget;
    // `tools` gives the tool library as it is now; `run` runs an edit or command as one user event; `help`
    // shows the workspace help.
    LeftPanel(DocumentSession& session, ProjectTree& tree, QWidget* treeView, const CanvasState& canvas,
              std::function<ToolSnapshot()> tools, std::function<void(const std::function<void()>&)> run,
              std::function<void()> help, QWidget* parent = nullptr);
    ~LeftPanel() override;

    Inspector& inspector() { return *inspector_; }
    // Rebuilds the rows from the tree's selection (after a change of the display unit).
    void refillInspector();

    QTabBar* leftTabs() const { return leftTabs_; }
    QTreeWidget* systemTree() const { return systemTree_; }
    QSplitter* leftSplit() const { return leftSplit_; }
    InspectorTable* table() const { return table_; }
    QCheckBox* advancedToggle() const { return advancedToggle_; }
    QToolButton* categoriesButton() const { return categories_; }
    QToolButton* alphabeticalButton() const { return alphabetical_; }
    QLabel* heading() const { return heading_; }
    QLabel* subtitle() const { return subtitle_; }

    // The tab switch: the System tree is rebuilt each time its tab is chosen; "Rysunek" rebuilds nothing.
    void switchLeftTab();
    void rebuildSystemTree();
    // How many times the System tree was rebuilt.
    int systemRebuilds() const { return systemRebuilds_; }

private:
    void showInspector();
    void changeInspectorOrder(bool fromOrderControl);

    DocumentSession& session_;
    ProjectTree& tree_;
    const CanvasState& canvas_;
    std::unique_ptr<Inspector> inspector_;
    std::unique_ptr<InspectorTableModel> model_;
    QWidget* treeView_ = nullptr;
    QTabBar* leftTabs_ = nullptr;
    QTreeWidget* systemTree_ = nullptr;
    QSplitter* leftSplit_ = nullptr;
    InspectorTable* table_ = nullptr;
    QCheckBox* advancedToggle_ = nullptr;
    QToolButton* categories_ = nullptr;
    QToolButton* alphabetical_ = nullptr;
    QLabel* heading_ = nullptr;
    QLabel* subtitle_ = nullptr;
    int systemRebuilds_ = 0;
};

}  // namespace qv
