// Roughing of a relief in flat layers from the stock top down, rows parallel to X.
#pragma once

#include <vector>

#include "cam/NCProgram.h"
#include "threed/DropCutter.h"
#include "threed/Machining3DSettings.h"
#include "threed/Relief.h"

namespace qv::Machining3D {

// The roughing tool's moves: layers stepDown apart down to the lowest tip height of the roughing cutter
// (grown by the allowance), each cut as zigzag rows exactly roughStepOver apart (between the grid's rows
// too) wherever the tool can stand at that layer. A layer's
// first segment and every segment that cannot be reached along the layer over low enough ground is
// entered from above by a ramp (when the angle, the depth and the length allow) or a plunge. Ends at the
// clearance height. Throws CAMError "Przerwano." when cancelled after the heights or after a layer, when
// no tip height lies below Z 0 the reason (the model lies at the stock top, is no deeper than the
// allowance, or the tool is too wide for its hollows), and the "too many passes" message when
// layers × rows exceeds 4,000,000. The settings are expected to be valid. The heights are computed on the
// run's threads; the run's cancellation counts with cancelled.
std::vector<Move> roughing(const Relief& relief, const Machining3DSettings& settings, const Cancelled& cancelled = {},
                           const RunControl& run = {});

}  // namespace qv::Machining3D
