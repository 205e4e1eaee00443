// The extrusion form's values, their reading and the end mills it offers.
#include "platform/LocPlural.h"
#include "threed/ExtrudeForm.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "document/DrawingNumber.h"
#include "document/ExtrudeMarker.h"
#include "platform/CAMError.h"
#include "platform/SafeIndex.h"
#include "platform/Settings.h"
#include "threed/ExtrudeFeature.h"
#include "tools/ToolLibrary.h"

namespace qv {

// Moves an extrusion's values between a dialog and an ExtrudeRequest in mm. The constructor
// prefills choices and texts, fields() hands them to the dialog, and apply() reads them back.
// check() and longCheck() both go through apply(), so one set of rules decides what is accepted.
// The tool pop-up and mills_ share one order, which lets a chosen index stand for a mill.
std::vector<ToolEntry> endMills(const std::vector<ToolEntry>& tools) {
    std::vector<ToolEntry> mills;
    std::copy_if(tools.begin(), tools.end(), std::back_inserter(mills),
                 [](const ToolEntry& tool) { return tool.profile == "EndMill"; });
    return mills;
}

std::vector<ToolEntry> endMills(const ToolLibrary& library) { return endMills(library.tools()); }

std::string trimBlanks(std::string_view name) {
    const size_t first = name.find_first_not_of(" \t");
    // The first test also covers the end: once one character is not blank, find_last_not_of must
    // succeed. In "\t Rib 1 " the ends are 2 and 6, so 6 - 2 + 1 = 5 characters stay.
    return first == std::string_view::npos ? std::string() : std::string(name.substr(first, name.find_last_not_of(" \t") - first + 1));
}

std::string ExtrudeForm::informative() {
    return "Kontur + głębokość. Wierzch materiału = Z 0. Operacja CAM zostaje powiązana: zmiana głębokości lub "
           "konturu (np. wymiarem) zmienia ścieżki. Otwory i obrys tną przez całą grubość + " +
           drawingNumber(ExtrudeMarker::breakthrough, 3) +
           " mm. Wyspa: kontury zostają na wierzchu, a otoczenie (prostokąt wokół obrysu lub wysp, dodany do "
           "rysunku) jest obniżane o wysokość.";
}

ExtrudeForm::ExtrudeForm(const std::vector<std::string>& shapeKinds, double stockThickness,
                         std::vector<ToolEntry> mills, std::optional<std::int64_t> storedTool, DisplayUnit unit)
    : shapes_(shapeKinds.size()), mills_(std::move(mills)), unit_(unit) {
    for (std::string_view entry : ExtrudeFeature::kinds()) kind.options.push_back(ExtrudeFeature::label(entry));
    // These are positions in ExtrudeFeature::kinds(), so reordering that list changes which kind
    // is preselected.
    kind.index = shapeKinds.size() == 1 && shapeKinds.front() == "circle" ? 1 : 0;
    // Stock of 10 mm starts at a depth of 3 mm, stock of 2 mm at 2 mm.
    depth = shown_.length("depth", std::min(stockThickness, 3.0), std::nullopt, unit);
    thickness = shown_.length("thickness", stockThickness, std::nullopt, unit);
    for (const ToolEntry& mill : mills_) {
        tool.options.push_back(mill.label());
        tool.names.push_back(mill.name);
    }
    if (storedTool) {
        // A remembered mill that has left the list changes nothing: tool.index keeps its initial
        // value.
        const auto found = std::find_if(mills_.begin(), mills_.end(),
                                        [&](const ToolEntry& mill) { return mill.number == *storedTool; });
        if (found != mills_.end()) tool.index = static_cast<int>(found - mills_.begin());
    }
}

std::string ExtrudeForm::title() const {
    return Loc::counted("Wyciągnięcie 2.5D: {%@ kontur|%@ kontury|%@ konturów|%@ konturu}", {std::to_string(shapes_)});
}

void ExtrudeForm::fields(DialogFields& visit) {
    visit.text("name", name);
    visit.choice("kind", kind);
    visit.text("depth", depth);
    visit.text("thickness", thickness);
    visit.toggle("operation", createOperation);
    // An empty pop-up has no chosen text: it is no field to answer.
    if (!tool.options.empty()) visit.choice("tool", tool);
}

std::optional<LongCheck> ExtrudeForm::longCheck() const {
    if (!verify) return std::nullopt;
    const ExtrudeRequest request = apply();
    // With an operation wanted, apply() has thrown already if no mill was found, so an empty tool
    // here means createOperation is off.
    if (!request.tool) return std::nullopt;
    return verify(request);
}

ExtrudeRequest ExtrudeForm::apply() const {
    ExtrudeRequest request;
    const auto& kinds = ExtrudeFeature::kinds();
    // An index out of range falls back to the nearest kind, so -1 reads as 0.
    request.kind = std::string(kinds[static_cast<size_t>(std::clamp(kind.index, 0, static_cast<int>(kinds.size()) - 1))]);
    request.depth = shown_.readLength("depth", depth, unit_);
    request.thickness = shown_.readLength("thickness", thickness, unit_);
    if (createOperation) {
        // Unlike the kind, a tool index without a mill is refused, not moved to a neighbour.
        request.tool = safeElement(mills_, tool.index);
        if (!request.tool) throw CAMError(std::string(noEndMill));
    }
    request.name = trimBlanks(name);
    return request;
}

std::optional<std::int64_t> ExtrudeForm::storedTool(const Settings& settings) {
    const std::optional<nlohmann::json> value = settings.value(toolSettingKey);
    // A number stored as 3.0 is a JSON float and counts as no remembered tool.
    if (!value || !value->is_number_integer()) return std::nullopt;
    return value->get<std::int64_t>();
}

}  // namespace qv
