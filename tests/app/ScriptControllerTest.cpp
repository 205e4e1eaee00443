// The script window without widgets: the starter and stored scripts, runs on the worker applied as one
// undo step or dropped, errors, limits and cancel, the view fit, open, save, examples and the file watch
// on headless timers.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Machining3DTestSupport.h"
#include "app/ScriptController.h"
#include "app/SessionTestSupport.h"
#include "platform/LanguageScope.h"
#include "platform/Loc.h"
#include "scripting/ScriptTestSupport.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

const std::string kSummary2 = "obiekty: 2, wyciągnięcia: 0, operacje CAM: 0, V-carving: 0, powierzchnie 3D: 0";

Lines lines(const std::string& text) {
    Lines out;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    out.push_back(text.substr(start));
    return out;
}

// The console's last line with its seconds written as "S".
std::string lastLineWithoutTime(const std::string& console) {
    std::string last = lines(console).back();
    if (last.rfind("✓ ", 0) == 0) last = "✓ S" + last.substr(last.find(" s — "));
    return last;
}

struct ScriptFixture : SessionFixture {
    ReliefCache reliefs;
    WorkerPool pool{1};
    std::unique_ptr<ScriptController> controller;
    int fits = 0, applies = 0;

    explicit ScriptFixture(double timeLimit = 60, std::optional<fs::path> program = std::nullopt) {
        openBlank();
        ScriptRunSetup setup;
        setup.timeLimit = timeLimit;
        setup.program = std::move(program);
        setup.tools = [] { return sampleTools(); };
        setup.reliefs = &reliefs;
        controller = std::make_unique<ScriptController>(session, pool, setup);
        controller->fitCanvas = [this] { ++fits; };
        controller->applied = [this] { ++applies; };
    }
    void settle() {
        if (!settleWorkers(pool, platform.mainThread, &reliefs)) FAIL() << "the workers never settled";
    }
    // Runs the text and waits for its end.
    void run(const std::string& text) {
        controller->editor = text;
        controller->runScript();
        settle();
    }
    Project& project() { return *session.project(); }
    // Fires the watch timer once; false when it does not run.
    bool tick() { return controller->watchTimer() && platform.timers.fire(*controller->watchTimer()); }
    // Writes the file as an outside editor would, with a modification time of its own.
    void writeOutside(const fs::path& file, const std::string& text, int secondsLater) {
        writeAll(file, text);
        fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::seconds(secondsLater));
    }
};

TEST(ScriptController, StarterStoredScriptsLabelsAndExamples) {
    ScriptFixture f;
    EXPECT_EQ(f.controller->exampleTitles(), (Lines{"01-plytka-z-otworami", "02-napis-vcarve", "03-powierzchnia-3d"}));
    EXPECT_EQ(f.controller->label(), "");
    EXPECT_TRUE(f.controller->watchEnabled());
    f.controller->loadFromProject();
    ASSERT_EQ(lines(f.controller->editor).size(), 7u);  // six lines, each ended by a line break
    EXPECT_EQ(lines(f.controller->editor)[0],
              "// Skrypt projektu Quorvane (JavaScript). Wymiary w mm, wierzch materiału Z = 0.");
    EXPECT_EQ(f.controller->label(), "");

    // A stored script with and without its file.
    for (const std::optional<std::string>& path : {std::optional<std::string>("/tmp/nie-ma/skrypt.js"), std::optional<std::string>()}) {
        DesignScript::store("circle(1, 1, 2);", path, f.project());
        f.controller->loadFromProject();
        EXPECT_EQ(f.controller->editor, "circle(1, 1, 2);");
        EXPECT_EQ(f.controller->label(), path ? "Plik: " + *path : "Skrypt zapisany w projekcie (.cb)");
        EXPECT_EQ(f.controller->watchEnabled(), path.has_value());
    }
    // Typing since then survives reopening; an editor as it was loaded takes the stored script again.
    f.controller->editor = "rect(0, 0, 1, 1); // mój";
    DesignScript::store("circle(2, 2, 2);", std::nullopt, f.project());
    f.controller->loadFromProject();
    EXPECT_EQ(f.controller->editor, "rect(0, 0, 1, 1); // mój");
    f.controller->loadExample(1);
    DesignScript::store("circle(3, 3, 2);", std::nullopt, f.project());
    f.controller->loadFromProject();
    EXPECT_EQ(f.controller->editor, "circle(3, 3, 2);");
}

