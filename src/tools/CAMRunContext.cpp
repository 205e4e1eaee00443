// Everything one CAM, V-carve or simulation run reads besides its input, captured once.
#include "tools/CAMRunContext.h"

#include <utility>

#include "platform/Settings.h"

namespace qv {

NCOutputOptions NCOutputOptions::fromSettings(const Settings& settings) {
    NCOutputOptions options;
    options.fitArcs = settings.boolean("nc.arcs").value_or(true);
    return options;
}

CAMRunContext CAMRunContext::capture(ToolSnapshot tools, const CAMCancellation* cancellation) {
    CAMRunContext context;
    context.tools = std::move(tools);
    context.control.cancellation = cancellation;
    return context;
}

}  // namespace qv
