// Categories, the basic view, grouping and alphabetical order, cell styles and tooltips of the inspector.
#include "workspace/InspectorLayout.h"

#include <algorithm>
#include <unordered_map>

namespace qv {

// Turns the flat list of built rows into the list on show: first the basic view drops rows, then
// the rest is either sorted by label or grouped under category headers. A category's title is also
// its identity, carried in the header row's key and in the set of collapsed groups. Cell styles
// and tooltips are derived from the same rows, testing for a header before looking at the state.
const std::array<InspectorCategory, 13>& allInspectorCategories() {
    using C = InspectorCategory;
    // This order is the order of the groups on screen. A category left out here would lose its
    // rows in the grouped view, which walks only this list.
    static const std::array<InspectorCategory, 13> all = {C::general, C::depth,    C::tabs,     C::tool,     C::feeds,
                                                          C::cutting, C::leads,    C::motion,   C::drilling, C::geometry,
                                                          C::transform, C::gcode, C::other};
    return all;
}

// Titles must stay distinct: two categories sharing one would collapse and open together.
std::string_view title(InspectorCategory category) {
    switch (category) {
        case InspectorCategory::general: return "Ogólne";
        case InspectorCategory::depth: return "Głębokość skrawania";
        case InspectorCategory::tabs: return "Mostki";
        case InspectorCategory::tool: return "Narzędzie";
        case InspectorCategory::feeds: return "Posuwy i wrzeciono";
        case InspectorCategory::cutting: return "Opcje skrawania";
        case InspectorCategory::leads: return "Wejścia i wyjścia";
        case InspectorCategory::motion: return "Kontrola ruchu";
        case InspectorCategory::drilling: return "Wiercenie";
        case InspectorCategory::geometry: return "Geometria";
        case InspectorCategory::transform: return "Transformacja";
        case InspectorCategory::gcode: return "Kod NC";
        case InspectorCategory::other: return "Inne";
    }
    return "Inne";
}

std::optional<InspectorCategory> inspectorCategoryTitled(std::string_view text) {
    // The whole title must match, without the arrow of a header's label: "Mostki" gives tabs, "▾
    // Mostki" gives none.
    for (InspectorCategory category : allInspectorCategories())
        if (title(category) == text) return category;
    return std::nullopt;
}

InspectorCategory inspectorCategory(std::string_view key) {
    using C = InspectorCategory;
    // Built once, on the first call. The views used as keys point at string literals, which live
    // as long as the program.
    static const std::unordered_map<std::string_view, InspectorCategory> keys = [] {
        std::unordered_map<std::string_view, InspectorCategory> map;
        auto add = [&map](InspectorCategory category, std::initializer_list<std::string_view> names) {
            // emplace() keeps the first entry, so a key listed under two categories would stay in
            // the earlier one.
            for (std::string_view name : names) map.emplace(name, category);
        };
        add(C::general, {"Name", "Enabled", "primitive", "InsideOutside", "CutOrdering", "MillingDirection", "WorkPlane",
                         "id", "name", "color", "visible", "layer"});
        add(C::depth, {"TargetDepth", "DepthIncrement", "FinalDepthIncrement", "StockSurface"});
        add(C::tabs, {"TabsOnOff", "HoldingTabs", "Tabs"});
        add(C::tool, {"LibraryTool", "ToolNumber", "ToolDiameter", "ToolProfile", "VAngle"});
        add(C::feeds, {"CutFeedrate", "PlungeFeedrate", "StepoverFeedrate", "SpindleSpeed", "SpindleDirection",
                       "SpindleRange"});
        add(C::cutting, {"StepOver", "CutWidth", "CornerOvercut", "RoughingClearance", "RoughingFinishing",
                         "FinishStepover", "FinishStepoverAtTargetDepth", "RegionFillStyle", "SideProfile",
                         "SpiralFlatBase"});
        add(C::leads, {"LeadInMove", "LeadOutMove", "LeadOutLength", "StartPoint", "DrillLeadOut"});
        add(C::motion, {"ClearancePlane", "VelocityMode", "MaxCrossoverDistance", "OptimisationMode",
                        "CollisionDetection"});
        add(C::drilling, {"PeckDistance", "RetractHeight", "Dwell", "DrillingMethod"});
        add(C::geometry, {"c", "d", "Closed"});
        add(C::transform, {"mat"});
        add(C::gcode, {"CustomMOPHeader", "CustomMOPFooter", "CustomScript"});
        return map;
    }();
    // Whole keys are looked up before prefixes: "LeadInMove" is found here,
    // "LeadInMove/SpiralAngle" by the test below.
    if (const auto found = keys.find(key); found != keys.end()) return found->second;
    if (key.starts_with("LeadInMove/") || key.starts_with("LeadOutMove/")) return C::leads;
    if (key.starts_with("geo:") || key.starts_with("p:")) return C::geometry;
    // An unknown key still gets a category, so its row appears under the last group instead of
    // vanishing.
    return C::other;
}

const std::set<std::string, std::less<>>& basicInspectorKeys() {
    // Keys count whole, slash included: "LeadInMove/SpiralAngle" is basic, while
    // "LeadOutMove/SpiralAngle" shows only in the advanced view.
    static const std::set<std::string, std::less<>> keys = {
        "TabsOnOff", "LibraryTool", "VAngle", "Name", "Enabled", "primitive", "InsideOutside", "TargetDepth",
        "DepthIncrement", "HoldingTabs", "Tabs", "ToolNumber", "ToolDiameter", "ToolProfile", "CutFeedrate",
        "PlungeFeedrate", "SpindleSpeed", "StockSurface", "ClearancePlane", "DrillingMethod", "PeckDistance",
        "RetractHeight", "LeadInMove/LeadInType", "LeadInMove/SpiralAngle", "LeadInMove/TangentRadius",
        "LeadOutMove/LeadInType", "CutWidth", "FinishStepover", "FinishStepoverAtTargetDepth", "CornerOvercut",
    };
    return keys;
}

// The key's prefix alone marks a header, so no parameter key may begin with it.
bool isInspectorHeader(const InspectorRow& row) { return row.key.starts_with(inspectorHeaderKey); }

std::string headerTitle(const InspectorRow& row) {
    return isInspectorHeader(row) ? row.key.substr(inspectorHeaderKey.size()) : std::string();
}

std::vector<InspectorRow> organizeInspector(const std::vector<InspectorRow>& rows, const InspectorOrder& order) {
    std::vector<InspectorRow> kept;
    kept.reserve(rows.size());
    for (const InspectorRow& row : rows)
        if (order.advanced || !order.operation || basicInspectorKeys().contains(row.key)) kept.push_back(row);
    // This view has no headers, so collapsed groups are ignored and their rows are listed too.
    // Rows with equal labels keep the order in which they were built.
    if (order.alphabetical) {
        const auto& less = order.labelLess;
        std::stable_sort(kept.begin(), kept.end(), [&less](const InspectorRow& a, const InspectorRow& b) {
            // Without a given order the bytes are compared, which in UTF-8 puts "Średnica" after
            // "Typ".
            return less ? less(a.label, b.label) : a.label < b.label;
        });
        return kept;
    }
    std::vector<InspectorRow> grouped;
    // Room for one header per category at most, so the list does not grow while it is filled.
    grouped.reserve(kept.size() + 13);
    for (InspectorCategory category : allInspectorCategories()) {
        const std::string name(title(category));
        const bool collapsed = order.collapsed.contains(name);
        bool headed = false;
        // Each category scans all kept rows, which keeps their built order inside the group.
        for (const InspectorRow& row : kept) {
            if (inspectorCategory(row.key) != category) continue;
            // The header is added with the first matching row, so a category without rows shows
            // none.
            if (!headed) {
                // The arrow goes into the label only; the key holds the plain title, so it stays
                // the same whether the group is open or closed.
                grouped.push_back({(collapsed ? "▸ " : "▾ ") + name, "", "", std::string(inspectorHeaderKey) + name, false});
                headed = true;
            }
            // A collapsed group still leaves its header, which is what a click needs to open it
            // again.
            if (!collapsed) grouped.push_back(row);
        }
    }
    return grouped;
}

InspectorCellStyle inspectorCellStyle(const InspectorRow& row, bool valueColumn) {
    if (isInspectorHeader(row)) return InspectorCellStyle::header;
    if (!valueColumn) return InspectorCellStyle::normal;
    // The state holds the Polish text, hence the comparison with translated words. It is tested
    // before editability, so a default value looks inherited even where it can be edited.
    if (row.state == polish("Default") || row.state == polish("Auto")) return InspectorCellStyle::inherited;
    return row.editable ? InspectorCellStyle::normal : InspectorCellStyle::readOnly;
}

std::string inspectorTooltip(const InspectorRow& row) {
    if (isInspectorHeader(row)) return {};
    if (row.state == polish("Default"))
        return row.label + ": wartość domyślna (dziedziczona ze stylu). Zmiana zapisze ją jako jawną.";
    if (row.state == polish("Auto")) return row.label + ": wartość automatyczna, wyliczana przy generowaniu.";
    if (row.state == polish("Value")) return row.label + ": wartość jawna, zapisana w operacji.";
    // Any other state is appended as it stands after the label; a row without a state shows its
    // label alone.
    if (!row.state.empty()) return row.label + " · " + row.state;
    return row.label;
}

}  // namespace qv
