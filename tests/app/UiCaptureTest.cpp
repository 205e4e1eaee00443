// The frame of capture runs: dispatch, steps that wait for their event, the end once the work has ended (or
// at the deadline), file names, report text, number formats and the queued form answers, with the
// headless timers ticking the run.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/AutosaveTestSupport.h"
#include "app/UiCapture.h"
#include "document/ProjectFormat.h"
#include "platform/Files.h"
#include "platform/Settings.h"
#include "platform/headless/HeadlessDialogs.h"
#include "platform/headless/HeadlessTimers.h"

namespace qv::test {
namespace {

// Records what the frame asked of the window, in order; `working` is the window's work still running.
struct RecordingHost final : UiCaptureHost {
    std::vector<std::string> calls;
    std::function<void()> duringScenario;  // what happens while the set-up runs
    bool working = false;
    bool busy() override { return working; }
    void preamble() override { calls.push_back("preamble"); }
    void runScenario(const std::string& name) override {
        calls.push_back("scenario " + name);
        if (duringScenario) duringScenario();
    }
    void clearEdited() override { calls.push_back("clearEdited"); }
    void captureCanvas(const std::filesystem::path& file) override { calls.push_back("canvas " + file.string()); }
    void terminate() override { calls.push_back("terminate"); }
};

// The timers of a run: its poll (repeating), its deadline and its steps (one-shot, by delay).
struct RunTimers {
    HeadlessTimers timers;
    std::optional<Timers::ID> poll() const {
        for (const auto& [id, timer] : timers.running())
            if (timer.repeating && timer.interval == UiCapture::pollInterval) return id;
        return std::nullopt;
    }
    std::optional<Timers::ID> oneShot(std::chrono::milliseconds interval) const {
        for (const auto& [id, timer] : timers.running())
            if (!timer.repeating && timer.interval == interval) return id;
        return std::nullopt;
    }
    // One look of the run at what it waits for; false when it no longer looks.
    bool tick() {
        const std::optional<Timers::ID> id = poll();
        return id && timers.fire(*id);
    }
};

CapturePaths capturingTo(const char* path) {
    CapturePaths paths;
    paths.capture = path;
    return paths;
}

// The dispatch by name, and the end: at the first look after the set-up once nothing is left, whatever the
// scenario; without a capture path none, and the run stops looking.
TEST(UiCaptureFrame, DispatchAndTheEndOnceNothingIsLeft) {
    struct Case {
        std::string name;
        bool png;
        std::vector<std::string> setUp;  // the calls of start()
        std::vector<std::string> last;   // the calls at the next look; none without a capture path
    };
    const std::vector<std::string> end = {"canvas /tmp/x.png", "clearEdited", "terminate"};
    const std::vector<Case> cases = {
        {"", true, {"preamble", "clearEdited"}, end},
        {"Window", true, {"preamble", "clearEdited"}, end},
        {"window", true, {"preamble", "scenario window", "clearEdited"}, {"clearEdited", "terminate"}},
        {"window", false, {"preamble", "scenario window", "clearEdited"}, {}},
        {"nothing", false, {"preamble", "clearEdited"}, {}},
        {"paths", true, {"preamble", "scenario paths", "clearEdited"}, end},
        {"machining3d", true, {"preamble", "scenario machining3d", "clearEdited"}, end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (c.png ? " png" : ""));
        RunTimers t;
        RecordingHost host;
        UiCaptureRun run(t.timers, c.png ? capturingTo("/tmp/x.png") : CapturePaths{});
        run.start(c.name, host);
        EXPECT_EQ(host.calls, c.setUp);
        EXPECT_TRUE(t.oneShot(UiCapture::deadline));
        host.calls.clear();
        ASSERT_TRUE(t.tick());
        EXPECT_EQ(host.calls, c.last);
        // Ended, or (without a capture path) staying open without looking any further.
        EXPECT_FALSE(t.poll());
        EXPECT_EQ(t.timers.running().empty(), c.png);
    }
}

// The run starts once the document the launch opens has loaded, however long that takes.
TEST(UiCaptureFrame, TheSetUpWaitsForTheLaunchToLoad) {
    RunTimers t;
    RecordingHost host;
    host.working = true;
    UiCaptureRun run(t.timers, capturingTo("/tmp/x.png"));
    run.start("sys", host);
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(t.tick());
    EXPECT_TRUE(host.calls.empty());
    host.working = false;
    ASSERT_TRUE(t.tick());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"preamble", "scenario sys", "clearEdited"}));
    ASSERT_TRUE(t.tick());
    EXPECT_EQ(host.calls.back(), "terminate");
}

