// Dragging inside the project tree: operations change their cutting order (within a part or into
// another part), drawing objects move to another layer. Each drop is one undoable edit.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "document/XmlTypes.h"
#include "workspace/TreeItem.h"

namespace qv {

class Project;

namespace TreeDrop {

// The private clipboard type of tree drags; one line per dragged row.
inline constexpr std::string_view mimeType = "application/x-quorvane-tree-item";

// The text of a dragged row: "op:" and the operation's position in the project's operation list (found
// by element identity), or "shape:" and the object's id; none for layer, part and root rows.
std::optional<std::string> dragText(const Project& project, const TreeItem& item);

// The texts of a drag's data: one per non-empty line.
std::vector<std::string> dragged(std::string_view data);
std::string encode(const std::vector<std::string>& texts);

// Where a drop lands: a node and a child index (-1: onto the node itself).
struct Target {
    const TreeItem* item = nullptr;
    int childIndex = -1;
    friend bool operator==(const Target&, const Target&) = default;
};

// Whether the drag may be dropped at the proposed place, and where it then lands: operations between
// or after the operations of a part (a drop onto an operation lands before it in its part), objects
// onto a layer (a drop onto an object lands on its layer). Anything else, and a drag that mixes
// operations with objects or carries other texts, is refused.
std::optional<Target> validate(const std::vector<std::string>& texts, const TreeItem* item, int childIndex);

// Performs a validated drop: one edit "Kolejność operacji" or "Przenieś na warstwę" through the
// session, then selects the first moved operation or the moved objects. True when an edit was made.
bool accept(ProjectTree& tree, const std::vector<std::string>& texts, const Target& target);

}  // namespace TreeDrop

// Moves the operation elements (in list order) into the part's machineops (made when missing), before
// the first child element at `index` or later that is not being moved; at the end when there is none or
// the index is negative. Marks the project changed and reloads it.
void moveOperations(Project& project, const std::vector<xmlNode*>& operations, xmlNode* part, int index);

// Moves the objects with those ids that are not already on the layer to the end of the layer's objects
// (made when missing), in document order; ids and content stay. Marks the project changed and reloads it.
void moveShapes(Project& project, const std::set<std::string, std::less<>>& ids, xmlNode* layer);

}  // namespace qv
