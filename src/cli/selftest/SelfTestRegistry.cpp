// The registry of self-test suites in their fixed run order.
#include "cli/selftest/SelfTest.h"

#include "cam/selftest/CAMSelfTests.h"
#include "cam/selftest/HoldingTabsSelfTest.h"
#include "canvas/selftest/CanvasSelfTests.h"
#include "constraints/selftest/ConstraintSelfTests.h"
#include "tools/selftest/StyleResolutionSelfTest.h"
#include "tools/selftest/ToolLibrarySelfTest.h"
#include "camsetup/selftest/ToolPlanSelfTest.h"
#include "camsetup/selftest/VAngleSelfTest.h"
#include "camsetup/selftest/VCarveJobSelfTest.h"
#include "camsetup/selftest/VCarveSelfTest.h"
#include "document/selftest/DocumentSelfTests.h"
#include "generators/selftest/GeneratorSelfTests.h"
#include "interchange/selftest/InterchangeSelfTests.h"
#include "generators/selftest/FlipFrameSelfTest.h"
#include "generators/selftest/MissingFeaturesSelfTest.h"
#include "generators/selftest/NestingSelfTest.h"
#include "generators/selftest/PieceOrderSelfTest.h"
#include "generators/selftest/ProfileTabsFormSelfTest.h"
#include "nc/selftest/PostProcessorSelfTest.h"
#include "scripting/selftest/ScriptSelfTest.h"
#include "sketch/selftest/CamBamSketchSelfTests.h"
#include "sketch/selftest/SketchEditSelfTest.h"
#include "sketch/selftest/SketchSelfTests.h"
#include "sketch/selftest/SketchToolsSelfTest.h"
#include "threed/selftest/ExtrudeSelfTests.h"
#include "threed/selftest/LayFlatSelfTest.h"
#include "threed/selftest/Machining3DSelfTests.h"
#include "workspace/selftest/LocalizationSelfTest.h"
#include "workspace/selftest/TreeMoveSelfTest.h"

