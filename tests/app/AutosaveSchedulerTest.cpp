// Autosave in the session: the copies the timer takes, their removal on save, load, new project and quit,
// the recovery offer at launch with its three answers, the interval dialog and the folder command.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <regex>
#include <thread>

#include "app/AutosaveTestSupport.h"
#include "document/ProjectFormat.h"
#include "document/UnopenableProject.h"
#include "document/Xml.h"
#include "platform/LinkOpener.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// The copies set aside in the store's folder ("odzyskany-<date>.qvx").
std::vector<fs::path> keptCopies(const AutosaveStore& store) {
    // The whole file name has to match, so the store's own data and info files are not counted as
    // copies set aside.
    static const std::regex keptName(R"(odzyskany-\d{4}-\d\d-\d\d-\d{6}\.qvx)");
    std::vector<fs::path> kept;
    std::error_code error;
    // The error_code overload turns a folder that cannot be opened into an empty range, so a store
    // that has not been written to yet counts as zero copies instead of throwing.
    for (const fs::directory_entry& entry : fs::directory_iterator(store.dir, error))
        if (std::regex_match(entry.path().filename().string(), keptName)) kept.push_back(entry.path());
    return kept;
}

// Presets the answer that offerCrashRecovery() would otherwise ask for in an alert.
SessionOptions answering(std::string recoveryAnswer) {
    SessionOptions options;
    options.recoveryAnswer = std::move(recoveryAnswer);
    return options;
}

TEST(AutosaveRecovery, AnswerTextsAndRecoveredNames) {
    EXPECT_EQ(recoveryAnswer("recover"), RecoveryAnswer::recover);
    EXPECT_EQ(recoveryAnswer("discard"), RecoveryAnswer::discard);
    // Matching is exact and case-sensitive, and these other texts fall back to keep, the answer
    // that loses no data: a mistyped "Recover" sets the copy aside rather than deleting it.
    for (const char* other : {"keep", "", "Recover", "tak"}) EXPECT_EQ(recoveryAnswer(other), RecoveryAnswer::keep) << other;

    // Just the last extension goes: "v1.2 płyta.cb" loses ".cb" and keeps the dot in "v1.2". A
    // name that is nothing but an extension stays whole, since cutting it would leave the project
    // without a name.
    EXPECT_EQ(recoveredProjectName("plyta.qvx"), "plyta");
    EXPECT_EQ(recoveredProjectName("Nowy projekt"), "Nowy projekt");
    EXPECT_EQ(recoveredProjectName("v1.2 płyta.cb"), "v1.2 płyta");
    EXPECT_EQ(recoveredProjectName(".qvx"), ".qvx");
}

TEST(AutosaveRecovery, NothingPendingAsksNothing) {
    AutosaveFixture f;
    EXPECT_FALSE(f.session.autosave().offerCrashRecovery());
    EXPECT_TRUE(f.platform.alerts.shown.empty());
    EXPECT_FALSE(f.session.project());
}

// A preset answer decides without the question, whatever the alerts would answer.
TEST(AutosaveRecovery, DiscardAndKeepLeaveNothingToOfferAgain) {
    struct Case {
        std::string answer;
        bool dataSetAside;
    };
    // "później" is not a known answer and must end like "keep".
    for (const Case& c : std::vector<Case>{{"discard", false}, {"keep", true}, {"później", true}}) {
        AutosaveFixture f(answering(c.answer));
        f.leaveCopy("plyta.qvx", std::nullopt);
        f.platform.alerts.answers = {0};  // "Odzyskaj", were the question asked
        EXPECT_FALSE(f.session.autosave().offerCrashRecovery());
        const std::vector<fs::path> kept = keptCopies(f.store);
        if (c.dataSetAside) {
            ASSERT_EQ(kept.size(), 1u) << c.answer;
            EXPECT_TRUE(fs::is_regular_file(kept[0]));
        } else {
            EXPECT_TRUE(kept.empty()) << c.answer;
        }
        // Both files of the pending copy must be gone after either answer: discard deletes the
        // data, keep moves it to a dated name. A data file left behind would bring the offer back
        // at the next launch.
        EXPECT_FALSE(fs::exists(f.store.dataURL()));
        EXPECT_FALSE(fs::exists(f.store.infoURL()));
        EXPECT_TRUE(f.platform.alerts.shown.empty());
        // The queued alert answer is still there, which shows that no alert consumed it.
        EXPECT_EQ(f.platform.alerts.answers.size(), 1u);
        // A second offer in the same session finds nothing pending, and it must not set aside
        // another copy or touch the one already kept.
        EXPECT_FALSE(f.session.autosave().offerCrashRecovery());
        EXPECT_EQ(keptCopies(f.store).size(), kept.size());
        EXPECT_TRUE(f.platform.alerts.shown.empty());
        EXPECT_FALSE(f.session.project());
    }
}

