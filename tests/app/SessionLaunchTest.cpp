// Launch (which document opens first), files handed over by the system, closing and quitting, and the
// one-time settings migration.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/SessionTestSupport.h"

namespace qv::test {
namespace {

TEST(SessionLaunch, OnlyTheFirstArgumentEndingInCbOpens) {
    struct Case {
        std::vector<std::string> arguments;
        std::string title;
    };
    const std::vector<Case> cases = {
        {{"quorvane", "a.qvx", "b.cb"}, "b.cb — Quorvane 0.5"},
        {{"quorvane", "x.CB"}, "Nowy projekt — Quorvane 0.5"},
        {{"quorvane", "b.cb", "c.cb"}, "b.cb — Quorvane 0.5"},
    };
    for (const Case& c : cases) {
        SessionFixture f;
        std::vector<std::string> arguments = c.arguments;
        for (size_t i = 1; i < arguments.size(); ++i) {
            writeAll(f.folder / arguments[i], drawingInUnits(""));
            arguments[i] = (f.folder / arguments[i]).string();
        }
        f.session.launch(arguments);
        ASSERT_TRUE(f.session.project());
        EXPECT_EQ(f.session.windowTitle(), c.title) << c.arguments[1];
        EXPECT_TRUE(f.platform.alerts.shown.empty());
    }
}

TEST(SessionLaunch, LastDocumentThatIsGoneOrBroken) {
    {
        SessionFixture f;
        f.settings.setValue("lastDocumentPath", (f.folder / "usuniety.qvx").string());
        f.session.launch({"quorvane"});
        EXPECT_EQ(f.session.windowTitle(), "Nowy projekt — Quorvane 0.5");
        EXPECT_TRUE(f.platform.alerts.shown.empty());
    }
    {
        SessionFixture f;
        writeAll(f.folder / "zly.qvx", "<nie");
        f.settings.setValue("lastDocumentPath", (f.folder / "zly.qvx").string());
        f.session.launch({"quorvane"});
        EXPECT_EQ(f.session.windowTitle(), "Nowy projekt — Quorvane 0.5");
        EXPECT_EQ(f.platform.alerts.shown.size(), 1u);
    }
    {
        SessionFixture f;
        writeAll(f.folder / "ostatni.qvx", drawingInUnits(""));
        f.settings.setValue("lastDocumentPath", (f.folder / "ostatni.qvx").string());
        f.session.launch({"quorvane"});
        EXPECT_EQ(f.session.windowTitle(), "ostatni.qvx — Quorvane 0.5");
    }
    {
        // A failing .cb argument: one alert, then a blank project.
        SessionFixture f;
        f.session.launch({"quorvane", (f.folder / "brak.cb").string()});
        EXPECT_EQ(f.session.windowTitle(), "Nowy projekt — Quorvane 0.5");
        EXPECT_EQ(f.platform.alerts.shown.size(), 1u);
    }
}

TEST(SessionLaunch, FilesHandedOverBeforeLaunchWin) {
    SessionFixture f;
    writeAll(f.folder / "systemowy.cb", drawingInUnits(""));
    writeAll(f.folder / "argument.cb", drawingInUnits(""));
    f.session.openFiles({(f.folder / "inny.cb").string()}, false);
    f.session.openFiles({}, false);  // an empty request clears the earlier one
    EXPECT_FALSE(f.session.pendingOpenPath());
    f.session.openFiles({(f.folder / "systemowy.cb").string(), (f.folder / "drugi.cb").string()}, false);
    f.session.launch({"quorvane", (f.folder / "argument.cb").string()});
    EXPECT_EQ(f.session.windowTitle(), "systemowy.cb — Quorvane 0.5");
    EXPECT_FALSE(f.session.pendingOpenPath());

    // Once running, an open request asks about unsaved changes first.
    ASSERT_TRUE(f.session.mutate("A", [](Project& p) { p.addCircle(V(0, 0), 1); }));
    f.platform.alerts.answers.push_back(1);  // Anuluj
    f.session.openFiles({(f.folder / "argument.cb").string()}, true);
    EXPECT_EQ(f.session.windowTitle(), "systemowy.cb — Quorvane 0.5");
    f.platform.alerts.answers.push_back(2);  // Odrzuć zmiany
    f.session.openFiles({(f.folder / "argument.cb").string()}, true);
    EXPECT_EQ(f.session.windowTitle(), "argument.cb — Quorvane 0.5");
}

TEST(SessionLaunch, ClosingAsksOnceAndQuittingDoesNotAskAgain) {
    SessionFixture f;
    f.openBlank();
    EXPECT_TRUE(f.session.windowShouldClose());  // unchanged: no question
    EXPECT_TRUE(f.platform.alerts.shown.empty());
    EXPECT_TRUE(f.session.closeConfirmed());
    ASSERT_TRUE(f.session.mutate("A", [](Project& p) { p.addCircle(V(0, 0), 1); }));
    f.platform.alerts.answers.push_back(1);  // Anuluj: the window stays
    EXPECT_FALSE(f.session.windowShouldClose());
    EXPECT_FALSE(f.session.closeConfirmed());
    f.platform.alerts.answers.push_back(2);
    EXPECT_TRUE(f.session.windowShouldClose());
    EXPECT_TRUE(f.session.applicationShouldTerminate());
    EXPECT_EQ(f.platform.alerts.shown.size(), 2u);

    // Quitting first asks the same question; a cancelled quit keeps the program running.
    SessionFixture g;
    g.openBlank();
    ASSERT_TRUE(g.session.mutate("A", [](Project& p) { p.addCircle(V(0, 0), 1); }));
    g.platform.alerts.answers = {1, 2};
    EXPECT_FALSE(g.session.applicationShouldTerminate());
    EXPECT_TRUE(g.session.applicationShouldTerminate());
    EXPECT_EQ(g.platform.alerts.shown[0].message, "Zapisać zmiany w projekcie?");
}

TEST(SessionLaunch, SettingsMigrationRunsOnceAndOverwritesNothing) {
    TempFolder folder;
    Settings current(folder / "current.json"), former(folder / "former.json");
    EXPECT_FALSE(DocumentSession::migrateSettings(current, former));  // no former settings yet
    EXPECT_FALSE(current.contains("migrated.tessmoor"));
    for (const char* key : {"sim.a", "nav.b", "inspector.c", "draft.d", "sketch.e", "nc.arcs", "lastDocumentPath",
                            "view.toolpath", "units.display", "xnc.y"})
        former.setValue(key, std::string(key));
    current.setValue("nav.b", "mine");
    EXPECT_TRUE(DocumentSession::migrateSettings(current, former));
    EXPECT_EQ(current.string("sim.a"), "sim.a");
    EXPECT_EQ(current.string("nav.b"), "mine");
    EXPECT_EQ(current.string("lastDocumentPath"), "lastDocumentPath");
    EXPECT_EQ(current.string("nc.arcs"), "nc.arcs");
    EXPECT_FALSE(current.contains("view.toolpath"));
    EXPECT_FALSE(current.contains("units.display"));
    EXPECT_FALSE(current.contains("xnc.y"));
    EXPECT_EQ(current.boolean("migrated.tessmoor"), true);
    former.setValue("draft.new", 1);
    EXPECT_FALSE(DocumentSession::migrateSettings(current, former));
    EXPECT_FALSE(current.contains("draft.new"));
}

TEST(SessionLaunch, ASettingsFileThatDoesNotReadIsReportedOnceAndKeptAside) {
    SessionFixture f;
    writeAll(f.folder / "settings.json", "{\"nc.arcs\": false, \"sim.margin\": 1e400}");
    f.settings.reload();
    Settings former(f.folder / "former.json");
    f.session.prepareLaunch(former);
    EXPECT_EQ(f.alertTexts(), std::vector<std::string>{"Plik ustawień " + (f.folder / "settings.json").string() +
                                                       " jest nieczytelny (Plik ustawień nie jest poprawnym plikiem "
                                                       "JSON (błąd w bajcie 38)). Zachowano go jako "
                                                       "settings.json.uszkodzony; używane są ustawienia domyślne."});
    EXPECT_TRUE(f.session.ncOptions().fitArcs);
    EXPECT_TRUE(std::filesystem::exists(f.folder / "settings.json.uszkodzony"));
    f.session.prepareLaunch(former);
    EXPECT_EQ(f.alertTexts().size(), 1u);
}

TEST(SessionLaunch, ArcFittingFollowsTheSetting) {
    for (auto [value, expected] : std::vector<std::pair<nlohmann::json, bool>>{{false, false}, {true, true}, {"x", true}}) {
        SessionFixture f;
        Settings former(f.folder / "former.json");
        f.settings.setValue("nc.arcs", value);
        f.session.prepareLaunch(former);
        EXPECT_EQ(f.session.ncOptions().fitArcs, expected) << value.dump();
    }
    SessionFixture f;
    Settings former(f.folder / "former.json");
    f.session.prepareLaunch(former);
    EXPECT_TRUE(f.session.ncOptions().fitArcs);
}

}  // namespace
}  // namespace qv::test
