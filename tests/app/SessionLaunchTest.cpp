// Launch (which document opens first), files handed over by the system, closing and quitting, and the
// one-time settings migration.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/SessionTestSupport.h"

namespace qv::test {
namespace {

// Which document launch opens: the named project or drawing, never the last project in its place; a named
// file that is refused or does not load is reported, then the last project opens, else a blank one.
TEST(SessionLaunch, TheNamedFileOpensElseItsErrorThenTheLastProject) {
    // One row is one start of the program: its arguments, whether a last project is remembered,
    // the title expected afterwards and the number of alerts on the way.
    struct Case {
        std::vector<std::string> arguments;  // after the program; "ostatni.cb" is the last project when `last`
        bool last;
        std::string title;
        size_t alerts;
    };
    // Arguments that cannot be opened are passed over while a later one can: notatki.txt with b.cb
    // opens b.cb silently. Alone, notatki.txt gives one alert and falls back to the last project,
    // or to a blank one when none is remembered.
    const std::vector<Case> cases = {
        {{"a.qvx", "b.cb"}, true, "a.qvx — Quorvane 0.5", 0},
        {{"x.CB"}, true, "x.CB — Quorvane 0.5", 0},
        {{"b.cb", "c.cb"}, false, "b.cb — Quorvane 0.5", 0},
        {{"--verbose", "Płyta.dxf"}, true, "Płyta — Quorvane 0.5", 0},
        {{"notatki.txt", "b.cb"}, true, "b.cb — Quorvane 0.5", 0},
        {{}, true, "ostatni.cb — Quorvane 0.5", 0},
        {{"notatki.txt"}, true, "ostatni.cb — Quorvane 0.5", 1},
        {{"notatki.txt"}, false, "Nowy projekt — Quorvane 0.5", 1},
        {{"zly.cb"}, true, "ostatni.cb — Quorvane 0.5", 1},
        {{"brak.qvx"}, false, "Nowy projekt — Quorvane 0.5", 1},
        {{"ostatni.cb"}, true, "ostatni.cb — Quorvane 0.5", 0},
    };
    for (const Case& c : cases) {
        SessionFixture f;
        // The first entry is the program itself, as in main(), and is not taken for a document.
        std::vector<std::string> arguments = {"quorvane"};
        for (const std::string& name : c.arguments) {
            const std::filesystem::path file = f.folder / name;
            // zly.cb gets broken XML, brak.qvx is deliberately not written, and options beginning
            // with a dash are passed as they are without a file. The remaining names get readable
            // content, even notatki.txt, so it is refused for its extension and not for what it
            // contains.
            if (name == "zly.cb") writeAll(file, "<nie");
            else if (name.ends_with(".dxf")) writeAll(file, kCircleDXF);
            else if (name != "brak.qvx" && !name.starts_with("-")) writeAll(file, drawingInUnits(""));
            arguments.push_back(name.starts_with("-") ? name : file.string());
        }
        if (c.last) {
            writeAll(f.folder / "ostatni.cb", drawingInUnits(""));
            f.settings.setValue("lastDocumentPath", (f.folder / "ostatni.cb").string());
        }
        const std::string label = c.arguments.empty() ? "(none)" : c.arguments.front();
        const LaunchPlan plan = f.session.launchPlan(arguments);
        // The plan refuses only by name. zly.cb and brak.qvx pass this stage and fail on loading,
        // so they produce an alert without a refusal. The size check is needed because two rows
        // share the label notatki.txt.
        EXPECT_EQ(plan.refusal.has_value(), label == "notatki.txt" && c.arguments.size() == 1) << label;
        f.session.launch(arguments);
        ASSERT_TRUE(f.session.project()) << label;
        EXPECT_EQ(f.session.windowTitle(), c.title) << label;
        EXPECT_EQ(f.platform.alerts.shown.size(), c.alerts) << label;
        if (c.alerts == 1 && label == "notatki.txt") {
            EXPECT_EQ(f.alertTexts().front(), "Plik notatki.txt nie jest projektem (.qvx, .cb) ani rysunkiem DXF (.dxf).");
        }
    }
}

// A remembered file that has disappeared is passed over silently, since the user did not ask for
// it by name; one that exists but cannot be read is reported. Both end in a blank project, and the
// last block is the normal case.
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
}

TEST(SessionLaunch, FilesHandedOverBeforeLaunchWin) {
    SessionFixture f;
    writeAll(f.folder / "systemowy.cb", drawingInUnits(""));
    writeAll(f.folder / "argument.cb", drawingInUnits(""));
    // The argument false means that the program has not launched yet: the path is only stored.
    // That is why inny.cb need not exist.
    f.session.openFiles({(f.folder / "inny.cb").string()}, false);
    f.session.openFiles({}, false);  // an empty request clears the earlier one
    EXPECT_FALSE(f.session.pendingOpenPath());
    // Two files are handed over, but only the first is opened; drugi.cb is not on disk and causes
    // no alert.
    f.session.openFiles({(f.folder / "systemowy.cb").string(), (f.folder / "drugi.cb").string()}, false);
    f.session.launch({"quorvane", (f.folder / "argument.cb").string()});
    EXPECT_EQ(f.session.windowTitle(), "systemowy.cb — Quorvane 0.5");
    // Launching uses up the stored path, so it cannot be opened a second time.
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
    // The confirmation is recorded even though no question was needed.
    EXPECT_TRUE(f.session.closeConfirmed());
    ASSERT_TRUE(f.session.mutate("A", [](Project& p) { p.addCircle(V(0, 0), 1); }));
    f.platform.alerts.answers.push_back(1);  // Anuluj: the window stays
    EXPECT_FALSE(f.session.windowShouldClose());
    // A cancelled close withdraws the confirmation given above. If it stayed set, quitting would
    // skip the question and lose the edit.
    EXPECT_FALSE(f.session.closeConfirmed());
    f.platform.alerts.answers.push_back(2);
    EXPECT_TRUE(f.session.windowShouldClose());
    EXPECT_TRUE(f.session.applicationShouldTerminate());
    // The cancelled close and the confirmed one make two alerts; the quit in between adds none
    // because the close was already confirmed.
    EXPECT_EQ(f.platform.alerts.shown.size(), 2u);

    // Quitting first asks the same question; a cancelled quit keeps the program running.
    SessionFixture g;
    g.openBlank();
    ASSERT_TRUE(g.session.mutate("A", [](Project& p) { p.addCircle(V(0, 0), 1); }));
    // One answer for each attempt: cancel, then discard.
    g.platform.alerts.answers = {1, 2};
    EXPECT_FALSE(g.session.applicationShouldTerminate());
    EXPECT_TRUE(g.session.applicationShouldTerminate());
    EXPECT_EQ(g.platform.alerts.shown[0].message, "Zapisać zmiany w projekcie?");
}

TEST(SessionLaunch, SettingsMigrationRunsOnceAndOverwritesNothing) {
    TempFolder folder;
    Settings current(folder / "current.json"), former(folder / "former.json");
    // With nothing to copy no marker is set either, so settings that turn up later can still be
    // migrated.
    EXPECT_FALSE(DocumentSession::migrateSettings(current, former));  // no former settings yet
    EXPECT_FALSE(current.contains("migrated.tessmoor"));
    // Each value is its own key, so a copied entry shows where it came from. xnc.y contains nc.
    // but does not begin with it, which would expose a search anywhere in the key.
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
    // Added after the marker was set: the second call returns at once and the new key stays
    // behind.
    former.setValue("draft.new", 1);
    EXPECT_FALSE(DocumentSession::migrateSettings(current, former));
    EXPECT_FALSE(current.contains("draft.new"));
}

TEST(SessionLaunch, ASettingsFileThatDoesNotReadIsReportedOnceAndKeptAside) {
    SessionFixture f;
    // 1e400 is too large for a double, so parsing stops there. Counted from the opening brace as
    // byte 1, the number takes up bytes 34 to 38, and the message names its last byte.
    writeAll(f.folder / "settings.json", "{\"nc.arcs\": false, \"sim.margin\": 1e400}");
    // The fixture's settings object already exists, so the file written behind its back has to be
    // read again.
    f.settings.reload();
    Settings former(f.folder / "former.json");
    f.session.prepareLaunch(former);
    EXPECT_EQ(f.alertTexts(), std::vector<std::string>{"Plik ustawień " + (f.folder / "settings.json").string() +
                                                       " jest nieczytelny (Plik ustawień nie jest poprawnym plikiem "
                                                       "JSON (błąd w bajcie 38)). Zachowano go jako "
                                                       "settings.json.uszkodzony; używane są ustawienia domyślne."});
    // The file says false for nc.arcs, yet the default true applies: a file that fails to parse is
    // dropped as a whole, including the entries before the error.
    EXPECT_TRUE(f.session.ncOptions().fitArcs);
    EXPECT_TRUE(std::filesystem::exists(f.folder / "settings.json.uszkodzony"));
    // The second call must stay silent, or the same damage would be announced again.
    f.session.prepareLaunch(former);
    EXPECT_EQ(f.alertTexts().size(), 1u);
}

// The setting reaches the NC options through prepareLaunch(), so it is stored before that call. A
// value that is not a boolean, such as "x", counts as absent and gives the default true, like the
// missing key at the end.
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