TEST(AutosaveRecovery, TheQuestionNamesTheCopyAndItsButtonsAnswer) {
    struct Case {
        int button;
        bool recovered;
        size_t kept;  // copies set aside
    };
    // The numbers are positions in the button list checked below: 0 recovers, 1 discards, 2 keeps.
    // -1 matches no button and must end like 2, so leaving the question unanswered does not lose
    // the copy.
    for (const Case& c : std::vector<Case>{{0, true, 0}, {1, false, 0}, {2, false, 1}, {-1, false, 1}}) {
        AutosaveFixture f;
        f.leaveCopy("plyta.qvx", "/home/jan/plyta.qvx");
        f.platform.alerts.answers = {c.button};
        const bool recovered = f.session.autosave().offerCrashRecovery();
        ASSERT_EQ(f.platform.alerts.shown.size(), 1u);
        const AlertRequest& question = f.platform.alerts.shown.front();
        EXPECT_EQ(question.style, AlertStyle::warning);
        EXPECT_EQ(question.message, "Odzyskać niezapisany projekt?");
        EXPECT_EQ(question.buttons, (std::vector<std::string>{"Odzyskaj", "Odrzuć", "Zachowaj kopię i pomiń"}));
        // Date and time depend on when the test runs, so the pattern fixes just their shape. The
        // two objects are the circles leaveCopy() adds by default.
        EXPECT_TRUE(std::regex_match(question.informative,
                                     std::regex("Quorvane nie zamknął się poprawnie\\. Znaleziono autozapis projektu "
                                                "„plyta\\.qvx” z \\d+ \\S+ \\d{4}, \\d\\d:\\d\\d \\(2 obiekty, 0 operacji\\)\\.\n"
                                                "Oryginalny plik: /home/jan/plyta\\.qvx")))
            << question.informative;
        EXPECT_EQ(recovered, c.recovered) << c.button;
        // Without a recovery the session has no project at all, so the null check stands in for a
        // count of zero.
        EXPECT_EQ(f.session.project() ? f.session.project()->shapes().size() : 0u, c.recovered ? 2u : 0u) << c.button;
        EXPECT_EQ(keptCopies(f.store).size(), c.kept) << c.button;
        // Only a recovered copy stays pending, until the next edit replaces it.
        EXPECT_EQ(f.store.pending().has_value(), c.recovered) << c.button;
    }
}