// A step waits for its event, not for a time: it runs at the first look after its event, once; the end
// waits for the step and for the window's work.
TEST(UiCaptureFrame, StepsWaitForTheirEventAndTheEndForTheWork) {
    RunTimers t;
    RecordingHost host;
    bool ready = false;
    UiCaptureRun run(t.timers, capturingTo("/tmp/x.png"));
    host.duringScenario = [&] {
        host.working = true;
        run.when([&] { return ready; }, [&] { host.calls.push_back("step"); });
    };
    run.start("paths", host);
    host.calls.clear();
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(t.tick());
    EXPECT_TRUE(host.calls.empty());
    ready = true;
    ASSERT_TRUE(t.tick());
    EXPECT_EQ(host.calls, std::vector<std::string>{"step"});
    ASSERT_TRUE(t.tick());
    EXPECT_EQ(host.calls, std::vector<std::string>{"step"});
    host.working = false;
    ASSERT_TRUE(t.tick());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"step", "canvas /tmp/x.png", "clearEdited", "terminate"}));
    EXPECT_TRUE(t.timers.running().empty());
}

// whenIdle: the step runs once the window's work has ended.
TEST(UiCaptureFrame, AnIdleStepRunsOnceTheWorkHasEnded) {
    RunTimers t;
    RecordingHost host;
    UiCaptureRun run(t.timers, capturingTo("/tmp/x.png"));
    host.duringScenario = [&] {
        host.working = true;
        run.whenIdle([&] { host.calls.push_back("report"); });
    };
    run.start("inspector", host);
    host.calls.clear();
    ASSERT_TRUE(t.tick());
    EXPECT_TRUE(host.calls.empty());
    host.working = false;
    ASSERT_TRUE(t.tick());
    EXPECT_EQ(host.calls, std::vector<std::string>{"report"});
    ASSERT_TRUE(t.tick());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"report", "canvas /tmp/x.png", "clearEdited", "terminate"}));
}

// At the deadline a step still waiting runs with what there is, and the run ends even with work running.
TEST(UiCaptureFrame, AtTheDeadlineWaitingStepsRunAndTheRunEnds) {
    RunTimers t;
    RecordingHost host;
    UiCaptureRun run(t.timers, capturingTo("/tmp/x.png"));
    host.duringScenario = [&] {
        host.working = true;
        run.when([] { return false; }, [&] { host.calls.push_back("step"); });
        run.after(5000, [&] { host.calls.push_back("late"); });
    };
    run.start("machining3d", host);
    host.calls.clear();
    const std::optional<Timers::ID> deadline = t.oneShot(UiCapture::deadline);
    ASSERT_TRUE(deadline);
    t.timers.fire(*deadline);
    EXPECT_TRUE(run.pastDeadline());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"step", "canvas /tmp/x.png", "clearEdited", "terminate"}));
    EXPECT_TRUE(t.timers.running().empty());
}

// A set-up held by an alert's own event loop: the run still ends, once, at a look inside that loop.
TEST(UiCaptureFrame, EndsWhileTheSetUpIsHeld) {
    RunTimers t;
    RecordingHost host;
    UiCaptureRun run(t.timers, capturingTo("/tmp/x.png"));
    host.duringScenario = [&] { ASSERT_TRUE(t.tick()); };
    run.start("part", host);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"preamble", "scenario part", "canvas /tmp/x.png", "clearEdited",
                                                    "terminate"}));
    EXPECT_TRUE(t.timers.running().empty());
}

