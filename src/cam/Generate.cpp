// The single entry of the 2D toolpath generator: parameters, the kind's layout, scheduling and the
// finished program.
#include "cam/AdvancedCAM.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/CAMCancellation.h"
#include "cam/CutPlan.h"
#include "cam/CutterFitError.h"
#include "cam/Drill.h"
#include "cam/GenerateSetup.h"
#include "cam/PathBuilder.h"
#include "cam/RegionRules.h"
#include "document/Project.h"

namespace qv::AdvancedCAM {

namespace {

PathSettings pathSettings(const GenerateSetup& s, const std::optional<PocketParameters>& pocket) {
    PathSettings settings;
    settings.plunge = s.plunge;
    settings.feed = s.feed;
    settings.clearance = s.clearance;
    settings.stockTop = s.stock;
    settings.targetDepth = s.target;
    settings.toolDiameter = s.diameter;
    settings.levels = s.levels;
    settings.leadIn = s.leadIn;
    settings.leadOut = s.leadOut;
    settings.ramps = s.ramps;
    settings.rampAngle = s.rampAngle;
    settings.startPoint = s.startPoint;
    settings.swap = pocket && pocket->fill == "VerticalHatch";
    return settings;
}

// The pocket region from the contours under the overlap policy, the rule note when contours conflict,
// and the passes.
CutPlan pocket(GenerateSetup& s, const PocketParameters& parameters, PathBuilder& builder,
               CAMOverlapPolicy overlapPolicy, const RunControl& run) {
    const CAMCancellation* cancellation = run.cancellation;
    run.check();
    Geometry::Rings contours;
    for (const Shape& shape : s.shapes) contours.push_back(shapeContour(shape));
    const Geometry::RegionAnalysis analysis = Geometry::regionAnalysis(contours, cancellation);
    const std::vector<GeometryRing> region = Geometry::resolveAnalysedRegion(analysis, overlapPolicy, cancellation);
    if (!analysis.conflicts.empty())
        s.header.push_back(overlapPolicy == CAMOverlapPolicy::evenOdd
                               ? "(Wybrana jawnie regula przeciec: XOR)"
                               : "(Wybrana jawnie regula przeciec: suma z zagniezdzonymi wyspami)");
    return pocketPlan(s, parameters, region, builder, run);
}

// A cutter refused by a contour because of an allowance names it as the cause: the finishing allowance
// the layout found at fault, or a roughing clearance without which the layout fits (tried again without
// it); any other refusal stays as it is.
CutterFitError allowanceCause(GenerateSetup& s, const CutterFitError& error, const CAMCancellation* cancellation,
                              const std::function<void()>& layoutWithoutClearance) {
    const ParameterReader r = s.reader();
    if (error.allowanceAtFault() && s.finishStepover > 0) return error.withCause("FinishStepover", r.text("FinishStepover"));
    if (!(s.roughingClearance > 0)) return error;
    const double clearance = std::exchange(s.roughingClearance, 0.0);
    try {
        layoutWithoutClearance();
    } catch (const CAMError&) {
        if (cancellation && cancellation->isCancelled()) throw;
        s.roughingClearance = clearance;
        return error;
    }
    s.roughingClearance = clearance;
    return error.withCause("RoughingClearance", r.text("RoughingClearance"));
}

bool anyDogbones(const CutPlan& plan) {
    for (const auto* jobs : {&plan.mainJobs, &plan.finishingJobs})
        for (const PathJob& job : *jobs)
            if (!job.dogbones.empty()) return true;
    return false;
}

}  // namespace

NCProgram generate(const Project& project, const Operation& operation, const CAMRunContext& context,
                   const CAMStyleEnvironment& environment, CAMDefaultPolicy policy, CAMOverlapPolicy overlapPolicy) {
    const CAMCancellation* cancellation = context.control.cancellation;
    GenerateSetup s = prepare(project, operation, environment, policy, context);
    std::optional<PocketParameters> pocketParameters;
    if (s.kind == "pocket") pocketParameters = AdvancedCAM::pocketParameters(s);
    PathBuilder builder(pathSettings(s, pocketParameters), cancellation, s.operation);
    auto layout = [&](PathBuilder& into) {
        if (s.kind == "profile") return profilePlan(s, cancellation);
        if (s.kind == "pocket") return pocket(s, *pocketParameters, into, overlapPolicy, context.control);
        if (s.kind == "engrave") return engravePlan(s, cancellation);
        drillHoles(s, into, cancellation);  // appends its moves directly; no jobs to schedule
        return CutPlan();
    };
    CutPlan plan;
    try {
        plan = layout(builder);
    } catch (const CutterFitError& error) {
        throw allowanceCause(s, error, cancellation, [&] {
            PathBuilder trial(pathSettings(s, pocketParameters), cancellation, s.operation);
            (void)layout(trial);
        });
    }
    schedule(s, plan, builder, pocketParameters ? &*pocketParameters : nullptr);
    builder.lift();
    return finishProgram(s, builder.takeMoves(), anyDogbones(plan), context);
}

}  // namespace qv::AdvancedCAM
