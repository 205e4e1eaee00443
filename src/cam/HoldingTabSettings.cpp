// Reading and checking the holding-tab settings of an operation.
#include "cam/HoldingTabSettings.h"

#include <cmath>
#include <string_view>
#include <utility>

#include "platform/CAMError.h"
#include "document/NumberText.h"
#include "document/Operation.h"
#include "document/Utf8.h"
#include "document/Xml.h"

namespace qv {

namespace {

// The child's whole text as a finite number, or the refusal naming the element.
double tabNumber(const xmlNode* tabs, const char* name) {
    auto value = parseDouble(text(tabs, name));
    // Infinity would pass the lower-bound checks in read, so it is refused here together with
    // unreadable text.
    if (!value || !std::isfinite(*value))
        throw CAMError(std::string("Nieprawidłowy parametr mostków ") + name + ".");
    return *value;
}

// Holds for infinity too, so it relies on tabNumber having refused non-finite values first.
bool isWhole(double value) { return std::floor(value) == value; }

}  // namespace

std::optional<HoldingTabSettings> HoldingTabSettings::read(const Operation& operation) {
    const xmlNode* op = operation.node();
    const xmlNode* tabs = child(op, "HoldingTabs");
    if (!tabs) {
        // Saved positions alone give no width or height, so they cannot be cut and are refused
        // instead of being ignored.
        if (child(op, "Tabs")) throw CAMError("Pozycje mostków istnieją bez ustawień HoldingTabs.");
        return std::nullopt;
    }
    if (attr(tabs, "state") != "Value")
        throw CAMError("Ustawienia mostków są dziedziczone. Najpierw rozwiąż styl HoldingTabs.");

    const std::string method = text(tabs, "TabMethod");
    // Returns before any number is read, so unusable dimensions do not matter while tabs are
    // switched off. The style is only a filler here.
    if (method == "None") return HoldingTabSettings{.method = "None", .style = "Triangle"};
    if (method != "Automatic" && method != "Manual")
        throw CAMError("Nieobsługiwana metoda mostków (HoldingTabs/TabMethod): " + method + ".");

    HoldingTabSettings settings;
    settings.method = method;
    settings.width = tabNumber(tabs, "Width");
    settings.height = tabNumber(tabs, "Height");
    settings.distance = tabNumber(tabs, "TabDistance");
    settings.sizeThreshold = tabNumber(tabs, "SizeThreshold");
    // Both counts stay doubles until they are checked, so that 2.5 is refused and not cut down to
    // 2.
    const double minimum = tabNumber(tabs, "MinimumTabs");
    const double maximum = tabNumber(tabs, "MaximumTabs");
    // The rule covers six settings: its refusal names the first given out of its range, or the two counts
    // that contradict each other.
    const std::pair<const char*, bool> ranges[] = {
        {"Width", settings.width > 0},
        {"Height", settings.height > 0},
        {"TabDistance", settings.distance >= 0},
        {"SizeThreshold", settings.sizeThreshold >= 0},
        {"MinimumTabs", minimum >= 0 && isWhole(minimum)},
        {"MaximumTabs", maximum >= 0 && maximum <= 1000 && isWhole(maximum)},
    };
    constexpr std::string_view rule = "Nieprawidłowe wymiary lub liczba mostków.";
    // The table order decides which setting is named when several are out of range: a bad Width
    // hides a bad MaximumTabs.
    for (const auto& [name, within] : ranges)
        if (!within) throw CAMError(parameterCause(rule, "HoldingTabs/" + std::string(name), text(tabs, name)));
    // MinimumTabs has no upper limit of its own. This comparison bounds it by the maximum, at most
    // 1000, which also keeps both casts below within the range of int.
    if (minimum > maximum)
        throw CAMError(parameterCause(rule, {{"HoldingTabs/MinimumTabs", text(tabs, "MinimumTabs")},
                                             {"HoldingTabs/MaximumTabs", text(tabs, "MaximumTabs")}}));
    settings.minimum = static_cast<int>(minimum);
    settings.maximum = static_cast<int>(maximum);

    settings.style = text(tabs, "TabStyle");
    if (settings.style != "Triangle" && settings.style != "Square")
        throw CAMError("Mostki " + settings.style + " (HoldingTabs/TabStyle) nie są obsługiwane. Obsługiwane: Triangle i Square.");

    // Case does not matter, so "True" is accepted; any text other than the two words is refused,
    // not taken as false.
    const std::string leadIns = asciiLowercase(text(tabs, "UseLeadIns"));
    if (leadIns != "true" && leadIns != "false") throw CAMError("Nieokreślone UseLeadIns mostków.");
    settings.useLeadIns = leadIns == "true";

    // A square tab ends in a vertical step; a special entry after it cannot be honoured.
    if (settings.style == "Square" && settings.useLeadIns) {
        const xmlNode* leadIn = child(op, "LeadInMove");
        const std::string entry = leadIn ? stringValue(leadIn) : std::string();
        // All three conditions are needed for a refusal: a LeadInMove that is blank or of type
        // "None" asks for no special entry and passes.
        if (leadIn && text(leadIn, "LeadInType") != "None" && !trimWhitespace(entry).empty())
            throw CAMError("Wejścia specjalne po mostkach kwadratowych nie są obsługiwane.");
    }
    return settings;
}

}  // namespace qv
