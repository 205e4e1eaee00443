// The native functions of one script run: the bridge between the script's JavaScript context and the
// project it edits.
#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "scripting/ScriptContour.h"
#include "scripting/ScriptOptions.h"
#include "tools/ToolLibrary.h"

namespace qv {

class CAMCancellation;
class FontSession;
class Project;
class ReliefCache;

// One run's bridge. The natives reach it through the context's global object, which does not own it;
// the runner keeps it alive until the context is gone.
class ScriptAPI {
public:
    using Clock = std::chrono::steady_clock;
    // The values of an option object as the natives read them.
    using Dict = OptionValues;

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

    // Registers the 27 native functions as globals of the context.
    void install();

    // The tool with that number; none for a tool the run's library lacks.
    std::optional<ToolEntry> tool(std::int64_t number) const;

    // Turns the options into the 3D machining settings of the model, validated, stores them and computes
    // the model's programs as the 3D export will (Machining3D::modelPrograms). Throws CAMError: an option
    // the check refuses (CheckedOptions, as the function "machining3d"), a tool number the library lacks
    // given without its diameter, a pass whose library tool is not its cutter (another diameter, ball or
    // flat end), a tool number the project gives another cutter, no such model, the settings' own refusal
    // or the job's, laid on the option at fault (machiningOptionFor) or, when the cause lies in the model,
    // on the argument "id"; programs that with those of the other models this run computed would take the
    // project's 3D export past its move limit, laid on the step-over of the pass with the most moves; the
    // stored settings stay as they were then.
    void applyMachining(std::int64_t model, const Dict& options);
    // The same with options already checked as the function "machining3d".
    void applyMachining(std::int64_t model, const CheckedOptions& options);
    // The passes a model is machined with as it stands (its stored settings, the defaults without any) cut
    // with the library's tools of their numbers and give no number a second cutter in the project. Throws
    // CAMError as applyMachining does, naming the tool number option of the pass at fault.
    void requireMachiningCutters(std::int64_t model, const CheckedOptions& options);

    // Contours registered during the run; a handle is an index.
    std::vector<ScriptContour> polygons;
    // A native function gave up at the time limit, or because the run was cancelled.
    bool timedOut = false;
    bool cancelled = false;

    // The number value of an argument of the function; CAMError notANumberMessage for another kind or a
    // number that is not finite.
    double num(JSValueRef value, std::string_view function, std::string_view argument) const;
    // The text of an argument of the function as the script language converts it (String(v)); CAMError
    // naming both for a text holding a lone surrogate, which a project file cannot hold.
    std::string text(JSValueRef value, std::string_view function, std::string_view argument) const;
    // A script value as a refusal shows it: 2.5, "abc", NaN, undefined, null, array …
    std::string shown(JSValueRef value);

    Project& project() { return p_; }
    const ToolSnapshot& tools() const { return tools_; }
    ReliefCache& reliefs() { return reliefs_; }
    double stockThickness() const { return stockThickness_; }

private:
    friend struct ScriptNativeBodies;

    // Throws CAMError once the run was cancelled ("Przerwano.") or the deadline has passed (the time-limit
    // message); loops over items call it.
    void checkDeadline();
    // Whether the run was cancelled or its deadline has passed: what checkDeadline throws for.
    bool stopped() const;
    // The own keys and values of an object value (a key whose value is undefined counts as not given);
    // the objects among the values get their keys too when `depth` is above 0. A key or a text value
    // holding a lone surrogate is refused naming the function and the key (after `prefix`).
    Dict dict(JSValueRef value, std::string_view function, const std::string& prefix = "", int depth = 1);
    // The checked options of one call of the function: none for undefined; CAMError naming the function
    // for a value that is not a plain object, and CheckedOptions' refusals.
    CheckedOptions options(std::string_view function, JSValueRef value);
    // A value that is neither a number, a boolean nor a text, as an option value.
    OptionValue other(JSValueRef value, std::string_view function, const std::string& prefix, int depth);
    // The elements of an array-like value as texts, duplicates collapsed; each names an object of the
    // project, else CAMError noObjectMessage for the function (one whose ids argument scriptFunctions gives).
    std::set<std::string> ids(std::string_view function, JSValueRef value);
    // One id given as text, naming an object of the project; the same refusal.
    std::string id(std::string_view function, JSValueRef value);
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
    // The font names whose substitute face the run has reported.
    std::set<std::string> fontsReported_;
    // The fonts of the run's texts, each name resolved once.
    std::shared_ptr<FontSession> fonts_;
    // The moves of each model's programs as the run last computed them (applyMachining): what the model
    // adds to the project's 3D export, while the run keeps its settings.
    std::map<std::int64_t, std::size_t> modelMoves_;
};

// The option of machining3d a refusal of a 3D setting is laid on (the setting by its key in the settings
// record, machining3DKeys()): of the options that set it, the first the call gave, else the first of them.
std::string_view machiningOptionFor(std::string_view setting, const CheckedOptions& options);

}  // namespace qv
