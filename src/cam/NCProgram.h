// Toolpath moves and generated programs: the values every generator produces.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "document/V.h"

namespace qv {

// One toolpath step; units mm, mm/min and seconds.
struct Move {
    V p;                          // target; its bulge plays no part
    bool rapid = false;           // G0 when true, a cutting move otherwise
    std::optional<double> feed;   // feed the move carries, mm/min
    std::optional<double> dwell;  // dwell at the target, seconds (G4)

    friend bool operator==(const Move&, const Move&) = default;
};

// One generated program: G-code text in the internal Mach3 dialect (mm) and the same toolpath as moves.
struct NCProgram {
    std::string text;
    std::vector<Move> moves;
    std::optional<int> toolNumber;
    std::optional<double> toolDiameter;     // mm
    std::optional<std::string> toolProfile;  // "EndMill", "BallNose", "VCutter" or "Drill"
    std::optional<double> vAngle;           // included angle of a V cutter, degrees
};

}  // namespace qv