TEST(ScriptController, ARunIsOneUndoStepAndFitsOnlyTheFirstDrawing) {
    ScriptFixture f;
    f.controller->loadFromProject();
    f.controller->runScript();
    EXPECT_TRUE(f.controller->running());
    EXPECT_EQ(f.controller->console(), "Uruchamianie…");
    f.settle();
    EXPECT_FALSE(f.controller->running());
    const Lines shown = lines(f.controller->console());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].rfind("gotowe ", 0), 0u);
    EXPECT_EQ(lastLineWithoutTime(f.controller->console()), "✓ S s — " + kSummary2 + ". Cofnij: Ctrl+Z.");
    EXPECT_EQ(f.session.status(), "Skrypt: " + kSummary2);
    EXPECT_EQ(f.session.history().undoGroups(), 1u);
    EXPECT_EQ(f.session.history().undoName(), "Skrypt projektu");
    EXPECT_EQ(f.project().shapes().size(), 2u);
    EXPECT_TRUE(f.project().changed());
    EXPECT_EQ(f.fits, 1);
    EXPECT_EQ(f.applies, 1);
    const std::string first = f.project().data();

    // A later run replaces the first one's output and keeps the view.
    f.run("circle(50, 50, 10);");
    EXPECT_EQ(f.fits, 1);
    EXPECT_EQ(f.applies, 2);
    EXPECT_EQ(f.project().shapes().size(), 1u);
    const std::string second = f.project().data();
    f.session.undo();
    EXPECT_EQ(f.project().data(), first);
    f.session.redo();
    EXPECT_EQ(f.project().data(), second);
    EXPECT_EQ(f.session.history().undoGroups(), 2u);
}

TEST(ScriptController, AProjectWithAModelIsNeverFitted) {
    ScriptFixture f;
    auto [bytes, params] = gridModel(4, 4, [](int, int) { return -1.0f; });
    addModel3D(f.project(), f.reliefs, "grid", "Siatka", bytes, params);
    f.run("rect(0, 0, 10, 10);");
    EXPECT_EQ(f.applies, 1);
    EXPECT_EQ(f.fits, 0);
}

TEST(ScriptController, FailedRunsLeaveTheDocumentItsMarkAndHistory) {
    const struct {
        const char* script;
        double limit;
        const char* error;
    } cases[] = {
        {"const x = ;", 60, "✗ Linia 1: SyntaxError: Unexpected token ';'"},
        {"print('a'); while (true) {}", 1, "✗ Skrypt przekroczył limit czasu (1 s) i został przerwany."},
    };
    for (const auto& c : cases) {
        ScriptFixture f(c.limit);
        const std::string before = f.project().data();
        f.run(c.script);
        const Lines shown = lines(f.controller->console());
        ASSERT_GE(shown.size(), 2u) << c.script;
        EXPECT_EQ(shown[shown.size() - 2], c.error) << c.script;
        EXPECT_EQ(shown.back(), "Rysunek bez zmian.") << c.script;
        EXPECT_EQ(f.session.status(), "Skrypt: błąd — szczegóły w oknie skryptu") << c.script;
        EXPECT_EQ(f.project().data(), before) << c.script;
        EXPECT_FALSE(f.project().changed()) << c.script;
        EXPECT_EQ(f.session.history().undoGroups(), 0u) << c.script;
        EXPECT_EQ(f.applies, 0) << c.script;
    }
}

// Two stored scripts: the window says which record to mend instead of showing one of them or the
// starter, and a run, which would replace both, is refused and changes nothing.
TEST(ScriptController, TwoStoredScriptsAreNamedOnOpeningAndRefuseTheRun) {
    ScriptFixture f;
    DesignScript::store("circle(1, 1, 2);", std::nullopt, f.project());
    appendComment(f.project().root(), "Quorvane.Script.v1 path=;b64=YQ==");
    const std::string message =
        "Więcej niż jeden zapis skryptu (Quorvane.Script.v1). Popraw lub usuń zbędny zapis w pliku projektu.";
    const std::string before = f.project().data();
    f.controller->loadFromProject();
    EXPECT_EQ(f.controller->editor, "");
    EXPECT_EQ(f.controller->console(), "✗ " + message);
    f.run("rect(0, 0, 10, 10);");
    EXPECT_EQ(lines(f.controller->console()), (Lines{"✗ " + message, "Rysunek bez zmian."}));
    EXPECT_EQ(f.project().data(), before);
    EXPECT_EQ(f.session.history().undoGroups(), 0u);
    EXPECT_EQ(f.applies, 0);
}

