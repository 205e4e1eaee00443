// Building 3D and V-carve move lists and turning them into G-code programs: the move writer, the path
// thinner, the machining-time estimate and the program text.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cam/NCProgram.h"
#include "document/V.h"

namespace qv::Machining3D {

// Speed assumed for rapid moves in time estimates, mm/min.
inline constexpr double rapidRate = 3000;

// The move list of one pass under construction, with the safe height and the tool position.
struct Writer {
    std::vector<Move> moves;
    double clearance = 0;  // mm, fixed for the pass
    std::optional<V> at;   // tool position after the last move; none before the first

    explicit Writer(double clearance_, std::vector<Move> moves_ = {}, std::optional<V> at_ = std::nullopt)
        : moves(std::move(moves_)), clearance(clearance_), at(at_) {}

    // Appends a rapid move to p, even when the tool is already there.
    void rapid(const V& p);
    // Appends a feed move to p unless the tool is already within 1e-9 mm of it.
    void feed(const V& p, double feedRate);
    // A rapid move straight up to the clearance height when the tool is below it.
    void retract();
    // The standard way down to p: retract, rapid over p at the clearance height, rapid down to
    // min(max(p.z, fastTo), clearance) when that is lower, then plunge to p at the plunge feed.
    void approach(const V& p, double fastTo, double plunge);
};

// Thins a 3D point path: a point is dropped when every point between the last kept one and the next
// lies within tolerance (mm) of the straight line through those two and they are at most 399 points
// apart. Both ends and corners are kept.
std::vector<V> simplify(const std::vector<V>& points, double tolerance);

// Estimated machining time in minutes: 3D distances at the move's feed (at least 1 mm/min), rapid moves
// and moves without a feed at rapidRate; dwells and acceleration are not counted.
double minutes(const std::vector<Move>& moves);

// A complete 3D program in the internal Mach3 dialect: header comments (name and notes made safe for a
// comment; pass written as given), preamble, tool change when tool > 0, spindle, the straight-line body,
// retract and end, with a line feed after the last line. Throws CAMError with
// AdvancedCAM::pathCoordinateLimitMessage for a move or clearance not finite or of 10,000,000 mm or more in size, as the 2D paths do.
NCProgram program(const std::string& name, const std::string& pass, const std::vector<Move>& moves, int tool,
                  double diameter, bool ball, double spindle, double clearance,
                  const std::vector<std::string>& notes);

}  // namespace qv::Machining3D
