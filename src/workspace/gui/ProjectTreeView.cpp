// The project tree widget: rows, tinted symbol icons, the Delete keys, the CAM context menu, drag and
// drop inside the tree, and the selection shared with the canvas.
#include "workspace/gui/ProjectTreeView.h"

#include <algorithm>
#include <map>
#include <unordered_set>

#include <QContextMenuEvent>
#include <QDrag>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QSvgRenderer>

#include "app/DocumentSession.h"
#include "platform/Loc.h"
#include "platform/qt/LocTranslator.h"
#include "workspace/TreeCommands.h"
#include "workspace/TreeDrop.h"

namespace qv {

namespace {

// Presents the plain project tree as a Qt tree view and carries the user's actions back to it.
// TreeController owns the tree, the model and the view, and turns the tree's hooks into model
// resets and updates of the view's expansion, selection and scroll position. In the other
// direction, the view's signals become calls on the tree, and the pushing_ flag keeps the two
// directions from feeding each other. Drags travel as text encoded by TreeDrop, which also
// validates and carries out the drop. Model indexes hold raw TreeItem pointers, so none may be
// kept across a rebuild.
QString mimeType() {
    return QString::fromLatin1(TreeDrop::mimeType.data(), static_cast<qsizetype>(TreeDrop::mimeType.size()));
}

// The label colour of dimmed rows (hidden layers, disabled operations).
QColor tertiaryLabel() { return QColor(0, 0, 0, 77); }

// Indexes in the order of their rows: by the chain of row numbers from the top.
std::vector<int> rowPath(QModelIndex index) {
    // The third child of the first root pushes 2, then 0, and is reversed to {0, 2}. Vectors
    // compare element by element, so {0} < {0, 2} < {1}: a parent comes before its children and
    // they come before the next root.
    std::vector<int> path;
    for (; index.isValid(); index = index.parent()) path.push_back(index.row());
    std::reverse(path.begin(), path.end());
    return path;
}

}  // namespace

QColor treeTintColor(const TreeCellStyle& style) {
    switch (style.tint) {
        case TreeTint::orange: return QColor(255, 149, 0);
        case TreeTint::tertiary: return tertiaryLabel();
        case TreeTint::teal: return QColor(48, 176, 199);
        case TreeTint::blue: return QColor(0, 122, 255);
        // Leaves the switch for the colour carried by the style itself, whose components are
        // fractions from 0 to 1.
        case TreeTint::own: break;
    }
    return QColor::fromRgbF(static_cast<float>(style.color.red), static_cast<float>(style.color.green),
                            static_cast<float>(style.color.blue), static_cast<float>(style.color.alpha));
}

// The cache is shared by all callers, has no lock and is never emptied, so this belongs on the GUI
// thread, where pixmaps have to be drawn anyway.
QIcon treeSymbol(const std::string& symbol, const QColor& tint) {
    // Icons are drawn once per symbol and colour.
    static std::map<std::pair<std::string, QRgb>, QIcon> cache;
    // The key includes alpha, so the same symbol in a full and in a faded black gives two separate
    // icons.
    const auto key = std::make_pair(symbol, tint.rgba());
    if (const auto found = cache.find(key); found != cache.end()) return found->second;
    QString file = QStringLiteral(":/icons/") + QString::fromStdString(symbol) + QStringLiteral(".svg");
    // The substitute image is cached under the requested name, so a missing symbol costs the file
    // lookup only once per colour.
    if (!QFile::exists(file))
        file = QStringLiteral(":/icons/") + QString::fromLatin1(missingSymbol.data(), qsizetype(missingSymbol.size())) +
               QStringLiteral(".svg");
    QSvgRenderer renderer(file);
    QIcon icon;
    // The larger pixmap keeps a 16-pixel icon sharp on a screen with a scale factor of 2.
    for (const int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, size, size));
        // SourceIn replaces the drawing's own colours with the tint but keeps its coverage: an
        // edge pixel covered by half, under a tint with alpha 217, ends at about 108.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), tint);
        // Painting has to end before the pixmap is handed to the icon, as a pixmap should not be
        // copied while a painter is active on it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    cache.emplace(key, icon);
    return icon;
}

// ---- Model.

const TreeItem* ProjectTreeModel::item(const QModelIndex& index) {
    // Null stands for an invalid index, which callers read as the invisible root or the empty
    // area. The pointer is one that index() or indexOf() stored.
    return index.isValid() ? static_cast<const TreeItem*>(index.internalPointer()) : nullptr;
}