// The limit counts code points and includes the ellipsis. The remaining room is split between both
// ends, with the odd one going to the front: a limit of 8 leaves 7, so "plyt" (4) and "qvx" (3)
// stay; a limit of 2 leaves 1, so just "p" does.
TEST(AutosaveRecovery, LongTextsLoseTheirMiddle) {
    struct Case {
        std::string text;
        size_t limit;
        std::string elided;
    };
    // The accented letters take two bytes each in UTF-8, so counting or cutting by bytes would
    // give wrong lengths or split a letter. At limit 10 nine code points stay, five in front and
    // four at the end.
    const std::string polish = "zażółć gęślą jaźń";  // 17 code points
    const std::vector<Case> cases = {
        {"plyta.qvx", 9, "plyta.qvx"},
        {"plyta.qvx", 8, "plyt…qvx"},
        {"plyta.qvx", 2, "p…"},
        {polish, 17, polish},
        {polish, 10, "zażół…jaźń"},
        {"", 5, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(elidedInMiddle(c.text, c.limit), c.elided) << c.text << " " << c.limit;
}

// A name up to the file system's limit keeps the question narrow: the name and the original path lose
// their middle, their ends stay.
TEST(AutosaveRecovery, TheQuestionShortensALongName) {
    AutosaveFixture f;
    const std::string name = "płyta-" + std::string(245, 'x') + ".qvx";  // 255 code points
    f.leaveCopy(name, "/home/jan/projekty/" + name);
    f.platform.alerts.answers = {1};
    EXPECT_FALSE(f.session.autosave().offerCrashRecovery());
    ASSERT_EQ(f.platform.alerts.shown.size(), 1u);
    const std::string& text = f.platform.alerts.shown.front().informative;
    // 60 code points in all: 6 + 24 = 30 in front, the ellipsis, and 25 + 4 = 29 at the end.
    const std::string shownName = "płyta-" + std::string(24, 'x') + "…" + std::string(25, 'x') + ".qvx";
    // The path gets a wider limit of 100 code points: 19 for the folders, 6 + 25 of the name, the
    // ellipsis, then 45 + 4. Both cuts keep the extension readable.
    const std::string shownPath = "/home/jan/projekty/płyta-" + std::string(25, 'x') + "…" + std::string(45, 'x') + ".qvx";
    EXPECT_NE(text.find("projektu „" + shownName + "” z "), std::string::npos) << text;
    EXPECT_NE(text.find("\nOryginalny plik: " + shownPath), std::string::npos) << text;
    // A name already at the limit passes through unchanged, which ties the expected text above to
    // recoveryNameLimit.
    EXPECT_EQ(elidedInMiddle(shownName, recoveryNameLimit), shownName);
}

// A preset "recover" cannot succeed on bytes that do not parse. The offer then returns false,
// moves the bytes to a kept copy so they are neither lost nor offered again, and tells the user
// where they are.
TEST(AutosaveRecovery, BytesThatAreNoProjectAreSetAsideAndReported) {
    AutosaveFixture f(answering("recover"));
    f.store.write("to nie jest projekt", AutosaveInfo{std::nullopt, "plyta.qvx", {}, 1, 0, std::nullopt});
    EXPECT_FALSE(f.session.autosave().offerCrashRecovery());
    ASSERT_EQ(f.platform.alerts.shown.size(), 1u);
    const std::string& text = f.platform.alerts.shown.front().informative;
    // Finding the text at position 0 makes this a check of how the message starts.
    EXPECT_EQ(text.rfind("Nie udało się odczytać autozapisu: ", 0), 0u) << text;
    const size_t kopia = text.find("\nKopia: ");
    ASSERT_NE(kopia, std::string::npos) << text;
    // The 8 skips "\nKopia: ", which is plain ASCII and so 8 bytes long. Everything after it is
    // taken as the path, so the message has to end with the path.
    const fs::path copy = text.substr(kopia + 8);
    EXPECT_EQ(copy.parent_path(), f.store.dir);
    EXPECT_EQ(readAll(copy), "to nie jest projekt");
    EXPECT_FALSE(f.store.pending());
    EXPECT_FALSE(f.session.project());
}

// Recovery rebuilds the project from the copy's data and takes its name and original path from the
// info beside it. The result counts as changed, because the user has not saved it, but starts with
// an empty undo history.
TEST(AutosaveRecovery, RecoveredCopyIsAnUnsavedProjectWithoutHistory) {
    struct Case {
        std::string name;
        std::optional<std::string> originalPath;
        std::string rootName;
    };
    for (const Case& c : std::vector<Case>{{"plyta.qvx", "/home/jan/plyta.qvx", "plyta"},
                                           {"Nowy projekt", std::nullopt, "Nowy projekt"}}) {
        AutosaveFixture f;
        f.leaveCopy(c.name, c.originalPath);
        f.platform.alerts.answers = {0};  // "Odzyskaj"
        ASSERT_TRUE(f.session.autosave().offerCrashRecovery()) << c.name;
        const Project* project = f.session.project();
        ASSERT_TRUE(project);
        EXPECT_EQ(attr(project->root(), "Name"), c.rootName);
        // A project that had never been saved has no original path, and recovery must not invent
        // one.
        EXPECT_EQ(project->url, c.originalPath ? std::optional<fs::path>(*c.originalPath) : std::nullopt);
        EXPECT_TRUE(project->changed());
        // The copy on disk already holds exactly this content, so the project is changed but not
        // due for another autosave.
        EXPECT_FALSE(project->autosaveDirty);
        EXPECT_FALSE(f.session.history().canUndo());
        EXPECT_EQ(project->shapes().size(), 2u);
        EXPECT_TRUE(std::regex_match(f.session.status(),
                                     std::regex("Odzyskano projekt z autozapisu \\(\\d+ \\S+ \\d{4}, \\d\\d:\\d\\d\\)\\. "
                                                "Zapisz go \\(Ctrl\\+S\\), aby zachować zmiany\\.")))
            << f.session.status();
        // The copy stays on disk until the next edit replaces it.
        EXPECT_TRUE(f.store.pending());
    }
}

TEST(AutosaveLaunch, RecoveredProjectOpensInsteadOfTheLastDocument) {
    AutosaveFixture f;
    // Gives launch() a last document it could open, so the title below shows that the recovered
    // project took precedence.
    writeAll(f.folder / "ostatni.qvx", drawingInUnits(""));
    f.settings.setValue("lastDocumentPath", (f.folder / "ostatni.qvx").string());
    f.leaveCopy("plyta.qvx", std::nullopt);
    f.platform.alerts.answers = {0};  // "Odzyskaj"
    f.session.launch({"quorvane"});
    EXPECT_EQ(f.session.windowTitle(), "plyta — Quorvane 0.5");
    // Launching starts exactly one timer. No interval is stored in the settings here, so it runs
    // at the default of 60 s.
    EXPECT_EQ(f.platform.timers.running().size(), 1u);
    EXPECT_EQ(f.platform.timers.running().begin()->second.interval, std::chrono::milliseconds(60000));
}

// Opening, creating, editing, autosaving and quitting would normally write or remove the pending
// copy. With the folder variable unset the store resolves to the user's default folder, and a
// scripted run must do none of this there, even with "discard" preset.
TEST(AutosaveLaunch, AScriptedRunWithoutItsOwnFolderLeavesTheUsersCopyAlone) {
    SessionOptions scripted;
    scripted.scriptedRun = true;
    scripted.recoveryAnswer = "discard";
    scripted.autosaveOff = true;
    AutosaveFixture f(scripted);
    // Declared after the fixture and so destroyed before it: the fixture's folder comes back
    // first, then the fixture restores the value from before the test.
    ScopedVariable noFolder(AutosaveStore::folderVariable, nullptr);
    // Must be constructed after the variable is removed, otherwise it would point at the fixture's
    // scratch folder.
    const AutosaveStore users;  // the default folder under the test's own data home
    users.write("<kopia/>", AutosaveInfo{std::nullopt, "moja.qvx", {}, 1, 0, std::nullopt});
    // The destructor runs even when a failed ASSERT leaves the test early, so the copy does not
    // stay in the default folder for later tests to find.
    struct Cleanup {
        const AutosaveStore& store;
        ~Cleanup() { store.clear(); }
    } cleanup{users};
    f.session.launch({"quorvane"});
    EXPECT_TRUE(f.platform.alerts.shown.empty());
    EXPECT_TRUE(f.platform.timers.running().empty());
    f.openFile("inny.cb", drawingInUnits(""));
    f.session.newProject();
    ASSERT_TRUE(f.session.mutate("A", [](Project& p) { p.addCircle(V(0, 0), 1); }));
    f.session.autosave().autosaveNow();
    f.platform.alerts.answers = {2};  // "Odrzuć zmiany"
    EXPECT_TRUE(f.session.applicationShouldTerminate());
    // Lets any queued write or removal land before the copy is checked; without the wait, a wrong
    // one could go unnoticed.
    f.session.autosave().waitForQueue();
    ASSERT_TRUE(users.pending());
    EXPECT_EQ(users.pending()->data, "<kopia/>");
}

// A session with a blank project and the autosave timer running.
struct Ticking : AutosaveFixture {
    Ticking() {
        session.launch({"quorvane"});
        EXPECT_EQ(platform.timers.running().size(), 1u);
    }
    // Fires the first running timer by its id. A timer must be running, since the map's first
    // entry is dereferenced without a check.
    void tick() { platform.timers.fire(platform.timers.running().begin()->first); }
};

// A tick queues a copy when the project has been edited since the last one. writesQueued() is a
// running total that removals do not raise, so an unchanged number means that the tick wrote
// nothing.
TEST(AutosaveTimer, OneCopyPerEditAndNoneWhileIdle) {
    Ticking f;
    f.tick();
    EXPECT_EQ(f.session.autosave().writesQueued(), 0u);
    ASSERT_TRUE(f.session.mutate("A", [](Project& p) { p.addCircle(V(0, 0), 1); }));
    f.tick();
    EXPECT_EQ(f.session.autosave().writesQueued(), 1u);
    f.tick();
    EXPECT_EQ(f.session.autosave().writesQueued(), 1u);
    // Copies are written off this thread, so the queue has to be empty before the store is read.
    f.session.autosave().waitForQueue();
    const auto copy = f.store.pending();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->info.objects, 1);
    EXPECT_EQ(Project(copy->data).shapes().size(), 1u);

    // Changes dropped without a save: the next tick removes the copy and queues none.
    ASSERT_TRUE(f.session.mutate("B", [](Project& p) { p.addCircle(V(5, 0), 1); }));
    // Edit B on its own would make the next tick queue a second copy. Clearing the changed mark
    // leaves nothing worth recovering, so the tick removes the first copy instead.
    f.session.project()->setChanged(false);
    f.tick();
    EXPECT_EQ(f.session.autosave().writesQueued(), 1u);
    f.session.autosave().waitForQueue();
    EXPECT_FALSE(fs::exists(f.store.dataURL()));
    EXPECT_FALSE(fs::exists(f.store.infoURL()));
}

// A drawing opened and edited, then lost in a crash: the recovered project still names its files after the
// drawing and saves them beside it, as its title says.
TEST(AutosaveRecovery, ARecoveredDrawingKeepsItsNameAndFolder) {
    Ticking f;
    const fs::path drawings = f.folder / "rysunki";
    fs::create_directory(drawings);
    writeAll(drawings / "płyta.dxf", kCircleDXF);
    f.session.load(drawings / "płyta.dxf");
    ASSERT_TRUE(f.session.mutate("A", [](Project& p) { p.addCircle(V(0, 0), 1); }));
    f.tick();
    f.session.autosave().waitForQueue();
    f.platform.alerts.answers = {0};  // "Odzyskaj"
    // The same session plays the next launch: the copy written by the tick is pending, and
    // recovering it replaces the open project.
    ASSERT_TRUE(f.session.autosave().offerCrashRecovery());
    EXPECT_EQ(f.session.windowTitle(), "płyta — Quorvane 0.5");
    EXPECT_EQ(f.session.project()->shapes().size(), 2u);
    f.session.saveProject(false);
    // A save of a recovered drawing asks for a place instead of writing over the .dxf it came
    // from. The proposal keeps the drawing's folder and base name and changes just the extension.
    ASSERT_EQ(f.platform.panels.saveShown.size(), 1u);
    EXPECT_EQ(f.platform.panels.saveShown[0].proposedName, "płyta.qvx");
    EXPECT_EQ(f.platform.panels.saveShown[0].directory, drawings);
}

// Each action makes the pending copy obsolete: the work is either saved or knowingly dropped. The
// index in a failure message tells which one left files behind: 0 saving, 1 opening, 2 a new
// project.
TEST(AutosaveTimer, SaveLoadAndNewProjectRemoveTheCopy) {
    const std::vector<std::function<void(Ticking&)>> actions = {
        [](Ticking& f) {
            f.platform.panels.saveAnswers = {f.folder / "zapis.qvx"};
            EXPECT_TRUE(f.session.saveProject(false));
        },
        [](Ticking& f) {
            f.platform.alerts.answers = {2};
            f.openFile("inny.cb", drawingInUnits(""));
        },
        [](Ticking& f) {
            f.platform.alerts.answers = {2};
            f.session.newProject();
        },
    };
    for (size_t i = 0; i < actions.size(); ++i) {
        Ticking f;
        ASSERT_TRUE(f.session.mutate("A", [](Project& p) { p.addCircle(V(0, 0), 1); }));
        f.tick();
        // There is no wait between the tick and the action, so the copy may still be queued. The
        // removal has to take effect after that write, or the write would bring the copy back.
        actions[i](f);
        f.session.autosave().waitForQueue();
        EXPECT_FALSE(fs::exists(f.store.dataURL())) << i;
        EXPECT_FALSE(fs::exists(f.store.infoURL())) << i;
    }
}

TEST(AutosaveTimer, QuittingFinishesAQueuedCopyThenRemovesIt) {
    Ticking f;
    ASSERT_TRUE(f.session.mutate("A", [](Project& p) {
        for (int i = 0; i < 200; ++i) p.addCircle(V(i, 0), 1);
    }));
    f.tick();
    EXPECT_EQ(f.session.autosave().writesQueued(), 1u);
    f.platform.alerts.answers = {2};  // "Odrzuć zmiany"
    // Quitting has to empty the queue itself: the files are checked straight after it, with no
    // waitForQueue() in between.
    ASSERT_TRUE(f.session.applicationShouldTerminate());
    EXPECT_TRUE(f.platform.timers.running().empty());
    // Nothing is left queued behind the removal.
    EXPECT_FALSE(fs::exists(f.store.dataURL()));
    EXPECT_FALSE(fs::exists(f.store.infoURL()));
    f.session.autosave().waitForQueue();
    EXPECT_FALSE(fs::exists(f.store.dataURL()));
}

// A project that could not be opened again is not autosaved: the copy before it stays byte for byte, the
// status line says why, and the same content is not tried again until the next edit.
TEST(AutosaveTimer, AProjectTooLargeToOpenKeepsTheLastCopy) {
    Ticking f;
    ASSERT_TRUE(f.session.mutate("A", [](Project& p) { p.addCircle(V(0, 0), 1); }));
    f.tick();
    f.session.autosave().waitForQueue();
    // Both files are kept as bytes, so the comparison below also catches a rewrite that would
    // still parse.
    const std::string copy = readAll(f.store.dataURL());
    const std::string info = readAll(f.store.infoURL());
    ASSERT_TRUE(f.session.mutate("B", [](Project& p) { makeTooLargeToOpen(p); }));
    f.tick();
    f.session.autosave().waitForQueue();
    // A document this large is copied on the workers: the refusal comes back to the window's thread.
    f.platform.mainThread.drain();
    EXPECT_EQ(f.session.status(), "Autozapis nie powiódł się: " + tooLargeToOpenMessage("50,1"));
    // A refused copy does not count as queued, unlike one that fails while being written.
    EXPECT_EQ(f.session.autosave().writesQueued(), 1u);
    EXPECT_EQ(readAll(f.store.dataURL()), copy);
    EXPECT_EQ(readAll(f.store.infoURL()), info);
    EXPECT_FALSE(f.session.project()->autosaveDirty);
    // Edited back within the limit: the next tick writes again.
    ASSERT_TRUE(f.session.mutate("C", [](Project& p) {
        // Detaching this one node is enough to bring the project back under the limit.
        p.detach(child(p.root(), "Notatki"));
        p.setChanged(true);
    }));
    f.tick();
    f.session.autosave().waitForQueue();
    EXPECT_EQ(f.session.autosave().writesQueued(), 2u);
}

// The tick of a large document leaves its copy to the workers: the window's thread returns at once even
// while a reader elsewhere holds the tree, an edit made straight after the tick waits for the copy's
// serialisation, and the copy is the file the project would write of the state the tick saw.
TEST(AutosaveTimer, ALargeDocumentsCopyIsMadeOffTheWindowsThread) {
    Ticking f;
    f.openFile("Duży.cb", drawingOfOnePolylineOf());
    ASSERT_TRUE(f.session.mutate("A", [](Project& p) { p.addCircle(V(0, 0), 1); }));
    Project& project = *f.session.project();
    // Taken before the tick and before edit B, so it is the state the copy has to match byte for
    // byte.
    const std::string expected = project.fileData(ProjectFormat::quorvane);
    // Below this size the copy would not go to the workers, and the rest of the test would prove
    // nothing about them.
    ASSERT_GE(expected.size(), DocumentSession::serialisedElsewhereFrom);
    // Holds the tree as a reader until run() is called. A tick that needed the tree to itself
    // would block here.
    std::optional<Project::TreeSerialisation> held(project.serialiseTreeLater());
    std::promise<void> ticked;
    std::atomic<bool> freedByGuard{false};
    // Bounds a failure only: a tick that changed the tree, or waited for it, would wait for the held reader.
    std::thread guard([&, returned = ticked.get_future()] {
        // The normal way out: the tick returned within 30 s. Otherwise the guard releases the
        // reader itself, so that a blocked tick ends in a failed check rather than a hanging test.
        if (returned.wait_for(std::chrono::seconds(30)) != std::future_status::timeout) return;
        freedByGuard = true;
        held->run();
    });
    f.tick();
    ticked.set_value();
    // The flag is final once the guard has ended, and it decides who releases the reader.
    guard.join();
    EXPECT_FALSE(freedByGuard) << "the tick waited for the tree";
    // The held serialisation is run once, here or in the guard. It must be done before edit B,
    // which waits until the tree has no readers.
    if (!freedByGuard) held->run();
    ASSERT_TRUE(f.session.mutate("B", [](Project& p) { p.addCircle(V(5, 0), 1); }));
    f.session.autosave().waitForQueue();
    EXPECT_EQ(f.session.autosave().writesQueued(), 1u);
    const auto copy = f.store.pending();
    ASSERT_TRUE(copy);
    EXPECT_TRUE(sameBytes(copy->data, expected));
    EXPECT_EQ(copy->info.objects, 3);
    // A failure on the workers would reach the status line through this queue, so the check after
    // it means something only once the queue is drained.
    f.platform.mainThread.drain();
    EXPECT_EQ(f.session.status().find("Autozapis"), std::string::npos) << f.session.status();
}

TEST(AutosaveTimer, AFailedCopyIsReportedAndTriedAgain) {
    Ticking f;
    // A regular file in the middle of the path makes creating the folder below it fail.
    writeAll(f.folder / "plik", "x");
    const std::string blocked = (f.folder / "plik" / "auto").string();
    // Set after the session was launched and still effective: the folder is looked up when a copy
    // is made, not once at the start.
    ScopedVariable dir(AutosaveStore::folderVariable, blocked.c_str());
    ASSERT_TRUE(f.session.mutate("A", [](Project& p) { p.addCircle(V(0, 0), 1); }));
    f.tick();
    f.session.autosave().waitForQueue();
    EXPECT_FALSE(f.session.project()->autosaveDirty);
    // The failure is posted to the window's thread exactly once. Running that report also makes
    // the content due again: the next tick queues a second write without any edit in between.
    ASSERT_EQ(f.platform.mainThread.drain(), 1u);
    EXPECT_EQ(f.session.status(),
              "Autozapis nie powiódł się: Nie można utworzyć folderu: " + blocked + "\nCzęść ścieżki nie jest folderem.");
    // A failed autosave is told in the status line alone; an alert could come back with each tick.
    EXPECT_TRUE(f.platform.alerts.shown.empty());
    f.tick();
    f.session.autosave().waitForQueue();
    EXPECT_EQ(f.session.autosave().writesQueued(), 2u);
}

// An accepted value is stored and applied to the timer at once. A refused one shows an error and
// leaves both the setting and the running timer at the default 60 s.
TEST(AutosaveInterval, DialogAcceptsZeroOrFiveToAnHour) {
    struct Case {
        std::string typed;
        std::optional<std::string> status;  // none: refused with the error below
        std::string error;
        // In seconds, while the timer counts milliseconds: 7.5 stored gives 7500.
        double stored;
        long long timerMs;  // 0: no timer
    };
    const std::string range = "Autozapis: 0 (wyłączony) albo od 5 do 3600 s.";
    // The limits 5 and 3600 are themselves accepted. "3600,5" and "3600.5" both get the range
    // error rather than the number error, so comma and point are both read as decimal separators.
    const std::vector<Case> cases = {
        {"0", "Autozapis wyłączony.", "", 0, 0},
        {"7,5", "Autozapis co 7,5 s.", "", 7.5, 7500},
        {"5", "Autozapis co 5 s.", "", 5, 5000},
        {"3600", "Autozapis co 3600 s.", "", 3600, 3'600'000},
        {"4", std::nullopt, range, 60, 60000},
        {"3600,5", std::nullopt, range, 60, 60000},
        {"3600.5", std::nullopt, range, 60, 60000},
        {"-1", std::nullopt, range, 60, 60000},
        {"abc", std::nullopt, "Nieprawidłowa liczba: abc", 60, 60000},
    };
    for (const Case& c : cases) {
        Ticking f;
        f.platform.form.answers = {std::vector<std::string>{c.typed}};
        f.session.autosave().editAutosave();
        // The prompt opens with the interval in force, here the default 60.
        EXPECT_EQ(f.platform.form.log.back(), "PROMPT Autozapis: Autozapis co [s]=60 → " + c.typed);
        EXPECT_EQ(AutosaveStore::interval(f.settings), c.stored) << c.typed;
        if (c.status) {
            EXPECT_EQ(f.session.status(), *c.status);
            EXPECT_TRUE(f.platform.alerts.shown.empty());
        } else {
            ASSERT_EQ(f.alertTexts(), std::vector<std::string>{c.error}) << c.typed;
        }
        if (c.timerMs == 0) {
            EXPECT_TRUE(f.platform.timers.running().empty()) << c.typed;
        } else {
            // Changing the interval must replace the old timer; a second one left running would
            // take copies at both rates.
            ASSERT_EQ(f.platform.timers.running().size(), 1u) << c.typed;
            EXPECT_EQ(f.platform.timers.running().begin()->second.interval.count(), c.timerMs) << c.typed;
        }
    }
}

// The command has to work before any copy was taken, so it creates the folder itself, with access
// for the owner alone because the copies hold the user's projects.
TEST(AutosaveFolder, IsCreatedPrivateAndOpened) {
    AutosaveFixture f;
    f.session.autosave().showAutosaveFolder();
    EXPECT_TRUE(fs::is_directory(f.store.dir));
    EXPECT_EQ(fs::status(f.store.dir).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(f.platform.links.opened, std::vector<std::string>{fileURL(f.store.dir)});
    // The URL is percent-encoded byte by byte: the space becomes %20 and "ż" its two UTF-8 bytes
    // %C5%BC, while the slashes stay as separators.
    EXPECT_EQ(fileURL("/tmp/a b/ż"), "file:///tmp/a%20b/%C5%BC");
}

}  // namespace
}  // namespace qv::test
