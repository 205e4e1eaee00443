// Operation edits: copying an operation within its part and changing the machining order.
#include <algorithm>
#include <string>
#include <unordered_set>

#include "platform/CAMError.h"
#include "platform/Loc.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/Xml.h"

namespace qv {

namespace {

constexpr const char* kStale = "Operacja jest nieaktualna albo pochodzi z innego dokumentu. Zaznacz ją ponownie.";

}  // namespace

xmlNode* Project::operationContainer(const Operation& operation) const {
    xmlNode* parts = child(root(), "parts");
    xmlNode* part = operation.part();
    xmlNode* node = operation.node();
    if (!parts || !part || !node || part->parent != parts || !isElement(part)) throw CAMError(kStale);
    xmlNode* machineops = child(part, "machineops");
    if (!machineops || node->parent != machineops) throw CAMError(kStale);
    if (std::find(operations_.begin(), operations_.end(), operation) == operations_.end()) throw CAMError(kStale);
    return machineops;
}

Operation Project::duplicateOperation(Operation source) {
    operationContainer(source);

    std::unordered_set<std::string> names;
    for (xmlNode* part : elements(child(root(), "parts")))
        for (xmlNode* operation : elements(child(part, "machineops"))) names.insert(text(operation, "Name"));
    const std::string name = source.name();
    // The copy's name is the user's from now on: it is made in the interface language.
    const std::string base = trimWhitespace(name).empty() ? Loc::t("Operacja") : name;
    std::string candidate = Loc::t(base + " — kopia");
    for (long n = 2; names.contains(candidate); ++n) candidate = Loc::t(base + " — kopia " + std::to_string(n));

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

void Project::moveOperation(Operation operation, int direction) {
    if (direction != -1 && direction != 1) throw CAMError("Kierunek zmiany kolejności musi wynosić −1 albo +1.");
    xmlNode* container = operationContainer(operation);
    // The operation is an element child of the container (checked above), so it is among the siblings.
    const std::vector<xmlNode*> siblings = elements(container);
    const long i = std::find(siblings.begin(), siblings.end(), operation.node()) - siblings.begin();
    const long j = i + direction;
    if (j < 0 || j >= static_cast<long>(siblings.size()))
        throw CAMError(direction < 0 ? "Operacja jest już pierwsza w swojej części."
                                     : "Operacja jest już ostatnia w swojej części.");
    xmlNode* other = siblings[static_cast<size_t>(j)];

    // Swap the two elements through a placeholder; every other child keeps its index.
    XmlNodePtr placeholder = newComment(xml(), "");
    xmlReplaceNode(operation.node(), placeholder.get());
    xmlReplaceNode(other, operation.node());
    xmlReplaceNode(placeholder.get(), other);
    setChanged(true);
    reload();
}

}  // namespace qv
