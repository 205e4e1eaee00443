// The 2D toolpath generator: one machining operation of a project turned into one NC program.
#pragma once

#include <optional>
#include <string>

#include "cam/NCProgram.h"
#include "cam/RegionRules.h"
#include "tools/CAMRunContext.h"
#include "tools/CAMStyleEnvironment.h"
#include "tools/CAMStyleResolution.h"

namespace qv {

class Operation;
class Project;

namespace AdvancedCAM {

// The operation (a profile, pocket, drill or engrave element of the project) as G-code in the internal
// Mach3 dialect, in mm, with its moves and tool data. Parameters are resolved through the environment
// under the policy with the run's tools; overlapping pocket contours are combined as the overlap policy
// says; the body is written with the run's output options; the run's token is polled throughout. Reads the project and never changes it, also on failure. Throws CAMError
// (CAMOverlapError for refused pocket overlaps) with a Polish message; nothing partial is returned.
NCProgram generate(const Project& project, const Operation& operation, const CAMRunContext& context,
                   const CAMStyleEnvironment& environment = CAMStyleEnvironment(),
                   CAMDefaultPolicy policy = CAMDefaultPolicy::useDrawingCache,
                   CAMOverlapPolicy overlapPolicy = CAMOverlapPolicy::reject);

// The refusal of every operation of a drawing that is not in millimetres, naming its unit; none for mm.
std::optional<std::string> unitsRefusal(const Project& project);

}  // namespace AdvancedCAM

}  // namespace qv
