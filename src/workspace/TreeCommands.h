// Commands on the project tree's selection: deleting it, the operations a CAM run of the selection
// takes, the context menu of a row, and the workspace help.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/CAMRunner.h"
#include "document/Operation.h"
#include "workspace/TreeItem.h"

namespace qv {

struct PlatformServices;

// Deletes the operations and objects of the selected rows (the canvas selection when no row is
// selected) as one edit "Usuń zaznaczenie". Objects that other operations use are detached from them
// after the user agreed. Empties the canvas selection once the edit ran; true when it was kept.
bool deleteSelection(ProjectTree& tree);

// The operations a CAM run of the tree selection takes, and the name of the run (a part's and the whole
// project's count their operations).
struct TreeRun {
    std::vector<Operation> ops;
    CAMRunName name{""};
};
// An operation row: that operation (enabled or not); a part row: its enabled operations; anything
// else: every enabled operation. None, after an error alert, when there is nothing to compute.
std::optional<TreeRun> treeSelectionOperations(DocumentSession& session, const TreeItem* selectedItem);

// One entry of a row's context menu: its title, the command it runs and its key (with Ctrl); an
// empty title is a separator.
struct TreeMenuEntry {
    std::string title;
    std::string command;
    std::string key;
    friend bool operator==(const TreeMenuEntry&, const TreeMenuEntry&) = default;
};
// The CAM menu of an operation, a part or the machining root; empty for every other row (those get
// the view's default menu).
std::vector<TreeMenuEntry> treeMenuEntries(const TreeItem& item);

// The informative text of the workspace help (six lines).
std::string workspaceHelpText();
// The modal alert "Quorvane — sterowanie" with the help text and one button.
void showWorkspaceHelp(PlatformServices& services);

}  // namespace qv
