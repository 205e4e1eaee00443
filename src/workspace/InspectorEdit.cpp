// The commit of an inspector edit, dispatched on the row's key.
#include "workspace/InspectorEdit.h"

#include <cmath>
#include <set>

#include "camsetup/ApplyTool.h"
#include "camsetup/OperationCutter.h"
#include "constraints/ConstraintEdits.h"
#include "constraints/LinkConstraints.h"
#include "constraints/SketchSolver.h"
#include "constraints/TypedVertex.h"
#include "document/DisplayUnit.h"
#include "document/NumberText.h"
#include "document/ParameterChoices.h"
#include "document/PolylineKinds.h"
#include "document/Project.h"
#include "document/TextList.h"
#include "document/V.h"
#include "document/Xml.h"
#include "generators/TabSwitch.h"
#include "platform/CAMError.h"
#include "sketch/ShapeDimensions.h"
#include "sketch/TrialCopy.h"
#include "sketch/VertexEditing.h"
#include "tools/ToolLibrary.h"

namespace qv {

namespace {

std::string_view lastPiece(std::string_view key) {
    const size_t slash = key.rfind('/');
    return slash == std::string_view::npos ? key : key.substr(slash + 1);
}

// The pieces of the text between commas and white space, empty ones dropped.
std::vector<std::string> idList(std::string_view text) {
    std::vector<std::string> ids;
    std::string current;
    for (size_t i = 0; i < text.size();) {
        const size_t end = whitespaceEnd(text, i);
        if (end > i || text[i] == ',') {
            if (!current.empty()) ids.push_back(std::move(current));
            current.clear();
            i = end > i ? end : i + 1;
            continue;
        }
        current += text[i++];
    }
    if (!current.empty()) ids.push_back(std::move(current));
    return ids;
}

void editLead(const Operation& operation, const InspectorRow& row, const std::string& text) {
    const std::string_view key = row.key;
    std::vector<std::string_view> pieces;
    for (std::string_view piece : splitKeepingEmpty(key, '/'))
        if (!piece.empty()) pieces.push_back(piece);
    if (pieces.size() != 2 || (pieces[0] != "LeadInMove" && pieces[0] != "LeadOutMove"))
        throw CAMError(std::string(unsupportedParameterMessage));
    // The value is read before anything is written.
    const xmlNode* stored = child(operation.node(), pieces[0]);
    const std::string value =
        pieces[1] == "LeadInType"
            ? text
            : DisplayUnits::storedText(text, row.value, stored ? qv::text(stored, pieces[1]) : std::string(),
                                       DisplayUnits::kindOfKey(pieces[1]));
    xmlNode* lead = ensure(operation.node(), pieces[0]);
    setAttr(lead, "state", "Value");
    // A lead without a type gets the values it would be generated with; values it already holds stay.
    if (!child(lead, "LeadInType")) {
        const bool pocket = operation.kind() == "pocket";
        const std::pair<std::string_view, std::string_view> defaults[] = {
            {"LeadInType", pocket ? "Spiral" : "None"},
            {"SpiralAngle", pocket ? "5" : "30"},
            {"TangentRadius", "0"},
            {"LeadInFeedrate", "0"},
        };
        for (const auto& [name, value] : defaults)
            if (!child(lead, name)) put(lead, name, value);
    }
    put(lead, pieces[1], value);
}

// A point row's text: the coordinates in the display unit as the row shows them (a coordinate left as
// shown keeps its stored value), ";" and the bulge.
void editPoint(Project& project, const std::string& id, const InspectorRow& row, const std::string& text) {
    const std::optional<long long> index = parseInteger(std::string_view(row.key).substr(2));
    if (!index || *index < 0 || *index > 1'000'000) return;
    const std::vector<std::string_view> pieces = splitKeepingEmpty(text, ';');
    const std::vector<std::string_view> shown = splitKeepingEmpty(row.value, ';');
    std::optional<std::string> point;
    std::optional<double> bulge;
    if (pieces.size() == 2) {
        const Shape* shape = project.shape(id);
        const std::vector<xmlNode*> points = shape ? elements(child(shape->node(), "pts")) : std::vector<xmlNode*>{};
        const std::string stored =
            *index < static_cast<long long>(points.size()) ? vertexCoordinateText(points[static_cast<size_t>(*index)]) : "";
        point = DisplayUnits::storedPointText(pieces[0], shown.front(), stored);
        bulge = parseDouble(pieces[1]);
    }
    if (!point || !bulge || !std::isfinite(*bulge) || std::fabs(*bulge) >= 10000)
        throw CAMError(std::string(pointFormatMessage));
    // Typed numbers are stored in the document's own form, as every other edit stores them; a bulge left as
    // shown keeps its stored text.
    const bool bulgeAsShown = shown.size() == 2 && trimWhitespace(pieces[1]) == shown[1];
    // A contour with constraints is solved with the typed point held, as a dragged vertex is.
    setTypedVertex(project, id, static_cast<int>(*index), *point, bulgeAsShown ? std::string(shown[1]) : number(*bulge));
}

// The keys whose edit can change the cutter an operation cuts with: its number, diameter, profile and V
// angle, the drilling method (a spiral hole is milled) and a library tool.
bool cutterKey(std::string_view key) {
    return key == "ToolNumber" || key == "ToolDiameter" || key == "ToolProfile" || key == "DrillingMethod" ||
           key == "VAngle" || key == "LibraryTool";
}

// The refusal of a cutter edit, naming the row's field.
std::string cutterRefusal(std::string_view key, const std::string& reason) {
    if (key == "ToolNumber") return "Numer narzędzia: " + reason;
    if (key == "ToolDiameter") return "Średnica narzędzia: " + reason;
    if (key == "ToolProfile") return "Typ narzędzia: " + reason;
    if (key == "DrillingMethod") return "Metoda otworu: " + reason;
    if (key == "VAngle") return "Kąt freza V: " + reason;
    return "Narzędzie z biblioteki: " + reason;
}

void editOperationValue(Project& project, const Operation& operation, const InspectorRow& row, const std::string& text,
                        const ToolSnapshot& tools, TrialCheck trial) {
    const std::string& key = row.key;
    xmlNode* element = operation.node();
    // A parameter the operation holds twice is never edited in one of its places.
    const std::string_view parameter = std::string_view(key).substr(0, key.find('/'));
    for (const std::string& repeated : operation.repeatedParameters())
        if (repeated == parameter) throw CAMError(repeatedParameterMessage(repeated));
    if (key == "TabsOnOff") {
        setTabs(project, text == "1", operation, tools, trial);
    } else if (key == "VAngle") {
        operation.setVAngle(finiteNumber(text));
    } else if (key == "LibraryTool") {
        if (text == "-" || text.empty()) return;
        if (const std::optional<long long> number = parseInteger(std::string_view(text).substr(1)))
            if (const std::optional<ToolEntry> tool = tools.tool(*number)) applyTool(project, *tool, operation);
    } else if (key.find('/') != std::string::npos) {
        editLead(operation, row, text);
    } else if (key == "primitive") {
        project.setReferences(operation, idList(text));
    } else if (key == "Name") {
        put(element, "Name", text);
    } else if (isNumericInspectorKey(key)) {
        // A value left as shown keeps its stored text; the shown one is rounded and, in inches, converted.
        put(element, key, DisplayUnits::storedText(text, row.value, qv::text(element, key), DisplayUnits::kindOfKey(key)),
            true);
    } else {
        put(element, key, text, true);
    }
}

// An edit that changes the operation's cutter keeps the one rule for it: the kind cuts with it, a library
// number is the library's cutter, and no other use of the project gives the number another diameter. The
// caller's edit path restores the document after the refusal.
void editOperation(Project& project, const Operation& operation, const InspectorRow& row, const std::string& text,
                   const ToolSnapshot& tools, TrialCheck trial) {
    if (!cutterKey(row.key)) {
        editOperationValue(project, operation, row, text, tools, trial);
        return;
    }
    const std::optional<OperationCutter> before = operationCutter(operation, tools);
    editOperationValue(project, operation, row, text, tools, trial);
    for (const Operation& edited : project.operations()) {
        if (edited.node() != operation.node()) continue;
        const std::optional<OperationCutter> after = operationCutter(edited, tools);
        if (!after || (before && after->sameAs(*before))) return;
        if (const std::optional<std::string> refusal = operationCutterRefusal(project, edited, tools))
            throw CAMError(cutterRefusal(row.key, *refusal));
        return;
    }
}

}  // namespace

InspectorChoices inspectorChoices(const InspectorRow& row, const ToolSnapshot& tools) {
    if (lastPiece(row.key) == "LibraryTool") return toolChoices(tools);
    return polishChoices(row.key);
}

std::optional<int> choiceIndex(const InspectorRow& row, const InspectorChoices& choices) {
    if (!row.editable) return std::nullopt;
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i].first == row.value) return static_cast<int>(i);
    return std::nullopt;
}

