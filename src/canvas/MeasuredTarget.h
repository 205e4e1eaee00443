// The new measured offset when the user types a distance or ΔX/ΔY for a measurement between objects.
#pragma once

#include <optional>

#include "document/V.h"

namespace qv {

// The vector (mm) from the first measured point to where the second must lie so that the measurement
// takes the typed values. Typed ΔX/ΔY that differ by more than 1e-9 from the measured ones rounded to
// 4 decimals win (the vector (dx, dy)); otherwise a changed distance keeps the direction. None when
// every field came back as offered. Throws CAMError for a negative distance or for a new distance of
// a zero-length measurement.
std::optional<V> measuredTarget(const V& measured, double distance, double dx, double dy);

}  // namespace qv
