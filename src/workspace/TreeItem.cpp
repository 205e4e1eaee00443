// The project tree's nodes, rebuilt from the document, with their icons and the shared selection.
#include "workspace/TreeItem.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include <libxml/tree.h>

#include "app/DocumentSession.h"
#include "document/IDOrder.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/TextList.h"
#include "document/Xml.h"
#include "generators/FlipFrame.h"
#include "scripting/DesignScript.h"

namespace qv {

// Builds the two-rooted project tree from the document and keeps its selection in step with the
// session and the canvas. Each rebuild throws away all nodes, so raw row pointers must not outlive
// it; what should survive is carried over as name marks or as row places. followSession picks the
// kind of rebuild for each session event. Row selections pass through setSelection, which derives
// the canvas set from the rows and reports to the session, and the hooks tell the view. Callers
// must not touch document elements through rows whose document has been replaced.
bool isProgramLayerName(std::string_view name) { return name == flipFrameLayer || name == scriptLayer; }

// Sets the parent link and the row number that treeRowPlace later climbs by, so nodes should join
// the tree through here. Children are held by unique_ptr, so the returned reference stays good
// when the vector grows.
TreeItem& TreeItem::append(std::unique_ptr<TreeItem> item) {
    item->parent = this;
    item->row = static_cast<int>(children.size());
    children.push_back(std::move(item));
    return *children.back();
}

// Only the exact text "false" hides a layer. A missing attribute gives an empty optional, which
// differs from it, so such a layer counts as visible.
bool layerHidden(const xmlNode* layer) { return attr(layer, "visible") == std::optional<std::string>("false"); }

// Reads the first three finite numbers of a comma-separated list as red, green and blue on a 0 to
// 255 scale: "255,51,0" gives 1, 0.2 and 0. Pieces that are empty or not numbers are skipped, and
// further numbers are ignored. With fewer than three there is no colour, and treeCellStyle falls
// back to its blue tint.
std::optional<Color> layerColor(const xmlNode* layer) {
    const std::string text = attr(layer, "color").value_or("");
    std::vector<double> numbers;
    for (std::string_view piece : splitKeepingEmpty(text, ',')) {
        if (piece.empty()) continue;
        const std::optional<double> value = parseDouble(trimSpacesAndTabs(piece));
        if (value && std::isfinite(*value)) numbers.push_back(*value);
    }
    if (numbers.size() < 3) return std::nullopt;
    return Color{numbers[0] / 255, numbers[1] / 255, numbers[2] / 255, 1};
}

TreeCellStyle treeCellStyle(const TreeItem& item) {
    if (item.shape) {
        const std::string kind = item.shape->kind();
        std::string symbol = "point.topleft.down.to.point.bottomright.curvepath";
        if (kind == "circle") symbol = "circle";
        else if (kind == "rect") symbol = "rectangle";
        else if (item.shape->closed()) symbol = "pentagon";
        return {symbol, TreeTint::own, item.shape->color(), false};
    }
    if (item.operation) {
        const std::string kind = item.operation->kind();
        std::string symbol = "gearshape";
        if (kind == "pocket") symbol = "square.fill.on.square";
        else if (kind == "drill") symbol = "smallcircle.filled.circle";
        else if (kind == "profile") symbol = "square.dashed";
        else if (kind == "engrave") symbol = "signature";
        const bool enabled = item.operation->enabled();
        return {symbol, enabled ? TreeTint::orange : TreeTint::tertiary, {}, !enabled};
    }
    if (item.part) return {"shippingbox", TreeTint::teal, {}, false};
    if (item.layer) {
        const std::optional<Color> color = layerColor(item.layer);
        return {"square.3.layers.3d", color ? TreeTint::own : TreeTint::blue, color.value_or(Color{}),
                layerHidden(item.layer)};
    }
    if (item.machining) return {"gearshape.2", TreeTint::orange, {}, false};
    return {"square.3.layers.3d.down.right", TreeTint::blue, {}, false};
}

namespace {

// The name a row is known by across rebuilds: its title without a layer's visibility mark.
std::string markName(const TreeItem& item) {
    // Visibility is part of a layer's title, so the mark must go or a layer would lose its open
    // state when it is hidden or shown: "● Cut" and "○ Cut" both become "Cut". Other rows keep
    // such characters, as there they belong to the name.
    for (std::string_view mark : {std::string_view("● "), std::string_view("○ ")})
        if (item.layer && item.title.starts_with(mark)) return item.title.substr(mark.size());
    return item.title;
}

}  // namespace

// Copies what is needed to recognise a row after its node is gone. Layer and part elements are
// stored as bare addresses and not read here, so this also works after the document was replaced.
ProjectTree::OpenRows ProjectTree::openRows() const {
    OpenRows rows;
    const auto markOf = [this](const TreeItem& item, const xmlNode* element) {
        return OpenMark{element, item.row, markName(item), expanded.count(&item) > 0};
    };
    for (const auto& root : roots_) {
        rows.roots.push_back(markOf(*root, nullptr));
        for (const auto& group : root->children) {
            if (group->layer) rows.layers.push_back(markOf(*group, group->layer));
            else if (group->part) rows.parts.push_back(markOf(*group, group->part));
        }
    }
    return rows;
}

bool ProjectTree::rebuild() { return rebuildNodes(nullptr, false); }

// With no project it returns false before touching anything, and the old nodes stay. Otherwise the
// new tree starts from default open rows, and the marks in `keep` then adjust them. Pass
// sameElements only when the marks come from the document that is still loaded, because it
// compares element addresses.
bool ProjectTree::rebuildNodes(const OpenRows* keep, bool sameElements) {
    const Project* project = session_.project();
    if (!project) return false;
    if (hooks.willRebuild) hooks.willRebuild();
    // Selection, scroll target and open rows are raw pointers into the nodes, so they are emptied
    // before roots_.clear() frees those nodes.
    selectedRows_.clear();
    selectedItem_ = nullptr;
    scrollTarget = nullptr;
    expanded.clear();
    session_.clearTreeSelection();
    roots_.clear();

    const xmlNode* top = project->root();
    auto layersRoot = std::make_unique<TreeItem>("Warstwy");
    layersRoot->fixedTitle = true;
    // Objects are grouped by their layer element in one pass over the shapes.
    std::unordered_map<const xmlNode*, TreeItem*> layerNodes;
    for (xmlNode* layer : elements(child(top, "layers"))) {
        const std::string name = attr(layer, "name").value_or("");
        auto node = std::make_unique<TreeItem>((layerHidden(layer) ? "○ " : "● ") +
                                               (name.empty() ? std::string("(bez nazwy)") : name));
        node->fixedTitle = name.empty() || isProgramLayerName(name);
        node->layer = layer;
        layerNodes.emplace(layer, &layersRoot->append(std::move(node)));
    }
    for (const Shape& shape : project->shapes()) {
        const auto found = layerNodes.find(shape.layer());
        // An object whose layer element is not in the layers list gets no row, though it stays in
        // the document.
        if (found == layerNodes.end()) continue;
        auto node = std::make_unique<TreeItem>(shape.label());
        node->shape = shape;
        found->second->append(std::move(node));
    }

    auto machiningRoot = std::make_unique<TreeItem>("Obróbka skrawaniem");
    machiningRoot->fixedTitle = true;
    machiningRoot->machining = true;
    std::unordered_map<const xmlNode*, TreeItem*> partNodes;
    for (xmlNode* part : elements(child(top, "parts"))) {
        const std::optional<std::string> name = attr(part, "Name");
        auto node = std::make_unique<TreeItem>(name.value_or("Część"));
        node->fixedTitle = !name;
        node->part = part;
        // The map is keyed by the part element, so equally named parts remain distinct and each
        // operation below finds its own part in one lookup.
        partNodes.emplace(part, &machiningRoot->append(std::move(node)));
    }
    for (const Operation& operation : project->operations()) {
        const auto found = partNodes.find(operation.part());
        if (found == partNodes.end()) continue;
        auto node = std::make_unique<TreeItem>(operation.label());
        node->operation = operation;
        found->second->append(std::move(node));
    }

    // By default both roots and all parts are open, and layers are closed.
    expanded.insert(layersRoot.get());
    expanded.insert(machiningRoot.get());
    for (const auto& part : machiningRoot->children) expanded.insert(part.get());
    if (keep) {
        // Looks for a mark in three steps: the same element if addresses can be trusted to match,
        // then the same row number with the same name, then a name that occurs just once. Null
        // means no certain match, and the row keeps its default.
        const auto find = [sameElements](const std::vector<OpenMark>& marks, const TreeItem& item,
                                          const xmlNode* element) -> const OpenMark* {
            const std::string name = markName(item);
            if (sameElements && element)
                for (const OpenMark& mark : marks)
                    if (mark.element == element) return &mark;
            for (const OpenMark& mark : marks)
                if (mark.row == item.row && mark.name == name) return &mark;
            const OpenMark* only = nullptr;
            for (const OpenMark& mark : marks) {
                if (mark.name != name) continue;
                // A name shared by two marks decides nothing. If two old layers were both called
                // "Cut" in rows 0 and 1, a "Cut" now in row 2 matches neither and stays closed.
                if (only) return nullptr;
                only = &mark;
            }
            return only;
        };
        const auto apply = [this](const OpenMark* mark, const TreeItem& item) {
            if (!mark) return;
            // A closed mark has to erase too, since parts and roots were opened by default just
            // above.
            if (mark->open) expanded.insert(&item);
            else expanded.erase(&item);
        };
        // The marks hold no roots when no tree had been built before them, and indexing would then
        // be out of range.
        if (keep->roots.size() == 2) {
            apply(&keep->roots[0], *layersRoot);
            apply(&keep->roots[1], *machiningRoot);
        }
        for (const auto& layer : layersRoot->children) apply(find(keep->layers, *layer, layer->layer), *layer);
        for (const auto& part : machiningRoot->children) apply(find(keep->parts, *part, part->part), *part);
    }
    roots_.push_back(std::move(layersRoot));
    roots_.push_back(std::move(machiningRoot));
    // treeRowPlace uses a root's row number as its index in roots_. Roots are not added through
    // append, so the second one gets its number here.
    roots_[1]->row = 1;
    if (hooks.didRebuild) hooks.didRebuild();
    const size_t selected = canvasSelection_.size();
    // Ids of objects the document no longer has leave the selection (the project's id index knows them all).
    std::erase_if(canvasSelection_, [project](const std::string& id) { return !project->shape(id); });
    std::erase_if(selectionOrder, [project](const std::string& id) { return !project->shape(id); });
    // The canvas is told only if ids really left its set, whereas selectionChanged below follows
    // every completed rebuild because the selected rows were cleared.
    if (canvasSelection_.size() != selected && hooks.canvasChanged) hooks.canvasChanged();
    if (hooks.selectionChanged) hooks.selectionChanged();
    return true;
}

// Connects the tree to the session. The callbacks capture `this`, so each first tests the weak
// pointer and leaves once alive_ is gone; keep that test ahead of any member access.
void ProjectTree::followSession() {
    const std::weak_ptr<int> alive = alive_;
    session_.listen(SessionEvent::edited, [this, alive] {
        if (alive.expired()) return;
        // An edit leaves the document in place, so rows can be recognised by element address even
        // after a rename or a move.
        const OpenRows open = openRows();
        rebuildNodes(&open, true);
    });
    session_.listen(SessionEvent::replaced, [this, alive] {
        if (alive.expired()) return;
        // A rollback is handled before the canvas selection is cleared, because it is meant to put
        // the same selection back on the new nodes.
        if (session_.rollingBack()) {
            rebuildKeepingSelection();
            return;
        }
        canvasSelection_.clear();
        if (session_.steppingHistory()) {
            // Stepping through history brings other elements, so the marks are matched by row and
            // name only. Any other replacement starts with the default open rows.
            const OpenRows open = openRows();
            rebuildNodes(&open, false);
        } else {
            rebuild();
        }
        // The set was emptied before the rebuild, which therefore sees no change in size and stays
        // silent, so the canvas is told here.
        if (hooks.canvasChanged) hooks.canvasChanged();
    });
    session_.reselect = [this, alive](const SessionSelection& selection) {
        if (alive.expired()) return;
        if (selection.operation) selectOperation(selection.operation);
        else if (selection.shapeID) selectShape(*selection.shapeID, false);
    };
}

void ProjectTree::setExpanded(const TreeItem* item, bool open) {
    if (open) expanded.insert(item);
    else expanded.erase(item);
}

// Replaces the whole row selection and everything derived from it. Nulls and repeats are dropped
// with the first occurrence kept, and a current row outside the list gives way to the last one:
// rows A, B, A with no current row become A, B with B current. Hooks run last, when rows, session
// and canvas set already agree.
void ProjectTree::setSelection(std::vector<const TreeItem*> rows, const TreeItem* current) {
    std::unordered_set<const TreeItem*> seen;
    std::erase_if(rows, [&](const TreeItem* item) { return !item || !seen.insert(item).second; });
    selectedRows_ = std::move(rows);
    if (!current || !seen.count(current)) current = selectedRows_.empty() ? nullptr : selectedRows_.back();
    selectedItem_ = current;
    // The session hears of the current row alone, not of the full list. Part and root rows leave
    // all fields unset.
    SessionSelection row;
    if (current && current->operation) row.operation = current->operation->node();
    else if (current && current->shape) row.shapeID = current->shape->id();
    else if (current && current->layer) row.layer = current->layer;
    session_.selectTreeItem(std::move(row));
    canvasSelection_ = derivedCanvasSelection();
    if (hooks.canvasChanged) hooks.canvasChanged();
    if (hooks.selectionChanged) hooks.selectionChanged();
}

// Adds the objects that selected operations refer to, so selecting an operation marks its geometry
// on the canvas. selectedObjectIDs leaves these out and covers only object rows and the contents
// of layer rows.
ShapeIDSet ProjectTree::derivedCanvasSelection() const {
    ShapeIDSet ids = selectedObjectIDs();
    for (const TreeItem* row : selectedRows_)
        if (row->operation)
            for (std::string& id : row->operation->refs()) ids.insert(std::move(id));
    return ids;
}

ShapeIDSet ProjectTree::selectedObjectIDs() const {
    ShapeIDSet ids;
    for (const TreeItem* row : selectedRows_) {
        if (row->shape) {
            ids.insert(row->shape->id());
        } else if (row->layer) {
            // A layer node's children are exactly the objects whose layer is this element.
            for (const auto& object : row->children)
                if (object->shape) ids.insert(object->shape->id());
        }
    }
    return ids;
}

// Walks the tree depth first, parents before children, with a stack instead of recursion. Rows
// under closed parents are included, as `expanded` is not consulted.
std::vector<const TreeItem*> ProjectTree::visibleOrder() const {
    std::vector<const TreeItem*> order;
    std::vector<const TreeItem*> stack;
    // Pushed in reverse, since the stack hands back the last one first; the same holds for
    // children below.
    for (auto root = roots_.rbegin(); root != roots_.rend(); ++root) stack.push_back(root->get());
    while (!stack.empty()) {
        const TreeItem* item = stack.back();
        stack.pop_back();
        order.push_back(item);
        for (auto next = item->children.rbegin(); next != item->children.rend(); ++next) stack.push_back(next->get());
    }
    return order;
}

namespace {

// Where a row of the tree sits in display order: the row numbers from its root's place among the roots down
// to the row itself. None for a row deeper than any the tree builds or outside the roots given.
struct TreeRowPlace {
    std::array<int, 6> rows{};
    size_t depth = 0;
};

// Climbs the parent links and notes each row number, then reverses them: the fifth object of the
// third layer is noted as 4, 2, 0 and becomes 0, 2, 4. It reads nothing but links and row numbers,
// which rebuildKeepingSelection depends on. The item must not be null, because the root lookup
// needs at least one number.
std::optional<TreeRowPlace> treeRowPlace(const TreeItem* item, const std::vector<std::unique_ptr<TreeItem>>& roots) {
    TreeRowPlace place;
    const TreeItem* top = item;
    for (; top; top = top->parent) {
        if (place.depth == place.rows.size()) return std::nullopt;
        place.rows[place.depth++] = top->row;
        if (!top->parent) break;
    }
    const int root = place.rows[place.depth - 1];
    // The climb must end at the very node that roots holds at that number. A row from some other
    // tree fails this and has no place.
    if (root < 0 || size_t(root) >= roots.size() || roots[size_t(root)].get() != top) return std::nullopt;
    std::reverse(place.rows.begin(), place.rows.begin() + place.depth);
    return place;
}

// The places of the rows that have one, in the rows' order.
std::vector<TreeRowPlace> placesOf(const std::vector<const TreeItem*>& rows,
                                   const std::vector<std::unique_ptr<TreeItem>>& roots) {
    std::vector<TreeRowPlace> places;
    for (const TreeItem* row : rows)
        if (const std::optional<TreeRowPlace> place = treeRowPlace(row, roots)) places.push_back(*place);
    return places;
}

}  // namespace

std::vector<const TreeItem*> ProjectTree::selectedInRowOrder() const {
    if (selectedRows_.size() < 2) return selectedRows_;
    // Rows selected in display order already (the objects of an import, layer by layer) are checked by
    // their places, without walking the whole tree.
    bool ordered = true;
    std::optional<TreeRowPlace> last;
    for (const TreeItem* item : selectedRows_) {
        std::optional<TreeRowPlace> place = treeRowPlace(item, roots_);
        // A shorter place that begins a longer one sorts first, so layer 0, 2 comes before its
        // object 0, 2, 4, just as in visibleOrder. A row without a place also ends the quick
        // check.
        if (!place || (last && !std::lexicographical_compare(last->rows.begin(), last->rows.begin() + last->depth,
                                                             place->rows.begin(), place->rows.begin() + place->depth))) {
            ordered = false;
            break;
        }
        last = place;
    }
    if (ordered) return selectedRows_;
    const std::unordered_set<const TreeItem*> selected(selectedRows_.begin(), selectedRows_.end());
    std::vector<const TreeItem*> rows;
    // The walk itself supplies the order, and selected rows that are not in the tree drop out.
    for (const TreeItem* item : visibleOrder())
        if (selected.count(item)) rows.push_back(item);
    return rows;
}

// Restores rows by their position, since neither names nor elements are used to find them again.
// All places are taken before rebuild(), which frees the old rows.
void ProjectTree::rebuildKeepingSelection() {
    // Places are read from the parent links and row numbers only: the rows' nodes are already freed.
    std::vector<const TreeItem*> open(expanded.begin(), expanded.end());
    const std::vector<TreeRowPlace> openPlaces = placesOf(open, roots_);
    const std::vector<TreeRowPlace> selectedPlaces = placesOf(selectedRows_, roots_);
    const std::vector<TreeRowPlace> currentPlace =
        placesOf(selectedItem_ ? std::vector<const TreeItem*>{selectedItem_} : std::vector<const TreeItem*>{}, roots_);
    // A copy is needed because rebuild() prunes the set and setSelection() then overwrites it.
    const ShapeIDSet canvas = canvasSelection_;
    if (!rebuild()) return;
    const auto rowAt = [this](const TreeRowPlace& place) -> const TreeItem* {
        const std::vector<std::unique_ptr<TreeItem>>* level = &roots_;
        const TreeItem* item = nullptr;
        for (size_t i = 0; i < place.depth; ++i) {
            const int row = place.rows[i];
            // If the new tree is shorter at some level the place leads nowhere, and that row is
            // left out instead of picking a neighbour.
            if (row < 0 || size_t(row) >= level->size()) return nullptr;
            item = (*level)[size_t(row)].get();
            level = &item->children;
        }
        return item;
    };
    for (const TreeRowPlace& place : openPlaces)
        if (const TreeItem* item = rowAt(place)) expanded.insert(item);
    std::vector<const TreeItem*> rows;
    for (const TreeRowPlace& place : selectedPlaces)
        if (const TreeItem* item = rowAt(place)) rows.push_back(item);
    const TreeItem* current = currentPlace.empty() ? nullptr : rowAt(currentPlace.front());
    // A null current row is fine here: setSelection falls back to the last restored row.
    setSelection(std::move(rows), current);
    // The canvas may hold objects no row stands for (picked on the canvas alone): it keeps them too.
    if (canvasSelection_ != canvas) {
        canvasSelection_ = canvas;
        if (hooks.canvasChanged) hooks.canvasChanged();
    }
    viewChanged();
}

void ProjectTree::viewChanged() {
    if (hooks.viewChanged) hooks.viewChanged();
}

// Selects one object, or toggles it when extending. The click order is updated before the row is
// looked up, so it changes even if the tree has no row for the id: with 3, 7 in the order,
// extending by 7 leaves 3, and extending by 9 gives 3, 7, 9.
void ProjectTree::selectShape(const std::string& id, bool extending) {
    if (!extending) {
        selectionOrder = {id};
    } else if (const auto at = std::find(selectionOrder.begin(), selectionOrder.end(), id); at != selectionOrder.end()) {
        selectionOrder.erase(at);
    } else {
        selectionOrder.push_back(id);
    }
    const TreeItem* found = nullptr;
    const TreeItem* layer = nullptr;
    for (const auto& root : roots_) {
        for (const auto& group : root->children) {
            for (const auto& object : group->children)
                if (object->shape && object->shape->id() == id) {
                    found = object.get();
                    break;
                }
            if (found) {
                layer = group.get();
                break;
            }
        }
        if (found) break;
    }
    if (!found) return;
    // The roots and the object's layer are opened first, so the row can be shown when viewChanged
    // asks the view to refresh.
    for (const auto& root : roots_) expanded.insert(root.get());
    expanded.insert(layer);
    std::vector<const TreeItem*> rows;
    const bool wasSelected = std::find(selectedRows_.begin(), selectedRows_.end(), found) != selectedRows_.end();
    if (extending && wasSelected) {
        rows = selectedRows_;
        std::erase(rows, found);
        setSelection(std::move(rows));
    } else {
        if (extending) rows = selectedRows_;
        rows.push_back(found);
        setSelection(std::move(rows), found);
    }
    scrollTarget = found;
    viewChanged();
}

// Selects the rows of many objects at once. The order list is sorted by number while the rows are
// gathered layer by layer in tree order, so the two may differ.
void ProjectTree::selectShapes(const ShapeIDSet& ids, bool extending) {
    // In numericIDOrder, each id's number read once.
    std::vector<std::pair<long long, const std::string*>> keyed;
    keyed.reserve(ids.size());
    for (const std::string& id : ids) keyed.emplace_back(numericIDNumber(id), &id);
    // Compares by number first, so "2" precedes "10", which plain text order would reverse. Ids
    // with equal numbers are ordered by text, which keeps the result definite. The pointers stay
    // valid because `ids` is not changed.
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : *a.second < *b.second;
    });
    std::vector<std::string> sorted;
    sorted.reserve(keyed.size());
    for (const auto& [number, id] : keyed) sorted.push_back(*id);
    if (extending) {
        for (std::string& id : sorted)
            if (std::find(selectionOrder.begin(), selectionOrder.end(), id) == selectionOrder.end())
                selectionOrder.push_back(std::move(id));
    } else {
        selectionOrder = std::move(sorted);
    }
    // Without a tree only the order list has been updated; rows and canvas set are left alone.
    if (roots_.empty()) return;
    expanded.insert(roots_.front().get());
    std::vector<const TreeItem*> rows;
    // Rows that are already selected may be added again below, and setSelection removes the
    // repeats.
    if (extending) rows = selectedRows_;
    for (const auto& layer : roots_.front()->children) {
        bool any = false;
        for (const auto& object : layer->children)
            if (object->shape && ids.count(object->shape->id())) {
                any = true;
                rows.push_back(object.get());
            }
        if (any) expanded.insert(layer.get());
    }
    setSelection(std::move(rows));
    scrollTarget = nullptr;
    viewChanged();
}