TEST(ScriptController, TheSheetComesAfterHalfASecondAndCancelEndsTheRun) {
    ScriptFixture f;
    f.controller->editor = "while (true) {}";
    f.controller->runScript();
    // Two quick runs start one.
    f.controller->runScript();
    EXPECT_FALSE(f.controller->sheetShown());
    ASSERT_EQ(f.platform.timers.running().size(), 1u);
    const auto& [id, timer] = *f.platform.timers.running().begin();
    EXPECT_EQ(timer.interval, std::chrono::milliseconds(500));
    f.platform.timers.fire(id);
    EXPECT_TRUE(f.controller->sheetShown());
    f.controller->cancel();
    f.settle();
    EXPECT_FALSE(f.controller->running());
    EXPECT_FALSE(f.controller->sheetShown());
    EXPECT_EQ(lines(f.controller->console()), (Lines{"✗ Przerwano.", "Rysunek bez zmian."}));
    EXPECT_EQ(f.session.history().undoGroups(), 0u);
}

TEST(ScriptController, ResultsOfADocumentChangedMeanwhileAreDropped) {
    const std::function<void(ScriptFixture&)> meanwhile[] = {
        [](ScriptFixture& f) { f.session.mutate("Koło", [](Project& p) { p.addCircle(V(0, 0), 5); }); },
        [](ScriptFixture& f) { f.session.undo(); },
        [](ScriptFixture& f) {
            f.platform.alerts.answers.push_back(2);  // discard the changes
            f.session.newProject();
        },
    };
    for (size_t i = 0; i < std::size(meanwhile); ++i) {
        ScriptFixture f;
        f.session.mutate("Prostokąt", [](Project& p) { p.addRect(V(0, 0), 5, 5); });
        // The worker's result waits in the main thread's queue until the fixture lets it in.
        f.controller->editor = "rect(0, 0, 9, 9);";
        f.controller->runScript();
        meanwhile[i](f);
        const std::string before = f.project().data();
        const size_t steps = f.session.history().undoGroups();
        f.settle();
        EXPECT_EQ(lines(f.controller->console()),
                  (Lines{"✗ Projekt zmienił się w trakcie działania skryptu — uruchom go ponownie.", "Rysunek bez zmian."}))
            << i;
        EXPECT_EQ(f.project().data(), before) << i;
        EXPECT_EQ(f.session.history().undoGroups(), steps) << i;
        EXPECT_FALSE(f.controller->running()) << i;
    }
}

TEST(ScriptController, OpenSaveAndExamples) {
    ScriptFixture f;
    const fs::path file = f.folder / "plytka.js";
    writeAll(file, "rect(0, 0, 20, 10);");
    f.platform.panels.openAnswers.push_back(file);
    f.controller->openFile();
    EXPECT_EQ(f.platform.panels.openShown.back().extensions, (Lines{"js"}));
    EXPECT_EQ(f.controller->editor, "rect(0, 0, 20, 10);");
    EXPECT_EQ(f.controller->label(), "Plik: " + file.string());
    EXPECT_TRUE(f.controller->watching());
    EXPECT_TRUE(f.controller->watchTimer());
    EXPECT_TRUE(f.controller->running());
    f.settle();
    EXPECT_EQ(f.project().shapes().size(), 1u);
    EXPECT_EQ(DesignScript::stored(f.project())->path, file.string());

    // Save as: the unnamed project's name, a failure's alert, then the new file.
    f.controller->editor = "circle(0, 0, 4);";
    f.platform.panels.saveAnswers.push_back(f.folder / "brak" / "x.js");
    f.controller->saveFile();
    EXPECT_EQ(f.platform.panels.saveShown.back().proposedName, "projekt.js");
    ASSERT_EQ(f.alertTexts().size(), 1u);
    EXPECT_EQ(f.alertTexts()[0].rfind("Nie można zapisać pliku: ", 0), 0u);
    {
        // The name the program proposes is in the interface language.
        const test::LanguageScope german("de");
        f.platform.panels.saveAnswers.push_back(f.folder / "brak" / "x.js");
        f.controller->saveFile();
        EXPECT_EQ(f.platform.panels.saveShown.back().proposedName, "Projekt.js");
        ASSERT_EQ(f.platform.alerts.shown.size(), 2u);
        f.platform.alerts.shown.pop_back();
    }
    EXPECT_EQ(f.controller->path(), file);
    const fs::path saved = f.folder / "kolo.js";
    f.platform.panels.saveAnswers.push_back(saved);
    f.controller->saveFile();
    EXPECT_EQ(readAll(saved), "circle(0, 0, 4);");
    EXPECT_EQ(f.controller->path(), saved);
    EXPECT_TRUE(f.controller->watching());

    // An example: detached from its file, the watch off and disabled, not run.
    f.controller->loadExample(2);
    EXPECT_NE(f.controller->editor.find("surface"), std::string::npos);
    EXPECT_EQ(f.controller->label(), "Skrypt zapisany w projekcie (.cb)");
    EXPECT_FALSE(f.controller->watching());
    EXPECT_FALSE(f.controller->watchEnabled());
    EXPECT_FALSE(f.controller->watchTimer());
    EXPECT_FALSE(f.controller->running());
}

