// The project tree widget: an item model over the plain tree nodes, the outline view with its Delete
// keys, CAM context menu and drag and drop, and the controller that keeps the view, the canvas selection
// and the session in step.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <QAbstractItemModel>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QTreeView>

#include "workspace/TreeItem.h"

namespace qv {

class DocumentSession;

// The symbol image of the icon set (the "questionmark.square" symbol when it has none), tinted.
QIcon treeSymbol(const std::string& symbol, const QColor& tint);
// The colour a tint stands for.
QColor treeTintColor(const TreeCellStyle& style);

// The rows of a ProjectTree: one column, reset as a whole by every rebuild.
class ProjectTreeModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit ProjectTreeModel(ProjectTree& tree, QObject* parent = nullptr) : QAbstractItemModel(parent), tree_(tree) {}

    static const TreeItem* item(const QModelIndex& index);
    QModelIndex indexOf(const TreeItem* item) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The one column, "Rysunek" (its header row is not shown).
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    void beginRebuild() { beginResetModel(); }
    void endRebuild() { endResetModel(); }

private:
    ProjectTree& tree_;
};

// The outline view of the project tree.
class TreeOutlineView final : public QTreeView {
    Q_OBJECT
public:
    explicit TreeOutlineView(QWidget* parent = nullptr);

    // What the Delete keys run; unset, they do nothing.
    std::function<void()> deleteSelection;
    // The CAM menu of a row; null for rows that get the default menu. Unset: every row gets it.
    std::function<QMenu*(const TreeItem&)> makeMenu;
    // The menu opened by the last right click, while it is open.
    QMenu* openMenu() const { return openMenu_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Only this very view's own drags are taken: a drag from another window or program names
    // operation positions of another document.
    bool ownDrag(const QDropEvent* event) const;

    QPointer<QMenu> openMenu_;
};

// The tree of the main window: owns the plain tree, its model and its view, rebuilds after every edit,
// reselects what was selected, and keeps the canvas selection following the tree's rows.
class TreeController final : public QObject {
    Q_OBJECT
public:
    // The session and the canvas selection outlive the controller; canvasChanged repaints the canvas.
    TreeController(DocumentSession& session, ShapeIDSet& canvasSelection, std::function<void()> canvasChanged,
                   QObject* parent = nullptr);
    ~TreeController() override;

    ProjectTree& tree() { return tree_; }
    ProjectTreeModel& model() { return model_; }
    TreeOutlineView* view() const { return view_; }

    // The command with that name as the main menu runs it; empty when it is not built. Context-menu
    // entries without a command are shown disabled.
    std::function<std::function<void()>(std::string_view)> commandFor;

    void rebuild() { tree_.rebuild(); }
    void deleteSelection();
    // Unselects every row without changing the canvas selection (the canvas's own delete uses it).
    void clearRows();
    // The CAM menu of the row (null for rows without one).
    QMenu* contextMenu(const TreeItem& item);

private:
    // Shows the tree's expansion, selection and scroll target in the view.
    void pushView();
    void pushExpansion();
    // The selection handler: the view's rows into the plain tree.
    void viewSelectionChanged();

    DocumentSession& session_;
    ProjectTree tree_;
    ProjectTreeModel model_;
    QPointer<TreeOutlineView> view_;
    std::function<void()> canvasChanged_;
    bool pushing_ = false;
};

}  // namespace qv
