// Edits whose check grows with the drawing: the check on a worker behind the window's sheet with its outcome
// taken on the main thread, dropped when cancelled or overtaken by another edit, run in place headless; and
// an edit tried on a copy of the document, committed only on the document tried.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "SessionTestSupport.h"
#include "app/EditTrial.h"
#include "document/Project.h"
#include "platform/CAMCancellation.h"

namespace qv::test {
namespace {

// A check that says on which thread it ran, then waits for the test's signal, so the test acts while it
// surely runs; it refuses with `refusal` when one is given.
struct HeldCheck {
    std::promise<std::thread::id> ran;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();

    LongCheck make(std::string refusal = {}) {
        return LongCheck{"Sprawdzanie…", [this, released = released, refusal](const CAMCancellation&) {
                             ran.set_value(std::this_thread::get_id());
                             released.wait();
                             if (!refusal.empty()) throw CAMError(refusal);
                         }};
    }
};

struct CheckDesk : SessionFixture {
    EditCheck checks{session};
    std::vector<std::string> sheet;  // what the window was told to show and hide
    CheckDesk() {
        openBlank();
        checks.view = {[this](const std::string& text) { sheet.push_back("pokaż " + text); },
                       [this] { sheet.push_back("ukryj"); }};
    }
    // The edit the check lets through: one circle.
    std::function<void()> edit(std::vector<std::thread::id>& threads) {
        return [this, &threads] {
            threads.push_back(std::this_thread::get_id());
            session.mutate("Okrąg", [](Project& project) { (void)project.addCircle(V(10, 10), 4); });
        };
    }
};

// The check runs on the worker; its outcome, and the edit after it, come on the main thread only when the
// main thread takes them; a refusal is the edit path's alert and nothing is changed.
TEST(EditCheck, TheOutcomeAndTheEditComeOnTheMainThread) {
    for (const std::string refusal : {"", "Za ciasno."}) {
        SCOPED_TRACE(refusal);
        CheckDesk f;
        const std::string before = f.session.project()->data();
        std::vector<std::thread::id> edited;
        HeldCheck held;
        f.checks.start(held.make(refusal), f.edit(edited));
        EXPECT_EQ(f.sheet, std::vector<std::string>{"pokaż Sprawdzanie…"});
        EXPECT_TRUE(f.checks.running());
        EXPECT_NE(held.ran.get_future().get(), std::this_thread::get_id());
        held.release.set_value();
        f.checks.waitForWorker();
        EXPECT_TRUE(edited.empty());
        EXPECT_EQ(f.session.project()->data(), before);
        EXPECT_EQ(f.platform.mainThread.drain(), 1u);
        EXPECT_FALSE(f.checks.running());
        EXPECT_EQ(f.sheet, (std::vector<std::string>{"pokaż Sprawdzanie…", "ukryj"}));
        if (refusal.empty()) {
            EXPECT_EQ(edited, std::vector<std::thread::id>{std::this_thread::get_id()});
            EXPECT_EQ(f.session.history().undoName(), "Okrąg");
            EXPECT_TRUE(f.platform.alerts.shown.empty());
        } else {
            EXPECT_TRUE(edited.empty());
            EXPECT_EQ(f.session.project()->data(), before);
            ASSERT_EQ(f.platform.alerts.shown.size(), 1u);
            EXPECT_EQ(f.platform.alerts.shown[0].message, "Nie można wykonać operacji");
            EXPECT_EQ(f.platform.alerts.shown[0].informative, refusal);
        }
    }
}

// "Anuluj", an edit, an undo or another document while the check runs, and the checks going away: the edit
// never follows, and the sheet is hidden at once.
TEST(EditCheck, CancelledOrOvertakenChecksAreDropped) {
    const std::vector<std::function<void(CheckDesk&)>> drops = {
        [](CheckDesk& f) { f.checks.cancel(); },
        [](CheckDesk& f) { f.session.mutate("Punkt", [](Project& p) { (void)p.addCircle(V(1, 1), 1); }); },
        [](CheckDesk& f) { f.session.undo(); },
        [](CheckDesk& f) { f.openFile("Inny.cb", drawingInUnits("Millimeters")); },
    };
    for (size_t i = 0; i < drops.size(); ++i) {
        SCOPED_TRACE(i);
        CheckDesk f;
        f.session.mutate("Pierwszy", [](Project& p) { (void)p.addCircle(V(5, 5), 1); });
        std::vector<std::thread::id> edited;
        HeldCheck held;
        f.checks.start(held.make(), f.edit(edited));
        held.ran.get_future().wait();
        drops[i](f);
        EXPECT_FALSE(f.checks.running());
        EXPECT_EQ(f.sheet, (std::vector<std::string>{"pokaż Sprawdzanie…", "ukryj"}));
        const std::string after = f.session.project()->data();
        held.release.set_value();
        f.checks.waitForWorker();
        f.platform.mainThread.drain();
        EXPECT_TRUE(edited.empty());
        EXPECT_EQ(f.session.project()->data(), after);
        EXPECT_TRUE(f.platform.alerts.shown.empty());
    }
    CheckDesk f;
    std::vector<std::thread::id> edited;
    HeldCheck held;
    auto checks = std::make_unique<EditCheck>(f.session);
    checks->view.showSheet = [](const std::string&) {};
    checks->start(held.make(), f.edit(edited));
    held.ran.get_future().wait();
    std::thread release([&] { held.release.set_value(); });
    checks.reset();
    release.join();
    f.platform.mainThread.drain();
    EXPECT_TRUE(edited.empty());
}

// Without a sheet (headless) the check runs in place on the calling thread and the edit follows at once.
TEST(EditCheck, WithoutASheetTheCheckRunsInPlace) {
    CheckDesk f;
    f.checks.view = {};
    std::vector<std::thread::id> edited;
    std::thread::id ran;
    f.checks.start(LongCheck{"Sprawdzanie…", [&](const CAMCancellation&) { ran = std::this_thread::get_id(); }},
                   f.edit(edited));
    EXPECT_EQ(ran, std::this_thread::get_id());
    EXPECT_EQ(edited, std::vector<std::thread::id>{std::this_thread::get_id()});
    EXPECT_FALSE(f.checks.running());
    f.checks.start(LongCheck{"Sprawdzanie…", [](const CAMCancellation&) { throw CAMError("Za ciasno."); }}, f.edit(edited));
    EXPECT_EQ(edited.size(), 1u);
    EXPECT_EQ(f.alertTexts(), std::vector<std::string>{"Za ciasno."});
    EXPECT_EQ(f.platform.mainThread.posted(), 0u);
}

// A trial makes the whole edit on a copy and nothing on the document; the commit on the document tried
// makes the edit without its work, as one step whose undo gives the document back byte for byte, or shows
// the trial's refusal; on a document changed since, the whole edit or nothing.
TEST(EditTrial, CommitsOnlyOnTheDocumentTried) {
    const auto circle = [](double diameter) {
        return [diameter](Project& project) { (void)project.addCircle(V(20, 20), diameter); };
    };
    struct Case {
        std::string refusal;
        bool changedMeanwhile, whole;
        double kept;  // the diameter of the circle the commit keeps; 0: none
    };
    const Case cases[] = {{"", false, true, 3}, {"Za ciasno.", false, true, 0}, {"", true, true, 5}, {"", true, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal + (c.changedMeanwhile ? " changed" : "") + (c.whole ? " whole" : ""));
        SessionFixture f;
        f.openBlank();
        const auto trial = std::make_shared<EditTrial>(f.session);
        std::string triedOn;
        const LongCheck check = EditTrial::check(trial, "Sprawdzanie…", [&](Project& copy, TrialCheck) {
            circle(7)(copy);
            triedOn = copy.data();
            if (!c.refusal.empty()) throw CAMError(c.refusal);
        });
        EXPECT_EQ(check.progress, "Sprawdzanie…");
        const std::string before = f.session.project()->data();
        checkInPlace(check);
        EXPECT_EQ(f.session.project()->data(), before);
        EXPECT_EQ(f.alertTexts().size(), 0u);
        EXPECT_EQ(triedOn.find("<circle") != std::string::npos, true);
        if (c.changedMeanwhile) f.session.mutate("Punkt", [](Project& p) { (void)p.addCircle(V(1, 1), 1); });
        EXPECT_EQ(trial->current(f.session), !c.changedMeanwhile);
        const std::string atCommit = f.session.project()->data();
        // The edit without the work tried draws 3, the whole edit 5.
        const bool kept = trial->commit(
            f.session, "Okrąg", [&](Project& project, TrialCheck check) { circle(check.passed ? 3 : 5)(project); },
            c.whole ? EditTrial::OnChanged::wholeEdit : EditTrial::OnChanged::nothing);
        EXPECT_EQ(kept, c.kept > 0);
        if (!kept) {
            EXPECT_EQ(f.session.project()->data(), atCommit);
            EXPECT_EQ(f.alertTexts(), c.refusal.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.refusal});
            continue;
        }
        EXPECT_EQ(f.session.history().undoName(), "Okrąg");
        EXPECT_NE(f.session.project()->data().find("d=\"" + std::to_string(static_cast<int>(c.kept)) + "\""),
                  std::string::npos);
        f.session.undo();
        EXPECT_EQ(f.session.project()->data(), atCommit);
    }
}

}  // namespace
}  // namespace qv::test