TEST(ScriptController, TheWatchRunsOutsideChangesOnce) {
    ScriptFixture f;
    const fs::path file = f.folder / "w.js";
    writeAll(file, "rect(0, 0, 1, 1);");
    f.platform.panels.openAnswers.push_back(file);
    f.controller->openFile();
    f.settle();
    const size_t steps = f.session.history().undoGroups();
    ASSERT_EQ(steps, 1u);
    ASSERT_TRUE(f.controller->watchTimer());
    EXPECT_EQ(f.platform.timers.running().at(*f.controller->watchTimer()).interval, std::chrono::milliseconds(1000));
    // The window's own write before its run is no change.
    EXPECT_TRUE(f.tick());
    EXPECT_FALSE(f.controller->running());

    // An outside change runs once with the new text.
    f.writeOutside(file, "rect(0, 0, 2, 2); rect(5, 5, 2, 2);", 2);
    f.tick();
    EXPECT_TRUE(f.controller->running());
    EXPECT_EQ(f.controller->editor, "rect(0, 0, 2, 2); rect(5, 5, 2, 2);");
    f.settle();
    f.tick();
    EXPECT_FALSE(f.controller->running());
    EXPECT_EQ(f.session.history().undoGroups(), steps + 1);
    EXPECT_EQ(f.project().shapes().size(), 2u);

    // A change during a run waits for the run, then runs once.
    f.controller->runScript();
    f.writeOutside(file, "circle(0, 0, 3);", 4);
    f.tick();
    f.settle();
    EXPECT_EQ(f.session.history().undoGroups(), steps + 2);
    f.tick();
    EXPECT_TRUE(f.controller->running());
    f.settle();
    f.tick();
    EXPECT_FALSE(f.controller->running());
    EXPECT_EQ(f.session.history().undoGroups(), steps + 3);
    EXPECT_EQ(f.project().shapes().size(), 1u);

    // A deleted file stops the runs silently; restored, it runs again.
    fs::remove(file);
    EXPECT_TRUE(f.tick());
    EXPECT_FALSE(f.controller->running());
    f.writeOutside(file, "circle(0, 0, 5);", 6);
    f.tick();
    EXPECT_TRUE(f.controller->running());
    f.settle();
    EXPECT_EQ(f.session.history().undoGroups(), steps + 4);
    EXPECT_TRUE(f.alertTexts().empty());

    // Closing the window stops the timer and clears the box.
    const Timers::ID timer = *f.controller->watchTimer();
    f.controller->windowWillClose();
    EXPECT_FALSE(f.controller->watching());
    EXPECT_FALSE(f.controller->watchTimer());
    EXPECT_EQ(f.platform.timers.running().count(timer), 0u);
}

