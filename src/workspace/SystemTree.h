// The read-only System tree of the left panel: the program's working settings as an outline, a snapshot
// taken each time the tab is shown.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qv {

class CanvasState;
class DocumentSession;

// One node: its title, the symbol image shown beside it, and its children.
struct SystemTreeItem {
    std::string title;
    std::string symbol;
    std::vector<SystemTreeItem> children;

    friend bool operator==(const SystemTreeItem&, const SystemTreeItem&) = default;
};

// What the tree shows, read from the session, the canvas and the settings.
struct SystemTreeInputs {
    std::vector<std::string> libraryNames;  // imported CAM style libraries, in order
    std::string camSourceLabel;
    double gridStep = 1;                    // mm
    bool gridSnap = false;
    bool pointSnap = false;
    bool reverseWheelZoom = false;          // "nav.reverseWheelZoom"
    std::optional<double> simThickness;     // "sim.thickness"; 10 mm when missing, zero or negative
};

// The six roots: style libraries, post-processors, the CAM value source, drawing aids, navigation and
// the 3D simulation thickness.
std::vector<SystemTreeItem> systemTreeRoots(const SystemTreeInputs& inputs);
// The inputs as they are now: the session's style libraries and value source, the canvas's grid and
// snapping, the session's settings.
SystemTreeInputs systemTreeInputs(DocumentSession& session, const CanvasState& canvas);

}  // namespace qv
