// Loading on a worker: the open document stays untouched until the result is back on the main thread,
// which then equals a load on the spot; cancelled, failed, superseded and out-edited loads change nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/SessionTestSupport.h"

namespace qv::test {
namespace {

void finishLoads(HeadlessPlatform& platform, size_t base, size_t loads) {
    const auto until = std::chrono::steady_clock::now() + workDeadline;
    while (platform.mainThread.posted() < base + loads && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_GE(platform.mainThread.posted(), base + loads);
    platform.mainThread.drain();
}

// A session with a blank project, one unsaved circle in it, and background loading on.
struct Background : SessionFixture {
    Background() {
        openBlank();
        EXPECT_TRUE(session.mutate("Okrąg", [](Project& p) { p.addCircle(V(1, 2), 3); }));
        session.setBackgroundLoading(true);
        base = platform.mainThread.posted();
    }
    // Waits until the workers of `loads` loads started since the fixture was made have handed back their
    // results, then runs what the main thread has queued.
    void finish(size_t loads = 1) { finishLoads(platform, base, loads); }
    size_t base = 0;
    std::function<void(LoadOutcome)> record() {
        return [this](LoadOutcome outcome) { outcomes.push_back(outcome); };
    }
    std::vector<LoadOutcome> outcomes;
};

TEST(SessionBackgroundLoad, ShowsProgressThenEqualsALoadOnTheSpot) {
    SessionFixture direct;
    const std::filesystem::path cb = direct.openFile("Płyta.cb", drawingInUnits("Millimeters"));

    Background f;
    f.platform.alerts.answers.push_back(2);  // discard the circle when the result comes
    const std::thread::id mainThread = std::this_thread::get_id();
    std::optional<std::thread::id> preparedOn;
    f.session.prepareLoaded = [&preparedOn](Project&) { preparedOn = std::this_thread::get_id(); };
    int progressEvents = 0;
    f.session.listen(SessionEvent::loadingChanged, [&progressEvents] { ++progressEvents; });
    const std::string before = f.session.project()->data();

    f.session.open(cb, f.record());
    ASSERT_TRUE(f.session.loading());
    EXPECT_FALSE(f.session.loading()->cancellable);
    EXPECT_EQ(f.session.loadingText(), "Wczytywanie Płyta.cb…");
    EXPECT_EQ(f.session.project()->data(), before);  // the window still works on the open document
    EXPECT_TRUE(f.session.mutate("Okrąg", [](Project& p) { p.addCircle(V(5, 5), 1); }));
    f.finish();

    // Edited meanwhile: the unsaved-changes question came first (answered "Odrzuć zmiany").
    EXPECT_EQ(f.alertTexts(), std::vector<std::string>{"Niezapisane zmiany zostaną utracone."});
    EXPECT_EQ(f.outcomes, std::vector<LoadOutcome>{LoadOutcome::loaded});
    EXPECT_FALSE(f.session.loading());
    EXPECT_EQ(progressEvents, 2);
    ASSERT_TRUE(preparedOn);
    EXPECT_NE(*preparedOn, mainThread);
    EXPECT_EQ(f.session.project()->data(), direct.session.project()->data());
    EXPECT_EQ(f.session.windowTitle(), direct.session.windowTitle());
    EXPECT_EQ(f.session.status(), direct.session.status());
    EXPECT_FALSE(f.session.history().canUndo());
    EXPECT_EQ(f.settings.string("lastDocumentPath"), cb.string());
}

TEST(SessionBackgroundLoad, CancelledFailedOrRefusedLoadsChangeNothing) {
    {
        // A cancelled import: the project as it was, also once the worker's result comes.
        Background f;
        writeAll(f.folder / "Rysunek.dxf", kCircleDXF);
        const std::string before = f.session.project()->data();
        f.session.open(f.folder / "Rysunek.dxf", f.record());
        ASSERT_TRUE(f.session.loading() && f.session.loading()->cancellable);
        EXPECT_EQ(f.session.loadingText(), "Import rysunku Rysunek.dxf…");
        f.session.cancelLoad();
        EXPECT_FALSE(f.session.loading());
        EXPECT_EQ(f.session.status(), "Import przerwany: projekt bez zmian.");
        f.finish();
        EXPECT_EQ(f.session.project()->data(), before);
        EXPECT_TRUE(f.session.history().canUndo());
        EXPECT_TRUE(f.platform.alerts.shown.empty());
        EXPECT_EQ(f.outcomes, std::vector<LoadOutcome>{LoadOutcome::cancelled});
    }
    {
        // A file that does not load: its error, and the project as it was.
        Background f;
        writeAll(f.folder / "zly.cb", "<nie");
        const std::string before = f.session.project()->data();
        f.session.open(f.folder / "zly.cb", f.record());
        f.session.cancelLoad();  // a project read is not an import: it goes on
        EXPECT_TRUE(f.session.loading());
        f.finish();
        EXPECT_EQ(f.platform.alerts.shown.size(), 1u);
        EXPECT_EQ(f.platform.alerts.shown.front().message, "Nie można wykonać operacji");
        EXPECT_EQ(f.session.project()->data(), before);
        EXPECT_EQ(f.outcomes, std::vector<LoadOutcome>{LoadOutcome::failed});
    }
    {
        // Edited meanwhile and the question answered "Anuluj": the edit stays, the file is not opened.
        Background f;
        writeAll(f.folder / "b.cb", drawingInUnits(""));
        f.session.open(f.folder / "b.cb", f.record());
        EXPECT_TRUE(f.session.mutate("Okrąg", [](Project& p) { p.addCircle(V(5, 5), 1); }));
        const std::string edited = f.session.project()->data();
        f.platform.alerts.answers.push_back(1);
        f.finish();
        EXPECT_EQ(f.session.project()->data(), edited);
        EXPECT_EQ(f.outcomes, std::vector<LoadOutcome>{LoadOutcome::cancelled});
    }
}

TEST(SessionBackgroundLoad, ALaterOpenSupersedesAndLaunchFallsBack) {
    {
        Background f;
        writeAll(f.folder / "a.cb", drawingInUnits(""));
        writeAll(f.folder / "b.cb", drawingInUnits(""));
        f.session.open(f.folder / "a.cb", f.record());
        f.session.open(f.folder / "b.cb", f.record());
        EXPECT_EQ(f.outcomes, std::vector<LoadOutcome>{LoadOutcome::superseded});
        f.finish(2);
        EXPECT_EQ(f.session.windowTitle(), "b.cb — Quorvane 0.5");
        EXPECT_EQ(f.outcomes, (std::vector<LoadOutcome>{LoadOutcome::superseded, LoadOutcome::loaded}));
    }
    {
        // At launch the named file fails on the worker: its error, then the last project, also read there.
        SessionFixture f;
        f.session.setBackgroundLoading(true);
        writeAll(f.folder / "zly.cb", "<nie");
        writeAll(f.folder / "ostatni.cb", drawingInUnits(""));
        f.settings.setValue("lastDocumentPath", (f.folder / "ostatni.cb").string());
        const size_t base = f.platform.mainThread.posted();
        f.session.launch({"quorvane", (f.folder / "zly.cb").string()});
        EXPECT_FALSE(f.session.project());
        finishLoads(f.platform, base, 1);  // the error, then the last project's load starts
        finishLoads(f.platform, base, 2);
        EXPECT_EQ(f.session.windowTitle(), "ostatni.cb — Quorvane 0.5");
        EXPECT_EQ(f.platform.alerts.shown.size(), 1u);
    }
}

}  // namespace
}  // namespace qv::test
