// Independent check: LinuxCNC's standalone interpreter rs274 reads every dialect we write.
//
// Needs `rs274` from Debian's linuxcnc-uspace (installed by scripts/install-deps.sh); skipped, loudly,
// when it is missing. rs274 stops at the first block it refuses (unknown word, arc whose end is off its
// circle, bad dwell) and exits non-zero, so a zero exit with PROGRAM_END proves the whole file parsed.
// Every controller's output is fed to it: the grbl and FluidNC dialects are subsets that rs274 knows,
// so no line needs filtering.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "camsetup/ToolPlan.h"
#include "nc/PostProcessor.h"
#include "nc/SamplePrograms.h"

namespace qv {
namespace {

std::optional<std::filesystem::path> findRs274() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(std::string(path ? path : "") + ":/usr/bin:/usr/local/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) continue;
        auto candidate = std::filesystem::path(dir) / "rs274";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Rs274OracleTest : public ::testing::Test {
protected:
    void SetUp() override {
        rs274_ = findRs274();
        if (!rs274_) GTEST_SKIP() << "MISSING ORACLE: rs274 (Debian package linuxcnc-uspace) not installed; "
                                     "run scripts/install-deps.sh";
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-rs274-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }

    // Runs the interpreter in batch mode on one file; returns its complaint, empty when it read the whole file.
    std::string interpret(const std::string& name, const std::string& text) {
        const auto file = dir_ / (name + ".ngc");
        std::ofstream(file) << text;
        const std::string command = rs274_->string() + " -g '" + file.string() + "' </dev/null >'" +
                                    (dir_ / "out.txt").string() + "' 2>'" + (dir_ / "err.txt").string() + "'";
        const int status = std::system(command.c_str());
        const std::string out = readAll(dir_ / "out.txt");
        if (status == 0 && out.find("PROGRAM_END") != std::string::npos) return "";
        return "exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ": " +
               readAll(dir_ / "err.txt");
    }

    std::optional<std::filesystem::path> rs274_;
    std::filesystem::path dir_;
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

}  // namespace
}  // namespace qv
