// Everything one CAM, V-carve or simulation run reads besides its input: captured once on the calling
// thread, so a run never reads a process-wide setting or the shared tool library while it works.
#pragma once

#include "platform/RunControl.h"
#include "tools/ToolLibrary.h"

namespace qv {

class Settings;

// How G-code bodies are written.
struct NCOutputOptions {
    bool fitArcs = true;        // write G2/G3 arcs instead of runs of G1 points
    double cornerFactor = 0.6;  // feed multiplier near sharp corners; >= 1 switches the slow-down off
    double cornerLength = 2.0;  // mm slowed before and after a sharp corner
    double cornerAngle = 60.0;  // degrees of direction change above which a corner is sharp

    // fitArcs from the setting "nc.arcs" (its Bool value; on when missing or not a Bool), the rest as above.
    static NCOutputOptions fromSettings(const Settings& settings);
};

struct CAMRunContext {
    ToolSnapshot tools;      // the tool library as the run started
    NCOutputOptions nc;
    RunControl control;

    // A run with the caller's tools (a library's snapshot, taken on the calling thread), the standard
    // output options (the desktop program builds its options from the user's settings instead) and the
    // cancellation token.
    static CAMRunContext capture(ToolSnapshot tools, const CAMCancellation* cancellation = nullptr);
};

}  // namespace qv
