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
    // Each rule in its order, with the settings it judges in theirs: the first setting that breaks the
    // first broken rule is the one at fault.
    const std::pair<std::string_view, double> numbers[] = {
        {"angle", angle},   {"diameter", diameter}, {"maxDepth", maxDepth}, {"stepDown", stepDown}, {"step", step},
        {"feed", feed},     {"plunge", plunge},     {"spindle", spindle},   {"clearance", clearance}};
    for (const auto& [setting, value] : numbers)
        if (!std::isfinite(value)) return Fault{setting, "Parametry V-carvingu muszą być liczbami."};
    if (!L::angle.contains(angle)) return Fault{"angle", "Kąt freza V: od 10° do 170°."};
    // A diameter, feed or speed that G-code would write as 0 counts as 0; a depth limit, step-down or
    // clearance that it would write as no height is refused.
    auto zeroOrWritten = [](double length) { return length == 0 || writtenAbove(length); };
    const std::pair<std::string_view, bool> shapes[] = {{"diameter", diameter >= L::diameter.low},
                                                        {"maxDepth", zeroOrWritten(maxDepth)},
                                                        {"stepDown", zeroOrWritten(stepDown)},
                                                        {"step", L::step.contains(step)}};
    for (const auto& [setting, ok] : shapes)
        if (!ok) return Fault{setting, "Średnica > 0, głębokość i zejście ≥ 0, krok od 0,01 do 2 mm."};
    const std::pair<std::string_view, bool> sizes[] = {{"diameter", L::diameter.contains(diameter)},
                                                       {"maxDepth", L::depth.contains(maxDepth)},
                                                       {"stepDown", L::depth.contains(stepDown)}};
    for (const auto& [setting, ok] : sizes)
        if (!ok) return Fault{setting, "Średnica, głębokość i zejście muszą być mniejsze niż 100 mm."};
    const std::pair<std::string_view, bool> positive[] = {{"feed", feed >= smallestFeed},
                                                          {"plunge", plunge >= smallestFeed},
                                                          {"spindle", spindle >= smallestSpindle},
                                                          {"clearance", writtenAbove(clearance)}};
    for (const auto& [setting, ok] : positive)
        if (!ok) return Fault{setting, "Posuwy, obroty i wysokość bezpieczna muszą być dodatnie."};
    const std::pair<std::string_view, bool> bounded[] = {{"feed", feedRange.contains(feed)},
                                                         {"plunge", feedRange.contains(plunge)},
                                                         {"spindle", spindleRange.contains(spindle)},
                                                         {"clearance", L::clearance.contains(clearance)}};
    for (const auto& [setting, ok] : bounded)
        if (!ok) return Fault{setting, "Posuwy i obroty najwyżej 100 000, wysokość bezpieczna mniejsza niż 500 mm."};
    if (!toolNumberRange.contains(static_cast<double>(tool)))
        return Fault{"tool", "Numer narzędzia: liczba całkowita od 0 do 9999."};
    return std::nullopt;
}

void VCarveSettings::validate() const {
    if (const std::optional<Fault> broken = fault()) throw CAMError(broken->message);
}

}  // namespace qv
