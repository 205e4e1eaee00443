// Holding tabs that would leave a contour nothing to cut at the full depth: refused by generation, by
// new operations and extrusions, by the tab edits and by the audit, at every contour size.
#include "cam/HoldingTabCoverage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "../document/EditTestSupport.h"
#include "GenerateFixture.h"
#include "TestSupport.h"
#include "cam/CreateOperation.h"
#include "cam/HoldingTabsEngine.h"
#include "cam/Mach3.h"
#include "camsetup/HoldingTabsForm.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "generators/TabSwitch.h"
#include "threed/ExtrudeFeature.h"
#include "threed/ExtrudeOperation.h"
#include "threed/StockSetup.h"

namespace qv::test {
namespace {

constexpr std::string_view kCovered = "Mostki zakrywają całą ścieżkę narzędzia konturu #";
constexpr std::string_view kTooWide = "Mostek jest za szeroki względem konturu.";

// Exactly `count` automatic tabs of the width (2 mm high) in the style.
std::string tabsXML(int count, double width, const std::string& style = "Square") {
    return "<HoldingTabs state=\"Value\"><TabMethod>Automatic</TabMethod><Width>" + formatGeneral(width, 17) +
           "</Width><Height>2</Height><MinimumTabs>" + std::to_string(count) + "</MinimumTabs><MaximumTabs>" +
           std::to_string(count) + "</MaximumTabs><TabDistance>0</TabDistance><TabStyle>" + style +
           "</TabStyle><SizeThreshold>0</SizeThreshold><UseLeadIns>False</UseLeadIns></HoldingTabs>";
}

// Whether the program cuts some stretch at the target depth: a feed move along XY at that Z.
bool cutsAtFullDepth(const NCProgram& program, double target) {
    for (size_t i = 1; i < program.moves.size(); ++i) {
        const Move& a = program.moves[i - 1];
        const Move& b = program.moves[i];
        if (!b.rapid && std::fabs(a.p.z - target) < 1e-9 && std::fabs(b.p.z - target) < 1e-9 &&
            std::hypot(b.p.x - a.p.x, b.p.y - a.p.y) > 0)
            return true;
    }
    return false;
}

// A project with one profile "Otwór" of the circle with the tabs: stock 0, target -3 in 1 mm steps.
Project tabbedCircle(double diameter, double tool, bool inside, const std::string& tabs) {
    Parameters parameters = with(baseParameters("profile"), {{"InsideOutside", inside ? "Inside" : "Outside"},
                                                             {"ToolDiameter", formatGeneral(tool, 17)},
                                                             {"RoughingClearance", "0"}});
    std::string op = "<profile><Name>Otwór</Name><primitive><prim>1</prim></primitive>";
    for (const auto& [name, value] : parameters) op += "<" + name + " state=\"Value\">" + value + "</" + name + ">";
    op += tabs + "</profile>";
    return drawingWith(circle("1", 0, 0, diameter), op);
}

// Circles from 3 to 50 mm, profiled outside and inside, with tab counts and widths just inside and just
// past the point where the tabs (with the cutter) take the whole tool ring: each program either cuts a
// stretch at the full depth or is refused with the coverage message.
TEST(HoldingTabCoverage, EveryProgramCutsAtFullDepthOrIsRefused) {
    struct Cut {
        double diameter;  // of the circle
        double tool;
        bool inside;
    };
    std::vector<Cut> cuts;
    for (double d : {3.0, 5.0, 8.0, 12.0, 20.0, 35.0, 50.0}) {
        cuts.push_back({d, 3, false});
        cuts.push_back({d, d <= 5 ? 1.0 : 3.0, true});
    }
    int accepted = 0, refused = 0;
    for (const Cut& cut : cuts) {
        // The tool ring is the circle offset by the tool radius (a polygon a little shorter than the arc).
        const double ring = std::numbers::pi * (cut.inside ? cut.diameter - cut.tool : cut.diameter + cut.tool);
        for (int count = 1; count <= 6; ++count) {
            const double covering = ring / count - cut.tool;  // the width at which the tabs close the ring
            for (double margin : {-0.05, 0.05}) {
                const double width = covering + margin;
                if (!(width > 0.01)) continue;
                for (const std::string style : {"Square", "Triangle"}) {
                    const Project project = tabbedCircle(cut.diameter, cut.tool, cut.inside, tabsXML(count, width, style));
                    const std::string where = std::to_string(cut.diameter) + (cut.inside ? " inside, " : " outside, ") +
                                              std::to_string(count) + " × " + std::to_string(width) + " mm " + style;
                    std::string message;
                    NCProgram program;
                    try {
                        program = generated(project);
                    } catch (const CAMError& error) {
                        message = error.message();
                    }
                    if (margin < 0) {
                        ASSERT_EQ(message, "") << where;
                        EXPECT_TRUE(cutsAtFullDepth(program, -3)) << where;
                        ++accepted;
                    } else {
                        const bool named = message.starts_with(kCovered) ||
                                           (count == 1 && message.starts_with(std::string(kTooWide) +
                                                                              " Powód: HoldingTabs/Width = "));
                        EXPECT_TRUE(named) << where << ": " << message;
                        ++refused;
                    }
                }
            }
        }
    }
    EXPECT_GT(accepted, 80);
    EXPECT_GT(refused, 80);
}

// The through hole of 8 mm cut by the 3 mm end mill in 10 mm stock: four automatic tabs 4 mm wide (with the
// cutter 7 mm each) take the whole 15.7 mm ring, so the extrusion's operation is refused and nothing is
// added; 1 mm tabs leave stretches cut through at the stored depth.
TEST(HoldingTabCoverage, ThroughHoleExtrusionWithCoveringTabsIsRefused) {
    const ToolEntry endMill = *sampleTools().tool(1);
    ASSERT_EQ(endMill.diameter, 3);
    Project project = Project::blank();
    const std::string hole = project.addCircle(V(30, 30), 8);
    const ExtrudeFeature feature = addExtrude(project, "Otwór", "through", 0, {hole});
    const std::string before = project.data();
    // The ring is the kernel's polygon of the 2.5 mm radius circle, a little shorter than 15.708 mm.
    EXPECT_EQ(thrownMessage([&] {
                  createExtrudeOperation(project, feature, endMill, unsetStockThickness, sampleTools(), 2, 4);
              }),
              "Mostki zakrywają całą ścieżkę narzędzia konturu #" + hole +
                  " (15,667 mm; każdy mostek z frezem zajmuje 7 mm): nic nie zostaje wycięte na pełną głębokość. "
                  "Zmniejsz szerokość albo liczbę mostków.");
    EXPECT_EQ(project.data(), before);

    const Operation made = createExtrudeOperation(project, feature, endMill, unsetStockThickness, sampleTools(), 2, 0.5);
    const NCProgram program = Mach3::generate(project, made, sampleRun());
    EXPECT_TRUE(cutsAtFullDepth(program, -10.2));
}

// A new operation, the tab switch (Ctrl+B and the inspector) and the tabs dialog refuse covering tabs,
// naming the operation; the dialog takes narrower tabs.
TEST(HoldingTabCoverage, NewOperationsAndTabEditsAreRefusedNamingTheOperation) {
    Project project = Project::blank();
    const std::string hole = project.addCircle(V(30, 30), 8);
    CAMSettings settings;
    settings.depth = -6;
    settings.tabHeight = 2;
    settings.tabWidth = 4;
    settings.diameter = 3;
    const std::string before = project.data();
    EXPECT_TRUE(thrownMessage([&] { createOperation(project, "profile", {hole}, settings, true, sampleTools()); })
                    .starts_with(kCovered));
    EXPECT_EQ(project.data(), before);

    settings.tabHeight = 0;
    const Operation profile = createOperation(project, "profile", {hole}, settings, true, sampleTools());
    put(child(profile.node(), "HoldingTabs"), "Width", "4");
    const std::string named = thrownMessage([&] { setTabs(project, true, profile, sampleTools()); });
    EXPECT_TRUE(named.starts_with("Operacja " + profile.name() + ": " + std::string(kCovered))) << named;

    HoldingTabValues values{"Automatic", "Square", 4, 2, 4, 8, 80, false};
    EXPECT_TRUE(thrownMessage([&] { writeHoldingTabs(project, profile, values, sampleTools()); })
                    .starts_with("Operacja " + profile.name() + ": " + std::string(kCovered)));
    values.width = 0.9;  // 4 × (0.9 + 3) = 15.6 mm of the 15.7 mm ring
    writeHoldingTabs(project, profile, values, sampleTools());
    EXPECT_TRUE(cutsAtFullDepth(Mach3::generate(project, profile, sampleRun()), -6));
    values.method = "None";
    values.width = 40;
    writeHoldingTabs(project, profile, values, sampleTools());  // tabs off: any stored width
}

// The check before an edit is the coverage rule alone: an operation that fails for another reason is
// left to its generation, and other kinds pass.
TEST(HoldingTabCoverage, TheEditCheckLeavesOtherFailuresToGeneration) {
    const std::string covering = tabsXML(4, 4);
    const Project fits = tabbedCircle(8, 3, true, tabsXML(4, 0.5));
    EXPECT_EQ(thrownMessage([&] { AdvancedCAM::checkHoldingTabCoverage(fits, fits.operations().at(0), sampleRun()); }),
              "");
    const Project covered = tabbedCircle(8, 3, true, covering);
    EXPECT_TRUE(thrownMessage([&] {
                    AdvancedCAM::checkHoldingTabCoverage(covered, covered.operations().at(0), sampleRun());
                }).starts_with(kCovered));
    // A tool that does not fit the hole: its own refusal comes with the generation, not with the tabs.
    const Project tooBig = tabbedCircle(8, 9, true, covering);
    EXPECT_EQ(thrownMessage([&] {
                  AdvancedCAM::checkHoldingTabCoverage(tooBig, tooBig.operations().at(0), sampleRun());
              }),
              "");
    EXPECT_NE(thrownMessage([&] { generated(tooBig); }), "");
}

}  // namespace
}  // namespace qv::test
