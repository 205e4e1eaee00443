// Operation edits: copying an operation within its part and changing the machining order.
#include <algorithm>
#include <string>
#include <unordered_set>

#include "document/CAMError.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/Xml.h"

namespace qv {

namespace {

constexpr const char* kStale = "Operacja jest nieaktualna albo pochodzi z innego dokumentu. Zaznacz ją ponownie.";

// Position among all children (text and comments included); -1 when the node is not a child.
long childIndex(const xmlNode* parent, const xmlNode* node) {
    long index = 0;
    for (const xmlNode* c = parent->children; c; c = c->next, ++index)
        if (c == node) return index;
    return -1;
}

long childCount(const xmlNode* parent) {
    long count = 0;
    for (const xmlNode* c = parent->children; c; c = c->next) ++count;
    return count;
}

}  // namespace

xmlNode* Project::operationContainer(const Operation& operation) const {
    xmlNode* parts = child(root(), "parts");
    xmlNode* part = operation.part();
    xmlNode* node = operation.node();
    if (!parts || !part || !node || part->parent != parts || !isElement(part)) throw CAMError(kStale);
    xmlNode* machineops = child(part, "machineops");
    if (!machineops || node->parent != machineops) throw CAMError(kStale);
    if (std::find(operations_.begin(), operations_.end(), operation) == operations_.end()) throw CAMError(kStale);
    const long index = childIndex(machineops, node);
    if (index < 0 || index >= childCount(machineops)) throw CAMError(kStale);
    return machineops;
}

Operation Project::duplicateOperation(const Operation& source) {
    xmlNode* container = operationContainer(source);
    const long insertion = childIndex(container, source.node()) + 1;
    if (insertion < 0 || insertion > childCount(container)) throw CAMError("Nie można skopiować operacji.");

    std::unordered_set<std::string> names;
    for (xmlNode* part : elements(child(root(), "parts")))
        for (xmlNode* operation : elements(child(part, "machineops"))) names.insert(text(operation, "Name"));
    const std::string name = source.name();
    const std::string base = trimWhitespace(name).empty() ? std::string("Operacja") : name;
    std::string candidate = base + " — kopia";
    for (long n = 2; names.contains(candidate); ++n) candidate = base + " — kopia " + std::to_string(n);

    xmlNode* copy = xmlDocCopyNode(source.node(), xml(), 1);
    if (!copy || copy->type != XML_ELEMENT_NODE) {
        if (copy) xmlFreeNode(copy);
        throw CAMError("Nie można skopiować operacji.");
    }
    put(copy, "Name", candidate, false);
    xmlAddNextSibling(source.node(), copy);
    setChanged(true);
    reload();
    return Operation(copy, source.part());
}

void Project::moveOperation(const Operation& operation, int direction) {
    if (direction != -1 && direction != 1) throw CAMError("Kierunek zmiany kolejności musi wynosić −1 albo +1.");
    xmlNode* container = operationContainer(operation);
    const std::vector<xmlNode*> siblings = elements(container);
    const auto found = std::find(siblings.begin(), siblings.end(), operation.node());
    if (found == siblings.end()) throw CAMError("Operacja nie należy już do bieżącej części.");
    const long i = found - siblings.begin();
    const long j = i + direction;
    if (j < 0 || j >= static_cast<long>(siblings.size()))
        throw CAMError(direction < 0 ? "Operacja jest już pierwsza w swojej części."
                                     : "Operacja jest już ostatnia w swojej części.");
    xmlNode* other = siblings[static_cast<size_t>(j)];
    const long a = childIndex(container, operation.node());
    const long b = childIndex(container, other);
    if (std::min(a, b) < 0 || std::max(a, b) >= childCount(container) || a == b)
        throw CAMError("Nieprawidłowa kolejność operacji w dokumencie.");

    // Swap the two elements through a placeholder; every other child keeps its index.
    xmlNode* placeholder = xmlNewDocComment(xml(), reinterpret_cast<const xmlChar*>(""));
    QV_ASSERT(placeholder != nullptr);
    xmlReplaceNode(operation.node(), placeholder);
    xmlReplaceNode(other, operation.node());
    xmlReplaceNode(placeholder, other);
    xmlFreeNode(placeholder);
    setChanged(true);
    reload();
}

}  // namespace qv