// Relies on item->row being the item's place among its siblings; otherwise the index would differ
// from the one index() makes for the same row.
QModelIndex ProjectTreeModel::indexOf(const TreeItem* item) const {
    if (!item) return {};
    return createIndex(item->row, 0, const_cast<TreeItem*>(item));
}

// An invalid parent selects among the roots. Anything out of range gives an invalid index instead
// of reading past the vector.
QModelIndex ProjectTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    if (const TreeItem* owner = item(parent)) {
        if (row >= static_cast<int>(owner->children.size())) return {};
        return createIndex(row, 0, owner->children[static_cast<size_t>(row)].get());
    }
    if (row >= static_cast<int>(tree_.roots().size())) return {};
    return createIndex(row, 0, tree_.roots()[static_cast<size_t>(row)].get());
}

QModelIndex ProjectTreeModel::parent(const QModelIndex& child) const {
    const TreeItem* node = item(child);
    // Roots have no parent item, so they answer with an invalid index, which is how Qt recognises
    // the top level.
    return node && node->parent ? indexOf(node->parent) : QModelIndex();
}

int ProjectTreeModel::rowCount(const QModelIndex& parent) const {
    // By Qt's convention only column 0 has children.
    if (parent.isValid() && parent.column() != 0) return 0;
    if (const TreeItem* owner = item(parent)) return static_cast<int>(owner->children.size());
    return static_cast<int>(tree_.roots().size());
}

int ProjectTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant ProjectTreeModel::data(const QModelIndex& index, int role) const {
    const TreeItem* node = item(index);
    if (!node) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            // Only titles marked as fixed go through uiText; others are shown as stored, so a name
            // is not altered if it happens to equal an interface text.
            return node->fixedTitle ? uiText(node->title) : QString::fromStdString(node->title);
        case Qt::DecorationRole: {
            const TreeCellStyle style = treeCellStyle(*node);
            return treeSymbol(style.symbol, treeTintColor(style));
        }
        case Qt::ForegroundRole:
            // Other rows return no colour, which leaves the choice to the view's palette.
            if (treeCellStyle(*node).dimmed) return tertiaryLabel();
            return {};
        case Qt::SizeHintRole: return QSize(-1, 22);
        default: return {};
    }
}

QVariant ProjectTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole) return uiText("Rysunek");
    return {};
}

Qt::ItemFlags ProjectTreeModel::flags(const QModelIndex& index) const {
    const TreeItem* node = item(index);
    // The invalid index is the area outside the rows. It has to accept drops, or a drop there
    // would be refused before TreeDrop could judge it.
    if (!node) return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    // startDrag filters by this flag, so other rows can be selected along with these but are left
    // out of the drag.
    if (node->operation || node->shape) flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList ProjectTreeModel::mimeTypes() const { return {mimeType()}; }

QMimeData* ProjectTreeModel::mimeData(const QModelIndexList& indexes) const {
    const Project* project = tree_.session().project();
    // A null result here or below makes startDrag give up before a drag begins.
    if (!project) return nullptr;
    QModelIndexList rows;
    for (const QModelIndex& index : indexes)
        if (index.column() == 0 && !rows.contains(index)) rows.push_back(index);
    // A selection may arrive in the order of clicking. Sorting makes the texts follow the tree
    // from top to bottom: clicking row 4 and then row 1 drags 1, 4.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return rowPath(a) < rowPath(b); });
    std::vector<std::string> texts;
    for (const QModelIndex& index : rows)
        if (const TreeItem* node = item(index))
            if (std::optional<std::string> text = TreeDrop::dragText(*project, *node)) texts.push_back(std::move(*text));
    if (texts.empty()) return nullptr;
    auto* data = new QMimeData;
    data->setData(mimeType(), QByteArray::fromStdString(TreeDrop::encode(texts)));
    return data;
}

// Asks the same validate as dropMimeData does but changes nothing, so the place offered during the
// drag and the place that takes the drop follow one rule. A row of -1 means onto the parent
// itself.
bool ProjectTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                       const QModelIndex& parent) const {
    if (!data || action != Qt::MoveAction || !data->hasFormat(mimeType())) return false;
    return TreeDrop::validate(TreeDrop::dragged(data->data(mimeType()).toStdString()), item(parent), row).has_value();
}

