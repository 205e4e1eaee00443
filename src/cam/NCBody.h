// The G-code body writer and the text services every G-code writer shares.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cam/NCProgram.h"
#include "document/V.h"
#include "platform/Version.h"
#include "tools/CAMRunContext.h"

namespace qv::AdvancedCAM {

// The first line of every program in the internal dialect.
inline constexpr std::string_view internalBanner = "(" QV_PROGRAM_BANNER " - Mach3 - mm)";

// Largest distance, mm, of any fitted point from its arc (and of any chord from the arc it replaces).
inline constexpr double arcTolerance = 0.0025;

// Text safe inside a G-code comment: Polish and other diacritics stripped, other non-ASCII as "_",
// parentheses as brackets, line breaks as spaces.
std::string comment(std::string_view text);

// A circular arc through points: its centre (z 0) and its direction.
struct ArcFit {
    V centre;
    bool ccw = false;
};

// The arc through all points (at least 4) within arcTolerance, sweeping at most a half turn in one
// direction, with chords close to it and bending far enough (sagitta >= 0.05 mm) to be worth an arc;
// none otherwise.
std::optional<ArcFit> fitArc(std::span<const V> points);

// One G-code line per written block, without line ends: "G0"/"G1" with X, Y and Z on every line and F on
// every feed line, "G4 P" for dwells and, with arcs on, "G2"/"G3" with I and J relative to the arc start
// for runs of feed moves at one Z and one feed that lie on an arc.
std::vector<std::string> ncBody(const std::vector<Move>& moves, bool arcs);

// The lines a program opens with after its comments: millimetres, absolute, XY plane, feed per minute,
// no compensation, length offset or canned cycle; incremental arc centres (G91.1) when the body may hold
// arcs; work offset G54; G64 or G61; the safe height; a tool change (tool > 0) followed by the safe height
// again; the spindle start, clockwise (M3) or not (M4).
std::vector<std::string> programSetup(bool arcCentres, bool constantVelocity, double clearance, std::int64_t tool,
                                      double spindle, bool clockwise = true);
// The lines a program ends with: the safe height, spindle and coolant off, program end.
std::vector<std::string> programEnd(double clearance);

// Splits flat feed moves next to sharp corners so that the corner's cornerLength on either side runs at
// cornerFactor times the feed (the options' values); every other move is copied unchanged.
std::vector<Move> slowCorners(const std::vector<Move>& moves, const NCOutputOptions& options);

}  // namespace qv::AdvancedCAM
