// Range checks and cone geometry of the V-carve settings.
#include "camsetup/VCarveSettings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/CAMError.h"

namespace qv {

double VCarveSettings::halfTan() const { return std::tan(angle * std::numbers::pi / 360); }

double VCarveSettings::depthLimit() const {
    double cone = diameter * 0.5 / halfTan();
    return maxDepth > 0 ? std::min(cone, maxDepth) : cone;
}

void VCarveSettings::validate() const {
    for (double value : {angle, diameter, maxDepth, stepDown, step, feed, plunge, spindle, clearance})
        if (!std::isfinite(value)) throw CAMError("Parametry V-carvingu muszą być liczbami.");
    if (angle < 10 || angle > 170) throw CAMError("Kąt freza V: od 10° do 170°.");
    if (!(diameter > 0) || !(diameter < 100) || maxDepth < 0 || !(maxDepth < 100) || stepDown < 0 ||
        !(stepDown < 100) || step < 0.01 || step > 2)
        throw CAMError("Średnica > 0, głębokość i zejście ≥ 0, krok od 0,01 do 2 mm.");
    if (!(feed > 0) || feed > 100000 || !(plunge > 0) || plunge > 100000 || !(spindle > 0) || spindle > 100000 ||
        !(clearance > 0) || !(clearance < 500) || tool < 0 || tool > 9999)
        throw CAMError("Posuwy, obroty i wysokość bezpieczna muszą być dodatnie.");
}

}  // namespace qv
