// The new measured offset when the user types a distance or ΔX/ΔY for a measurement between objects.
#include "canvas/MeasuredTarget.h"

#include <cmath>

#include "platform/CAMError.h"

namespace qv {

namespace {

// The dialog offers values with 4 decimals; std::round rounds halves away from zero.
double rounded4(double value) { return std::round(value * 10000) / 10000; }

bool unchanged(double typed, double offered) { return std::fabs(typed - rounded4(offered)) <= 1e-9; }

}  // namespace

std::optional<V> measuredTarget(const V& measured, double distance, double dx, double dy) {
    if (!unchanged(dx, measured.x) || !unchanged(dy, measured.y)) return V(dx, dy);
    const double length = measured.length();
    if (unchanged(distance, length)) return std::nullopt;
    if (distance < 0) throw CAMError("Odległość nie może być ujemna.");
    if (length <= 1e-9) throw CAMError("Punkty pokrywają się — wpisz ΔX i ΔY zamiast odległości.");
    return measured * (distance / length);
}

}  // namespace qv
