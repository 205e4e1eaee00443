// Tool conflicts, the joining of programs, and the cutters a project gives its tool numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "cam/CreateOperation.h"
#include "camsetup/ToolNumbers.h"
#include "camsetup/ToolPlan.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "threed/Machining3DSettings.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"
#include "TestSupport.h"

namespace qv {
namespace {

using test::thrownMessage;

NCProgram program(std::string text, std::optional<int> tool, std::optional<double> diameter, size_t moves = 0) {
    NCProgram p;
    p.text = std::move(text);
    p.toolNumber = tool;
    p.toolDiameter = diameter;
    p.toolProfile = "EndMill";
    p.moves.resize(moves);
    return p;
}

TEST(ToolPlanTest, CuttersDifferAtTheMillionthOfAMillimetre) {
    EXPECT_TRUE(ToolPlan::conflicts({program("", 3, 3.0000004), program("", 3, 3.0)}).empty());
    EXPECT_EQ(ToolPlan::conflicts({program("", 3, 3.000001), program("", 3, 3.0), program("", 3, 3.0000001),
                                   program("", 1, 4), program("", 1, 2), program("", 1, std::nullopt),
                                   program("", std::nullopt, 9), program("", 2, 5)}),
              (std::vector<ToolConflict>{{1, {2, 4}}, {3, {3, 3.000001}}}));
}

// One number, one cutter: programs of one diameter under one number are two cutters when both name their
// shapes and these differ, or both are V cutters with two angles; a program that names no shape, or a V
// cutter without its angle, is the other's cutter. A conflict of cutters the diameters do not tell apart
// lists every cutter of the number; joined without manual changes it is refused for what it is, with them
// each pause names its program's cutter.
TEST(ToolPlanTest, CuttersOfOneDiameterDifferByShapeAndVAngle) {
    const auto cutter = [](int tool, double diameter, std::optional<std::string> profile, std::optional<double> angle = {}) {
        NCProgram p = program("T" + std::to_string(tool) + " M6\nS1000 M3\nM5\n", tool, diameter);
        p.toolProfile = std::move(profile);
        p.vAngle = angle;
        return p;
    };
    struct Case {
        std::string label;
        std::vector<NCProgram> programs;
        std::vector<ToolConflict> conflicts;
    };
    using C = ToolCutter;
    const std::vector<Case> cases = {
        {"a flat end mill and a ball nose", {cutter(1, 3, "EndMill"), cutter(1, 3, "BallNose")},
         {{1, {3}, {C{3, "EndMill"}, C{3, "BallNose"}}}}},
        {"a flat end mill and a drill bit", {cutter(1, 3, "EndMill"), cutter(1, 3.0000004, "Drill")},
         {{1, {3}, {C{3, "EndMill"}, C{3, "Drill"}}}}},
        {"V cutters of 60° and 90°", {cutter(2, 6, "VCutter", 60), cutter(2, 6, "VCutter", 90)},
         {{2, {6}, {C{6, "VCutter", 60}, C{6, "VCutter", 90}}}}},
        {"a flat end mill and a V cutter", {cutter(2, 6, "VCutter", 90), cutter(2, 6, "EndMill")},
         {{2, {6}, {C{6, "VCutter", 90}, C{6, "EndMill"}}}}},
        {"two diameters, each of one shape", {cutter(3, 6, "EndMill"), cutter(3, 3, "BallNose")}, {{3, {3, 6}}}},
        {"two diameters and two shapes of one of them",
         {cutter(3, 6, "EndMill"), cutter(3, 3, "BallNose"), cutter(3, 3, "EndMill")},
         {{3, {3, 6}, {C{3, "BallNose"}, C{3, "EndMill"}, C{6, "EndMill"}}}}},
        {"one shape, one diameter", {cutter(1, 3, "EndMill"), cutter(1, 3.0000004, "EndMill")}, {}},
        {"a program that names no shape", {cutter(1, 3, "EndMill"), cutter(1, 3, std::nullopt), cutter(1, 3, "EndMill")}, {}},
        {"a V cutter without its angle", {cutter(2, 6, "VCutter", 60), cutter(2, 6, "VCutter")}, {}},
        {"V cutters of angles one at the millionth", {cutter(2, 6, "VCutter", 60), cutter(2, 6, "VCutter", 60.0000004)}, {}},
        {"other numbers", {cutter(1, 3, "EndMill"), cutter(2, 3, "BallNose")}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToolPlan::conflicts(c.programs), c.conflicts) << c.label;
        if (c.conflicts.empty()) {
            EXPECT_NO_THROW(ToolPlan::combine(c.programs)) << c.label;
            continue;
        }
        const std::string_view refusal =
            c.conflicts[0].diameters.size() > 1 ? ToolPlan::toolClashMessage : ToolPlan::toolShapeClashMessage;
        EXPECT_EQ(thrownMessage([&] { ToolPlan::combine(c.programs); }), refusal) << c.label;
    }
    // The pauses of cutters the diameters do not tell apart name the shape and a V cutter's angle; those of
    // a number whose diameters tell its cutters apart name the diameter alone.
    const std::string joined = ToolPlan::combine({cutter(1, 3, "EndMill"), cutter(1, 3, "BallNose"), cutter(1, 3, "Drill"),
                                                  cutter(2, 6, "VCutter", 60), cutter(2, 6, "VCutter", 90),
                                                  cutter(4, 3, "EndMill"), cutter(4, 2.5, "EndMill")},
                                                 true)
                                   .text;
    for (const std::string line :
         {"(RECZNA ZMIANA: T1, frez plaski D3 mm)", "(RECZNA ZMIANA: T1, frez kulisty D3 mm)",
          "(RECZNA ZMIANA: T1, wiertlo D3 mm)", "(RECZNA ZMIANA: T2, frez V 60 st. D6 mm)",
          "(RECZNA ZMIANA: T2, frez V 90 st. D6 mm)", "(RECZNA ZMIANA: T4, frez D3 mm)", "(RECZNA ZMIANA: T4, frez D2.5 mm)"})
        EXPECT_NE(joined.find("\n" + line + "\n"), std::string::npos) << line << "\n" << joined;
    EXPECT_EQ(joined.find(" M6\n"), std::string::npos) << joined;
}

TEST(ToolPlanTest, JoinsProgramsWithOperationMarksAndOneEnd) {
    const NCProgram a = program("G0 Z5\nT1 M6\nS1000 M3\nM5\nM9\nM30\n", 1, 3, 2);
    const NCProgram b = program("G0 Z5\nT2 M6\nS1000 M3\nM5 \nm5\nM30", 2, 3, 3);
    const NCProgram joined = ToolPlan::combine({a, a, b});
    EXPECT_EQ(joined.text,
              "(OPERACJA 1 / 3)\nG0 Z5\nT1 M6\nS1000 M3\n\n"
              "(OPERACJA 2 / 3)\nG0 Z5\nS1000 M3\nM5\nM9\n\n"
              "(OPERACJA 3 / 3)\nG0 Z5\nT2 M6\nS1000 M3\nM5 \nm5\nM30\n");
    EXPECT_EQ(joined.moves.size(), 7u);
    EXPECT_FALSE(joined.toolNumber || joined.toolDiameter || joined.toolProfile || joined.vAngle);
    EXPECT_EQ(a.text, "G0 Z5\nT1 M6\nS1000 M3\nM5\nM9\nM30\n");  // inputs untouched
}

TEST(ToolPlanTest, ManualToolZeroKeepsItsOwnLines) {
    const NCProgram zero = program("T0 M6\nS500 M3\nS600 M3\n", 0, 3);
    const std::string pause =
        "(RECZNA ZMIANA: T0, frez D3 mm)\n(Zaloz wymagany frez i ustaw zero Z; bez automatycznego M6)\nT0\nM0\n";
    EXPECT_EQ(ToolPlan::combine({zero}, true).text,
              "(OPERACJA 1 / 1)\n" + pause + "T0 M6\n" + pause + "S500 M3\n" + pause + "S600 M3\n\nM30\n");
    // Without a diameter there is no cutter to name: the program is kept as it is.
    EXPECT_EQ(ToolPlan::combine({program("T4 M6\n", 4, std::nullopt)}, true).text,
              "(OPERACJA 1 / 1)\nT4 M6\n\nM30\n");
}

// Tool 0 writes no tool change: after another tool of its own cutter the joined program says that this
// cutter goes on.
TEST(ToolPlanTest, ToolZeroAfterAnotherToolIsNamed) {
    const NCProgram three = program("T3 M6\nS1000 M3\nM5\nM30\n", 3, 3);
    const NCProgram zero = program("S500 M3\nM5\nM30\n", 0, 3);
    const std::string warning = "(UWAGA: T0 bez zmiany narzedzia - dalej pracuje frez T3 z poprzedniej operacji)\n";
    EXPECT_EQ(ToolPlan::combine({three, zero}).text,
              "(OPERACJA 1 / 2)\nT3 M6\nS1000 M3\nM5\n\n(OPERACJA 2 / 2)\n" + warning + "S500 M3\nM5\n\nM30\n");
    // First, after tool 0 itself, or with manual changes (which pause for it): nothing to warn about.
    for (const std::string& text : {ToolPlan::combine({zero, three}).text, ToolPlan::combine({zero, zero}).text,
                                    ToolPlan::combine({three, zero}, true).text})
        EXPECT_EQ(text.find("UWAGA"), std::string::npos) << text;
}

// A program for tool 0 computed for another cutter than the one the program before it leaves in the spindle
// (another diameter, shape or V angle) is refused by the automatic plan; the manual plan pauses for its own
// cutter, by its shape where the diameter does not tell the two apart. First, or after its own cutter, it is
// joined.
TEST(ToolPlanTest, ToolZeroAfterAnotherCutterIsRefusedUnlessChangedByHand) {
    const NCProgram three = program("T3 M6\nS1000 M3\nM5\nM30\n", 3, 3);
    const NCProgram six = program("S500 M3\nM5\nM30\n", 0, 6);
    NCProgram vee = program("S500 M3\nM5\nM30\n", 0, 3);
    vee.toolProfile = "VCutter";
    vee.vAngle = 90;
    NCProgram vee60 = vee;
    vee60.vAngle = 60;
    vee60.toolNumber = 5;
    const struct {
        std::vector<NCProgram> programs;
        std::string pause;
    } refused[] = {
        {{three, six}, "(RECZNA ZMIANA: T0, frez D6 mm)\n"},
        {{six, three, three, six}, "(RECZNA ZMIANA: T0, frez D6 mm)\n"},
        {{three, vee}, "(RECZNA ZMIANA: T0, frez V 90 st. D3 mm)\n"},
        {{vee60, vee}, "(RECZNA ZMIANA: T0, frez V 90 st. D3 mm)\n"},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(thrownMessage([&] { ToolPlan::combine(c.programs); }), std::string(ToolPlan::keptCutterMessage)) << c.pause;
        const std::string manual = ToolPlan::combine(c.programs, true).text;
        EXPECT_NE(manual.find(c.pause + "(Zaloz wymagany frez"), std::string::npos) << manual;
    }
    for (const std::vector<NCProgram>& programs :
         std::vector<std::vector<NCProgram>>{{six}, {six, six}, {three, program("", 0, 3)}, {three, program("", 0, std::nullopt)}})
        EXPECT_NO_THROW(ToolPlan::combine(programs));
    // The calls as the programs make them: an absent number is tool 0, a program without a diameter has no
    // cutter.
    EXPECT_EQ(ToolPlan::keptCutterMismatches({ToolPlan::callOf(three), ToolPlan::callOf(six), ToolPlan::callOf(six),
                                              ToolPlan::callOf(program("", std::nullopt, 3)),
                                              ToolPlan::callOf(program("", 0, std::nullopt))}),
              (std::vector<size_t>{1, 3}));
}

TEST(ToolPlanTest, RefusesNoProgramsAndMoreThanTwoMillionMoves) {
    EXPECT_EQ(thrownMessage([] { ToolPlan::combine({}); }), "Brak operacji do połączenia.");
    const NCProgram half = program("G1 X1\n", 1, 3, 1'000'000);
    const NCProgram one = program("G1 X1\n", 1, 3, 1);
    EXPECT_EQ(ToolPlan::combine({half, half}).moves.size(), 2'000'000u);
    EXPECT_EQ(thrownMessage([&] { ToolPlan::combine({half, half, one}); }),
              std::string(ToolPlan::projectMoveLimitMessage));
    EXPECT_EQ(thrownMessage([] { ToolPlan::combine({program("", 3, 3), program("", 3, 2.5)}); }),
              "Te same numery narzędzi mają różne średnice. Wymagana świadoma obsługa ręcznej zmiany frezu albo "
              "korekta numerów.");
}

// Programs for tools 1, 1, 2, 0, 0, 3, 3 (tool 3 first with another cutter), each with its frame lines
// among many feed lines; joined with and without manual changes, the text is what it was before the
// joining was made faster.
TEST(ToolPlanTest, LongJoinsKeepTheirRecordedText) {
    const int tools[] = {1, 1, 2, 0, 0, 3, 3};
    std::vector<NCProgram> programs;
    for (size_t k = 0; k < std::size(tools); ++k) {
        std::string text = "(Quorvane - Mach3 - mm)\nG21 G90 G17 G94 G40 G49 G80\nG0 Z5\nT" +
                           std::to_string(tools[k]) + " M6\nG0 Z5\nS" + std::to_string(1000 * (k + 1)) + " M3\n";
        for (int i = 0; i < 3000; ++i) {
            text += "G1 X" + std::to_string(i * 0.25 + static_cast<double>(k)) + " Y" + std::to_string(i % 7) +
                    " Z-1 F600\n";
            if (i % 997 == 0) text += "M5\nM9\nS" + std::to_string(i) + " M3\n T1 M6\nT1 M6 \n\n";
        }
        text += k % 2 ? "G0 Z5\nM5\nM9\nM30\n" : "G0 Z5\nM5\nM9\nM30";
        programs.push_back(program(std::move(text), tools[k], k == 5 ? 6.0 : 3.0, 3000));
    }
    auto hash = [](const std::string& text) {
        std::uint64_t h = 14695981039346656037ull;
        for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
        return h;
    };
    const std::uint64_t manual = hash(ToolPlan::combine(programs, true).text);
    EXPECT_EQ(manual, 0x27a882eb9ae3309dull) << std::hex << "0x" << manual;
    programs[5].toolDiameter = 3;
    const std::uint64_t automatic = hash(ToolPlan::combine(programs).text);
    EXPECT_EQ(automatic, 0x9671e5c829cf2140ull) << std::hex << "0x" << automatic;
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The project's cutters by number: its operations, then its V-carve jobs, then every pass of each 3D model
// (on or off), each with whether the export writes a program for it; a pass that is off keeps its number
// for later and clashes with nothing, a disabled operation still does.
TEST(ToolNumbers, ThePassesOfEveryModelAreCuttersOfTheProject) {
    ReliefCache reliefs;
    Project project = Project::blank();
    const std::string rect = project.addRect(V(0, 0), 30, 20);
    createOperation(project, "profile", {rect}, {.diameter = 3, .tool = 42}, false, sampleTools());
    setAttr(project.operations().at(0).node(), "Enabled", "false");
    const std::int64_t model = addModel3D(project, reliefs, "grid", "Płyta", std::string(16, '\0'),
                                          {{"nx", "2"}, {"ny", "2"}, {"cell", "1"}, {"x", "40"}, {"y", "0"}});
    Machining3DSettings settings;
    settings.roughTool = 44;
    settings.restTool = 43;
    settings.restDiameter = 2;
    setMachining3D(project, settings, model);

    const std::vector<ToolUse> uses = projectToolUses(project);
    ASSERT_EQ(uses.size(), 4u);
    EXPECT_EQ(uses[0].user, "Profil 1");
    EXPECT_FALSE(uses[0].exported);
    const struct {
        std::int64_t number;
        double diameter;
        const char* profile;
        Machining3DPass pass;
        const char* label;  // as the command line lists it
        bool on;
    } passes[] = {{44, 6, "EndMill", Machining3DPass::roughing, "Płyta — obróbka zgrubna", true},
                  {8, 3, "BallNose", Machining3DPass::finishing, "Płyta — obróbka wykańczająca", true},
                  {43, 2, "BallNose", Machining3DPass::rest, "Płyta — obróbka resztek", false}};
    for (size_t i = 0; i < std::size(passes); ++i) {
        const ToolUse& use = uses[i + 1];
        EXPECT_EQ(use.number, passes[i].number) << i;
        EXPECT_EQ(use.diameter, passes[i].diameter) << i;
        EXPECT_EQ(use.profile, passes[i].profile) << i;
        // Only the model's name is the user's; the pass is a program word of its own.
        EXPECT_EQ(use.user, "Płyta") << i;
        EXPECT_EQ(use.pass, passes[i].pass) << i;
        EXPECT_EQ(useLabel(use), passes[i].label) << i;
        EXPECT_EQ(use.exported, passes[i].on) << i;
        EXPECT_TRUE(use.threeD) << i;
        EXPECT_EQ(use.model, model) << i;
    }
    EXPECT_EQ(useLabel(toolClash(uses, ToolUse{44, 3, ""}).value_or(ToolUse{})), "Płyta — obróbka zgrubna");
    EXPECT_EQ(passUser(toolClash(uses, ToolUse{44, 3, ""}).value_or(ToolUse{})), "obróbka zgrubna modelu „Płyta”");
    EXPECT_EQ(useLabel(toolClash(uses, ToolUse{42, 6, ""}).value_or(ToolUse{})), "Profil 1");
    EXPECT_FALSE(toolClash(uses, ToolUse{43, 1, ""}));
    EXPECT_FALSE(toolClash(uses, ToolUse{44, 6, ""}));
}

}  // namespace
}  // namespace qv
