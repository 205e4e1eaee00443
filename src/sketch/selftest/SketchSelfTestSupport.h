// Small builders shared by the sketch self-test suites.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "document/Operation.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/CAMError.h"

namespace qv::sketchtest {

// Adds a part "Edycja test" with one profile operation "Test odwołań" whose source list holds the ids
// and, with a tab parent, whose Tabs hold one saved HoldingTab on it (point 0.25, normal (0, -1));
// returns the operation's view.
inline Operation addTestOperation(Project& project, const std::vector<std::string>& ids,
                                  const std::optional<std::string>& tabParent = std::nullopt) {
    xmlNode* part = appendElement(ensure(project.root(), "parts"), "part");
    setAttr(part, "Name", "Edycja test");
    xmlNode* op = appendElement(ensure(part, "machineops"), "profile");
    put(op, "Name", "Test odwołań");
    xmlNode* primitive = ensure(op, "primitive");
    for (const std::string& id : ids) setText(appendElement(primitive, "prim"), id);
    if (tabParent) {
        xmlNode* tab = appendElement(ensure(op, "Tabs"), "HoldingTab");
        put(tab, "ParentEntityID", *tabParent);
        put(tab, "ParametricPoint", "0.25");
        put(tab, "NormalInverted", "false");
        xmlNode* normal = ensure(tab, "Normal");
        put(normal, "X", "0");
        put(normal, "Y", "-1");
    }
    project.setChanged(true);
    project.reload();
    for (const Operation& operation : project.operations())
        if (operation.node() == op) return operation;
    throw CAMError("Test operation missing");
}

}  // namespace qv::sketchtest
