// The run of a project script on this thread: a fresh JavaScript context with the natives and the
// library, the user's script under a wall-clock time limit, then the record of what it made and the
// stored script.
#include <JavaScriptCore/JavaScript.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <new>
#include <string>

#include "document/NcNumber.h"
#include "document/Project.h"
#include "platform/CAMCancellation.h"
#include "platform/CAMError.h"
#include "scripting/DesignScript.h"
#include "scripting/DesignScriptChild.h"
#include "scripting/JSValues.h"
#include "scripting/ScriptAPI.h"

// Exported by the engine's library but absent from its public headers (the configure step checks that the
// library has it): stops the scripts of a context group once they have run for the limit (seconds) and the
// callback answers true.
extern "C" void JSContextGroupSetExecutionTimeLimit(JSContextGroupRef group, double limit,
                                                    bool (*shouldTerminate)(JSContextRef, void*), void* context);

namespace qv::DesignScript {

namespace {

constexpr std::string_view kSourceURL = "file:///skrypt.js";

// The engine's execution time limit counts the processor time of one entry into the engine, so on its
// own it lets a starved process run far past the limit in wall-clock time. It is set to a short slice
// instead, and at the end of each slice terminate asks the wall clock, or sets the next slice.
constexpr double kSliceSeconds = 0.05;

struct WallClockLimit {
    std::chrono::steady_clock::time_point deadline;
    double slice = kSliceSeconds;
    const CAMCancellation* cancellation = nullptr;
    bool reached = false;
    bool cancelled = false;
};

bool terminate(JSContextRef ctx, void* limit);

void setSlice(JSContextGroupRef group, WallClockLimit& limit) {
    JSContextGroupSetExecutionTimeLimit(group, limit.slice, terminate, &limit);
}

bool terminate(JSContextRef ctx, void* limit) {
    auto* wall = static_cast<WallClockLimit*>(limit);
    if (wall->cancellation && wall->cancellation->isCancelled()) {
        wall->cancelled = true;
        return true;
    }
    if (std::chrono::steady_clock::now() >= wall->deadline) {
        wall->reached = true;
        return true;
    }
    setSlice(JSContextGetGroup(ctx), *wall);
    return false;
}

// The line of the user's script where the exception arose: its first frame in the user's file (the
// innermost frame may be a library function), else its "line" property, else "?".
std::string errorLine(JSContextRef ctx, JSValueRef exception) {
    if (!JSValueIsObject(ctx, exception)) return "?";
    try {
        JSValueRef stack = JS::property(ctx, exception, "stack");
        if (JSValueIsString(ctx, stack)) {
            const std::string text = JS::text(ctx, stack);
            const std::string marker = std::string(kSourceURL) + ":";
            if (size_t at = text.find(marker); at != std::string::npos) {
                size_t end = at + marker.size();
                while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
                if (end > at + marker.size()) return text.substr(at + marker.size(), end - at - marker.size());
            }
        }
        JSValueRef line = JS::property(ctx, exception, "line");
        if (!JSValueIsUndefined(ctx, line) && !JSValueIsNull(ctx, line)) {
            const std::string text = JS::text(ctx, line);
            if (!text.empty()) return text;
        }
    } catch (const JS::Thrown&) {
    }
    return "?";
}

// The engine's refusal of an allocation past its own limits (a string or an array that keeps doubling): a
// RangeError whose message is "Out of memory". The run then ends as at the memory bound.
bool outOfMemory(JSContextRef ctx, JSValueRef exception) {
    if (!JSValueIsObject(ctx, exception)) return false;
    try {
        return JS::text(ctx, JS::property(ctx, exception, "name")) == "RangeError" &&
               JS::text(ctx, JS::property(ctx, exception, "message")).starts_with("Out of memory");
    } catch (const JS::Thrown&) {
        return false;
    }
}

std::string exceptionText(JSContextRef ctx, JSValueRef exception) {
    try {
        const std::string text = JS::text(ctx, exception);
        return text.empty() ? "błąd" : text;
    } catch (const JS::Thrown&) {
        return "błąd";
    }
}

// The engine objects of one run, released on every path.
struct Engine {
    JSContextGroupRef group = nullptr;
    JSClassRef globalClass = nullptr;
    JSGlobalContextRef ctx = nullptr;
    ~Engine() {
        if (ctx) JSGlobalContextRelease(ctx);
        if (globalClass) JSClassRelease(globalClass);
        if (group) JSContextGroupRelease(group);
    }
};

}  // namespace

std::string timeLimitMessage(double seconds) {
    return "Skrypt przekroczył limit czasu (" + ncNumber(seconds) + " s) i został przerwany.";
}

std::string memoryLimitMessage(std::uint64_t bytes) {
    return "Skrypt przekroczył limit pamięci (" + ncNumber(static_cast<double>(bytes) / 1e9) +
           " GB) i został przerwany.";
}

ScriptRun run(const std::string& source, const std::optional<std::string>& path, Project& project,
              const ToolSnapshot& tools, ReliefCache& reliefs, const RunOptions& options) {
    ScriptRun result;
    if (options.cancellation && options.cancellation->isCancelled()) {
        result.error = std::string(cancelledMessage);
        return result;
    }
    try {
        // The run replaces both records: one that is refused is never silently replaced.
        stored(project);
        lastOutput(project);
    } catch (const CAMError& error) {
        result.error = error.what();
        return result;
    }
    if (options.program) return runInChild(source, path, project, tools, options);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    // The script's layer lasts exactly as long as the run, whatever ends it.
    struct LayerReset {
        Project& project;
        ~LayerReset() { project.targetLayer.reset(); }
    } layerReset{project};
    // The project as it was, put back when the run is stopped at its time limit.
    const std::string before = project.data();
    const bool wasChanged = project.changed(), wasAutosaveDirty = project.autosaveDirty;
    // A run that ends early leaves the project as it found it.
    const auto putBack = [&] {
        project.restoreSnapshot(before);
        project.setChanged(wasChanged);
        project.autosaveDirty = wasAutosaveDirty;
    };
    try {
        clearPrevious(project);
        const size_t operationsBefore = project.operations().size();
        project.targetLayer = TargetLayer{std::string(scriptLayer), "255,170,60"};

        const auto deadline = start + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(options.timeLimit));
        // Outlives the engine, which may ask it until the context is gone.
        WallClockLimit wallClock{deadline, std::min(options.timeLimit, kSliceSeconds), options.cancellation};
        Engine engine;
        engine.group = JSContextGroupCreate();
        JSClassDefinition definition = kJSClassDefinitionEmpty;
        definition.className = "global";
        if (engine.group) engine.globalClass = JSClassCreate(&definition);
        if (engine.globalClass) engine.ctx = JSGlobalContextCreateInGroup(engine.group, engine.globalClass);
        if (!engine.ctx) {
            result.error = "Nie można uruchomić silnika JavaScript.";
            return result;
        }
        const std::string limitMessage = timeLimitMessage(options.timeLimit);
        ScriptOutput collected;
        ScriptAPI api(project, engine.ctx, tools, reliefs, options.stockThickness, deadline, limitMessage,
                      options.cancellation);
        api.onShapes = [&](const std::vector<std::string>& ids) {
            collected.shapes.insert(collected.shapes.end(), ids.begin(), ids.end());
        };
        api.onLog = [&](const std::string& line) {
            if (result.log.size() < maxLogLines) result.log.push_back(line);
            else if (result.log.size() == maxLogLines) result.log.emplace_back(logTruncatedLine);
            else return;
            if (options.onLog) options.onLog(result.log.back());
        };
        api.onModel = [&](std::int64_t id) { collected.models.push_back(id); };
        api.onExtrude = [&](std::int64_t id) { collected.extrudes.push_back(id); };
        api.onVCarve = [&](std::int64_t id) { collected.vcarve.push_back(id); };
        JSObjectSetPrivate(JSContextGetGlobalObject(engine.ctx), &api);
        api.install();
        setSlice(engine.group, wallClock);

        JSValueRef exception = nullptr;
        const JS::String library(DesignScript::library());
        JSEvaluateScript(engine.ctx, library.get(), nullptr, nullptr, 1, &exception);
        if (exception) {
            result.log.clear();
            result.error = "Błąd w bibliotece skryptów: " + exceptionText(engine.ctx, exception);
            return result;
        }
        const JS::String script(source), url(kSourceURL);
        JSEvaluateScript(engine.ctx, script.get(), nullptr, url.get(), 1, &exception);
        const auto stopped = [&] {
            return wallClock.reached || wallClock.cancelled || api.timedOut || api.cancelled ||
                   (options.cancellation && options.cancellation->isCancelled());
        };
        // Reading the exception may run the script's getters, which the limit stops too.
        const bool overMemory = exception && !stopped() && outOfMemory(engine.ctx, exception);
        if (exception && !stopped() && !overMemory)
            result.error = "Linia " + errorLine(engine.ctx, exception) + ": " + exceptionText(engine.ctx, exception);
        JSObjectSetPrivate(JSContextGetGlobalObject(engine.ctx), nullptr);
        if (stopped() || overMemory) {
            // A cancelled run says so even when its limit passed meanwhile: the user asked for the stop.
            const bool cancelled = options.cancellation && options.cancellation->isCancelled();
            result.error = cancelled ? std::string(cancelledMessage)
                           : overMemory && !stopped() ? memoryLimitMessage(options.memoryLimit)
                                                      : limitMessage;
            putBack();
            result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
            return result;
        }

        project.reload();
        collected.operations = static_cast<std::int64_t>(project.operations().size()) -
                               static_cast<std::int64_t>(operationsBefore);
        result.output = collected;
        result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        appendOutputRecord(project, collected);
        store(source, path, project);
        project.setChanged(true);
        project.reload();
    } catch (const std::bad_alloc&) {
        // The program's own memory ran out on the script's behalf: the run ends as at the memory bound.
        result.error = memoryLimitMessage(options.memoryLimit);
        try {
            putBack();
        } catch (const std::exception&) {
            // Still no memory to read the project back: it keeps what the script made.
        }
    } catch (const std::exception& error) {
        // Only a failure of the program itself lands here; the run reports it like any error.
        result.error = error.what();
    }
    return result;
}

}  // namespace qv::DesignScript
