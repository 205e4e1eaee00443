// Scripted capture runs of interface states: the run's frame (preamble, dispatch by name, steps that wait for
// a time or an event, the end step), the names of its output files, the number formats of its reports and
// the queued form answers.
#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/InputForm.h"
#include "platform/Timers.h"

namespace qv {

namespace UiCapture {

inline constexpr const char* pngVariable = "TESSMO_UI_PNG";
inline constexpr const char* shapesVariable = "TESSMO_SHAPES";
inline constexpr const char* operationVariable = "TESSMO_OP";

// The twenty scenario names in the order the dispatch compares them.
const std::vector<std::string>& scenarioNames();
bool isScenario(std::string_view name);
// The last resort of a run whose awaited work never ends: from the start of the run, long enough for the
// slowest scenario on a loaded machine. The run ends as soon as its work has, never later than this.
inline constexpr std::chrono::milliseconds deadline{300'000};
// How often a run looks whether what it waits for has happened.
inline constexpr std::chrono::milliseconds pollInterval{25};

// The shortest text that reads back as the same double, always with a point and a digit after it
// (12 → "12.0", -1 → "-1.0", 25.4 → "25.4").
std::string plainNumber(double value);
// Rounded half away from zero to thousandths, then written as G-code numbers are.
std::string thousandths(double value);
// "true" or "false".
inline std::string flag(bool value) { return value ? "true" : "false"; }
// Lines joined with single line feeds, none after the last.
std::string reportText(const std::vector<std::string>& lines);

}  // namespace UiCapture

// Where a run writes: the capture path (TESSMO_UI_PNG) and the names derived from it.
struct CapturePaths {
    std::optional<std::filesystem::path> capture;
    static CapturePaths fromEnvironment();
    // The report base ("/dev/null" without a capture path) followed directly by the suffix.
    std::filesystem::path report(std::string_view suffix) const;
    // The capture path without its last extension, followed by the suffix; none without a capture path.
    std::optional<std::filesystem::path> stemFile(std::string_view suffix) const;
    // Writes the lines atomically as a report; a failure is ignored, and without a capture path nothing is
    // written.
    void writeReport(std::string_view suffix, const std::vector<std::string>& lines) const;
    // Writes text to a file atomically; failures ignored.
    static void writeText(const std::filesystem::path& file, const std::string& text);
};

// The input form of a capture run: while answer sets are queued each form takes the first one instead of
// being shown, and the run's log gets a "PROMPT …" line; with the queue empty the form shows as usual.
class QueuedInputForm final : public InputForm {
public:
    explicit QueuedInputForm(InputForm& shown) : shown_(shown) {}
    std::optional<std::vector<std::string>> run(const FormRequest& request) override;

    std::deque<std::vector<std::string>> answers;  // the queued answer sets
    std::vector<std::string> log;                  // the run's log; other lines may be appended

private:
    InputForm& shown_;
};

// What the window does for the frame of a run.
class UiCaptureHost {
public:
    virtual ~UiCaptureHost() = default;
    // Work that the window or a driven command started is still running (a document loading, toolpaths, a
    // check of an edit, a 3D view being built, a stock simulation, 3D machining); it ends on its own.
    virtual bool busy() = 0;
    // Expands the project tree and selects its first operation row alone (nothing without one).
    virtual void preamble() = 0;
    // The scenario's synchronous set-up; it schedules its own steps with UiCaptureRun::after and ::when.
    virtual void runScenario(const std::string& name) = 0;
    // The open project's edited flag becomes false (nothing without a project).
    virtual void clearEdited() = 0;
    // A picture of the canvas into the file.
    virtual void captureCanvas(const std::filesystem::path& file) = 0;
    // Ends the application with status 0.
    virtual void terminate() = 0;
};

// One run: started once, its steps on the main thread through the timers. A step waits either for a time
// of the scenario's own (after) or for an event it names (when, whenIdle); the run ends once every step
// has run and the window's work has ended, so it takes as long as its work, however loaded the machine.
class UiCaptureRun {
public:
    UiCaptureRun(Timers& timers, CapturePaths paths);
    UiCaptureRun(const UiCaptureRun&) = delete;
    UiCaptureRun& operator=(const UiCaptureRun&) = delete;
    ~UiCaptureRun();

    // Once the window's work has ended (the document the launch opens is loaded): the preamble, the
    // matching scenario's set-up and the edited flag cleared. With a capture path the last step (the canvas
    // captured, the edited flag cleared, the end of the application) follows once every step has run and
    // the window's work has ended, at the latest at the deadline. A set-up held by an alert's own event loop
    // counts as done: nobody answers it.
    void start(const std::string& name, UiCaptureHost& host);
    // Runs the step once after the delay (seconds), on the main thread.
    void after(double seconds, std::function<void()> step);
    // Runs the step once, on the main thread, as soon as `ready` holds; at the deadline with what is there.
    void when(std::function<bool()> ready, std::function<void()> step);
    // The same once the window's work has ended (UiCaptureHost::busy).
    void whenIdle(std::function<void()> step);
    const CapturePaths& paths() const { return paths_; }
    const std::string& name() const { return name_; }
    // The deadline has passed: waiting steps ran with what there was.
    bool pastDeadline() const { return pastDeadline_; }

private:
    struct Wait {
        std::function<bool()> ready;
        std::function<void()> step;
    };
    void begin();
    void poll();
    void finish();

    Timers& timers_;
    CapturePaths paths_;
    UiCaptureHost* host_ = nullptr;
    std::string name_;
    std::vector<Timers::ID> started_;  // every timer started, stopped when the run goes
    std::optional<Timers::ID> poll_;
    std::vector<Wait> waits_;           // in the order the scenario made them
    int timedSteps_ = 0;                // steps of after() not yet run
    bool begun_ = false;                // the set-up has started
    bool pastDeadline_ = false;
    bool ended_ = false;  // the last step ran
};

}  // namespace qv
