// New 2D machining operations written from CAMSettings into the "VorelCAM" part, test-generated first.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "cam/CAMSettings.h"
#include "document/Operation.h"
#include "platform/TrialCheck.h"
#include "tools/ToolLibrary.h"

namespace qv {

class Project;

// The line a window shows while a new operation is test-generated before it is added.
inline constexpr std::string_view operationTrialProgress = "Próbne generowanie ścieżek nowej operacji…";

// A new "profile", "pocket", "drill" or "engrave" operation on the shapes with the ids (document
// order; unknown ids ignored), written from the settings into the part "VorelCAM" (created when
// missing) after one test generation with the tools (unless the trial passed it). inside picks the
// profile side; drillMethod is "SpiralMill_CW" or "CannedCycle". Throws CAMError (nothing added) for bad
// arguments or settings and whatever the generator throws, except a pocket-overlap error. Returns the new
// operation's view.
Operation createOperation(Project& project, const std::string& kind, const std::set<std::string>& ids,
                          const CAMSettings& settings, bool inside, const ToolSnapshot& tools,
                          const std::string& drillMethod = "SpiralMill_CW", TrialCheck trial = {});

}  // namespace qv
