// Independent check: LinuxCNC's standalone interpreter rs274 reads every dialect we write.
//
// Needs `rs274` from Debian's linuxcnc-uspace (installed by scripts/install-deps.sh); skipped, loudly,
// when it is missing. Every controller's output is fed to it: the grbl and FluidNC dialects are subsets
// that rs274 knows, so no line needs filtering.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "camsetup/ToolPlan.h"
#include "nc/PostProcessor.h"
#include "nc/Rs274.h"
#include "nc/SamplePrograms.h"

namespace qv {
namespace {

class Rs274OracleTest : public ::testing::Test {
protected:
    void SetUp() override {
        rs274_ = test::findRs274();
        if (!rs274_) GTEST_SKIP() << test::kMissingRs274;
    }

    // The interpreter's complaint about one file, empty when it read the whole file.
    std::string interpret(const std::string& name, const std::string& text) {
        return test::runRs274(*rs274_, dir_.path(), name, text).complaint;
    }

    std::optional<std::filesystem::path> rs274_;
    test::TempFolder dir_;
};

TEST_F(Rs274OracleTest, RefusesAnArcOffItsCircle) {
    EXPECT_NE(interpret("bad", "G21 G90 G17\nG0 X0 Y0 Z5\nG2 X10 Y0 Z5 I5.1 J0 F300\nM30\n"), "");
}

TEST_F(Rs274OracleTest, ReadsEveryDialectWeWrite) {
    // The self-test's profile and drilling, then awkward arcs with a third tool: arcs, dwells, tool changes.
    const NCProgram arcs = test::arcsProgram(test::awkwardArcs(300, 7), 3, 6);
    const NCProgram program = ToolPlan::combine({test::selfTestCombinedProgram(), arcs});
    int files = 0;
    for (auto controller : Controller::allCases()) {
        for (auto mode : ToolChangeMode::allCases()) {
            for (bool inches : {false, true}) {
                for (bool dwellMs : {false, true}) {
                    const MachineProfile profile{.controller = controller, .toolChange = mode, .dwellMs = dwellMs,
                                                 .inches = inches};
                    PostProcessor::Notes notes;
                    const auto outputs = PostProcessor::apply(program.text, profile, "test", notes);
                    ASSERT_FALSE(outputs.empty());
                    for (const auto& out : outputs) {
                        const std::string name = std::string(controller.rawValue()) + "-" +
                                                 std::string(mode.rawValue()) + (inches ? "-in" : "-mm") +
                                                 (dwellMs ? "-ms-" : "-s-") + out.name;
                        EXPECT_EQ(interpret(name, out.text), "") << name;
                        ++files;
                    }
                }
            }
        }
    }
    EXPECT_EQ(files, 5 * 2 * 2 * (1 + 1 + 3));  // three tools: three files when split
}

// Every pause of a LinuxCNC program with manual changes comes with a message on the operator's screen.
TEST_F(Rs274OracleTest, LinuxCncShowsAMessageAtEveryPause) {
    const NCProgram arcs = test::arcsProgram(test::awkwardArcs(20, 3), 3, 6);
    for (bool manualPlan : {false, true}) {
        NCProgram other = arcs;
        other.toolDiameter = 5;
        const NCProgram program = manualPlan ? ToolPlan::combine({arcs, other}, true)
                                             : ToolPlan::combine({test::selfTestCombinedProgram(), arcs});
        for (auto mode : {ToolChangeMode::m6, ToolChangeMode::manualM0}) {
            const MachineProfile profile{.controller = Controller::linuxcnc, .toolChange = mode};
            PostProcessor::Notes notes;
            const auto outputs = PostProcessor::apply(program.text, profile, "msg", notes);
            ASSERT_EQ(outputs.size(), 1u);
            const test::Rs274Run run = test::runRs274(*rs274_, dir_.path(), "msg", outputs[0].text);
            ASSERT_EQ(run.complaint, "") << outputs[0].text;
            std::stringstream lines(run.canonical);
            std::string line, previous;
            int stops = 0;
            while (std::getline(lines, line)) {
                if (line.find("PROGRAM_STOP()") != std::string::npos) {
                    ++stops;
                    EXPECT_NE(previous.find("MESSAGE(\""), std::string::npos) << previous;
                }
                if (line.find("SELECT_TOOL(") == std::string::npos) previous = line;  // a tool named for the change
            }
            // The manual plan pauses at both cutters; the profile's manual mode at the second tool.
            EXPECT_EQ(stops, manualPlan ? 2 : mode == ToolChangeMode::manualM0 ? 2 : 0) << outputs[0].text;
        }
    }
}

}  // namespace
}  // namespace qv
