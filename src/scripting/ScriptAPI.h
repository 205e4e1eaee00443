// The native functions of one script run: the bridge between the script's JavaScript context and the
// project it edits.
#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "scripting/ScriptContour.h"
#include "tools/ToolLibrary.h"

namespace qv {

class CAMCancellation;
class Project;
class ReliefCache;

// One run's bridge. The natives reach it through the context's global object, which does not own it;
// the runner keeps it alive until the context is gone.
class ScriptAPI {
public:
    using Clock = std::chrono::steady_clock;
    // A value of an option object as the natives read it: a number, a boolean, a text, or anything else.
    using Value = std::variant<std::monostate, double, bool, std::string>;
    using Dict = std::map<std::string, Value>;

    // ctx may be null for a bridge used without a script (applyMachining). The natives look tools up in
    // tools, build the grids of the models they store in reliefs, and take stockThickness (mm) as the
    // stock of a project without a stock setup. Loops over items give up at the deadline and once the
    // token (none: never) is cancelled.
    ScriptAPI(Project& project, JSGlobalContextRef ctx, ToolSnapshot tools, ReliefCache& reliefs,
              double stockThickness, Clock::time_point deadline, std::string timeLimitMessage,
              const CAMCancellation* cancellation = nullptr);
    ScriptAPI(const ScriptAPI&) = delete;
    ScriptAPI& operator=(const ScriptAPI&) = delete;

    // Reports; each does nothing until the runner sets it.
    std::function<void(const std::vector<std::string>&)> onShapes = [](const std::vector<std::string>&) {};
    std::function<void(const std::string&)> onLog = [](const std::string&) {};
    std::function<void(std::int64_t)> onModel = [](std::int64_t) {};
    std::function<void(std::int64_t)> onExtrude = [](std::int64_t) {};
    std::function<void(std::int64_t)> onVCarve = [](std::int64_t) {};
    std::function<void()> onOperation = [] {};

    // Registers the 23 native functions as globals of the context.
    void install();

    // The option readers: a number (a boolean counts as 1 or 0), a boolean (a number counts, non-zero is
    // true), a text; none for a missing key or another kind.
    static std::optional<double> d(const Dict& options, const std::string& key);
    static std::optional<bool> b(const Dict& options, const std::string& key);
    static std::optional<std::string> s(const Dict& options, const std::string& key);
    // The option, when it is of the field's kind (as `d` and `b` read it), replaces the field's value.
    static void set(const Dict& options, const std::string& key, double& field);
    static void set(const Dict& options, const std::string& key, bool& field);
    // The tool with that number (fraction dropped); none for none, a number that is not finite or not
    // an integer in range, or a tool the run's library lacks.
    std::optional<ToolEntry> tool(std::optional<double> number) const;

    // Turns the options into the 3D machining settings of the model, validated, and stores them. Throws
    // CAMError: no such model, or the settings' own refusal (the stored settings stay then).
    void applyMachining(std::int64_t model, const Dict& options);

    // Contours registered during the run; a handle is an index.
    std::vector<ScriptContour> polygons;
    // A native function gave up at the time limit, or because the run was cancelled.
    bool timedOut = false;
    bool cancelled = false;

    Project& project() { return p_; }
    const ToolSnapshot& tools() const { return tools_; }
    ReliefCache& reliefs() { return reliefs_; }
    double stockThickness() const { return stockThickness_; }

private:
    friend struct ScriptNativeBodies;

    // Throws CAMError once the run was cancelled ("Przerwano.") or the deadline has passed (the time-limit
    // message); loops over items call it.
    void checkDeadline();
    // The number value of a script value; CAMError "<name> musi być liczbą." for another kind or a
    // number that is not finite.
    double num(JSValueRef value, std::string_view name) const;
    // The options of an object value; empty for anything else.
    Dict dict(JSValueRef value);
    // The elements of an array-like value as texts, duplicates collapsed.
    std::set<std::string> ids(JSValueRef value);
    // Reports one new shape and returns its id.
    std::string made(const std::string& id);

    Project& p_;
    JSGlobalContextRef ctx_;
    ToolSnapshot tools_;
    ReliefCache& reliefs_;
    double stockThickness_;
    Clock::time_point deadline_;
    std::string timeLimitMessage_;
    const CAMCancellation* cancellation_;
};

}  // namespace qv
