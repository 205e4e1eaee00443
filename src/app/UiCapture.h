// Scripted capture runs of interface states: the run's frame (preamble, dispatch by name, end step on the
// timers), the names of its output files, the number formats of its reports and the queued form answers.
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
// Multiplies every delay of a run (0 < factor <= 1): the scripted checks shorten their waits with it.
inline constexpr const char* timeScaleVariable = "QUORVANE_UI_TIME_SCALE";

// The twenty scenario names in the order the dispatch compares them.
const std::vector<std::string>& scenarioNames();
bool isScenario(std::string_view name);
// The time from the start of the run to its last step (canvas capture and termination).
std::chrono::milliseconds endDelay(std::string_view name);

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
    // Expands the project tree and selects its first operation row alone (nothing without one).
    virtual void preamble() = 0;
    // The scenario's synchronous set-up; it schedules its own steps with UiCaptureRun::after.
    virtual void runScenario(const std::string& name) = 0;
    // The open project's edited flag becomes false (nothing without a project).
    virtual void clearEdited() = 0;
    // A picture of the canvas into the file.
    virtual void captureCanvas(const std::filesystem::path& file) = 0;
    // Ends the application with status 0.
    virtual void terminate() = 0;
};

// One run: started once, its steps on the main thread through the timers.
class UiCaptureRun {
public:
    UiCaptureRun(Timers& timers, CapturePaths paths, double timeScale = 1);
    UiCaptureRun(const UiCaptureRun&) = delete;
    UiCaptureRun& operator=(const UiCaptureRun&) = delete;
    ~UiCaptureRun();

    // The time scale of this process (QUORVANE_UI_TIME_SCALE, else 1).
    static double timeScaleFromEnvironment();
    // Preamble, the matching scenario's set-up, the edited flag cleared, and with a capture path the last
    // step after the scenario's end delay.
    void start(const std::string& name, UiCaptureHost& host);
    // Runs the step once after the delay (scaled), on the main thread.
    void after(double seconds, std::function<void()> step);
    const CapturePaths& paths() const { return paths_; }
    const std::string& name() const { return name_; }

private:
    Timers& timers_;
    CapturePaths paths_;
    double scale_;
    std::string name_;
    std::vector<Timers::ID> started_;
    bool ended_ = false;  // the last step ran
};

}  // namespace qv
