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

// Tabs that cover the hole are blamed on the tab key the call gave (the width, else the height), never on
// another key without which the tabs happen to fit, such as the side of the profile.
TEST(ScriptTabs, TabsCoveringTheHoleAreBlamedOnTheirKey) {
    const std::string covered = "Mostki zakrywają całą ścieżkę narzędzia konturu #1";
    const struct {
        std::string call;
        std::string head;
    } cases[] = {
        {"operation('profile', circle(0, 0, 8), { tool: 1, depth: 10.2, side: 'inside', tabHeight: 2, tabWidth: 4 })",
         "operation: opcja „tabWidth” = 4 — "},
        {"operation('profile', circle(0, 0, 8), { tool: 1, depth: 10.2, side: 'inside', tabHeight: 2 })",
         "operation: opcja „tabHeight” = 2 — "},
        {"operation('profile', circle(0, 0, 8), { tool: 1, depth: 10.2, side: 'inside', tabHeight: 1, tabWidth: 99 })",
         "operation: opcja „tabWidth” = 99 — "},
        {"extrude(circle(0, 0, 8), { kind: 'through', tool: 1, tabHeight: 2, tabWidth: 4 })",
         "extrude: opcja „tabWidth” = 4 — "},
        {"extrude(circle(0, 0, 8), { kind: 'through', tool: 1, tabHeight: 2 })", "extrude: opcja „tabHeight” = 2 — "},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.call);
        Project project = Project::blank();
        const ScriptRun run = runScript("stock({ thickness: 10 }); try { " + one.call + " } catch (e) { print(e.message) }", project);
        ASSERT_FALSE(run.error) << *run.error;
        ASSERT_EQ(run.log.size(), 1u);
        EXPECT_TRUE(run.log[0].starts_with(one.head)) << run.log[0];
        if (one.call.find("99") == std::string::npos) {
            EXPECT_NE(run.log[0].find(covered), std::string::npos) << run.log[0];
        }
        EXPECT_TRUE(project.operations().empty());
    }
}

}  // namespace
}  // namespace qv::test
