// The holding-tab coverage check of one operation, for edits that change its tabs without generating it.
#pragma once

#include "tools/CAMRunContext.h"

namespace qv {

class Operation;
class Project;

namespace AdvancedCAM {

// Lays out the tool rings of a profile operation as its generation does (no style library, the drawing's
// cached values) and throws the holding-tab engine's coverage refusal (HoldingTabsEngine::checkCoverage)
// when its tabs leave a ring nothing to cut at the full depth. Every other failure (parameters, geometry,
// tab settings or positions) is its generation's to report and passes here, as do other kinds and
// profiles without tabs. Reads the project and never changes it.
void checkHoldingTabCoverage(const Project& project, const Operation& operation, const CAMRunContext& context);

}  // namespace AdvancedCAM

}  // namespace qv
