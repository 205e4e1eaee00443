// Editing an inspector row: which rows offer a choice list, and what an accepted value does to the
// operation, drawing object or layer behind the selected tree item.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/Operation.h"
#include "document/XmlTypes.h"
#include "platform/TrialCheck.h"
#include "workspace/InspectorRow.h"

namespace qv {

class Project;
class ToolSnapshot;

using InspectorChoices = std::vector<std::pair<std::string, std::string>>;  // (stored value, Polish label)

// The choice list of a row's key (its last "/"-piece counts): the library's tools for "LibraryTool",
// else the named values of the parameter; empty for a free-text parameter.
InspectorChoices inspectorChoices(const InspectorRow& row, const ToolSnapshot& tools);
// The index of the row's value in its choice list when the row is editable and the value is one of the
// stored values; none otherwise (the row is then edited as text).
std::optional<int> choiceIndex(const InspectorRow& row, const InspectorChoices& choices);

// The parameters whose typed text is read as a number in the display unit.
bool isNumericInspectorKey(std::string_view key);

inline constexpr std::string_view pointFormatMessage = "Format punktu: X,Y,Z;bulge, np. 10,20,0;0.";
inline constexpr std::string_view unsupportedParameterMessage = "Nieobsługiwany parametr.";

// What an edit changes: the selected operation, drawing object (by id) or layer element.
struct InspectorTarget {
    std::optional<Operation> operation;
    std::optional<std::string> shapeID;
    xmlNode* layer = nullptr;
};

// The body of one edit: writes `text` (typed, or the stored value of the chosen pair) for the row's key
// into the target, as the row's key demands. Throws CAMError with the Polish message of a value that does
// not read or that the owning edit refuses, and of an edit of an operation's tool number, diameter,
// profile, V angle or drilling method that changes its cutter to one operationCutterRefusal refuses (the
// kind's profiles, the library's tool of the number, the project's other cutters), naming the field
// ("Średnica narzędzia: " + the reason); the caller's edit path then restores the document. Switching an
// operation's holding tabs on checks them against its profile (setTabs): that check is the trial's.
void applyInspectorEdit(Project& project, const InspectorTarget& target, const InspectorRow& row,
                        const std::string& text, const ToolSnapshot& tools, TrialCheck trial = {});
// Whether the edit makes a check whose work grows with the drawing (switching an operation's holding tabs
// on), so that a window tries it on a copy of the document on a worker first.
bool inspectorEditTriedFirst(const InspectorTarget& target, const InspectorRow& row, const std::string& text);

}  // namespace qv
