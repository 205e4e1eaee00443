// The frame of capture runs: dispatch, end step and its delay, file names, report text, number formats and
// the queued form answers, with the headless timers ticking the steps.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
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

// Records what the frame asked of the window, in order.
struct RecordingHost final : UiCaptureHost {
    std::vector<std::string> calls;
    std::function<void()> duringScenario;  // what happens while the set-up runs
    void preamble() override { calls.push_back("preamble"); }
    void runScenario(const std::string& name) override {
        calls.push_back("scenario " + name);
        if (duringScenario) duringScenario();
    }
    void clearEdited() override { calls.push_back("clearEdited"); }
    void captureCanvas(const std::filesystem::path& file) override { calls.push_back("canvas " + file.string()); }
    void terminate() override { calls.push_back("terminate"); }
};

TEST(UiCaptureFrame, DispatchEndStepAndDelayByName) {
    struct Case {
        std::string name;
        bool png;
        std::vector<std::string> setUp;  // the calls of start()
        long long endMs;                 // -1: no last step
        std::vector<std::string> last;   // the calls of the last step
    };
    const std::vector<Case> cases = {
        {"", true, {"preamble", "clearEdited"}, 3000, {"canvas /tmp/x.png", "clearEdited", "terminate"}},
        {"Window", true, {"preamble", "clearEdited"}, 3000, {"canvas /tmp/x.png", "clearEdited", "terminate"}},
        {"window", true, {"preamble", "scenario window", "clearEdited"}, 3000, {"clearEdited", "terminate"}},
        {"window", false, {"preamble", "scenario window", "clearEdited"}, -1, {}},
        {"nothing", false, {"preamble", "clearEdited"}, -1, {}},
        {"paths", true, {"preamble", "scenario paths", "clearEdited"}, 20000,
         {"canvas /tmp/x.png", "clearEdited", "terminate"}},
        {"machining3d", true, {"preamble", "scenario machining3d", "clearEdited"}, 150000,
         {"canvas /tmp/x.png", "clearEdited", "terminate"}},
        {"treemenu", true, {"preamble", "scenario treemenu", "clearEdited"}, 12000,
         {"canvas /tmp/x.png", "clearEdited", "terminate"}},
        {"vcarve", true, {"preamble", "scenario vcarve", "clearEdited"}, 30000,
         {"canvas /tmp/x.png", "clearEdited", "terminate"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (c.png ? " png" : ""));
        HeadlessTimers timers;
        RecordingHost host;
        CapturePaths paths;
        if (c.png) paths.capture = "/tmp/x.png";
        UiCaptureRun run(timers, paths);
        run.start(c.name, host);
        EXPECT_EQ(host.calls, c.setUp);
        if (c.endMs < 0) {
            EXPECT_TRUE(timers.running().empty());
            continue;
        }
        ASSERT_EQ(timers.running().size(), 1u);
        const auto [id, timer] = *timers.running().begin();
        EXPECT_EQ(timer.interval.count(), c.endMs);
        EXPECT_FALSE(timer.repeating);
        host.calls.clear();
        timers.fire(id);
        EXPECT_EQ(host.calls, c.last);
        EXPECT_TRUE(timers.running().empty());
    }
}

// A set-up held by an alert's own event loop: the run still ends at its end delay, once.
TEST(UiCaptureFrame, EndsWhileTheSetUpIsHeld) {
    HeadlessTimers timers;
    RecordingHost host;
    CapturePaths paths;
    paths.capture = "/tmp/x.png";
    UiCaptureRun run(timers, paths);
    host.duringScenario = [&] {
        ASSERT_EQ(timers.running().size(), 1u);
        EXPECT_EQ(timers.running().begin()->second.interval.count(), 12000);
        timers.fire(timers.running().begin()->first);
    };
    run.start("part", host);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"preamble", "scenario part", "canvas /tmp/x.png", "clearEdited",
                                                    "terminate", "clearEdited"}));
    EXPECT_TRUE(timers.running().empty());
}

// The end counts from the end of the set-up: steps the set-up scheduled with the same delay run first.
TEST(UiCaptureFrame, ScenarioStepsComeBeforeTheEnd) {
    HeadlessTimers timers;
    RecordingHost host;
    CapturePaths paths;
    paths.capture = "/tmp/x.png";
    UiCaptureRun run(timers, paths);
    host.duringScenario = [&] { run.after(3, [&] { host.calls.push_back("step"); }); };
    run.start("sys", host);
    ASSERT_EQ(timers.running().size(), 2u);
    for (const auto& [id, timer] : std::map<Timers::ID, HeadlessTimers::Timer>(timers.running())) timers.fire(id);
    EXPECT_EQ(std::vector<std::string>(host.calls.end() - 4, host.calls.end()),
              (std::vector<std::string>{"step", "canvas /tmp/x.png", "clearEdited", "terminate"}));
}

TEST(UiCaptureFrame, StepsAreScaledAndRunOnce) {
    HeadlessTimers timers;
    UiCaptureRun run(timers, CapturePaths{}, 0.1);
    int ran = 0;
    run.after(1.1, [&] { ++ran; });
    ASSERT_EQ(timers.running().size(), 1u);
    EXPECT_EQ(timers.running().begin()->second.interval.count(), 110);
    timers.fire(timers.running().begin()->first);
    timers.fire(timers.running().begin() == timers.running().end() ? 0 : timers.running().begin()->first);
    EXPECT_EQ(ran, 1);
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
