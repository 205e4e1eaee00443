// Range checks and cone geometry of the V-carve settings.
#include "camsetup/VCarveSettings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "document/NcNumber.h"
#include "platform/CAMError.h"
#include "tools/CutterShape.h"

namespace qv {

double VCarveSettings::halfTan() const { return CutterShape::flankSpread(angle); }

double VCarveSettings::depthLimit() const {
    double cone = diameter * 0.5 / halfTan();
    return maxDepth > 0 ? std::min(cone, maxDepth) : cone;
}

void VCarveSettings::validate() const {
    for (double value : {angle, diameter, maxDepth, stepDown, step, feed, plunge, spindle, clearance})
        if (!std::isfinite(value)) throw CAMError("Parametry V-carvingu muszą być liczbami.");
    namespace L = VCarveLimits;
    if (!L::angle.contains(angle)) throw CAMError("Kąt freza V: od 10° do 170°.");
    // A diameter, feed or speed that G-code would write as 0 counts as 0; a depth limit, step-down or
    // clearance that it would write as no height is refused.
    auto zeroOrWritten = [](double length) { return length == 0 || writtenAbove(length); };
    if (!(diameter >= L::diameter.low) || !zeroOrWritten(maxDepth) || !zeroOrWritten(stepDown) || !L::step.contains(step))
        throw CAMError("Średnica > 0, głębokość i zejście ≥ 0, krok od 0,01 do 2 mm.");
    if (!L::diameter.contains(diameter) || !L::depth.contains(maxDepth) || !L::depth.contains(stepDown))
        throw CAMError("Średnica, głębokość i zejście muszą być mniejsze niż 100 mm.");
    if (!cuttingRatesAboveZero(feed, plunge, spindle) || !writtenAbove(clearance))
        throw CAMError("Posuwy, obroty i wysokość bezpieczna muszą być dodatnie.");
    if (!feedRange.contains(feed) || !feedRange.contains(plunge) || !spindleRange.contains(spindle) ||
        !L::clearance.contains(clearance))
        throw CAMError("Posuwy i obroty najwyżej 100 000, wysokość bezpieczna mniejsza niż 500 mm.");
    if (!toolNumberRange.contains(static_cast<double>(tool))) throw CAMError("Numer narzędzia: liczba całkowita od 0 do 9999.");
}

}  // namespace qv
