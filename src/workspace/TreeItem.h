// The project tree without its widget: the nodes ("Warstwy" with layers and objects, "Obróbka skrawaniem"
// with parts and operations), their icons, the expansion and row selection, and the one selection shared
// by tree, canvas and inspector.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "document/Color.h"
#include "document/Operation.h"
#include "document/Shape.h"
#include "document/XmlTypes.h"

namespace qv {

// Whether a layer's name is one the program gives the layer itself and keeps as it is in the file (the
// two-sided frame's layer, by which the frame is found again, and the scripts' layer): such a name shows in
// the interface language.
bool isProgramLayerName(std::string_view name);

class DocumentSession;
class Project;

using ShapeIDSet = std::set<std::string, std::less<>>;

// One node of the project tree. Nodes are made afresh by every rebuild and never outlive the views of
// the project they were made from; the layer and part elements are the document's own, compared by
// identity. At most one of shape, operation, layer and part is set; machining only on the root that
// holds the parts.
class TreeItem {
public:
    explicit TreeItem(std::string title) : title(std::move(title)) {}
    TreeItem(const TreeItem&) = delete;
    TreeItem& operator=(const TreeItem&) = delete;

    const std::string title;
    // Whether the title is an interface text (a root, the name given to a nameless layer or part) rather
    // than a name from the document, which is shown as it is.
    bool fixedTitle = false;
    std::vector<std::unique_ptr<TreeItem>> children;
    std::optional<Shape> shape;
    std::optional<Operation> operation;
    xmlNode* layer = nullptr;
    xmlNode* part = nullptr;
    bool machining = false;
    // Where the node sits, for the item model: its parent (null on a root) and its index there.
    TreeItem* parent = nullptr;
    int row = 0;

    TreeItem& append(std::unique_ptr<TreeItem> item);
};

// How a row's icon is tinted.
enum class TreeTint {
    own,       // the colour in TreeCellStyle::color
    orange,    // the system orange
    tertiary,  // the tertiary label colour
    teal,      // the system teal
    blue,      // the system blue
};

// The icon and label of a row: a symbol image name, its tint, and whether the row is dimmed.
struct TreeCellStyle {
    std::string symbol;
    TreeTint tint = TreeTint::own;
    Color color;
    bool dimmed = false;
};

// The symbol that stands in for one the icon set does not have.
inline constexpr std::string_view missingSymbol = "questionmark.square";

TreeCellStyle treeCellStyle(const TreeItem& item);

// A layer's colour from its "color" attribute: the first three of the comma-separated decimal numbers
// (blanks and tabs around each allowed, pieces that do not read dropped) on the 0 … 255 scale, not
// clamped; none (the caller shows system blue) with fewer than three.
std::optional<Color> layerColor(const xmlNode* layer);

// A layer shown as hidden ("○ " and a dimmed row): its visible attribute is exactly "false" (so "False"
// still counts as shown).
bool layerHidden(const xmlNode* layer);

// The tree of the open project with the state of its view. The widget mirrors this state: it shows
// roots(), expands the nodes in `expanded`, selects `selectedRows` and scrolls to `scrollTarget`; the
// user's own clicks come back through setSelection() and setExpanded().
class ProjectTree {
public:
    // The session outlives the tree; canvasSelection is the canvas's set of selected shape ids.
    ProjectTree(DocumentSession& session, ShapeIDSet& canvasSelection)
        : session_(session), canvasSelection_(canvasSelection) {}
    ProjectTree(const ProjectTree&) = delete;
    ProjectTree& operator=(const ProjectTree&) = delete;

    // What the widget does when the tree changes: before and after the nodes are replaced (a model
    // reset), and after a selecting operation set rows, expansion and scrolling. selectionChanged follows
    // every change of the selected rows, a rebuild's emptying included (the inspector refills).
    struct Hooks {
        std::function<void()> willRebuild;
        std::function<void()> didRebuild;
        std::function<void()> viewChanged;
        std::function<void()> canvasChanged;
        std::function<void()> selectionChanged;
    };
    Hooks hooks;

