// The tools the self-test suites run with: the ten sample tools, whatever the user's library holds.
#pragma once

#include "platform/CAMCancellation.h"
#include "tools/CAMRunContext.h"
#include "tools/ToolLibrary.h"

namespace qv {

// ToolLibrary::defaults() as a snapshot.
ToolSnapshot sampleTools();

// A run with the sample tools, the standard output options and the cancellation token (none: the run
// cannot be cancelled).
CAMRunContext sampleRun(const CAMCancellation* cancellation = nullptr);

}  // namespace qv
