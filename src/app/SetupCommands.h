// The machining setup commands of the main window: a new operation from the setup form, holding tabs,
// the feeds calculator, a library tool written into an operation, text as contours and V-carving. Each
// asks through the session's dialogs, edits through the single edit path and reports in the status line.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "document/XmlTypes.h"

namespace qv {

class CAMRunner;
class DocumentSession;
class ToolLibrary;

// What the window does for the commands; each may be empty (headless use).
struct SetupHooks {
    std::function<void(const xmlNode*)> selectOperation;
    std::function<void(const std::set<std::string>&)> selectShapes;  // exactly these, on the canvas and in the tree
    std::function<void()> fit;
};

class SetupCommands {
public:
    // The session, the library and the runner outlive the commands.
    SetupCommands(DocumentSession& session, ToolLibrary& library, CAMRunner& runner)
        : session_(session), library_(library), runner_(runner) {}
    SetupCommands(const SetupCommands&) = delete;
    SetupCommands& operator=(const SetupCommands&) = delete;

    SetupHooks hooks;

    // The setup form with the kind of the preset for the shapes selected on the canvas; the new operation
    // is selected. Nothing selected: an error and no form.
    void createCAM(int preset, const std::set<std::string>& selected);
    // The holding-tabs dialog for the profile operations among these elements (the tree's selected rows,
    // then its current row), each once.
    void configureTabs(const std::vector<const xmlNode*>& candidates);
    // The feeds and speeds calculator; with an operation selected in the tree its result may be written
    // into it as one edit.
    void feedsCalculator();
    // A library tool written into the operation selected in the tree, as one edit.
    void applyLibraryTool();
    // Text as closed contours, added in one edit and selected.
    void addTextOutline();
    // The V-carve dialog for the closed contours selected on the canvas (or a stored job); computing runs
    // on a worker behind the progress sheet.
    void vCarveSelection(const std::set<std::string>& selected);

private:
    DocumentSession& session_;
    ToolLibrary& library_;
    CAMRunner& runner_;
};

}  // namespace qv
