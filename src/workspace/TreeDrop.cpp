// Tree drags: the row texts, where a drop may land, and the two document edits a drop makes.
#include "workspace/TreeDrop.h"

#include <algorithm>

#include <libxml/tree.h>

#include "app/DocumentSession.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/CAMError.h"

namespace qv {

namespace TreeDrop {

namespace {

// Carries rows from a drag to a document edit by way of short texts. dragText names a row, encode
// and dragged convert between a list of texts and newline-separated data, validate settles the
// landing place, and accept turns the texts back into elements or ids and calls moveOperations or
// moveShapes inside session.mutate. An operation travels as its position in the project's list, so
// the text holds only while that list stays unchanged between drag and drop. Both edits relink the
// existing XML elements instead of copying them, then reload the project.
bool allStartWith(const std::vector<std::string>& texts, std::string_view prefix) {
    return std::all_of(texts.begin(), texts.end(), [&](const std::string& text) { return text.starts_with(prefix); });
}

}  // namespace

std::optional<std::string> dragText(const Project& project, const TreeItem& item) {
    if (item.operation) {
        const auto& operations = project.operations();
        // The row holds its own Operation object, so the match is made on the XML node. For the
        // third operation of the project the text is "op:2".
        for (size_t i = 0; i < operations.size(); ++i)
            if (operations[i].node() == item.operation->node()) return "op:" + std::to_string(i);
    }
    if (item.shape) return "shape:" + item.shape->id();
    return std::nullopt;
}

std::vector<std::string> dragged(std::string_view data) {
    std::vector<std::string> texts;
    size_t start = 0;
    // The bound is inclusive, yet a final newline adds no text. For "a\nb\n" the starts are 0, 2
    // and 4; at 4 the end is also 4, the piece is empty, and start 5 ends the loop.
    while (start <= data.size()) {
        size_t end = data.find('\n', start);
        if (end == std::string_view::npos) end = data.size();
        if (end > start) texts.emplace_back(data.substr(start, end - start));
        start = end + 1;
    }
    return texts;
}

// Each text gets a closing newline, and dragged() reads the same list back as long as no text is
// empty or contains a newline itself.
std::string encode(const std::vector<std::string>& texts) {
    std::string data;
    for (const std::string& text : texts) data += text + "\n";
    return data;
}

std::optional<Target> validate(const std::vector<std::string>& texts, const TreeItem* item, int childIndex) {
    // An empty list has to be refused first, because all_of is true for an empty range and the
    // list would otherwise pass as a drag of operations.
    if (texts.empty()) return std::nullopt;
    if (allStartWith(texts, "op:")) {
        // A part row takes operations only with a child index of 0 or more; a drop onto the part
        // itself is refused. The index has no upper check here, since moveOperations appends when
        // it runs past the last element.
        if (item && item->part && childIndex >= 0) return Target{item, childIndex};
        if (item && item->operation) {
            const TreeItem* parent = item->parent;
            if (!parent) return std::nullopt;
            // The operation's place among its siblings becomes the index, whatever childIndex was
            // proposed. A drop onto the third operation of a part gives index 2.
            for (size_t i = 0; i < parent->children.size(); ++i)
                if (parent->children[i].get() == item) return Target{parent, static_cast<int>(i)};
            return std::nullopt;
        }
        return std::nullopt;
    }
    if (allStartWith(texts, "shape:")) {
        if (!item) return std::nullopt;
        // The proposed index is dropped for objects and replaced by -1, since moveShapes appends
        // to the layer and has no position to honour.
        if (item->layer) return Target{item, -1};
        if (item->shape && item->parent && item->parent->layer) return Target{item->parent, -1};
        return std::nullopt;
    }
    return std::nullopt;
}

bool accept(ProjectTree& tree, const std::vector<std::string>& texts, const Target& target) {
    DocumentSession& session = tree.session();
    Project* project = session.project();
    if (!project || !target.item) return false;
    // The kind of texts is tested again, so operations reach only parts and objects only layers
    // even if the target came from elsewhere than validate.
    if (target.item->part && !texts.empty() && allStartWith(texts, "op:")) {
        const auto& operations = project->operations();
        std::vector<xmlNode*> moved;
        // Positions become elements before the edit starts, while they still agree with the
        // operation list. With five operations "op:4" is taken and "op:5" is skipped, and a
        // repeated position adds its element once.
        for (const std::string& text : texts) {
            const std::optional<long long> position = parseInteger(std::string_view(text).substr(3));
            if (!position || *position < 0 || *position >= static_cast<long long>(operations.size())) continue;
            xmlNode* element = operations[static_cast<size_t>(*position)].node();
            if (std::find(moved.begin(), moved.end(), element) == moved.end()) moved.push_back(element);
        }
        if (moved.empty()) return false;
        xmlNode* part = target.item->part;
        const int index = target.childIndex;
        // The tree's nodes are rebuilt by the edit: only document elements are kept across it.
        if (!session.mutate("Kolejność operacji", [&](Project& p) { moveOperations(p, moved, part, index); }))
            return false;
        // The edit has rebuilt the tree, so the row is looked up again from its element.
        tree.selectOperation(moved.front());
        return true;
    }
    if (target.item->layer) {
        if (texts.empty() || !allStartWith(texts, "shape:")) return false;
        ShapeIDSet ids;
        // The prefix "shape:" is six characters long and the rest is the id. The set drops
        // repeated ids.
        for (const std::string& text : texts) ids.insert(text.substr(6));
        xmlNode* layer = target.item->layer;
        if (!session.mutate("Przenieś na warstwę", [&](Project& p) { moveShapes(p, ids, layer); })) return false;
        tree.selectShapes(ids, false);
        return true;
    }
    return false;
}

}  // namespace TreeDrop

// The anchor is chosen before anything is detached, while the index still counts the old order.
// Moving A to index 3 in A B C D makes D the anchor and gives B C A D.
void moveOperations(Project& project, const std::vector<xmlNode*>& operations, xmlNode* part, int index) {
    xmlNode* machineops = child(part, "machineops");
    if (!machineops) machineops = appendElement(part, "machineops");
    xmlNode* anchor = nullptr;
    if (index >= 0) {
        const std::vector<xmlNode*> present = elements(machineops);
        // Elements that are moving cannot serve as the anchor, because they are about to be
        // unlinked. Moving C to index 2 in A B C D skips C, takes D, and leaves the order as it
        // was.
        for (size_t i = static_cast<size_t>(index); i < present.size() && !anchor; ++i)
            if (std::find(operations.begin(), operations.end(), present[i]) == operations.end()) anchor = present[i];
    }
    // All elements are detached before the first is inserted, so the moved ones end up side by
    // side. One that already has no parent is only inserted.
    for (xmlNode* operation : operations) {
        QV_ASSERT(operation && operation->doc == project.xml());
        if (operation->parent) project.detach(operation);
    }
    for (xmlNode* operation : operations) {
        // Inserting each element just before the same anchor keeps their list order: X and then Y
        // before D gives X Y D.
        if (anchor) xmlAddPrevSibling(anchor, operation);
        else xmlAddChild(machineops, operation);
    }
    project.setChanged(true);
    project.reload();
}

void moveShapes(Project& project, const std::set<std::string, std::less<>>& ids, xmlNode* layer) {
    xmlNode* objects = child(layer, "objects");
    if (!objects) objects = appendElement(layer, "objects");
    // The nodes are collected first, so no element is relinked while the project's shape list is
    // being walked. Objects already on the target layer are left out and keep their place.
    std::vector<xmlNode*> moving;
    for (const Shape& shape : project.shapes())
        if (shape.layer() != layer && ids.count(shape.id())) moving.push_back(shape.node());
    for (xmlNode* object : moving) {
        project.detach(object);
        xmlAddChild(objects, object);
    }
    project.setChanged(true);
    project.reload();
}

}  // namespace qv
