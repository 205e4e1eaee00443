// Range checks and cone geometry of the V-carve settings.
#include "camsetup/VCarveSettings.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "document/NcNumber.h"
#include "platform/CAMError.h"
#include "tools/CutterShape.h"

namespace qv {

double VCarveSettings::halfTan() const { return CutterShape::flankSpread(angle); }

double VCarveSettings::depthLimit() const {
    double cone = diameter * 0.5 / halfTan();
    return maxDepth > 0 ? std::min(cone, maxDepth) : cone;
}

std::optional<VCarveSettings::Fault> VCarveSettings::fault() const {
    namespace L = VCarveLimits;
    const std::pair<std::string_view, double> numbers[] = {
        {"angle", angle},   {"diameter", diameter}, {"maxDepth", maxDepth}, {"stepDown", stepDown}, {"step", step},
        {"feed", feed},     {"plunge", plunge},     {"spindle", spindle},   {"clearance", clearance}};
    for (const auto& [setting, value] : numbers)
        if (!std::isfinite(value)) return Fault{setting, "Parametry V-carvingu muszą być liczbami."};
    // A diameter, feed or speed that G-code would write as 0 counts as 0; a depth limit, step-down or
    // clearance that it would write as no height is refused.
    auto zeroOrWritten = [](double length) { return length == 0 || writtenAbove(length); };
    // Each rule in its order, with the settings it judges in theirs: the first setting that breaks the
    // first broken rule is the one at fault.
    static constexpr std::string_view angleRule = "Kąt freza V: od 10° do 170°.",
                                      shapeRule = "Średnica > 0, głębokość i zejście ≥ 0, krok od 0,01 do 2 mm.",
                                      sizeRule = "Średnica, głębokość i zejście muszą być mniejsze niż 100 mm.",
                                      positiveRule = "Posuwy, obroty i wysokość bezpieczna muszą być dodatnie.",
                                      boundRule = "Posuwy i obroty najwyżej 100 000, wysokość bezpieczna mniejsza niż 500 mm.",
                                      toolRule = "Numer narzędzia: liczba całkowita od 0 do 9999.";
    const struct {
        std::string_view setting;
        bool kept;
        std::string_view rule;
    } rules[] = {
        {"angle", L::angle.contains(angle), angleRule},
        {"diameter", diameter >= L::diameter.low, shapeRule},
        {"maxDepth", zeroOrWritten(maxDepth), shapeRule},
        {"stepDown", zeroOrWritten(stepDown), shapeRule},
        {"step", L::step.contains(step), shapeRule},
        {"diameter", L::diameter.contains(diameter), sizeRule},
        {"maxDepth", L::depth.contains(maxDepth), sizeRule},
        {"stepDown", L::depth.contains(stepDown), sizeRule},
        {"feed", feed >= smallestFeed, positiveRule},
        {"plunge", plunge >= smallestFeed, positiveRule},
        {"spindle", spindle >= smallestSpindle, positiveRule},
        {"clearance", writtenAbove(clearance), positiveRule},
        {"feed", feedRange.contains(feed), boundRule},
        {"plunge", feedRange.contains(plunge), boundRule},
        {"spindle", spindleRange.contains(spindle), boundRule},
        {"clearance", L::clearance.contains(clearance), boundRule},
        {"tool", toolNumberRange.contains(static_cast<double>(tool)), toolRule},
    };
    for (const auto& rule : rules)
        if (!rule.kept) return Fault{rule.setting, std::string(rule.rule)};
    return std::nullopt;
}

void VCarveSettings::validate() const {
    if (const std::optional<Fault> broken = fault()) throw CAMError(broken->message);
}

}  // namespace qv