TEST(ScriptController, ARunLeavesAFileChangedOutsideAlone) {
    ScriptFixture f;
    const fs::path file = f.folder / "s.js";
    writeAll(file, "rect(0, 0, 1, 1);");
    f.platform.panels.openAnswers.push_back(file);
    f.controller->openFile();
    f.settle();
    f.controller->setWatch(false);
    f.writeOutside(file, "// z innego edytora", 2);
    f.run("rect(0, 0, 3, 3);");
    EXPECT_EQ(readAll(file), "// z innego edytora");
    EXPECT_EQ(lines(f.controller->console()).front(), "Plik zmienił się poza oknem — nie nadpisano go.");
    EXPECT_EQ(lastLineWithoutTime(f.controller->console()).rfind("✓ S s — obiekty: 1,", 0), 0u);
}

TEST(ScriptController, ARunSaysWhenItsFileCannotBeWritten) {
    // The file is replaced by a folder that is not empty, with the file's date: the window takes it for
    // its file unchanged, and renaming the new text over it fails (for root too).
    ScriptFixture f;
    const fs::path file = f.folder / "s.js";
    writeAll(file, "rect(0, 0, 1, 1);");
    f.platform.panels.openAnswers.push_back(file);
    f.controller->openFile();
    f.settle();
    f.controller->setWatch(false);
    const fs::file_time_type date = fs::last_write_time(file);
    fs::remove(file);
    fs::create_directories(file / "inside");
    fs::last_write_time(file, date);
    f.run("rect(0, 0, 3, 3);");
    EXPECT_EQ(lines(f.controller->console()).front(), "Nie można zapisać pliku: " + file.string());
    EXPECT_TRUE(fs::is_directory(file / "inside"));
    EXPECT_EQ(lastLineWithoutTime(f.controller->console()).rfind("✓ S s — obiekty: 1,", 0), 0u);
}

TEST(ScriptController, APIHelp) {
    ScriptFixture f;
    f.controller->showAPI();
    ASSERT_EQ(f.platform.alerts.shown.size(), 1u);
    EXPECT_EQ(f.platform.alerts.shown[0].message, "Skrypty Quorvane — funkcje");
    const Lines help = lines(f.platform.alerts.shown[0].informative);
    ASSERT_EQ(help.size(), 7u);
    EXPECT_EQ(help[0].rfind("Wymiary w mm, kąty w stopniach", 0), 0u);
    EXPECT_EQ(help[6], "Pomocnicze: print(…) · clamp · lerp · smoothstep · noise(x, y) · fbm(x, y, oktawy) · seed(n) · Math.*");
}

// The help, the starter's comments and the word it prints follow the interface language; the rest of its
// code is the same.
TEST(ScriptController, HelpAndStarterCommentsInTheInterfaceLanguage) {
    ASSERT_GT(Loc::load("en"), 1000u);
    const Lines help = lines(ScriptTexts::apiHelp());
    const Lines starter = lines(ScriptTexts::starterScript());
    Loc::load("pl", std::nullopt);
    ASSERT_EQ(help.size(), 7u);
    EXPECT_EQ(help[0].rfind("Dimensions in mm, angles in degrees", 0), 0u);
    EXPECT_EQ(help[6].rfind("Helpers: print(…)", 0), 0u);
    ASSERT_GE(starter.size(), 6u);
    EXPECT_EQ(starter[0], "// Quorvane project script (JavaScript). Dimensions in mm, stock top Z = 0.");
    EXPECT_EQ(starter[3], "const plate = rect(0, 0, 100, 60, { r: 8 });");
    // The code is the same but for the word it prints.
    EXPECT_EQ(starter[5], "print(\"done\", plate);");
    const Lines polish = lines(ScriptTexts::starterScript());
    EXPECT_EQ(polish[5], "print(\"gotowe\", plate);");
    EXPECT_EQ(Lines(polish.begin() + 2, polish.begin() + 5), Lines(starter.begin() + 2, starter.begin() + 5));
}

TEST(ScriptController, RunsInAChildProcessApplyToo) {
    ScriptFixture f(60, fs::path(QUORVANE_EXECUTABLE));
    f.run("print('z dziecka'); rect(0, 0, 10, 10); circle(5, 5, 2);");
    EXPECT_EQ(lines(f.controller->console()).front(), "z dziecka");
    EXPECT_EQ(lastLineWithoutTime(f.controller->console()), "✓ S s — " + kSummary2 + ". Cofnij: Ctrl+Z.");
    EXPECT_EQ(f.project().shapes().size(), 2u);
    EXPECT_EQ(f.session.history().undoName(), "Skrypt projektu");
}

}  // namespace
}  // namespace qv::test
