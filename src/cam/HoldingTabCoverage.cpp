// Holding tabs checked against the tool rings of their profile without cutting any pass.
#include "cam/HoldingTabCoverage.h"

#include <optional>
#include <vector>

#include "cam/CutPlan.h"
#include "cam/GenerateSetup.h"
#include "cam/HoldingTabContours.h"
#include "cam/HoldingTabSettings.h"
#include "cam/HoldingTabsEngine.h"
#include "document/Operation.h"
#include "platform/CAMError.h"
#include "tools/CAMStyleEnvironment.h"

namespace qv::AdvancedCAM {

// Follows generation only as far as the ring layout, prepare then profilePlan, and measures the
// tabs on each job's ring. A normal return means no refusal, which includes the cases where the
// check could not be made.
void checkHoldingTabCoverage(const Project& project, const Operation& operation, const CAMRunContext& context) {
    if (operation.kind() != "profile") return;
    std::optional<GenerateSetup> setup;
    CutPlan plan;
    std::optional<HoldingTabSettings> settings;
    try {
        setup.emplace(prepare(project, operation, CAMStyleEnvironment(), CAMDefaultPolicy::useDrawingCache, context));
        plan = profilePlan(*setup, context.control.cancellation);
        settings = HoldingTabSettings::read(setup->operation);
    } catch (const CAMError&) {
        return;
    }
    if (!settings || settings->method == "None") return;
    for (const std::vector<PathJob>* jobs : {&plan.mainJobs, &plan.finishingJobs})
        for (const PathJob& job : *jobs) {
            // Without a source shape there is no contour to place tabs on, so such a job is
            // skipped.
            if (!job.source) continue;
            // A job's own tab diameter wins over the setup's, and the mapping and the coverage
            // check must use the same one.
            const double diameter = job.tabToolDiameter.value_or(setup->diameter);
            std::vector<MappedHoldingTab> tabs;
            double total = 0;
            try {
                tabs = HoldingTabsEngine::mappedPositions(setup->operation, *job.source, job.points, diameter, *settings);
                total = TabToolContour(job.points).total;
            } catch (const CAMError&) {
                continue;
            }
            // Stays outside the try: the coverage refusal is itself a CAMError, and the catch
            // above would swallow it.
            HoldingTabsEngine::checkCoverage(tabs, *settings, total, diameter);
        }
}

}  // namespace qv::AdvancedCAM