namespace qv {

// Builds the table of self-test suites on the first call, as a function-local static, and hands
// back a reference to that one table. Each row joins the suite's function name, a label that is
// empty after the ninth row, a FixtureArgument value and a lambda that calls the suite. The
// lambdas share one signature with a single argument: rows marked none ignore it, rows marked url
// or folder pass it on to the suite. The marker and the lambda of a row therefore have to change
// together. Moving a row changes the run order, so the order list inside must move with it.
const std::vector<SelfTestSuite>& selfTestSuites() {
    // Order: style resolution, holding tabs, advanced CAM, editing, camera, tool plan, drafting,
    // vertex editing, operation editing (the nine with a driver line), then dimension, CAM operations,
    // sketch tools, sketch edit, constraint, link constraint, CAM lead, CAM finish, tool library,
    // round trip, delete/detach, CamBam primitive, CamBam arc/spline, dial QVX, DXF, 3D machining,
    // V-carve, V-carve job, rest machining, extrude, boss, script, V angle, shape geometry, project
    // format, format version, nesting, piece order, missing features, scale set, lay flat, flip frame,
    // clipboard, post-processor, display unit, generator, slot-together, localisation, profile-tabs
    // form, draft typed, tree move.
    static const std::vector<SelfTestSuite> suites = {
        {"runStyleResolutionTests", "style resolution", FixtureArgument::none,
         [](const auto&) { return runStyleResolutionTests(); }},
        {"runHoldingTabsTests", "holding tabs", FixtureArgument::url,
         [](const auto& fixture) { return runHoldingTabsTests(fixture); }},
        {"runAdvancedCAMTests", "advanced CAM", FixtureArgument::url,
         [](const auto& fixture) { return runAdvancedCAMTests(fixture); }},
        {"runEditingTests", "editing", FixtureArgument::url,
         [](const auto& fixture) { return runEditingTests(fixture); }},
        {"runCameraTests", "camera", FixtureArgument::none, [](const auto&) { return runCameraTests(); }},
        {"runToolPlanTests", "tool plan", FixtureArgument::none, [](const auto&) { return runToolPlanTests(); }},
        {"runDraftingTests", "drafting", FixtureArgument::none, [](const auto&) { return runDraftingTests(); }},
        {"runVertexEditingTests", "vertex editing", FixtureArgument::url,
         [](const auto& fixture) { return runVertexEditingTests(fixture); }},
        {"runOperationEditingTests", "operation editing", FixtureArgument::none,
         [](const auto&) { return runOperationEditingTests(); }},
        {"runDimensionTests", "", FixtureArgument::none, [](const auto&) { return runDimensionTests(); }},
        {"runCAMOperationsTests", "", FixtureArgument::none, [](const auto&) { return runCAMOperationsTests(); }},
        {"runSketchToolsTests", "", FixtureArgument::none, [](const auto&) { return runSketchToolsTests(); }},
        {"runSketchEditTests", "", FixtureArgument::none, [](const auto&) { return runSketchEditTests(); }},
        {"runConstraintTests", "", FixtureArgument::none, [](const auto&) { return runConstraintTests(); }},
        {"runLinkConstraintTests", "", FixtureArgument::none, [](const auto&) { return runLinkConstraintTests(); }},
        {"runCAMLeadTests", "", FixtureArgument::none, [](const auto&) { return runCAMLeadTests(); }},
        {"runCAMFinishTests", "", FixtureArgument::none, [](const auto&) { return runCAMFinishTests(); }},
        {"runToolLibraryTests", "", FixtureArgument::none, [](const auto&) { return runToolLibraryTests(); }},
        {"runRoundTripTests", "", FixtureArgument::none, [](const auto&) { return runRoundTripTests(); }},
        {"runDeleteDetachTests", "", FixtureArgument::none, [](const auto&) { return runDeleteDetachTests(); }},
        {"runCamBamPrimitiveTests", "", FixtureArgument::folder,
         [](const auto& folder) { return runCamBamPrimitiveTests(folder); }},
        {"runCamBamArcSplineTests", "", FixtureArgument::none, [](const auto&) { return runCamBamArcSplineTests(); }},
        {"runDialQVXTests", "", FixtureArgument::folder, [](const auto& folder) { return runDialQVXTests(folder); }},
        {"runDXFTests", "", FixtureArgument::folder, [](const auto& folder) { return runDXFTests(folder); }},
        {"runMachining3DTests", "", FixtureArgument::none, [](const auto&) { return runMachining3DTests(); }},
        {"runVCarveTests", "", FixtureArgument::none, [](const auto&) { return runVCarveTests(); }},
        {"runVCarveJobTests", "", FixtureArgument::none, [](const auto&) { return runVCarveJobTests(); }},
        {"runRestMachiningTests", "", FixtureArgument::none, [](const auto&) { return runRestMachiningTests(); }},
        {"runExtrudeTests", "", FixtureArgument::none, [](const auto&) { return runExtrudeTests(); }},
        {"runBossTests", "", FixtureArgument::none, [](const auto&) { return runBossTests(); }},
        {"runScriptTests", "", FixtureArgument::folder, [](const auto& folder) { return runScriptTests(folder); }},
        {"runVAngleTests", "", FixtureArgument::none, [](const auto&) { return runVAngleTests(); }},
        {"runShapeGeometryTests", "", FixtureArgument::none, [](const auto&) { return runShapeGeometryTests(); }},
        {"runProjectFormatTests", "", FixtureArgument::none, [](const auto&) { return runProjectFormatTests(); }},
        {"runFormatVersionTests", "", FixtureArgument::none, [](const auto&) { return runFormatVersionTests(); }},
        {"runNestingTests", "", FixtureArgument::none, [](const auto&) { return runNestingTests(); }},
        {"runPieceOrderTests", "", FixtureArgument::none, [](const auto&) { return runPieceOrderTests(); }},
        {"runMissingFeaturesTests", "", FixtureArgument::none, [](const auto&) { return runMissingFeaturesTests(); }},
        {"runScaleSetTests", "", FixtureArgument::none, [](const auto&) { return runScaleSetTests(); }},
        {"runLayFlatTests", "", FixtureArgument::none, [](const auto&) { return runLayFlatTests(); }},
        {"runFlipFrameTests", "", FixtureArgument::none, [](const auto&) { return runFlipFrameTests(); }},
        {"runClipboardTests", "", FixtureArgument::none, [](const auto&) { return runClipboardTests(); }},
        {"runPostProcessorTests", "", FixtureArgument::none, [](const auto&) { return runPostProcessorTests(); }},
        {"runDisplayUnitTests", "", FixtureArgument::none, [](const auto&) { return runDisplayUnitTests(); }},
        {"runGeneratorTests", "", FixtureArgument::none, [](const auto&) { return runGeneratorTests(); }},
        {"runSlotTogetherTests", "", FixtureArgument::none, [](const auto&) { return runSlotTogetherTests(); }},
        {"runLocalizationTests", "", FixtureArgument::none, [](const auto&) { return runLocalizationTests(); }},
        {"runProfileTabsFormTests", "", FixtureArgument::none, [](const auto&) { return runProfileTabsFormTests(); }},
        {"runDraftTypedTests", "", FixtureArgument::none, [](const auto&) { return runDraftTypedTests(); }},
        {"runTreeMoveTests", "", FixtureArgument::none, [](const auto&) { return runTreeMoveTests(); }},
    };
    // The table lives until the program ends, so a caller may keep the reference, or pointers to
    // rows, without copying. C++ runs the initialiser once even when several threads make the
    // first call together, and if building a row throws, the next call starts the table afresh.
    // The vector is const, so a suite is added by adding a row above and not at run time.
    return suites;
}

}  // namespace qv