// A step of the scenario's own time comes before the end, and runs once.
TEST(UiCaptureFrame, TimedStepsComeBeforeTheEndAndRunOnce) {
    RunTimers t;
    RecordingHost host;
    UiCaptureRun run(t.timers, capturingTo("/tmp/x.png"));
    int ran = 0;
    host.duringScenario = [&] {
        run.after(1.1, [&] {
            ++ran;
            host.calls.push_back("step");
        });
    };
    run.start("sys", host);
    ASSERT_TRUE(t.tick());
    EXPECT_EQ(host.calls.back(), "clearEdited");
    const std::optional<Timers::ID> step = t.oneShot(std::chrono::milliseconds(1100));
    ASSERT_TRUE(step);
    t.timers.fire(*step);
    t.timers.fire(*step);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(host.calls.back(), "step");
    ASSERT_TRUE(t.tick());
    EXPECT_EQ(std::vector<std::string>(host.calls.end() - 4, host.calls.end()),
              (std::vector<std::string>{"step", "canvas /tmp/x.png", "clearEdited", "terminate"}));
}

TEST(UiCaptureFrame, NamesFollowTheCapturePath) {
    CapturePaths with;
    with.capture = "/tmp/run/a.png";
    EXPECT_EQ(with.report(".units.txt"), "/tmp/run/a.png.units.txt");
    EXPECT_EQ(with.stemFile("-3d.png"), std::filesystem::path("/tmp/run/a-3d.png"));
    EXPECT_EQ(with.stemFile("-info.txt"), std::filesystem::path("/tmp/run/a-info.txt"));
    EXPECT_EQ(with.stemFile("-okno.png"), std::filesystem::path("/tmp/run/a-okno.png"));
    const CapturePaths without;
    EXPECT_EQ(without.report(".menu.txt"), "/dev/null.menu.txt");
    EXPECT_FALSE(without.stemFile("-3d.png"));
    // Without a capture path nothing is written, even where the device folder would let a file be made.
    without.writeReport(".menu.txt", {"a"});
    EXPECT_FALSE(std::filesystem::exists("/dev/null.menu.txt"));
}

TEST(UiCaptureFrame, ReportsEndWithoutLineFeed) {
    const std::filesystem::path folder = createTemporaryFolder("uicapture");
    CapturePaths paths;
    paths.capture = folder / "x.png";
    const auto read = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    paths.writeReport(".status.txt", {"Gotowe."});
    EXPECT_EQ(read(folder / "x.png.status.txt"), "Gotowe.");
    paths.writeReport(".keys.txt", {"a", "", "ż"});
    EXPECT_EQ(read(folder / "x.png.keys.txt"), "a\n\nż");
    paths.writeReport(".shapes.txt", {});
    EXPECT_TRUE(std::filesystem::exists(folder / "x.png.shapes.txt"));
    EXPECT_EQ(read(folder / "x.png.shapes.txt"), "");
    std::filesystem::remove_all(folder);
}

TEST(UiCaptureFrame, NumberFormats) {
    const std::vector<std::pair<double, std::string>> plain = {
        {12, "12.0"}, {-1, "-1.0"}, {25.4, "25.4"}, {0.1 + 0.2, "0.30000000000000004"}, {12.7, "12.7"}, {0, "0.0"}};
    for (const auto& [value, text] : plain) EXPECT_EQ(UiCapture::plainNumber(value), text) << value;
    const std::vector<std::pair<double, std::string>> rounded = {
        {12.3449, "12.345"}, {0.0625, "0.063"}, {-0.0625, "-0.063"}, {-0.0004, "0"}, {10.0, "10"}, {2.5, "2.5"}};
    for (const auto& [value, text] : rounded) EXPECT_EQ(UiCapture::thousandths(value), text) << value;
}

