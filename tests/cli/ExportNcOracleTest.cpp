// Independent check of --export-nc: LinuxCNC's standalone interpreter rs274 reads the exported programs,
// converted for LinuxCNC, and the box its motions sweep is the box of the program's moves.
//
// Needs `rs274` from Debian's linuxcnc-uspace (installed by scripts/install-deps.sh); skipped, loudly,
// when it is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "cli/ExportSample.h"
#include "TestSupport.h"
#include "cli/ExportMode.h"
#include "nc/PostProcessor.h"
#include "nc/Rs274.h"

namespace qv {
namespace {

using test::runQuorvane;

// Moves and canonical motions agree to the written precision plus the arc-fitting tolerance.
constexpr double kTolerance = 0.01;

// The box of the program's moves and of the first line's lift: rs274 starts at the origin, where the
// program raises the tool to the height its first move starts at.
test::Extents moveExtents(const NCProgram& program) {
    test::Extents box;
    if (!program.moves.empty()) box.add(0, 0, program.moves.front().p.z);
    for (const Move& move : program.moves) box.add(move.p.x, move.p.y, move.p.z);
    return box;
}

// Exports the project with --export-nc, converts the program for LinuxCNC with both tool-change modes,
// and has rs274 read each to its end and sweep the box of the program's moves.
void expectLinuxCncReadsTheExport(const std::filesystem::path& rs274, const test::TempFolder& dir,
                                  const std::filesystem::path& project) {
    const auto out = dir / (project.stem().string() + ".nc");
    const auto run = runQuorvane("--export-nc " + project.string() + " " + out.string());
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string text = test::readAll(out);
    const NCProgram program = exportProject(Project(Project::readFile(project)), sampleRun()).combined;
    ASSERT_EQ(text, program.text) << project;
    const test::Extents expected = moveExtents(program);

    for (ToolChangeMode mode : {ToolChangeMode::m6, ToolChangeMode::manualM0}) {
        const MachineProfile profile{.controller = Controller::linuxcnc, .toolChange = mode};
        PostProcessor::Notes notes;
        const auto outputs = PostProcessor::apply(text, profile, project.stem().string(), notes);
        ASSERT_EQ(outputs.size(), 1u);
        const auto read = test::runRs274(rs274, dir.path(), project.stem().string(), outputs[0].text);
        EXPECT_EQ(read.complaint, "") << project << " " << mode.rawValue();
        const test::Extents swept = test::canonicalExtents(read.canonical);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(swept.lo[axis], expected.lo[axis], kTolerance) << project << " axis " << axis;
            EXPECT_NEAR(swept.hi[axis], expected.hi[axis], kTolerance) << project << " axis " << axis;
        }
    }
}

TEST(ExportNcOracle, LinuxCncReadsTheExportAndSweepsTheSameBox) {
    const auto rs274 = test::findRs274();
    if (!rs274) GTEST_SKIP() << test::kMissingRs274;
    test::TempFolder dir;

    const auto demo = dir / "demo.cb";
    ASSERT_EQ(runQuorvane("--demo-vcarve-cb " + demo.string()).status, 0);
    const auto machining = dir / "obrobka.cb";
    test::fourOperationProject().save(machining);

    for (const auto& project : {demo, machining}) expectLinuxCncReadsTheExport(*rs274, dir, project);
}

// A project saved by CamBam itself, with the values CamBam writes into every project.
TEST(ExportNcOracle, LinuxCncReadsTheExportOfACamBamProject) {
    const auto rs274 = test::findRs274();
    if (!rs274) GTEST_SKIP() << test::kMissingRs274;
    const auto project = test::corpusFile("links-legacy.cb");
    if (!project) GTEST_SKIP() << test::kMissingCorpus;
    test::TempFolder dir;
    expectLinuxCncReadsTheExport(*rs274, dir, *project);
}

}  // namespace
}  // namespace qv