bool ProjectTreeModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                    const QModelIndex& parent) {
    if (!data || action != Qt::MoveAction || !data->hasFormat(mimeType())) return false;
    const std::vector<std::string> texts = TreeDrop::dragged(data->data(mimeType()).toStdString());
    // Validated again at the drop. With no target, accept is not called and the tree stays as it
    // is; otherwise its result tells whether the drop took place.
    const std::optional<TreeDrop::Target> target = TreeDrop::validate(texts, item(parent), row);
    return target && TreeDrop::accept(tree_, texts, *target);
}

// ---- View.

TreeOutlineView::TreeOutlineView(QWidget* parent) : QTreeView(parent) {
    setObjectName(QStringLiteral("projectTree"));
    setHeaderHidden(true);
    header()->setDefaultSectionSize(280);
    // Lets the view measure one row and use that height for the rest, so rows of differing heights
    // would be laid out wrongly.
    setUniformRowHeights(true);
    setIconSize(QSize(16, 16));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    // This mode also admits drags from outside; ownDrag in the three drag and drop handlers
    // narrows it to this view.
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setFrameShape(QFrame::NoFrame);
    // With this policy Qt delivers right clicks to contextMenuEvent.
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

void TreeOutlineView::keyPressEvent(QKeyEvent* event) {
    const bool deleteKey = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    // Shift is not in the list, so Shift+Delete also deletes, while Ctrl+Backspace goes on to the
    // base view.
    const Qt::KeyboardModifiers blocking = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (deleteKey && !(event->modifiers() & blocking)) {
        if (deleteSelection) deleteSelection();
        // Accepted even with no handler set, so the key goes no further.
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TreeOutlineView::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex index = indexAt(event->pos());
    const TreeItem* node = ProjectTreeModel::item(index);
    if (!node || !makeMenu) {
        QTreeView::contextMenuEvent(event);
        return;
    }
    // A right click outside the selection first selects that row alone, so the menu and the
    // selection agree. A click inside a multiple selection leaves it whole.
    if (!selectionModel()->isSelected(index)) {
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    QMenu* menu = makeMenu(*node);
    if (!menu) {
        QTreeView::contextMenuEvent(event);
        return;
    }
    // popup returns at once, so the menu has to delete itself when it closes. openMenu_ is a
    // QPointer and becomes null by itself at that point.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    openMenu_ = menu;
    menu->popup(event->globalPos());
    event->accept();
}

void TreeOutlineView::startDrag(Qt::DropActions) {
    // Our own drag: only the move is offered, and no rows are removed afterwards (the drop itself edits
    // the document and rebuilds the rows).
    QModelIndexList rows;
    for (const QModelIndex& index : selectedIndexes())
        if (model()->flags(index) & Qt::ItemIsDragEnabled) rows.push_back(index);
    QMimeData* data = model()->mimeData(rows);
    if (!data) return;
    auto* drag = new QDrag(this);
    // The drag takes ownership of the data.
    drag->setMimeData(data);
    // exec returns only when the drag has ended. The drop may have rebuilt the tree by then, so
    // the indexes in rows must not be used after this line.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

bool TreeOutlineView::ownDrag(const QDropEvent* event) const {
    // source() is null for a drag from another program, which therefore fails the first test.
    return event->source() == this && event->mimeData() && event->mimeData()->hasFormat(mimeType());
}

void TreeOutlineView::dragEnterEvent(QDragEnterEvent* event) {
    if (!ownDrag(event)) {
        event->ignore();
        return;
    }
    QTreeView::dragEnterEvent(event);
}

void TreeOutlineView::dragMoveEvent(QDragMoveEvent* event) {
    if (!ownDrag(event)) {
        event->ignore();
        return;
    }
    QTreeView::dragMoveEvent(event);
    // Where the drop is refused no line is drawn: the base view leaves the line of the last place that
    // took the drop, pointing where this drop would not go. The line is drawn only while dragging.
    setState(event->isAccepted() ? DraggingState : NoState);
    viewport()->update();
}

void TreeOutlineView::dropEvent(QDropEvent* event) {
    if (!ownDrag(event)) {
        event->ignore();
        return;
    }
    // The place as the drop indicator showed it: onto a row, between rows, or the empty area.
    const QModelIndex at = indexAt(event->position().toPoint());
    QModelIndex parent;
    int row = -1;
    // For the row at position 2 of a group, a drop above gives row 2 of that group, below gives
    // row 3, and onto it makes the item itself the parent with row -1. The empty area keeps the
    // invalid parent and -1.
    switch (dropIndicatorPosition()) {
        case QAbstractItemView::OnItem: parent = at; break;
        case QAbstractItemView::AboveItem: parent = at.parent(); row = at.row(); break;
        case QAbstractItemView::BelowItem: parent = at.parent(); row = at.row() + 1; break;
        case QAbstractItemView::OnViewport: break;
    }
    // The line goes before the drop runs: a refusal's alert must not show it still drawn behind it.
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    // Goes straight to the model instead of through the base class. A successful drop can rebuild
    // the tree, so at and parent are not to be used afterwards.
    const bool done = model()->dropMimeData(event->mimeData(), Qt::MoveAction, row, 0, parent);
    event->setDropAction(Qt::MoveAction);
    if (done) event->accept();
    else event->ignore();
}

// ---- Controller.

TreeController::TreeController(DocumentSession& session, ShapeIDSet& canvasSelection,
                               std::function<void()> canvasChanged, QObject* parent)
    : QObject(parent),
      session_(session),
      tree_(session, canvasSelection),
      model_(tree_),
      view_(new TreeOutlineView),
      canvasChanged_(std::move(canvasChanged)) {
    view_->setModel(&model_);
    view_->deleteSelection = [this] { deleteSelection(); };
    view_->makeMenu = [this](const TreeItem& item) { return contextMenu(item); };
    // The two hooks bracket the replacement of the items: the model has to announce the reset
    // while the old pointers are still valid and finish it once the new rows stand.
    tree_.hooks.willRebuild = [this] { model_.beginRebuild(); };
    tree_.hooks.didRebuild = [this] {
        model_.endRebuild();
        // A model reset collapses the view's rows, so the expansion is applied again from the
        // tree.
        pushExpansion();
    };
    tree_.hooks.viewChanged = [this] { pushView(); };
    tree_.hooks.canvasChanged = [this] {
        if (canvasChanged_) canvasChanged_();
    };
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { viewSelectionChanged(); });
    // The current row can move while the selection stays the same, so both signals are needed. One
    // click may run the handler twice; it reads the whole selection each time, not the difference.
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { viewSelectionChanged(); });
    connect(view_, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        // Expansion set by pushExpansion also emits this signal and must not be written back to
        // the tree.
        if (!pushing_) tree_.setExpanded(ProjectTreeModel::item(index), true);
    });
    connect(view_, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (!pushing_) tree_.setExpanded(ProjectTreeModel::item(index), false);
    });

    // Kept last: once the tree follows the session its hooks may fire, and they need the model,
    // the view and the connections above.
    tree_.followSession();
}

