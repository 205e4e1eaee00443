// How the inspector presents its rows: grouped under category headers that collapse, or in alphabetical
// order; all parameters of an operation or only the basic ones; the style of each cell and its tooltip.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/InspectorRow.h"

namespace qv {

// The groups of the inspector, in the order they are shown; the title is the header's text.
enum class InspectorCategory { general, depth, tabs, tool, feeds, cutting, leads, motion, drilling, geometry, transform, gcode, other };

const std::array<InspectorCategory, 13>& allInspectorCategories();
std::string_view title(InspectorCategory category);
// The category with that title; none for any other text.
std::optional<InspectorCategory> inspectorCategoryTitled(std::string_view title);

// The group of a row key (exact, case-sensitive); a key in no list is `other`.
InspectorCategory inspectorCategory(std::string_view key);

// The row keys an operation shows when the advanced view is off.
const std::set<std::string, std::less<>>& basicInspectorKeys();

// A header row's key is this prefix followed by the category title.
inline constexpr std::string_view inspectorHeaderKey = "§category";
bool isInspectorHeader(const InspectorRow& row);
// The category title of a header row's key.
std::string headerTitle(const InspectorRow& row);

// How the rows are presented. `operation`: the selected item is an operation (only then does the basic
// view filter). `labelLess` orders labels for the alphabetical view (the user's locale in the window).
struct InspectorOrder {
    bool alphabetical = false;
    bool advanced = false;
    bool operation = false;
    std::set<std::string, std::less<>> collapsed;  // titles of collapsed categories
    std::function<bool(const std::string&, const std::string&)> labelLess;
};

// The rows as shown: filtered to the basic keys for an operation outside the advanced view; then either
// sorted by label (stable, no headers, collapsing ignored) or grouped by category in build order, each
// non-empty group after its header ("▾ " open, "▸ " collapsed), a collapsed group without its rows.
std::vector<InspectorRow> organizeInspector(const std::vector<InspectorRow>& rows, const InspectorOrder& order);

// How a cell is drawn.
enum class InspectorCellStyle {
    header,     // bold, secondary colour, on the accent band (both columns)
    inherited,  // italic, secondary colour: a default or automatic value
    readOnly,   // secondary colour: a value that cannot be edited
    normal,
};
InspectorCellStyle inspectorCellStyle(const InspectorRow& row, bool valueColumn);

// The row's tooltip (both columns): its label with what its state means; empty for a header.
std::string inspectorTooltip(const InspectorRow& row);

}  // namespace qv
