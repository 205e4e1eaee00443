// The frame of scripted capture runs: names, report formats, queued form answers and the timed steps.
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

std::chrono::milliseconds endDelay(std::string_view name) {
    using std::chrono::milliseconds;
    static const std::map<std::string_view, milliseconds> delays = {
        {"machining3d", milliseconds(150000)}, {"vcarve", milliseconds(30000)},  {"paths", milliseconds(20000)},
        {"extrude", milliseconds(12000)},      {"part", milliseconds(12000)},     {"treemenu", milliseconds(12000)},
        {"inspector", milliseconds(12000)}};
    const auto found = delays.find(name);
    return found == delays.end() ? milliseconds(3000) : found->second;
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

UiCaptureRun::UiCaptureRun(Timers& timers, CapturePaths paths, double timeScale)
    : timers_(timers), paths_(std::move(paths)), scale_(timeScale) {}

UiCaptureRun::~UiCaptureRun() {
    for (Timers::ID id : started_) timers_.stop(id);
}

double UiCaptureRun::timeScaleFromEnvironment() {
    const char* text = std::getenv(UiCapture::timeScaleVariable);
    if (!text) return 1;
    double value = 1;
    const std::string_view view(text);
    const auto result = std::from_chars(view.data(), view.data() + view.size(), value);
    if (result.ec != std::errc() || !(value > 0) || value > 1) return 1;
    return value;
}

void UiCaptureRun::after(double seconds, std::function<void()> step) {
    const auto delay = std::chrono::milliseconds(static_cast<long long>(std::llround(seconds * 1000 * scale_)));
    started_.push_back(timers_.start(delay, false, std::move(step)));
}

void UiCaptureRun::start(const std::string& name, UiCaptureHost& host) {
    name_ = name;
    host.preamble();
    const double end = UiCapture::endDelay(name).count() / 1000.0;
    const auto last = [this, &host] {
        ended_ = true;
        if (name_ != "window") host.captureCanvas(*paths_.capture);
        host.clearEdited();
        host.terminate();
    };
    // An alert that a driven command opens during the set-up runs its own event loop until someone answers
    // it: meanwhile a stand-in of the last step keeps the run's end on time. A set-up that returns drops it.
    std::optional<Timers::ID> standIn;
    if (paths_.capture) {
        after(end, last);
        standIn = started_.back();
    }
    if (UiCapture::isScenario(name)) host.runScenario(name);
    host.clearEdited();
    if (!paths_.capture || ended_) return;
    timers_.stop(*standIn);
    std::erase(started_, *standIn);
    // The end counts from the end of the set-up, so the scenario's own steps come first however long it took.
    after(end, last);
}

}  // namespace qv
