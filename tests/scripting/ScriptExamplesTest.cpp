// The example scripts shipped with the program run on a blank project: no error, every operation
// generates, every surface builds.
#include <gtest/gtest.h>

#include <filesystem>

#include "cam/Mach3.h"
#include "camsetup/VCarve.h"
#include "camsetup/VCarveJobs.h"
#include "document/Project.h"
#include "scripting/ScriptTestSupport.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"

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
            EXPECT_NO_THROW((void)VCarve::generate(vcarveOutlines(project, job), job.settings, job.name, sampleRun()))
                << name;
        for (const ReliefModel& model : models3D(project)) EXPECT_NO_THROW((void)ReliefCache::build(model)) << name;
    }
    EXPECT_EQ(examples, 3u);
}

}  // namespace
}  // namespace qv
