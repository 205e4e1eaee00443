// The extrusion command of the desktop program without a window: the contours selected on the canvas
// become one extrusion feature, with the stock thickness and its machining operation, as one undo step.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "threed/ExtrudeFeature.h"

namespace qv {

class DocumentSession;
class Project;
class ToolLibrary;

// The form for the selected shapes (ids as the canvas holds them), then the edit "Wyciągnięcie": the stock
// (when the thickness changed or the project has no stock comment yet), the feature and, with a tool, its
// operation. A kept edit sets the status line and hands the new feature's id to showFeature. Returns the
// feature, or none when nothing was made (no project, nothing selected, cancelled, refused).
std::optional<ExtrudeFeature> extrudeSelection(DocumentSession& session, const ToolLibrary& library,
                                               const std::set<std::string>& selected,
                                               const std::function<void(std::int64_t)>& showFeature = {});

// The status line after an extrusion: "Wyciągnięcie „name”: kind[ depth mm][ + operacja CAM]".
std::string extrudeStatus(const ExtrudeFeature& feature, bool withOperation);

// Whether the part window may open for the open project: false without a project, and false with the
// message "Brak wyciągnięć. …" shown when it has no extrusion feature.
bool partWindowAllowed(DocumentSession& session);

}  // namespace qv
