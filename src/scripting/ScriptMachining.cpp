// The 3D machining options of a script: tool numbers fill in the tool data, explicit options go on top,
// the settings are stored for the model and read back as given, and the job is computed as the export
// computes it before it is kept.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "camsetup/LibraryCutter.h"
#include "camsetup/ToolNumbers.h"
#include "platform/CAMError.h"
#include "scripting/ScriptAPI.h"
#include "scripting/ScriptNativeBodies.h"
#include "threed/Machining3D.h"
#include "threed/Machining3DSettings.h"
#include "threed/ModelPrograms.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"
#include "tools/ToolLibrary.h"

namespace qv {

namespace {

using S = Machining3DSettings;

// A number option, the setting it gives and the pass that uses it (none: every pass).
struct NumberOption {
    std::string_view key;
    double S::*field;
    bool S::*pass;
};
constexpr NumberOption kNumbers[] = {
    {"roughDiameter", &S::roughDiameter, &S::roughing}, {"stepDown", &S::stepDown, &S::roughing},
    {"roughStepOver", &S::roughStepOver, &S::roughing}, {"allowance", &S::allowance, &S::roughing},
    {"ramp", &S::rampAngle, &S::roughing},              {"finishDiameter", &S::finishDiameter, &S::finishing},
    {"finishStepOver", &S::finishStepOver, &S::finishing}, {"restDiameter", &S::restDiameter, &S::rest},
    {"restStepOver", &S::restStepOver, &S::rest},       {"restStepDown", &S::restStepDown, &S::rest},
    {"clearance", &S::clearance, nullptr},
};

// The other options that belong to one pass.
constexpr std::pair<std::string_view, bool S::*> kPassOptions[] = {
    {"roughTool", &S::roughing}, {"finishTool", &S::finishing}, {"finishBall", &S::finishing},
    {"direction", &S::finishing}, {"restTool", &S::rest},
};

// The options of machining3d that set each setting of the settings record (by the record's key): a
// refusal of the setting is laid on the first of them the call gave, else on the first. Tools set their
// pass's diameter, step-overs, layer, ball flag, feeds and spindle speed.
struct SettingOptions {
    std::string_view setting;
    std::string_view first, second = {};
};
constexpr SettingOptions kSettingOptions[] = {
    {"rough", "rough"},         {"rT", "roughTool"},       {"rD", "roughDiameter", "roughTool"},
    {"rBall", "roughTool"},     {"down", "stepDown", "roughTool"}, {"rOver", "roughStepOver", "roughTool"},
    {"allow", "allowance"},     {"rF", "roughTool"},       {"rPl", "roughTool"},
    {"rS", "roughTool"},        {"ramp", "ramp"},          {"finish", "finish"},
    {"fT", "finishTool"},       {"fD", "finishDiameter", "finishTool"}, {"fBall", "finishBall", "finishTool"},
    {"fOver", "finishStepOver", "finishTool"}, {"dir", "direction"}, {"fF", "finishTool"},
    {"fPl", "finishTool"},      {"fS", "finishTool"},      {"clear", "clearance"},
    {"inside", "inside"},       {"rest", "rest"},          {"xT", "restTool"},
    {"xD", "restDiameter", "restTool"}, {"xBall", "restTool"}, {"xOver", "restStepOver", "restTool"},
    {"xDown", "restStepDown", "restTool"}, {"xThr", "rest"}, {"xF", "restTool"},
    {"xPl", "restTool"},        {"xS", "restTool"},
};

// The keys of one pass: its tool number, diameter and ball end (finishing alone has that key), the option
// that switches it on, and the settings' tool number field.
struct PassKeys {
    Machining3DPass pass;
    std::string_view tool, diameter, ball, on;
    int S::*number;
};
constexpr PassKeys kPassKeys[] = {
    {Machining3DPass::roughing, "roughTool", "roughDiameter", {}, "rough", &S::roughTool},
    {Machining3DPass::finishing, "finishTool", "finishDiameter", "finishBall", "finish", &S::finishTool},
    {Machining3DPass::rest, "restTool", "restDiameter", {}, "rest", &S::restTool},
};

const PassKeys& keysOf(Machining3DPass pass) {
    for (const PassKeys& keys : kPassKeys)
        if (keys.pass == pass) return keys;
    QV_ASSERT(!"a pass without keys");
    return kPassKeys[0];
}

// The on/off options of machining3d and the settings they give.
constexpr std::pair<std::string_view, bool S::*> kFlags[] = {
    {"rough", &S::roughing}, {"finish", &S::finishing}, {"rest", &S::rest}, {"finishBall", &S::finishBall},
    {"inside", &S::stayInside}};

// The value an option of machining3d stands for in the settings, as the call would show it.
OptionValue settingValue(std::string_view key, const S& m) {
    for (const NumberOption& option : kNumbers)
        if (option.key == key) return m.*option.field;
    for (const PassKeys& keys : kPassKeys)
        if (keys.tool == key) return static_cast<double>(m.*keys.number);
    for (const auto& [name, field] : kFlags)
        if (name == key) return m.*field;
    QV_ASSERT(key == "direction");
    return m.direction;
}

// A refusal of the job, laid on the option at fault ("<function>: opcja „key” = value — reason"): the
// option that sets the setting it lies in; one that lies in the model names the model.
[[noreturn]] void refuseJob(const CheckedOptions& options, std::int64_t model, const S& m, const CAMError& error) {
    if (const auto* refusal = dynamic_cast<const Machining3DRefusal*>(&error)) {
        const std::string_view key = machiningOptionFor(refusal->setting(), options);
        ScriptRefusal::option(options.caller(), options.keyName(key),
                              options.has(key) ? options.shown(key) : settingValue(key, m).shown(), error.message());
    }
    if (options.caller() == "machining3d")
        ScriptRefusal::argument("machining3d", "id", std::to_string(model), error.message());
    throw CAMError(options.caller() + ": " + error.message(), error.names());
}

// The option that switches a pass on and off.
std::string_view passKey(bool S::*pass) {
    return pass == &S::roughing ? "rough" : pass == &S::finishing ? "finish" : "rest";
}

// A value given for a pass that the settings leave off would be stored and never used: refused.
void requirePassOn(const CheckedOptions& options, const S& m, std::string_view key, bool S::*pass) {
    if (pass && !(m.*pass) && options.has(key))
        throw CAMError(options.caller() + ": opcja „" + options.keyName(key) + "” działa tylko przy „" +
                       options.keyName(passKey(pass)) + ": true”, a ta obróbka jest wyłączona.");
}

// A pass's step-over is at most its cutter's diameter; the key named is the one the call gave.
void requireStepOverWithin(const CheckedOptions& options, bool on, std::string_view overKey, double over,
                           std::string_view diameterKey, double diameter) {
    if (!on || over <= diameter) return;
    const std::string_view key = options.has(overKey) || !options.has(diameterKey) ? overKey : diameterKey;
    throw CAMError(options.caller() + ": opcja „" + options.keyName(key) + "” = " + shownNumber(key == overKey ? over : diameter) +
                   " — krok boczny " + shownNumber(over) + " mm może być najwyżej średnicą frezu (" +
                   shownNumber(diameter) + " mm).");
}

// A library tool fills its pass in: number, feeds and spindle, ball flag and diameter, and the step-over
// (and step-down where the pass has one) from the tool's own diameter.
void fillPass(S& m, Machining3DPass pass, const ToolEntry& tool) {
    const bool ball = tool.profile == "BallNose";
    const int number = static_cast<int>(tool.number);
    switch (pass) {
    case Machining3DPass::roughing:
        std::tie(m.roughTool, m.roughFeed, m.roughPlunge, m.roughSpindle, m.roughBall, m.roughDiameter) =
            std::tuple(number, tool.feed, tool.plunge, tool.spindle, ball, tool.diameter);
        m.stepDown = tool.depthPerPass;
        m.roughStepOver = tool.diameter * tool.stepOver;
        break;
    case Machining3DPass::finishing:
        std::tie(m.finishTool, m.finishFeed, m.finishPlunge, m.finishSpindle, m.finishBall, m.finishDiameter) =
            std::tuple(number, tool.feed, tool.plunge, tool.spindle, ball, tool.diameter);
        m.finishStepOver = tool.diameter * 0.1;
        break;
    case Machining3DPass::rest:
        std::tie(m.restTool, m.restFeed, m.restPlunge, m.restSpindle, m.restBall, m.restDiameter) =
            std::tuple(number, tool.feed, tool.plunge, tool.spindle, ball, tool.diameter);
        m.restStepOver = tool.diameter * 0.1;
        m.restStepDown = tool.depthPerPass;
        break;
    }
}

// The key a refusal about a pass's cutter names: of those the call gave, the first in `order`; the pass's
// tool number when it gave none of them (the value the settings already hold).
std::pair<std::string_view, std::string> blamedKey(const CheckedOptions& options, const PassKeys& keys, const S& m,
                                                   std::initializer_list<std::string_view> order) {
    for (std::string_view key : order)
        if (!key.empty() && options.has(key)) return {key, options.shown(key)};
    return {keys.tool, std::to_string(m.*keys.number)};
}

// A pass cuts with the library's tool of its number when the library has one: its ball or flat end and its
// diameter. The refusal names the key the call gave that makes the difference.
void requireLibraryCutters(const CheckedOptions& options, const S& m, const ToolSnapshot& tools) {
    for (const PassCutter& cutter : machining3DCutters(m)) {
        const std::optional<CutterMismatch> mismatch = libraryCutterMismatch(cutter.cutter, tools);
        if (!mismatch) continue;
        const PassKeys& keys = keysOf(cutter.pass);
        const std::string_view differs = mismatch->fault == CutterFault::diameter ? keys.diameter : keys.ball;
        const auto [key, shown] = blamedKey(options, keys, m, {differs, keys.tool, keys.diameter, keys.ball, keys.on});
        ScriptRefusal::option(options.caller(), options.keyName(key), shown,
                              cutterMismatchReason(*mismatch, cutter.cutter, [](double x) { return shownNumber(x); }));
    }
}

// One number names one cutter in the whole project: each pass that is on against the project's other
// cutters and the passes before it, by diameter and by ball or flat end.
void requireOneCutterPerNumber(const CheckedOptions& options, const S& m, std::int64_t model, const std::string& name,
                               const std::vector<ToolUse>& projectUses) {
    std::vector<ToolUse> uses = projectUses;
    std::erase_if(uses, [model](const ToolUse& use) { return use.threeD && use.model == model; });
    for (const PassCutter& cutter : machining3DCutters(m)) {
        const PassKeys& keys = keysOf(cutter.pass);
        const ToolUse use{cutter.cutter.number, cutter.cutter.diameter, cutter.cutter.profile, std::nullopt,
                          name, true, true, model, nullptr, 0, cutter.pass};
        if (const std::optional<ToolUse> clash = toolClash(uses, use)) {
            const auto [key, shown] = blamedKey(options, keys, m, {keys.tool, keys.diameter, keys.ball});
            ScriptRefusal::toolClash(options.caller(), options.keyName(key), shown, *clash, use);
        }
        uses.push_back(use);
    }
    // Tool 0 changes no tool: the 3D export runs the passes model by model.
    const std::optional<KeptCutterClash> clash = modelKeptCutterClash(projectUses, model, name, m);
    if (!clash) return;
    const PassKeys& keys = keysOf(modelPassOf(*clash, model));
    const auto [key, shown] = blamedKey(options, keys, m, {keys.tool, keys.diameter, keys.ball});
    ScriptRefusal::keptCutter(options.caller(), options.keyName(key), shown, *clash);
}

// Both checks of the passes' cutters: the library's tools of their numbers, then one cutter per number in
// the project.
void requirePassCutters(const CheckedOptions& options, const S& m, const ReliefModel& model, const ToolSnapshot& tools,
                        const Project& project) {
    requireLibraryCutters(options, m, tools);
    requireOneCutterPerNumber(options, m, model.id, model.name, projectToolUses(project));
}

// The project's model with that id, among its models.
std::vector<ReliefModel>::const_iterator requiredModel(const std::vector<ReliefModel>& models, std::int64_t model) {
    const auto found = std::find_if(models.begin(), models.end(), [&](const ReliefModel& m) { return m.id == model; });
    if (found == models.end()) throw CAMError("machining3d: nie ma modelu " + std::to_string(model) + ".");
    return found;
}

// The moves of a model's programs (made for the settings: one program per pass that is on, roughing,
// finishing, rest, the rest's left out when it has nothing to cut) and the step-over of the pass that holds
// the most of them.
std::pair<std::size_t, const char*> movesOf(const S& m, const std::vector<NCProgram>& programs) {
    std::vector<const char*> stepOvers;
    for (Machining3DPass pass : machining3DPasses)
        if (passOn(m, pass)) stepOvers.push_back(passRecordKeys(pass).stepOver);
    QV_ASSERT(programs.size() <= stepOvers.size());
    std::size_t total = 0, most = 0;
    const char* key = stepOvers.empty() ? passRecordKeys(Machining3DPass::finishing).stepOver : stepOvers.front();
    for (std::size_t k = 0; k < programs.size(); ++k) {
        total += programs[k].moves.size();
        if (programs[k].moves.size() > most) most = programs[k].moves.size(), key = stepOvers[k];
    }
    return {total, key};
}

}  // namespace

std::string_view machiningOptionFor(std::string_view setting, const CheckedOptions& options) {
    for (const SettingOptions& each : kSettingOptions) {
        if (each.setting != setting) continue;
        return !options.has(each.first) && !each.second.empty() && options.has(each.second) ? each.second : each.first;
    }
    QV_ASSERT(!"a setting no option of machining3d sets");
    return {};
}

void ScriptAPI::applyMachining(std::int64_t model, const Dict& given) {
    applyMachining(model, CheckedOptions("machining3d", given));
}

void ScriptAPI::requireMachiningCutters(std::int64_t model, const CheckedOptions& options) {
    const std::vector<ReliefModel> models = models3D(p_);
    const auto found = requiredModel(models, model);
    requirePassCutters(options, machining3D(p_, model), *found, tools_, p_);
}

void ScriptAPI::applyMachining(std::int64_t model, const CheckedOptions& options) {
    const std::vector<ReliefModel> models = models3D(p_);
    const auto found = requiredModel(models, model);
    Machining3DSettings m = machining3D(p_, model);
    // A tool number names a flat or ball end mill of the library (the cutters 3D passes are computed for),
    // whose data fill the pass in; a number the library lacks is the cutter the call gives, whose diameter
    // is needed. Any other number is refused naming the key: a number is never dropped.
    for (const PassKeys& keys : kPassKeys) {
        const std::optional<std::int64_t> number = options.tool(keys.tool);
        if (!number) continue;
        const std::string shown = std::to_string(*number);
        const std::optional<ToolEntry> entry = tool(*number);
        if (!entry) {
            if (!options.has(keys.diameter))
                ScriptRefusal::option(options.caller(), options.keyName(keys.tool), shown,
                                      missingCutterMessage(*number, options.keyName(keys.diameter)));
            m.*keys.number = static_cast<int>(*number);
            continue;
        }
        if (entry->profile != "EndMill" && entry->profile != "BallNose")
            ScriptRefusal::option(options.caller(), options.keyName(keys.tool), shown,
                                  "T" + shown + " w bibliotece narzędzi to " + ToolEntry::profileName(entry->profile) +
                                      "; obróbka 3D tnie frezem płaskim albo kulistym.");
        fillPass(m, keys.pass, *entry);
    }
    for (const auto& [key, flag] : kFlags) options.set(key, m.*flag);
    if (auto direction = options.text("direction")) m.direction = *direction;
    for (const NumberOption& option : kNumbers) {
        options.set(option.key, m.*option.field);
        requirePassOn(options, m, option.key, option.pass);
    }
    for (const auto& [key, pass] : kPassOptions) requirePassOn(options, m, key, pass);
    requireStepOverWithin(options, m.roughing, "roughStepOver", m.roughStepOver, "roughDiameter", m.roughDiameter);
    requireStepOverWithin(options, m.finishing, "finishStepOver", m.finishStepOver, "finishDiameter", m.finishDiameter);
    requireStepOverWithin(options, m.rest, "restStepOver", m.restStepOver, "restDiameter", m.restDiameter);
    if (m.rest && options.has("restDiameter") && !m.restSmallerThanPrevious())
        throw CAMError(options.caller() + ": opcja „" + options.keyName("restDiameter") + "” = " + shownNumber(m.restDiameter) +
                       " musi być mniejsza niż średnica poprzedniego frezu (" + shownNumber(m.previousDiameter()) + " mm).");
    requirePassCutters(options, m, *found, tools_, p_);
    try {
        m.validate();
    } catch (const CAMError& error) {
        refuseJob(options, model, m, error);
    }
    // The job is computed as the export and the audit compute it, from the record as stored: settings the
    // model cannot be machined with are refused here and not kept, never found out when the project is
    // exported.
    const Machining3D::Cancelled stopped = [this] { return this->stopped(); };
    allOrNothing(p_, [&] {
        setMachining3D(p_, m, model);
        // The record as the program reads it holds every value as the call gave it.
        const Machining3DSettings stored = machining3D(p_, model);
        for (const NumberOption& option : kNumbers)
            if (options.has(option.key))
                requireStoredAsGiven(options.caller(), options.keyName(option.key), m.*option.field, stored.*option.field);
        std::size_t moves = 0;
        try {
            const std::vector<NCProgram> programs = Machining3D::modelPrograms(p_, reliefs_, *found, stopped);
            const auto [total, stepOver] = movesOf(m, programs);
            moves = total;
            // The 3D export joins the programs of every model into one, under the limit of one run. The
            // other models are counted as this run last computed them; one it has not computed (kept from
            // before the run, or machined with the defaults) is left to the audit, which computes it.
            std::size_t others = 0;
            for (const ReliefModel& other : models)
                if (const auto known = modelMoves_.find(other.id); other.id != model && known != modelMoves_.end())
                    others += known->second;
            if (moves + others > Machining3D::maxMoves)
                throw Machining3DRefusal(stepOver, "Modele 3D projektu razem przekroczyłyby limit 2 000 000 ruchów "
                                                   "eksportu 3D (ten model: " + std::to_string(moves) +
                                                       ", pozostałe: " + std::to_string(others) +
                                                       ") — zwiększ krok boczny albo przyrost głębokości albo "
                                                       "wyłącz któreś przejście.");
        } catch (const CAMError& error) {
            if (stopped()) checkDeadline();
            refuseJob(options, model, m, error);
        }
        modelMoves_[model] = moves;
    });
}

}  // namespace qv
