// Script 3D machining options: tools fill in their data, explicit options go on top, refusals change nothing.
#include <gtest/gtest.h>

#include "document/Model3DMarker.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/NcNumber.h"
#include "document/Project.h"
#include "platform/CAMError.h"
#include "scripting/ScriptAPI.h"
#include "scripting/ScriptTestSupport.h"
#include "threed/Machining3DSettings.h"
#include "threed/Models3D.h"
#include "threed/StockSetup.h"
#include "threed/ThreeDTestSupport.h"

namespace qv {
namespace {

// A project with one script surface, 20 × 20 mm and 1 mm deep (wide enough for the default roughing cutter
// kept inside it), and the bridge that edits it (no script context needed).
struct Fixture {
    Project project = Project::blank();
    std::int64_t model = 0;
    ReliefCache reliefs;
    ScriptAPI api;
    explicit Fixture(ToolSnapshot tools = sampleTools())
        : api(project, nullptr, std::move(tools), reliefs, unsetStockThickness,
              ScriptAPI::Clock::now() + std::chrono::hours(1), "") {
        const ScriptRun run = test::runScript("surface({ width: 20, height: 20, cell: 1, z: () => -1 })", project);
        model = run.output.models.at(0);
    }
    Machining3DSettings settings() const { return machining3D(project, model); }
};

TEST(ScriptMachining, FinishToolFillsItsValues) {
    Fixture f;
    f.api.applyMachining(f.model, {{"finishTool", 4.0}});
    Machining3DSettings m = f.settings();
    EXPECT_EQ(m.finishTool, 4);
    EXPECT_EQ(m.finishDiameter, 1);
    EXPECT_DOUBLE_EQ(m.finishStepOver, 0.1);
    EXPECT_FALSE(m.finishBall);
    EXPECT_EQ(m.finishFeed, 250);
    EXPECT_EQ(m.finishPlunge, 60);
    f.api.applyMachining(f.model, {{"finishTool", 8.0}, {"finishStepOver", 0.5}});
    m = f.settings();
    EXPECT_TRUE(m.finishBall);
    EXPECT_EQ(m.finishDiameter, 3);
    EXPECT_EQ(m.finishStepOver, 0.5);
    EXPECT_EQ(m.finishFeed, 1500);
}

TEST(ScriptMachining, StepOverFollowsTheToolsOwnDiameter) {
    Fixture f;
    f.api.applyMachining(f.model, {{"roughTool", 2.0}});
    const Machining3DSettings m = f.settings();
    EXPECT_EQ(m.roughDiameter, 6);
    EXPECT_DOUBLE_EQ(m.roughStepOver, 6 * 0.45);
    EXPECT_EQ(m.stepDown, 2);
    EXPECT_EQ(m.roughFeed, 1200);
    // The library's T2 is a 6 mm cutter: another diameter under its number is refused, nothing stored.
    EXPECT_EQ(test::thrownMessage([&] { f.api.applyMachining(f.model, {{"roughTool", 2.0}, {"roughDiameter", 8.0}}); }),
              "machining3d: opcja „roughDiameter” = 8 — T2 w bibliotece narzędzi to frez płaski o średnicy 6 mm.");
    EXPECT_EQ(f.settings(), m);
}

TEST(ScriptMachining, StepOverOfALibraryToolWithItsOwnFraction) {
    ToolEntry roughing{2, "Frez 6", "EndMill", 6, std::nullopt, 2, 1000, 200, 24000, 1.5, 0.4, ""};
    Fixture f(ToolSnapshot(std::make_shared<const std::vector<ToolEntry>>(std::vector<ToolEntry>{roughing})));
    f.api.applyMachining(f.model, {{"roughTool", 2.0}});
    EXPECT_EQ(f.settings().roughDiameter, 6);
    EXPECT_DOUBLE_EQ(f.settings().roughStepOver, 2.4);
    EXPECT_EQ(f.settings().stepDown, 1.5);
}

// Options of their key's kind are used exactly; another kind, a tool the library lacks or a key the
// function does not read is refused by name and stores nothing.
TEST(ScriptMachining, OptionKindsAndUnknownTools) {
    Fixture f;
    f.api.applyMachining(f.model, {{"direction", "XY"}, {"inside", true}, {"clearance", 1.0}});
    Machining3DSettings expected;
    expected.direction = "XY";
    expected.stayInside = true;
    expected.clearance = 1;
    EXPECT_EQ(f.settings(), expected);
    const std::pair<ScriptAPI::Dict, std::string> refused[] = {
        {{{"finishBall", 0.0}}, "machining3d: opcja „finishBall” musi być wartością true albo false, a jest 0."},
        {{{"rough", "yes"}}, "machining3d: opcja „rough” musi być wartością true albo false, a jest \"yes\"."},
        {{{"restTool", 77.0}},
         "machining3d: opcja „restTool” = 77 — T77 nie ma w bibliotece narzędzi; podaj też średnicę („restDiameter”) "
         "frezu."},
        {{{"finishBall", false}}, "machining3d: opcja „finishBall” = false — T8 w bibliotece narzędzi to frez kulisty "
                                  "„Frez kulisty 3 mm (3D)”, a nie frez płaski."},
        {{{"clearance", true}}, "machining3d: opcja „clearance” musi być liczbą skończoną, a jest true."},
        {{{"unknown", 5.0}},
         "machining3d: nieznana opcja „unknown”; ta funkcja zna: roughTool, finishTool, restTool, rough, roughDiameter, "
         "stepDown, roughStepOver, allowance, ramp, finish, finishDiameter, finishBall, finishStepOver, direction, rest, "
         "restDiameter, restStepOver, restStepDown, clearance, inside."},
    };
    for (const auto& [options, message] : refused) {
        EXPECT_EQ(test::thrownMessage([&f, &options = options] { f.api.applyMachining(f.model, options); }), message);
        EXPECT_EQ(f.settings(), expected) << message;
    }
}

// 3D passes cut with a flat or a ball end mill, as the 3D window offers them: a library V cutter or drill
// named for a pass is refused by its key (in a surface's machining object too), and changes nothing.
TEST(ScriptMachining, PassesTakeOnlyFlatAndBallEndMills) {
    Fixture f;
    const Machining3DSettings before = f.settings();
    const std::pair<ScriptAPI::Dict, std::string> refused[] = {
        {{{"roughTool", 5.0}}, "machining3d: opcja „roughTool” = 5 — T5 w bibliotece narzędzi to frez V; obróbka 3D tnie "
                               "frezem płaskim albo kulistym."},
        {{{"finishTool", 6.0}}, "machining3d: opcja „finishTool” = 6 — T6 w bibliotece narzędzi to frez V; obróbka 3D "
                                "tnie frezem płaskim albo kulistym."},
        {{{"rest", true}, {"restTool", 7.0}}, "machining3d: opcja „restTool” = 7 — T7 w bibliotece narzędzi to wiertło; "
                                              "obróbka 3D tnie frezem płaskim albo kulistym."},
    };
    for (const auto& [options, message] : refused) {
        EXPECT_EQ(test::thrownMessage([&f, &options = options] { f.api.applyMachining(f.model, options); }), message);
        EXPECT_EQ(f.settings(), before) << message;
    }
    f.api.applyMachining(f.model, {{"roughTool", 2.0}, {"finishTool", 8.0}});
    EXPECT_EQ(f.settings().roughTool, 2);
    EXPECT_EQ(f.settings().finishTool, 8);

    Project project = Project::blank();
    const ScriptRun run = test::runScript(
        "surface({ width: 4, height: 4, cell: 1, z: () => -1, machining: { roughTool: 5 } })", project);
    EXPECT_EQ(run.error.value_or(""), "Linia 1: Error: surface: opcja „machining.roughTool” = 5 — T5 w bibliotece "
                                      "narzędzi to frez V; obróbka 3D tnie frezem płaskim albo kulistym.");
    EXPECT_TRUE(models3D(project).empty());
}

TEST(ScriptMachining, RefusalsKeepTheStoredSettings) {
    Fixture f;
    f.api.applyMachining(f.model, {{"allowance", 0.2}});
    const Machining3DSettings before = f.settings();
    const std::string invalid = test::thrownMessage([&] { f.api.applyMachining(f.model, {{"rough", false}, {"finish", false}}); });
    EXPECT_FALSE(invalid.empty());
    EXPECT_EQ(test::thrownMessage([&] { f.api.applyMachining(f.model, {{"direction", "Z"}}); }),
              "machining3d: opcja „direction” musi być jedną z: X | Y | XY, a jest \"Z\".");
    EXPECT_EQ(f.settings(), before);
    EXPECT_EQ(test::thrownMessage([&] { f.api.applyMachining(999, {}); }), "machining3d: nie ma modelu 999.");
}

// Settings for a model the job cannot take (a surface 999.5 mm deep needs a stock over 1000 mm thick) are
// refused at the call that gives them, machining3d() or surface()'s machining option, and nothing is
// stored; the same settings for a model that fits are taken.
TEST(ScriptMachining, AModelTheJobCannotTakeIsRefusedAtTheCall) {
    const std::string reason = "Materiał pod modelem musiałby mieć 1000,5 mm grubości (model jest głęboki na 999,5 mm, do "
                               "tego 1 mm), a grubość materiału musi wynosić od 0 do 1000 mm.";
    const std::pair<const char*, const char*> calls[] = {
        {"machining3d", "machining3d(surface({ width: 4, height: 4, cell: 1, z: () => -999.5 }), { finishStepOver: 0.5 });"},
        {"surface", "surface({ width: 4, height: 4, cell: 1, z: () => -999.5, machining: { finishStepOver: 0.5 } });"}};
    for (const auto& [caller, call] : calls) {
        SCOPED_TRACE(call);
        Project project = Project::blank();
        const ScriptRun run = test::runScript(call, project);
        ASSERT_TRUE(run.error);
        // The model is the cause: machining3d() names its id, surface() is the call that made it.
        const std::string refusal = std::string(caller) == "machining3d" ? "machining3d: argument „id” = 1 — " + reason
                                                                         : "surface: " + reason;
        EXPECT_NE(run.error->find(refusal), std::string::npos) << *run.error;
        for (const ReliefModel& model : models3D(project)) EXPECT_EQ(machining3D(project, model.id), Machining3DSettings());
    }
    Project project = Project::blank();
    const ScriptRun fits = test::runScript(
        "machining3d(surface({ width: 4, height: 4, cell: 1, z: () => -998.5 }), { finishStepOver: 0.5 });", project);
    ASSERT_FALSE(fits.error) << *fits.error;
    EXPECT_EQ(machining3D(project, fits.output.models.at(0)).finishStepOver, 0.5);
}

// A step the settings comment would store as 0, and a surface placed where the drawing cannot reach,
// are refused at the call naming the key; nothing of them is stored.
TEST(ScriptMachining, ValuesPrintedAsZeroAndBeyondTheDrawingAreRefused) {
    Fixture f;
    const Machining3DSettings before = f.settings();
    EXPECT_EQ(test::thrownMessage([&] { f.api.applyMachining(f.model, {{"stepDown", 1e-300}}); }),
              "machining3d: opcja „stepDown” = 1e-300 — dozwolone od 0.003 do mniej niż 100.");
    EXPECT_EQ(test::thrownMessage([&] { f.api.applyMachining(f.model, {{"clearance", 1e-9}}); }),
              "machining3d: opcja „clearance” = 1e-9 — dozwolone od 0.003 do mniej niż 500.");
    EXPECT_EQ(test::thrownMessage([&] { f.api.applyMachining(f.model, {{"roughDiameter", 1e300}, {"rough", false}}); }),
              "machining3d: opcja „roughDiameter” = 1e+300 — dozwolone od 0.003 do mniej niż 100.");
    EXPECT_EQ(f.settings(), before);

    const std::pair<const char*, const char*> placements[] = {
        {"x: 1e300", "surface: opcja „x” = 1e+300 — dozwolona wartość bezwzględna mniejsza niż 10000000."},
        {"y: -1e7", "surface: opcja „y” = -10000000 — dozwolona wartość bezwzględna mniejsza niż 10000000."},
        {"x: 9999999", "Współrzędne i wymiary muszą być mniejsze niż 10 000 000 mm."},
        {"width: 2e7, height: 2e7, cell: 1e7",
         "surface: opcja „cell” = 10000000 — dozwolone od 0 do mniej niż 10000000."},
    };
    for (const auto& [placed, message] : placements) {
        Project project = Project::blank();
        const ScriptRun run = test::runScript(
            std::string("surface({ width: 4, height: 4, cell: 1, z: () => -1, ") + placed + " })", project);
        ASSERT_TRUE(run.error) << placed;
        EXPECT_NE(run.error->find(message), std::string::npos) << *run.error;
        EXPECT_NE(run.error->find("Error: surface: "), std::string::npos) << *run.error;
        EXPECT_TRUE(models3D(project).empty()) << placed;
    }
    Project project = Project::blank();
    const ScriptRun fine =
        test::runScript("surface({ width: 0.006, height: 0.006, cell: 0.000000001, z: () => -1 })", project);
    ASSERT_TRUE(fine.error);
    EXPECT_NE(fine.error->find("surface: siatka punktów 6000000 × 6000000 przekracza 4 000 000 punktów; zwiększ cell z "
                               "1e-9 mm do co najmniej 0.003 mm."),
              std::string::npos)
        << *fine.error;
    EXPECT_TRUE(models3D(project).empty());
}

TEST(ScriptMachining, SurfaceOptionsFromAScript) {
    Project project = Project::blank();
    const ScriptRun run = test::runScript(
        "const id = surface({ width: 4, height: 4, cell: 1, z: () => -1, machining: { finishStepOver: 0.4, direction: 'Y' } });"
        "try { machining3d(id, { rough: false, finish: false }) } catch (e) { print('refused') }",
        project);
    ASSERT_FALSE(run.error) << *run.error;
    EXPECT_EQ(run.log, std::vector<std::string>{"refused"});
    Machining3DSettings expected;
    expected.finishStepOver = 0.4;
    expected.direction = "Y";
    EXPECT_EQ(machining3D(project, run.output.models.at(0)), expected);
}

// The floors of the 3D settings hold for scripts too: machining3d() and surface()'s machining option
// refuse a diameter, step, step-over or clearance of 0.0029 mm (written by G-code as none) and take 0.003.
TEST(ScriptMachining, OptionsMeetTheFloorsGCodeKeeps) {
    const std::map<std::string, std::string> options = {
        {"rD", "roughDiameter"}, {"down", "stepDown"},      {"rOver", "roughStepOver"}, {"fD", "finishDiameter"},
        {"fOver", "finishStepOver"}, {"clear", "clearance"}, {"xD", "restDiameter"},    {"xOver", "restStepOver"},
        {"xDown", "restStepDown"}};
    for (const test::SettingsFloor& floor : test::machining3DFloors()) {
        if (!options.contains(floor.keys.front())) continue;  // spindle speeds come only from library tools
        for (const double value : {floor.refused, floor.accepted}) {
            std::string set = floor.rest ? "rest: true" : "";
            // A diameter of a cutter the library lacks: under a number of its own.
            const std::map<std::string, std::string> ownTool = {
                {"rD", "roughTool: 41"}, {"fD", "finishTool: 42"}, {"xD", "restTool: 43"}};
            for (const std::string& key : floor.keys) {
                if (ownTool.contains(key)) set += (set.empty() ? "" : ", ") + ownTool.at(key);
                set += (set.empty() ? "" : ", ") + options.at(key) + ": " + ncNumber(value);
            }
            for (const std::string& call :
                 {"machining3d(surface({ width: 4, height: 4, cell: 1, z: () => -1 }), { " + set + " });",
                  "surface({ width: 4, height: 4, cell: 1, z: () => -1, machining: { " + set + " } });"}) {
                Project project = Project::blank();
                const ScriptRun run = test::runScript(call, project);
                const bool refused = value == floor.refused;
                ASSERT_EQ(run.error.has_value(), refused) << call;
                if (refused) {
                    // The call and one of the keys given, with the limit.
                    EXPECT_NE(run.error->find(call.starts_with("surface") ? "surface: opcja „machining." : "machining3d: opcja „"),
                              std::string::npos)
                        << *run.error;
                    EXPECT_TRUE(std::any_of(floor.keys.begin(), floor.keys.end(), [&](const std::string& key) {
                        return run.error->find(options.at(key) + "” = ") != std::string::npos;
                    })) << *run.error;
                }
                // A refused option leaves the model with the settings it had, the defaults; a surface whose
                // machining is refused is not made at all.
                if (refused && call.starts_with("surface")) {
                    EXPECT_TRUE(models3D(project).empty()) << call;
                    continue;
                }
                EXPECT_EQ(machining3D(project, models3D(project).at(0).id) == Machining3DSettings{}, refused) << call;
            }
        }
    }
}

// The options go on top of the model's stored settings; stored settings that do not read are refused
// with the key's name, never taken as the defaults.
TEST(ScriptMachining, StoredSettingsThatDoNotReadAreRefused) {
    Fixture f;
    test::appendRootComment(f.project, test::settingsRecord(f.model, "rS=nan"));
    EXPECT_EQ(test::thrownMessage([&] { f.api.applyMachining(f.model, {{"allowance", 0.2}}); }),
              Model3DMarker::recordRefusal(Model3DMarker::machining, "Nieprawidłowa liczba rS: nan."));
    EXPECT_EQ(storedMachining3D(f.project, f.model).unread.size(), 1u);
}

}  // namespace
}  // namespace qv
