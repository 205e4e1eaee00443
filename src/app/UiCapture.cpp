// The frame of scripted capture runs: names, report formats, queued form answers and the steps that wait for
// a time or an event.
#include "app/UiCapture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>

#include "document/NcNumber.h"
#include "platform/Files.h"

namespace qv {

namespace UiCapture {

const std::vector<std::string>& scenarioNames() {
    static const std::vector<std::string> names = {
        "adv",    "distance",  "keys",      "window",    "inches", "slots",  "generators",
        "sys",    "dogbone",   "sketch",    "extrude",   "typed",  "movestep", "shapeinfo",
        "inspector", "treemenu", "part",    "vcarve",    "machining3d", "paths"};
    return names;
}

bool isScenario(std::string_view name) {
    const auto& names = scenarioNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string plainNumber(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // Finite values in plain notation get ".0" when they have no fraction; exponent forms keep theirs.
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

std::string thousandths(double value) {
    return ncNumber(std::round(value * 1000) / 1000);
}

std::string reportText(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    return text;
}

}  // namespace UiCapture

CapturePaths CapturePaths::fromEnvironment() {
    CapturePaths paths;
    if (const char* png = std::getenv(UiCapture::pngVariable)) paths.capture = std::filesystem::path(png);
    return paths;
}

std::filesystem::path CapturePaths::report(std::string_view suffix) const {
    return std::filesystem::path((capture ? capture->string() : std::string("/dev/null")) + std::string(suffix));
}

std::optional<std::filesystem::path> CapturePaths::stemFile(std::string_view suffix) const {
    if (!capture) return std::nullopt;
    std::filesystem::path stem = *capture;
    stem.replace_extension();
    return std::filesystem::path(stem.string() + std::string(suffix));
}

void CapturePaths::writeText(const std::filesystem::path& file, const std::string& text) {
    try {
        writeFileAtomically(file, text);
    } catch (...) {
        // A report that cannot be written is skipped; the run goes on.
    }
}

void CapturePaths::writeReport(std::string_view suffix, const std::vector<std::string>& lines) const {
    // Without a capture path the names lie under /dev/null, where nothing may be made: not even a process
    // with the rights to create files in /dev writes there.
    if (!capture) return;
    writeText(report(suffix), UiCapture::reportText(lines));
}

std::optional<std::vector<std::string>> QueuedInputForm::run(const FormRequest& request) {
    if (answers.empty()) return shown_.run(request);
    std::vector<std::string> answer = std::move(answers.front());
    answers.pop_front();
    std::string line = "PROMPT " + request.title + ": ";
    for (size_t i = 0; i < request.fields.size(); ++i)
        line += (i ? " | " : "") + request.fields[i].label + "=" + request.fields[i].text;
    line += " → ";
    for (size_t i = 0; i < answer.size(); ++i) line += (i ? " | " : "") + answer[i];
    log.push_back(std::move(line));
    return answer;
}

UiCaptureRun::UiCaptureRun(Timers& timers, CapturePaths paths) : timers_(timers), paths_(std::move(paths)) {}

UiCaptureRun::~UiCaptureRun() {
    for (Timers::ID id : started_) timers_.stop(id);
}

void UiCaptureRun::after(double seconds, std::function<void()> step) {
    const auto delay = std::chrono::milliseconds(static_cast<long long>(std::llround(seconds * 1000)));
    ++timedSteps_;
    started_.push_back(timers_.start(delay, false, [this, step = std::move(step)] {
        --timedSteps_;
        if (!ended_) step();
    }));
}

void UiCaptureRun::when(std::function<bool()> ready, std::function<void()> step) {
    waits_.push_back({std::move(ready), std::move(step)});
}

void UiCaptureRun::whenIdle(std::function<void()> step) {
    when([this] { return !host_->busy(); }, std::move(step));
}

void UiCaptureRun::start(const std::string& name, UiCaptureHost& host) {
    name_ = name;
    host_ = &host;
    started_.push_back(timers_.start(UiCapture::deadline, false, [this] {
        pastDeadline_ = true;
        poll();
    }));
    poll_ = timers_.start(UiCapture::pollInterval, true, [this] { poll(); });
    started_.push_back(*poll_);
    if (host.busy()) {
        when([this] { return !host_->busy(); }, [this] { begin(); });
        return;
    }
    begin();
}

void UiCaptureRun::begin() {
    begun_ = true;
    host_->preamble();
    if (UiCapture::isScenario(name_)) host_->runScenario(name_);
    // A set-up held by an alert may have seen the run end meanwhile: the application is already ending.
    if (ended_) return;
    host_->clearEdited();
}

// Runs the steps whose event came (all of them past the deadline). With a capture path the last step
// follows at a later look that finds nothing left to run or wait for, so that the window has had a turn
// of its event loop after the last step; past the deadline it follows at once.
void UiCaptureRun::poll() {
    if (ended_) return;
    bool ran = false;
    for (size_t i = 0; i < waits_.size() && !ended_;) {
        if (!pastDeadline_ && !waits_[i].ready()) {
            ++i;
            continue;
        }
        // The step may add waits of its own: it runs outside the list.
        const std::function<void()> step = std::move(waits_[i].step);
        waits_.erase(waits_.begin() + static_cast<std::ptrdiff_t>(i));
        step();
        ran = true;
    }
    if (ended_) return;
    if (pastDeadline_) {
        if (paths_.capture) finish();
        return;
    }
    if (ran || !begun_ || !waits_.empty() || timedSteps_ > 0 || host_->busy()) return;
    if (paths_.capture) {
        finish();
    } else if (poll_) {
        // Without a capture path the application stays open; nothing is left to look at.
        timers_.stop(*poll_);
        poll_.reset();
    }
}

void UiCaptureRun::finish() {
    ended_ = true;
    for (Timers::ID id : started_) timers_.stop(id);
    started_.clear();
    poll_.reset();
    if (name_ != "window") host_->captureCanvas(*paths_.capture);
    host_->clearEdited();
    host_->terminate();
}

}  // namespace qv