// The pointer is already null if a parent widget deleted the view first, and deleting null does
// nothing. Otherwise the view goes here, before the model it shows.
TreeController::~TreeController() { delete view_.data(); }

void TreeController::pushExpansion() {
    // pushView calls this with the flag already set. Restoring the old value, not false, keeps the
    // guard up for the rest of pushView.
    const bool was = pushing_;
    pushing_ = true;
    // Covers two levels, the roots and those of their children that have children; the expansion
    // of anything deeper is not pushed.
    for (const auto& root : tree_.roots()) {
        view_->setExpanded(model_.indexOf(root.get()), tree_.expanded.count(root.get()) > 0);
        for (const auto& group : root->children)
            if (!group->children.empty())
                view_->setExpanded(model_.indexOf(group.get()), tree_.expanded.count(group.get()) > 0);
    }
    pushing_ = was;
}

void TreeController::pushView() {
    // The view may have been deleted by its parent widget while the tree still reports changes.
    if (!view_) return;
    pushing_ = true;
    pushExpansion();
    // Neighbouring rows of one parent go in as one range: a selection of thousands of single-row ranges
    // makes every later question to the selection model slow.
    std::vector<const TreeItem*> sorted = tree_.selectedRows();
    // Sorting by parent address brings siblings together; the order of the groups does not matter.
    // std::less gives a valid order for unrelated pointers, which a plain < does not promise.
    std::sort(sorted.begin(), sorted.end(), [](const TreeItem* a, const TreeItem* b) {
        return a->parent != b->parent ? std::less<>()(a->parent, b->parent) : a->row < b->row;
    });
    QItemSelection selection;
    // Rows 2, 3, 4 and 7 of one parent become two ranges, 2 to 4 and 7 to 7. An empty selection
    // skips the loop, and the select below then clears the view.
    for (size_t first = 0; first < sorted.size();) {
        size_t last = first;
        while (last + 1 < sorted.size() && sorted[last + 1]->parent == sorted[first]->parent &&
               sorted[last + 1]->row == sorted[last]->row + 1)
            ++last;
        selection.select(model_.indexOf(sorted[first]), model_.indexOf(sorted[last]));
        first = last + 1;
    }
    QItemSelectionModel* rows = view_->selectionModel();
    rows->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // NoUpdate moves the current row without touching the selection that was just set.
    rows->setCurrentIndex(model_.indexOf(tree_.selectedItem()), QItemSelectionModel::NoUpdate);
    if (tree_.scrollTarget) view_->scrollTo(model_.indexOf(tree_.scrollTarget));
    pushing_ = false;
}

