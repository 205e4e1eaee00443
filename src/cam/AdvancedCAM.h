// The 2D toolpath generator: one machining operation of a project turned into one NC program.
#pragma once

#include "cam/NCProgram.h"
#include "cam/RegionRules.h"
#include "tools/CAMStyleEnvironment.h"
#include "tools/CAMStyleResolution.h"

namespace qv {

class CAMCancellation;
class Operation;
class Project;

namespace AdvancedCAM {

// The operation (a profile, pocket, drill or engrave element of the project) as G-code in the internal
// Mach3 dialect, in mm, with its moves and tool data. Parameters are resolved through the environment
// under the policy; overlapping pocket contours are combined as the overlap policy says; the token, when
// given, is polled throughout. Reads the project and never changes it, also on failure. Throws CAMError
// (CAMOverlapError for refused pocket overlaps) with a Polish message; nothing partial is returned.
NCProgram generate(const Project& project, const Operation& operation,
                   const CAMStyleEnvironment& environment = CAMStyleEnvironment(),
                   CAMDefaultPolicy policy = CAMDefaultPolicy::useDrawingCache,
                   CAMOverlapPolicy overlapPolicy = CAMOverlapPolicy::reject,
                   const CAMCancellation* cancellation = nullptr);

}  // namespace AdvancedCAM

}  // namespace qv
