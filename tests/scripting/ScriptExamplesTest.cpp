// The example scripts shipped with the program run on a blank project: no error, every operation
// generates, every surface builds, and a part is cut free last and held by tabs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "cam/Mach3.h"
#include "camsetup/VCarve.h"
#include "camsetup/VCarveJobs.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "generators/TabSwitch.h"
#include "scripting/ScriptTestSupport.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"
#include "threed/StockSetup.h"

namespace qv {
namespace {

TEST(ScriptExamples, EachRunsOnABlankProject) {
    const std::filesystem::path folder = std::filesystem::path(QUORVANE_SOURCE_RESOURCES) / "Skrypty";
    size_t examples = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".js") continue;
        ++examples;
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find("vorel"), std::string::npos) << name;
        Project project = Project::blank();
        const ScriptRun run = test::runScript(DesignScript::readScriptFile(entry.path()), project);
        ASSERT_FALSE(run.error) << name << ": " << *run.error;
        EXPECT_GT(run.output.shapes.size() + run.output.models.size(), 0u) << name;
        for (const Operation& operation : project.operations())
            EXPECT_NO_THROW((void)Mach3::generate(project, operation, sampleRun())) << name << ": " << operation.name();
        for (const VCarveJob& job : vcarveJobs(project))
            EXPECT_NO_THROW((void)VCarve::generate(vcarveOutlines(project, job), job.ids, job.settings, job.name, sampleRun()))
                << name;
        for (const ReliefModel& model : models3D(project)) EXPECT_NO_THROW((void)ReliefCache::build(model)) << name;
    }
    EXPECT_EQ(examples, 3u);
}

// A machinist's order: holes, pockets and slots first; the outline that cuts the part free through the
// stock comes after every other operation and holds the part with tabs. V-carve jobs run after every
// operation, so an example that cuts a part free has none. Example 01 cuts its plate free.
TEST(ScriptExamples, PartsAreCutFreeLastAndHeldByTabs) {
    const std::filesystem::path folder = std::filesystem::path(QUORVANE_SOURCE_RESOURCES) / "Skrypty";
    size_t cutFree = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".js") continue;
        const std::string name = entry.path().filename().string();
        Project project = Project::blank();
        const ScriptRun run = test::runScript(DesignScript::readScriptFile(entry.path()), project);
        ASSERT_FALSE(run.error) << name << ": " << *run.error;
        const double thickness = stockSetup(project, unsetStockThickness).thickness;
        const std::vector<Operation>& operations = project.operations();
        std::optional<size_t> firstOutline;
        for (size_t i = 0; i < operations.size(); ++i) {
            const Operation& operation = operations[i];
            const std::optional<double> depth = parseDouble(text(operation.node(), "TargetDepth"));
            const bool through = depth && *depth <= -thickness;
            if (operation.kind() == "profile" && text(operation.node(), "InsideOutside") == "Outside" && through) {
                if (!firstOutline) firstOutline = i;
                EXPECT_TRUE(tabsOn(operation)) << name << ": " << operation.name() << " cuts the part free without tabs";
            } else {
                EXPECT_FALSE(firstOutline) << name << ": " << operation.name() << " comes after the part is cut free";
            }
        }
        if (!firstOutline) continue;
        ++cutFree;
        EXPECT_TRUE(vcarveJobs(project).empty()) << name << ": V-carving after the part is cut free";
        // The tabs reach the toolpath: on the last pass the cutter rises to the tab top and back.
        const Operation& outline = operations.back();
        const double bottom = *parseDouble(text(outline.node(), "TargetDepth"));
        const double tabTop = bottom + *parseDouble(text(child(outline.node(), "HoldingTabs"), "Height"));
        const NCProgram program = Mach3::generate(project, outline, sampleRun());
        EXPECT_TRUE(std::any_of(program.moves.begin(), program.moves.end(), [&](const Move& move) {
            return !move.rapid && std::fabs(move.p.z - tabTop) < 1e-6;
        })) << name;
    }
    EXPECT_GE(cutFree, 1u);
}

}  // namespace
}  // namespace qv