TEST(UiCaptureFrame, OneAnswerSetAnswersOnePrompt) {
    HeadlessInputForm shown;
    QueuedInputForm form(shown);
    form.answers.push_back({"2", "0", "0,5"});
    const FormRequest request{"Nowy okrąg", "Środek i średnica.",
                              {{"Środek X [in]", "0"}, {"Środek Y [in]", "0"}, {"Średnica [in]", "0,7874"}}};
    EXPECT_EQ(form.run(request), (std::vector<std::string>{"2", "0", "0,5"}));
    EXPECT_TRUE(shown.shown.empty());
    ASSERT_EQ(form.log.size(), 1u);
    EXPECT_EQ(form.log[0],
              "PROMPT Nowy okrąg: Środek X [in]=0 | Środek Y [in]=0 | Średnica [in]=0,7874 → 2 | 0 | 0,5");
    // The next form is shown (here: the headless one, cancelled) and logs nothing.
    EXPECT_FALSE(form.run(request));
    EXPECT_EQ(shown.shown.size(), 1u);
    EXPECT_EQ(form.log.size(), 1u);
}

TEST(UiCaptureFrame, ScenarioNamesInDispatchOrder) {
    const auto& names = UiCapture::scenarioNames();
    ASSERT_EQ(names.size(), 20u);
    EXPECT_EQ(names.front(), "adv");
    EXPECT_EQ(names.back(), "paths");
    EXPECT_TRUE(UiCapture::isScenario("shapeinfo"));
    EXPECT_FALSE(UiCapture::isScenario("Window"));
    EXPECT_FALSE(UiCapture::isScenario(""));
}

// The crash-recovery offer of a capture run: the answer from the environment or the form's queue, and a
// log line for a copy discarded or set aside.
TEST(UiCaptureRecovery, AnswersFromTheQueueAndLogs) {
    struct Case {
        std::optional<std::string> preset;               // QUORVANE_RECOVERY_ANSWER of the run
        std::deque<std::vector<std::string>> queued;     // the form's answer sets
        std::string logged;                              // "kept …" is a prefix
        bool asked;                                      // the question was shown
    };
    const std::vector<Case> cases = {
        {"discard", {}, "discarded", false},
        {"keep", {}, "kept odzyskany-", false},
        {std::nullopt, {{"discard"}}, "discarded", false},
        {std::nullopt, {{}}, "discarded", true},  // an empty set is used up and the question decides
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset.value_or("queue"));
        TempFolder folder;
        const std::string autosave = (folder / "autozapis").string();
        ScopedVariable dir(AutosaveStore::folderVariable, autosave.c_str());
        HeadlessPlatform platform;
        platform.alerts.answers = {1};  // "Odrzuć", when asked
        QueuedInputForm form(platform.form);
        form.answers = c.queued;
        Settings settings(folder / "settings.json");
        SessionOptions options;
        options.scriptedRun = true;
        options.recoveryAnswer = c.preset;
        const PlatformServices base = platform.services();
        DocumentSession session({base.alerts, form, base.dialogs, base.panels, base.timers, base.mainThread,
                                 base.clipboard, base.links},
                                settings, options);
        Project project = Project::blank();
        project.addCircle(V(0, 0), 3);
        AutosaveStore(folder / "autozapis").write(project.data(ProjectFormat::quorvane), project.autosaveInfo());
        EXPECT_FALSE(session.autosave().offerCrashRecovery());
        EXPECT_TRUE(form.answers.empty());
        EXPECT_EQ(platform.alerts.shown.size(), c.asked ? 1u : 0u);
        ASSERT_EQ(form.log.size(), 1u);
        EXPECT_EQ(form.log[0].rfind(c.logged, 0), 0u) << form.log[0];
    }
}

}  // namespace
}  // namespace qv::test
