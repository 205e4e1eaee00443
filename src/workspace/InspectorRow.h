// The parameter inspector's rows without its widget: the row record, the Polish labels of parameter keys
// and states, and the rows, heading and subtitle built for the item selected in the project tree.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "document/Operation.h"
#include "document/Shape.h"
#include "document/XmlTypes.h"

namespace qv {

class Project;
class ToolSnapshot;
class TreeItem;

// One line of the inspector: the label column, the value column and what an edit of the value changes.
// Keys: a parameter element name ("TargetDepth"), a lead sub-parameter ("LeadInMove/SpiralAngle"), the
// synthetic operation keys "LibraryTool", "TabsOnOff", "VAngle", the drawing-object keys "id", "Closed",
// "mat", "geo:<dimension>" and "p:<point index>", a layer attribute, or a category header ("§category…").
struct InspectorRow {
    std::string label;
    std::string value;
    std::string state;  // "Jawna", "Domyślna", "Auto", a note, or empty
    std::string key;
    bool editable = false;

    friend bool operator==(const InspectorRow&, const InspectorRow&) = default;
};

// The Polish label of a parameter key or state word; any other text unchanged. Exact, case-sensitive.
std::string polish(std::string_view key);

inline constexpr std::string_view idleInspectorHeading = "Właściwości";
inline constexpr std::string_view idleInspectorSubtitle = "Wybierz warstwę, obiekt, część lub operację.";

// What the inspector shows for a selection, before it is organised.
struct InspectorContent {
    std::string heading{idleInspectorHeading};
    // The subtitle as a Polish text with a "%@" for each of `subtitleNames`: names from the document,
    // put in as stored in every language.
    std::string subtitle{idleInspectorSubtitle};
    std::vector<std::string> subtitleNames;
    // Whether the heading is a name from the document (shown as it is) rather than an interface text.
    bool headingIsName = false;
    std::vector<InspectorRow> rows;
    // A polyline's points, whose rows grow with the drawing: they stand in `rows` as the one row keyed
    // inspectorPointsKey and are built one at a time when shown (inspectorPointRow).
    std::vector<const xmlNode*> points;
    bool pointsEditable = false;
};

// The key of the row that stands for a polyline's point rows, in its place among the others (its label
// "Punkt" orders the block among them; inside it the points keep their order).
inline constexpr std::string_view inspectorPointsKey = "p:*";
// The row of the point at `index` (from 0) of a shape's point list, in the current display unit.
InspectorRow inspectorPointRow(const xmlNode* point, size_t index, bool editable);

// The rows of each kind of item, values and unit labels in the current display unit. The project may be
// null (no dimension rows, tabs "0").
std::vector<InspectorRow> operationRows(const Project* project, const Operation& operation, const ToolSnapshot& tools);
// A shape's rows, its points as the one row keyed inspectorPointsKey when it has any.
std::vector<InspectorRow> shapeRows(const Project* project, const Shape& shape);
std::vector<InspectorRow> layerRows(const xmlNode* layer);
// A part's name and its children except "machineops"; read-only.
std::vector<InspectorRow> partRows(const xmlNode* part);
// The children of the project's MachiningOptions; read-only; empty without a project or without them.
std::vector<InspectorRow> machiningRows(const Project* project);

// The content for the tree's selection: `current` is the selected item, `rows` every selected row in row
// order. Two or more rows give the multiple-selection texts and no rows. Reading never changes the document.
// The subtitle with its names put in: in Polish, and in the interface language (the names as stored).
std::string polishSubtitle(const InspectorContent& content);
std::string shownSubtitle(const InspectorContent& content);

InspectorContent inspectorContent(const Project* project, const std::vector<const TreeItem*>& rows,
                                  const TreeItem* current, const ToolSnapshot& tools);

}  // namespace qv