    // Rebuilds the nodes from the open project: roots open, layers collapsed, parts expanded, nothing
    // selected. Ids that no longer name an object leave the canvas selection and the pick order, so an
    // id reused by a later object is never selected by accident. Nothing happens (false) without an open
    // project.
    bool rebuild();
    // Follows the session from now on: a kept edit rebuilds the tree and selects again what the session
    // remembered; undo and redo empty the canvas selection and rebuild without selecting; a refused edit
    // keeps the selected rows and the canvas selection as they were. Edits, undo, redo and refusals keep
    // the roots, layers and parts the user opened or closed (a row the tree did not have before shows as a
    // rebuild shows it); another document starts as rebuild() leaves it. The session may outlive the tree.
    void followSession();
    const std::vector<std::unique_ptr<TreeItem>>& roots() const { return roots_; }

    // ---- View state.
    std::set<const TreeItem*> expanded;
    const TreeItem* scrollTarget = nullptr;
    const std::vector<const TreeItem*>& selectedRows() const { return selectedRows_; }
    // The node of the selected row (the last one selected); null with none.
    const TreeItem* selectedItem() const { return selectedItem_; }
    // The shape ids in the order the user picked them.
    std::vector<std::string> selectionOrder;

    // The selection handler: the rows now selected and the one selected last (null: the last of rows).
    // Sets the selected item, the session's remembered selection and the canvas selection.
    void setSelection(std::vector<const TreeItem*> rows, const TreeItem* current = nullptr);
    void setExpanded(const TreeItem* item, bool open);
    // The selected rows in display order (depth-first through the roots).
    std::vector<const TreeItem*> selectedInRowOrder() const;

    // ---- Selecting operations.
    // Selects the object's row (toggled in or out of the selection when extending) and scrolls to it.
    void selectShape(const std::string& id, bool extending = false);
    // Selects the rows of all those objects (added to the selection when extending); no scrolling.
    void selectShapes(const ShapeIDSet& ids, bool extending);
    // Selects that operation's row alone and scrolls to it. The element must belong to the open
    // project's document (it may be detached).
    void selectOperation(const xmlNode* element);
    // What an edit selected: the canvas selection becomes exactly these objects, through their rows.
    // Rows that already stand for exactly them (an operation row over its source objects) stay.
    void showSelection(const std::vector<std::string>& ids);

    // The canvas selection the selected rows stand for: object rows their id, operation rows their
    // source objects, layer rows every object of the layer.
    ShapeIDSet derivedCanvasSelection() const;
    // The drawing objects the selected rows name themselves: object rows their id, layer rows every object
    // of the layer; operation, part and root rows nothing.
    ShapeIDSet selectedObjectIDs() const;

    DocumentSession& session() { return session_; }
    ShapeIDSet& canvasSelection() { return canvasSelection_; }

private:
    // Whether a root, layer or part row was open, held by what outlives its node: the element (compared,
    // never read), the row's place among its siblings and its name.
    struct OpenMark {
        const xmlNode* element = nullptr;
        int row = 0;
        std::string name;
        bool open = false;
    };
    struct OpenRows {
        std::vector<OpenMark> roots, layers, parts;
    };
    OpenRows openRows() const;
    // Rebuilds with the rows in `keep` opened or closed as they were: matched by element when the document's
    // elements are the same ones (an edit), else by place and name, or by a name only one row had.
    bool rebuildNodes(const OpenRows* keep, bool sameElements);
    void viewChanged();
    // After a refused edit's rollback: the same rows, expansion and canvas selection on the new nodes.
    void rebuildKeepingSelection();
    std::vector<const TreeItem*> visibleOrder() const;

    DocumentSession& session_;
    ShapeIDSet& canvasSelection_;
    // The session's listeners hold this weakly: they do nothing once the tree is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::vector<std::unique_ptr<TreeItem>> roots_;
    std::vector<const TreeItem*> selectedRows_;
    const TreeItem* selectedItem_ = nullptr;
};

}  // namespace qv
