// The tools the self-test suites run with.
#include "tools/selftest/SampleTools.h"

#include <memory>
#include <vector>

namespace qv {

ToolSnapshot sampleTools() {
    return ToolSnapshot(std::make_shared<const std::vector<ToolEntry>>(ToolLibrary::defaults()));
}

CAMRunContext sampleRun(const CAMCancellation* cancellation) { return CAMRunContext::capture(sampleTools(), cancellation); }

}  // namespace qv