// Follows a selection given as ids, but leaves the rows alone when they already stand for exactly
// that set. Without this test, a selected operation that uses objects 1 and 2 would be replaced by
// the two object rows as soon as the canvas reported 1 and 2.
void ProjectTree::showSelection(const std::vector<std::string>& ids) {
    ShapeIDSet wanted(ids.begin(), ids.end());
    if (!selectedRows_.empty() && derivedCanvasSelection() == wanted) return;
    selectShapes(wanted, false);
}

namespace {

std::string nodePath(const xmlNode* node) {
    // libxml2 allocates the path string and the caller frees it with xmlFree, so it is copied
    // first. A null result becomes an empty text.
    xmlChar* path = xmlGetNodePath(node);
    if (!path) return {};
    std::string text(reinterpret_cast<const char*>(path));
    xmlFree(path);
    return text;
}

}  // namespace

// Looks for the row by element address first and by document path second. The element is read when
// the first search fails, so it must still be allocated even if it belongs to an earlier document.
void ProjectTree::selectOperation(const xmlNode* element) {
    if (!element) return;
    const TreeItem* found = nullptr;
    auto search = [&](const std::function<bool(const Operation&)>& matches) {
        for (const auto& root : roots_)
            for (const auto& group : root->children)
                for (const auto& item : group->children)
                    if (item->operation && matches(*item->operation)) {
                        found = item.get();
                        return;
                    }
    };
    search([&](const Operation& operation) { return operation.node() == element; });
    // An element of an earlier copy of the document finds the operation at the same place.
    if (!found && element->parent) {
        const std::string path = nodePath(element);
        search([&](const Operation& operation) { return nodePath(operation.node()) == path; });
    }
    if (!found) return;
    // The search visits only the third level, so a found row has both a part and a root above it,
    // and these two steps cannot meet a null parent.
    expanded.insert(found->parent->parent);
    expanded.insert(found->parent);
    setSelection({found}, found);
    scrollTarget = found;
    viewChanged();
}

}  // namespace qv