void TreeController::viewSelectionChanged() {
    // The change came from pushView or clearRows, and passing it on would overwrite the tree's
    // state with a half-finished one.
    if (pushing_) return;
    const QModelIndexList indexes = view_->selectionModel()->selectedRows();
    std::vector<const TreeItem*> now;
    now.reserve(static_cast<size_t>(indexes.size()));
    for (const QModelIndex& index : indexes) now.push_back(ProjectTreeModel::item(index));
    // Rows that stay selected keep their order; new rows follow in the view's order.
    const std::unordered_set<const TreeItem*> selectedNow(now.begin(), now.end());
    std::vector<const TreeItem*> rows;
    rows.reserve(now.size());
    std::unordered_set<const TreeItem*> kept;
    // If the tree held C, A and the view now reports A, B, C, this loop yields C, A and the next
    // one appends B. Inserting into kept also drops duplicates.
    for (const TreeItem* row : tree_.selectedRows())
        if (selectedNow.count(row) && kept.insert(row).second) rows.push_back(row);
    for (const TreeItem* row : now)
        if (kept.insert(row).second) rows.push_back(row);
    // May be null when the view has no current row.
    const TreeItem* current = ProjectTreeModel::item(view_->selectionModel()->currentIndex());
    tree_.setSelection(std::move(rows), current);
}

// The qualifier is required: the member of the same name hides the free function inside the class.
void TreeController::deleteSelection() { qv::deleteSelection(tree_); }

void TreeController::clearRows() {
    // Copied first because setSelection below makes the canvas selection follow the rows, and no
    // rows would mean nothing selected on the canvas. The copy is put back at the end.
    ShapeIDSet kept = tree_.canvasSelection();
    // Keeps viewSelectionChanged from reacting to the clearing; the tree is emptied explicitly two
    // lines further on.
    pushing_ = true;
    view_->selectionModel()->clearSelection();
    pushing_ = false;
    tree_.setSelection({});
    tree_.canvasSelection() = std::move(kept);
}

QMenu* TreeController::contextMenu(const TreeItem& item) {
    const std::vector<TreeMenuEntry> entries = treeMenuEntries(item);
    // Null sends contextMenuEvent to the base view's handling.
    if (entries.empty()) return nullptr;
    auto* menu = new QMenu(view_);
    menu->setObjectName(QStringLiteral("treeMenu"));
    for (const TreeMenuEntry& entry : entries) {
        // An entry with an empty title stands for a separator.
        if (entry.title.empty()) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(uiText(entry.title));
        // The object name holds the command's name, so an action can be found without depending on
        // its translated text.
        action->setObjectName(QString::fromStdString(entry.command));
        // The key is a bare letter in the entry: "d" becomes Ctrl+D.
        if (!entry.key.empty())
            action->setShortcut(QKeySequence(QStringLiteral("Ctrl+") + QString::fromStdString(entry.key).toUpper()));
        // A command this version does not have yet is shown disabled, never as a silent no-op.
        std::function<void()> command = commandFor ? commandFor(entry.command) : std::function<void()>();
        // The action keeps its own copy of the command, looked up when the menu was built, so a
        // later change of commandFor does not affect a menu that is already open.
        if (!command) action->setEnabled(false);
        else connect(action, &QAction::triggered, this, [command = std::move(command)] { command(); });
    }
    return menu;
}

}  // namespace qv