bool isNumericInspectorKey(std::string_view key) {
    static const std::set<std::string, std::less<>> keys = {
        "TargetDepth",    "DepthIncrement", "FinalDepthIncrement", "ToolDiameter",   "ToolNumber",
        "CutFeedrate",    "PlungeFeedrate", "ClearancePlane",      "StockSurface",   "SpindleSpeed",
        "StepOver",       "RoughingClearance", "CutWidth",         "MaxCrossoverDistance", "PeckDistance",
        "RetractHeight",  "Dwell",          "LeadOutLength",       "SpindleRange",   "FinishStepover",
        "StepoverFeedrate",
    };
    return keys.contains(key);
}

bool inspectorEditTriedFirst(const InspectorTarget& target, const InspectorRow& row, const std::string& text) {
    return target.operation && row.key == "TabsOnOff" && text == "1";
}

void applyInspectorEdit(Project& project, const InspectorTarget& target, const InspectorRow& row,
                        const std::string& text, const ToolSnapshot& tools, TrialCheck trial) {
    if (target.operation) {
        editOperation(project, *target.operation, row, text, tools, trial);
    } else if (target.shapeID) {
        // A dimension left as shown is not set again from its rounded text.
        if (row.key.starts_with("geo:") && text == row.value) return;
        if (row.key.starts_with("geo:")) {
            // A stretch moves some vertices and not others: the contour's constraints must still hold.
            // Moves of the whole object keep every relation and take locked points along.
            const bool stretch = row.key == "geo:w" || row.key == "geo:h";
            std::optional<Project> before;
            if (stretch && !constraintMarkers(project, *target.shapeID).empty()) before.emplace(trialCopy(project));
            // The typed length in the document's own number form, as a typed parameter is stored.
            setShapeDimension(project, *target.shapeID, row.key.substr(4),
                              parseDouble(number(parseLength(text, DisplayUnit::current()))).value_or(NAN));
            if (before)
                if (const std::optional<std::string> broken = brokenConstraint(*before, project, *target.shapeID))
                    throw CAMError(unheldMessage(*broken));
            requireKeptByLinks(project, *target.shapeID);
        } else if (row.key.starts_with("p:")) {
            editPoint(project, *target.shapeID, row, text);
            requireKeptByLinks(project, *target.shapeID);
        }
    } else if (target.layer) {
        setAttr(target.layer, row.key, text);
    }
}

}  // namespace qv
