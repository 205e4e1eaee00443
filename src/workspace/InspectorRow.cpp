// The inspector's rows for an operation, a drawing object, a layer, a part and the machining root.
#include "platform/LocPlural.h"
#include "workspace/InspectorRow.h"

#include <cmath>
#include <optional>
#include <unordered_map>

#include <libxml/tree.h>

#include "document/DisplayUnit.h"
#include "document/DrawingNumber.h"
#include "document/NumberText.h"
#include "document/PolylineKinds.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "generators/TabSwitch.h"
#include "platform/Loc.h"
#include "sketch/ShapeDimensions.h"
#include "tools/ToolLibrary.h"
#include "workspace/TreeItem.h"

namespace qv {

// Turns the item selected in the project tree into the inspector's rows, heading and subtitle.
// inspectorContent chooses a builder by the kind of item, and the builders read the XML nodes and
// return new rows without writing to the document. Each row's label is Polish display text, while
// its key stays tied to the element, attribute or dimension it came from. Values are formatted for
// the display unit in force at that moment, so rows built before a change of unit must be built
// again. A key that polish does not know comes back unchanged, so an unlisted parameter still gets
// a row.
std::string polish(std::string_view key) {
    static const std::unordered_map<std::string_view, std::string_view> labels = {
        {"Name", "Nazwa"},
        {"TargetDepth", "Głębokość docelowa"},
        {"DepthIncrement", "Przyrost głębokości"},
        {"FinalDepthIncrement", "Ostatnie przejście"},
        {"FinishStepover", "Krok wykańczający"},
        {"FinishStepoverAtTargetDepth", "Wykończ na głębokości"},
        {"CornerOvercut", "Podcięcie narożników"},
        {"CollisionDetection", "Wykrywanie kolizji"},
        {"CutWidth", "Szerokość obróbki"},
        {"OptimisationMode", "Optymalizacja"},
        {"RoughingFinishing", "Rodzaj obróbki"},
        {"SpindleRange", "Zakres wrzeciona"},
        {"VelocityMode", "Tryb prędkości"},
        {"MaxCrossoverDistance", "Długość łączenia"},
        {"StartPoint", "Punkt startowy"},
        {"SideProfile", "Profil boczny"},
        {"DrillLeadOut", "Wyjście otworu"},
        {"SpiralFlatBase", "Płaskie dno otworu"},
        {"LeadOutLength", "Długość wyjścia"},
        {"PeckDistance", "Głębokość wiercenia"},
        {"RetractHeight", "Wysokość wycofania"},
        {"Dwell", "Postój"},
        {"CustomMOPHeader", "Własny nagłówek"},
        {"CustomMOPFooter", "Własna stopka"},
        {"CustomScript", "Własny skrypt"},
        {"ToolDiameter", "Średnica narzędzia"},
        {"ToolNumber", "Numer narzędzia"},
        {"ToolProfile", "Typ narzędzia"},
        {"CutFeedrate", "Posuw roboczy"},
        {"PlungeFeedrate", "Posuw wgłębny"},
        {"SpindleSpeed", "Obroty wrzeciona"},
        {"SpindleDirection", "Kierunek wrzeciona"},
        {"ClearancePlane", "Bezpieczne Z"},
        {"StockSurface", "Powierzchnia materiału"},
        {"InsideOutside", "Strona konturu"},
        {"MillingDirection", "Kierunek frezowania"},
        {"primitive", "Obiekty źródłowe"},
        {"HoldingTabs", "Mostki mocujące"},
        {"Tabs", "Pozycje mostków"},
        {"StepOver", "Krok boczny"},
        {"StepoverFeedrate", "Posuw kroku bocznego"},
        {"RoughingClearance", "Naddatek"},
        {"WorkPlane", "Płaszczyzna pracy"},
        {"LeadInMove", "Wejście"},
        {"LeadOutMove", "Wyjście"},
        {"CutOrdering", "Kolejność przejść"},
        {"DrillingMethod", "Metoda otworu"},
        {"Enabled", "Włączona"},
        {"RegionFillStyle", "Sposób wypełnienia"},
        {"Style", "Styl CAM"},
        {"Tag", "Znacznik"},
        // The project's machining options and a part's children.
        {"Stock", "Półfabrykat"},
        {"ToolLibrary", "Biblioteka narzędzi"},
        {"StyleLibrary", "Biblioteka stylów"},
        {"Material", "Materiał"},
        {"Nesting", "Rozmieszczenie na arkuszu"},
        {"PostProcessor", "Postprocesor"},
        {"PostProcessorMacros", "Makra postprocesora"},
        {"MachiningOrigin", "Punkt zerowy obróbki"},
        {"GCodeOrigin", "Początek układu G-kodu"},
        {"GCodeOriginOffset", "Przesunięcie początku G-kodu"},
        {"CustomHeader", "Własny nagłówek programu"},
        {"CustomFooter", "Własna stopka programu"},
        {"Header", "Nagłówek programu"},
        {"Footer", "Stopka programu"},
        {"NumberFormat", "Format liczb"},
        {"DistanceMode", "Tryb odległości"},
        {"ArcCenterMode", "Tryb środka łuku"},
        {"FastPlungeHeight", "Wysokość szybkiego zejścia"},
        {"OutFile", "Plik wyjściowy"},
        {"ModificationCount", "Licznik zmian"},
        {"Default", "Domyślna"},
        {"Value", "Jawna"},
        {"Auto", "Auto"},
        {"name", "Nazwa"},
        {"color", "Kolor"},
        {"visible", "Widoczność"},
    };
    const auto found = labels.find(key);
    return std::string(found == labels.end() ? key : found->second);
}

namespace {

// An element without a state attribute gives an empty state, and a state word that polish does not
// list is shown as it is stored.
std::string stateOf(const xmlNode* element) {
    const std::optional<std::string> state = attr(element, "state");
    return state ? polish(*state) : std::string();
}

// A child shown as a count: it holds element children or more than one node of any kind.
bool showsAsCount(const xmlNode* element) {
    int nodes = 0;
    for (const xmlNode* c = element->children; c; c = c->next) {
        // One child element is enough to decide, whatever text stands around it.
        if (c->type == XML_ELEMENT_NODE) return true;
        ++nodes;
    }
    // With no element inside, zero nodes or a single text node is a plain value, which the caller
    // shows as text.
    return nodes > 1;
}

// The program's own text among the values, so it is in the interface language.
std::string countText(const xmlNode* element) {
    // The number is put in first, and the finished text, number included, is what goes to
    // translation.
    return Loc::t(Loc::counted("[{%@ element|%@ elementy|%@ elementów|%@ elementu}]", {std::to_string(elements(element).size())}));
}

// A parameter's label in the display unit; a parameter without a label of its own and without a unit
// shows its name in the file, which no language changes.
std::string parameterLabel(const std::string& name, UnitKind kind) {
    // Since polish returns an unlisted key unchanged, equality here marks a name without a label.
    // Such a name skips unitLabel only when its kind is plain; one with a unit still goes through
    // it.
    const std::string label = polish(name);
    return label == name && kind == UnitKind::plain ? name : unitLabel(label, kind);
}

// The read-only rows of a part's or the machining options' children; lengths and feeds in the display unit.
void appendPlainChildRows(std::vector<InspectorRow>& rows, const xmlNode* parent, std::string_view skipped = {}) {
    for (const xmlNode* c : elements(parent)) {
        std::string name = nodeName(c);
        if (name.empty()) name = "?";
        // An empty `skipped`, the default, leaves nothing out.
        if (!skipped.empty() && name == skipped) continue;
        const size_t count = elements(c).size();
        // A child with elements of its own shows a count, which is no length or feed, so its kind
        // is forced to plain and its label gets no unit even if its name would have one.
        const UnitKind unitKind = count > 0 ? UnitKind::plain : DisplayUnits::kindOfKey(name);
        // The key is the element name alone, so two children of the same name give two rows with
        // equal keys.
        rows.push_back({parameterLabel(name, unitKind),
                        count > 0 ? countText(c) : DisplayUnits::show(stringValue(c), unitKind), stateOf(c), name, false});
    }
}

std::string joinedRefs(const std::vector<std::string>& ids) {
    std::string text;
    // The comma goes before each id except the first: "3" and "7" give "3,7", a single id stands
    // alone, and an empty list gives an empty text.
    for (const std::string& id : ids) text += (text.empty() ? "" : ",") + id;
    return text;
}

// "T<number>" of the first library tool with the operation's tool number and diameter (within 1e-6 mm).
std::string libraryToolValue(const xmlNode* element, const ToolSnapshot& tools) {
    // A missing or unreadable number or diameter becomes -1, so the row shows "-" unless a library
    // tool carries that very value.
    const long long number = parseInteger(text(element, "ToolNumber")).value_or(-1);
    const double diameter = parseDouble(text(element, "ToolDiameter")).value_or(-1);
    // Both must agree, because a number alone may be shared by tools of different size. The
    // diameters are compared with a tolerance since both are floating point: 3.175 against
    // 3.1750000001 matches, 3.1751 does not.
    for (const ToolEntry& tool : tools.tools())
        if (tool.number == number && std::fabs(tool.diameter - diameter) < 1e-6) return "T" + std::to_string(tool.number);
    return "-";
}

// Each label is written out whole, so that it translates as one text.
void appendLeadRows(std::vector<InspectorRow>& rows, const xmlNode* lead, const std::string& name) {
    // `sub` is the element looked up inside the lead, and it is the same for both directions: a
    // lead-out also keeps its type under LeadInType. Only the label and the key prefix tell the
    // two apart.
    struct Part {
        std::string_view sub, in, out;
    };
    static const Part parts[] = {
        {"LeadInType", "Wejście: rodzaj", "Wyjście: rodzaj"},
        {"SpiralAngle", "Wejście: kąt rampy [°]", "Wyjście: kąt rampy [°]"},
        {"TangentRadius", "Wejście: promień łuku [mm]", "Wyjście: promień łuku [mm]"},
    };
    for (const Part& part : parts) {
        const xmlNode* element = child(lead, part.sub);
        // An absent type reads "None" and an absent angle or radius is empty, so all three rows
        // appear, and can be edited, even when the lead holds none of these elements.
        const std::string value = element ? stringValue(element) : (part.sub == "LeadInType" ? "None" : "");
        // Everything other than LeadInMove is taken as the lead-out, so the caller must pass one
        // of the two lead names.
        const std::string_view label = name == "LeadInMove" ? part.in : part.out;
        // The state is read from the lead element, not from the sub-element, so the three rows
        // share it. The key joins both names, as in "LeadOutMove/SpiralAngle".
        rows.push_back({DisplayUnits::label(label), DisplayUnits::show(value, DisplayUnits::kindOfKey(part.sub)),
                        stateOf(lead), name + "/" + std::string(part.sub), true});
    }
}

// A dimension value in the display unit: 4 decimals in mm, 5 in inches.
std::string dimensionText(double millimetres) {
    const DisplayUnit unit = DisplayUnit::current();
    // An inch is 25.4 mm, so a fourth decimal would step by 0.00254 mm; the fifth brings the step
    // to 0.000254 mm, close to the 0.0001 mm of the metric text.
    return lengthText(millimetres, unit == DisplayUnit::inch ? 5 : 4, unit);
}

}  // namespace

// Rows come in three runs: values worked out from the operation, then its child elements in
// document order, then defaults for elements it lacks. The last run depends on the second having
// listed those that are present.
std::vector<InspectorRow> operationRows(const Project* project, const Operation& operation, const ToolSnapshot& tools) {
    const xmlNode* element = operation.node();
    const std::string kind = operation.kind();
    std::vector<InspectorRow> rows;
    rows.push_back({"Narzędzie z biblioteki", libraryToolValue(element, tools), "", "LibraryTool", true});
    // Only profiles get this row. Its value is "1" or "0" rather than a word, and tabsOn is asked
    // only when there is a project.
    if (kind == "profile")
        rows.push_back({"Mostki", project && tabsOn(operation) ? "1" : "0", "", "TabsOnOff", true});
    // The angle shown is the effective one, with 90 when none can be found. The state note appears
    // only when the operation has no angle of its own, to tell a borrowed value from a stored one.
    if (text(element, "ToolProfile") == "VCutter")
        rows.push_back({"Kąt freza V [°]", drawingNumber(effectiveVAngle(operation, tools).value_or(90)),
                        operation.vAngle() ? "" : "z biblioteki / domyślny", "VAngle", true});
    for (const xmlNode* c : elements(element)) {
        std::string name = nodeName(c);
        if (name.empty()) name = "?";
        // A lead becomes three rows of its own, and the `continue` keeps it from also being listed
        // as a single count.
        if (name == "LeadInMove" || name == "LeadOutMove") {
            appendLeadRows(rows, c, name);
            continue;
        }
        const UnitKind unitKind = DisplayUnits::kindOfKey(name);
        std::string value;
        // This test comes before the count so that the source objects are listed by id, as in
        // "3,7", even when the element holds children.
        if (name == "primitive") value = joinedRefs(operation.refs());
        else if (showsAsCount(c)) value = countText(c);
        else value = DisplayUnits::show(stringValue(c), unitKind);
        // A value made of nested elements cannot be typed as one text, so it is read-only; the id
        // list is the exception. Enabled is shown but is not editable here.
        const bool editable = (elements(c).empty() || name == "primitive") && name != "Enabled";
        rows.push_back({parameterLabel(name, unitKind), std::move(value), stateOf(c), name, editable});
    }
    // Lead types the operation does not carry yet, with the value it would be generated with.
    std::vector<std::string_view> leads;
    // Other kinds leave the list empty and get no lead rows beyond the leads they already carry.
    if (kind == "profile") leads = {"LeadInMove", "LeadOutMove"};
    else if (kind == "pocket") leads = {"LeadInMove"};
    for (std::string_view lead : leads) {
        // A lead that is present was already expanded in the loop above, so skipping it avoids a
        // second row with the same key.
        if (child(element, lead)) continue;
        // The key equals the one appendLeadRows gives a stored lead, such as
        // "LeadInMove/LeadInType", so the row is addressed the same way whether or not the element
        // exists yet. A pocket shows "Spiral", a profile "None".
        rows.push_back({lead == "LeadInMove" ? "Wejście: rodzaj" : "Wyjście: rodzaj", kind == "pocket" ? "Spiral" : "None",
                        polish("Default"), std::string(lead) + "/LeadInType", true});
    }
    // When the element is present the loop has already listed it; this row only fills the gap,
    // under the same key.
    if (kind == "pocket" && !child(element, "RegionFillStyle"))
        rows.push_back({polish("RegionFillStyle"), "InsideOutsideOffsets", polish("Default"), "RegionFillStyle", true});
    return rows;
}

std::vector<InspectorRow> shapeRows(const Project* project, const Shape& shape) {
    const xmlNode* element = shape.node();
    const std::string id = shape.id();
    const std::string kind = shape.kind();
    std::vector<InspectorRow> rows;
    rows.push_back({"Identyfikator", id, "", "id", false});
    // Without a project, or when shapeDims finds nothing for this id, the dimension rows are left
    // out and the remaining rows still follow.
    if (const std::optional<ShapeDims> dims = project ? shapeDims(*project, id) : std::nullopt) {
        // Every row made here is an editable length; the caller passes millimetres and
        // dimensionText converts them.
        auto dimension = [&rows](std::string_view label, double millimetres, std::string key) {
            rows.push_back({unitLabel(label, UnitKind::length), dimensionText(millimetres), "", std::move(key), true});
        };
        // All three optional values are needed before they are dereferenced. A circle lacking one
        // of them falls to the other branch and shows its lower left corner instead.
        if (kind == "circle" && dims->cx && dims->cy && dims->diameter) {
            dimension("Środek X", *dims->cx, "geo:cx");
            dimension("Środek Y", *dims->cy, "geo:cy");
            dimension("Średnica", *dims->diameter, "geo:d");
            // The radius is derived from the diameter, so 12.5 mm gives 6.25 mm. Both rows are
            // editable, each under its own key.
            dimension("Promień", *dims->diameter / 2, "geo:r");
        } else {
            dimension("X (lewy dolny róg)", dims->x, "geo:x");
            dimension("Y (lewy dolny róg)", dims->y, "geo:y");
            // Kinds outside polylineKinds get the corner only, without width and height.
            if (polylineKinds.contains(kind)) {
                dimension("Szerokość", dims->width, "geo:w");
                dimension("Wysokość", dims->height, "geo:h");
            }
        }
    }
    if (kind != "circle") {
        rows.push_back({"Zamknięty", attr(element, "Closed").value_or("(brak)"), "", "Closed", false});
        // One row stands for the whole list, however long, and appears only if there is at least
        // one point. Its editable flag follows the same "pline" test as pointsEditable in
        // inspectorContent; keep the two in step.
        if (xmlFirstElementChild(child(element, "pts")))
            rows.push_back({"Punkt", "", "", std::string(inspectorPointsKey), kind == "pline"});
    }
    rows.push_back({"Macierz", attr(child(element, "mat"), "m").value_or("Identity"), "", "mat", false});
    return rows;
}

InspectorRow inspectorPointRow(const xmlNode* point, size_t index, bool editable) {
    // The coordinates in the display unit like the dimensions; the bulge has no unit.
    const std::string number = std::to_string(index + 1);
    return {DisplayUnit::current() == DisplayUnit::inch ? "Punkt " + number + " [in]" : "Punkt " + number,
            DisplayUnits::pointText(vertexCoordinateText(point)) + ";" + attr(point, "b").value_or("0"), "XYZ;bulge",
            "p:" + std::to_string(index), editable};
}

std::vector<InspectorRow> layerRows(const xmlNode* layer) {
    std::vector<InspectorRow> rows;
    // The order is fixed and an absent attribute gives an empty value, so a layer has the same
    // three rows in every case; only the name can be edited.
    for (std::string_view name : {"name", "color", "visible"})
        rows.push_back({polish(name), attr(layer, name).value_or(""), "", std::string(name), name == "name"});
    return rows;
}

std::vector<InspectorRow> partRows(const xmlNode* part) {
    // The name is an attribute of the part, not a child element, so it is added before the
    // children are walked.
    std::vector<InspectorRow> rows{{"Nazwa", attr(part, "Name").value_or(""), "", "Name", false}};
    appendPlainChildRows(rows, part, "machineops");
    return rows;
}

std::vector<InspectorRow> machiningRows(const Project* project) {
    std::vector<InspectorRow> rows;
    if (!project) return rows;
    if (const xmlNode* options = child(project->root(), "MachiningOptions")) appendPlainChildRows(rows, options);
    return rows;
}

std::string polishSubtitle(const InspectorContent& content) {
    // Without names the text is returned untouched; the counts in the operation and part subtitles
    // were already filled in by inspectorContent.
    return content.subtitleNames.empty() ? content.subtitle : Loc::counted(content.subtitle, content.subtitleNames);
}

std::string shownSubtitle(const InspectorContent& content) {
    // The names are passed apart from the template, so the text to translate is the same for every
    // layer: "Warstwa: %@".
    return content.subtitleNames.empty() ? Loc::t(content.subtitle) : Loc::format(content.subtitle, content.subtitleNames);
}

InspectorContent inspectorContent(const Project* project, const std::vector<const TreeItem*>& rows,
                                  const TreeItem* current, const ToolSnapshot& tools) {
    // The content starts with the idle heading and subtitle, which remain when nothing is current.
    // The branches below are tried in order and the first pointer set on the item decides, so
    // their order matters for an item with more than one.
    InspectorContent content;
    if (current && current->operation) {
        const Operation& operation = *current->operation;
        content.heading = operation.name();
        content.headingIsName = true;
        content.subtitle = operation.kindTitle() + " · " +
                           Loc::counted("{%@ obiekt|%@ obiekty|%@ obiektów|%@ obiektu}", {std::to_string(operation.refs().size())}) + " · " +
                           (operation.enabled() ? "włączona" : "wyłączona");
        content.rows = operationRows(project, operation, tools);
    } else if (current && current->shape) {
        content.heading = current->shape->label();
        content.headingIsName = true;
        // A layer's name is the user's, except the layers the program makes, whose names translate.
        const std::string layer = attr(current->shape->layer(), "name").value_or("");
        // A program layer's name is joined into the text so that it translates with it. A user's
        // name travels in subtitleNames and is put in unchanged.
        if (isProgramLayerName(layer)) {
            content.subtitle = "Warstwa: " + layer;
        } else {
            content.subtitle = "Warstwa: %@";
            content.subtitleNames = {layer};
        }
        content.rows = shapeRows(project, *current->shape);
        if (current->shape->kind() != "circle") {
            const std::vector<xmlNode*> points = elements(child(current->shape->node(), "pts"));
            // These are pointers into the document's XML, not copies, so the content must not be
            // used after those nodes are freed or replaced.
            content.points.assign(points.begin(), points.end());
            content.pointsEditable = current->shape->kind() == "pline";
        }
    } else if (current && current->part) {
        size_t operations = 0;
        // Each comparison adds 1 or 0. Parts are matched by node identity, not by name, so two
        // parts with the same name are counted apart; without a project the count is 0.
        if (project)
            for (const Operation& operation : project->operations()) operations += operation.part() == current->part;
        content.heading = attr(current->part, "Name").value_or("Część");
        // False when the attribute is missing, since the heading is then the interface word
        // "Część".
        content.headingIsName = attr(current->part, "Name").has_value();
        content.subtitle = "Część · " + Loc::counted("{%@ operacja|%@ operacje|%@ operacji|%@ operacji}", {std::to_string(operations)}) + " · tylko odczyt";
        content.rows = partRows(current->part);
    } else if (current && current->machining) {
        content.heading = "Obróbka skrawaniem";
        content.subtitle = "Ustawienia obróbki projektu (MachiningOptions) · tylko odczyt";
        content.rows = machiningRows(project);
    } else if (current && current->layer) {
        content.heading = attr(current->layer, "name").value_or("Warstwa");
        const std::optional<std::string> name = attr(current->layer, "name");
        // Both the fallback word and a program layer's name count as interface text; only a name
        // the user gave is shown as stored.
        content.headingIsName = name && !isProgramLayerName(*name);
        content.subtitle = "Widoczność zmienisz w menu Widok.";
        content.rows = layerRows(current->layer);
    }
    // This runs last because it overrides whatever was built for the current item; with one row or
    // none selected that content stands.
    if (rows.size() >= 2) {
        content.heading = "Zaznaczenie: " + std::to_string(rows.size());
        content.headingIsName = false;
        content.subtitle = "Wspólna geometria do operacji, przesuwania i kopiowania.";
        // The new subtitle has no "%@", so names left from a layer would send it through the
        // formatting path of polishSubtitle and shownSubtitle for nothing.
        content.subtitleNames.clear();
        content.rows.clear();
        content.points.clear();
    }
    return content;
}

}  // namespace qv
