// Holding tabs of the script's profiles and through holes: tabs that would leave a contour nothing to
// cut at the full depth refuse the call, which then adds nothing; narrower tabs are taken.
#include <gtest/gtest.h>

#include <string>

#include "ScriptTestSupport.h"
#include "document/Project.h"
#include "threed/ExtrudeFeature.h"

namespace qv::test {
namespace {

TEST(ScriptTabs, TabsCoveringTheHoleRefuseTheCallAndAddNothing) {
    const std::string covered = "Mostki zakrywają całą ścieżkę narzędzia konturu #";
    for (const std::string call :
         {"extrude(circle(30, 30, 8), { kind: 'through', tool: 1, tabHeight: 2, tabWidth: WIDTH })",
          "operation('profile', circle(30, 30, 8), { side: 'inside', tool: 1, depth: 10.2, tabHeight: 2, "
          "tabWidth: WIDTH })"}) {
        SCOPED_TRACE(call);
        auto with = [&](const std::string& width) {
            std::string text = call;
            text.replace(text.find("WIDTH"), 5, width);
            return text;
        };
        Project project = Project::blank();
        const ScriptRun refused =
            runScript("try { " + with("4") + " } catch (e) { print(e.message) }", project);
        ASSERT_FALSE(refused.error) << *refused.error;
        ASSERT_EQ(refused.log.size(), 1u);
        EXPECT_NE(refused.log[0].find(covered), std::string::npos) << refused.log[0];
        EXPECT_TRUE(project.operations().empty());
        EXPECT_TRUE(extrudes(project).empty());

        Project taken = Project::blank();
        const ScriptRun run = runScript(with("0.5"), taken);
        ASSERT_FALSE(run.error) << *run.error;
        EXPECT_EQ(taken.operations().size(), 1u);
    }
}

}  // namespace
}  // namespace qv::test
