// A dialog's long check on a worker: its outcome comes back through the main-thread queue, a cancelled
// check or one whose runner is gone drops it, and headless dialogs run the same check in place.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/CAMCancellation.h"
#include "platform/DialogCheckRun.h"
#include "platform/WorkerPool.h"
#include "platform/headless/HeadlessDialogs.h"
#include "platform/headless/HeadlessMainThread.h"

namespace qv::test {
namespace {

// A model whose long check refuses an odd number of parts: its quick check reads the number only.
class PartsModel final : public DialogModel {
public:
    std::string parts = "2";

    std::string title() const override { return "Części"; }
    void fields(DialogFields& visit) override { visit.text("parts", parts); }
    void check() const override {
        if (parts.empty()) throw CAMError("Podaj liczbę części.");
    }
    std::optional<LongCheck> longCheck() const override {
        return LongCheck{"Sprawdzanie…", [parts = parts](const CAMCancellation&) {
                             if (std::stoi(parts) % 2) throw CAMError("Nieparzysta liczba części: " + parts + ".");
                         }};
    }
};

// A check that says when it started and then waits for the test's signal, so the test acts while it surely
// runs; it reports whether it saw its token cancelled.
struct HeldCheck {
    std::promise<void> start;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<bool> sawCancel;

    LongCheck make(std::string refusal = {}) {
        return LongCheck{"Sprawdzanie…", [this, released = released, refusal](const CAMCancellation& token) {
                             start.set_value();
                             released.wait();
                             sawCancel.set_value(token.isCancelled());
                             if (!refusal.empty()) throw CAMError(refusal);
                         }};
    }
    void waitStarted() { start.get_future().wait(); }
};

TEST(DialogCheckRun, TheOutcomeArrivesOnTheMainThread) {
    WorkerPool pool(1);
    HeadlessMainThread mainThread;
    DialogCheckRun checks(pool, mainThread);
    struct Arrival {
        DialogCheckRun::Outcome outcome;
        std::thread::id thread;
    };
    std::vector<Arrival> arrived;
    const auto record = [&](DialogCheckRun::Outcome outcome) { arrived.push_back({std::move(outcome), std::this_thread::get_id()}); };

    for (const std::string refusal : {"Nieparzysta liczba części: 3.", ""}) {
        const size_t before = arrived.size();
        HeldCheck held;
        checks.start(held.make(refusal), record);
        EXPECT_TRUE(checks.running());
        held.release.set_value();
        pool.waitIdle();
        // Nothing arrives until the main thread turns.
        EXPECT_EQ(arrived.size(), before);
        EXPECT_TRUE(checks.running());
        EXPECT_EQ(mainThread.drain(), 1u);
        ASSERT_EQ(arrived.size(), before + 1);
        EXPECT_FALSE(checks.running());
        EXPECT_EQ(arrived.back().thread, std::this_thread::get_id());
        if (refusal.empty()) EXPECT_FALSE(arrived.back().outcome);
        else {
            ASSERT_TRUE(arrived.back().outcome);
            EXPECT_EQ(arrived.back().outcome->message(), refusal);
        }
        EXPECT_FALSE(held.sawCancel.get_future().get());
    }
}

// "Anuluj" during the check, and a dialog closed during it: the check sees its token cancelled, and its
// outcome never arrives; a new check starts at once after a cancelled one.
TEST(DialogCheckRun, ACancelledOrAbandonedCheckDropsItsOutcome) {
    WorkerPool pool(1);
    HeadlessMainThread mainThread;
    int arrived = 0;
    {
        DialogCheckRun checks(pool, mainThread);
        HeldCheck held;
        checks.start(held.make("Odmowa."), [&](DialogCheckRun::Outcome) { ++arrived; });
        held.waitStarted();
        checks.cancel();
        EXPECT_FALSE(checks.running());
        HeldCheck next;
        std::optional<DialogCheckRun::Outcome> nextOutcome;
        checks.start(next.make(), [&](DialogCheckRun::Outcome outcome) { nextOutcome = std::move(outcome); });
        held.release.set_value();
        next.release.set_value();
        pool.waitIdle();
        mainThread.drain();
        EXPECT_TRUE(held.sawCancel.get_future().get());
        EXPECT_EQ(arrived, 0);
        ASSERT_TRUE(nextOutcome);
        EXPECT_FALSE(*nextOutcome);
    }
    HeldCheck held;
    {
        auto checks = std::make_unique<DialogCheckRun>(pool, mainThread);
        checks->start(held.make(), [&](DialogCheckRun::Outcome) { ++arrived; });
        held.waitStarted();
    }
    held.release.set_value();
    pool.waitIdle();
    mainThread.drain();
    EXPECT_TRUE(held.sawCancel.get_future().get());
    EXPECT_EQ(arrived, 0);
}

// A check cancelled before its worker took it does not run at all.
TEST(DialogCheckRun, ACheckCancelledWhileQueuedNeverRuns) {
    WorkerPool pool(1);
    HeadlessMainThread mainThread;
    std::promise<void> release;
    pool.submit([released = release.get_future().share()] { released.wait(); });
    bool ran = false;
    {
        DialogCheckRun checks(pool, mainThread);
        checks.start(LongCheck{"Sprawdzanie…", [&ran](const CAMCancellation&) { ran = true; }},
                     [](DialogCheckRun::Outcome) { ADD_FAILURE() << "a cancelled check's outcome arrived"; });
    }
    release.set_value();
    pool.waitIdle();
    mainThread.drain();
    EXPECT_FALSE(ran);
}

// Headless dialogs run the quick check and then the long one in place, both refusals kept as answers are.
TEST(HeadlessModelDialogs, RunTheLongCheckInPlace) {
    HeadlessModelDialogs dialogs;
    dialogs.answers.push_back(ModelDialogAnswer{{"parts", ""}});
    dialogs.answers.push_back(ModelDialogAnswer{{"parts", "3"}});
    dialogs.answers.push_back(ModelDialogAnswer{{"parts", "4"}});
    const std::optional<PartsModel> edited = ask(dialogs, PartsModel());
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->parts, "4");
    EXPECT_EQ(dialogs.refusals, (std::vector<std::string>{"Podaj liczbę części.", "Nieparzysta liczba części: 3."}));
    PartsModel odd;
    odd.parts = "5";
    EXPECT_NO_THROW(odd.check());
    EXPECT_THROW(checkInPlace(odd), CAMError);
}

}  // namespace
}  // namespace qv::test
