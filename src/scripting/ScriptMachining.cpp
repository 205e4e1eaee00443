// The 3D machining options of a script: tool numbers fill in the tool data, explicit options go on top,
// and the validated settings are stored for the model.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/CAMError.h"
#include "scripting/ScriptAPI.h"
#include "threed/Machining3DSettings.h"
#include "threed/Models3D.h"

namespace qv {

void ScriptAPI::applyMachining(std::int64_t model, const Dict& given) {
    applyMachining(model, CheckedOptions("machining3d", given));
}

void ScriptAPI::applyMachining(std::int64_t model, const CheckedOptions& options) {
    const std::vector<ReliefModel> models = models3D(p_);
    if (std::none_of(models.begin(), models.end(), [&](const ReliefModel& m) { return m.id == model; }))
        throw CAMError("machining3d: nie ma modelu " + std::to_string(model) + ".");
    Machining3DSettings m = machining3D(p_, model);
    // A tool number names a tool of the library, or the call is refused: a number is never dropped.
    auto libraryTool = [&](std::string_view key) -> std::optional<ToolEntry> {
        const std::optional<std::int64_t> number = options.tool(key);
        if (!number) return std::nullopt;
        auto entry = tool(*number);
        if (!entry)
            throw CAMError("machining3d: brak narzędzia T" + std::to_string(*number) + " w bibliotece (opcja „" +
                           std::string(key) + "”).");
        return entry;
    };
    // A tool of the library fills in its number, feeds and spindle, its ball flag and its diameter; the
    // step-overs come from the tool's own diameter.
    auto fromTool = [](const ToolEntry& tool, int& number, double& feed, double& plunge, double& spindle, bool& ball,
                       double& diameter) {
        number = static_cast<int>(tool.number);
        feed = tool.feed;
        plunge = tool.plunge;
        spindle = tool.spindle;
        ball = tool.profile == "BallNose";
        diameter = tool.diameter;
    };
    if (auto rough = libraryTool("roughTool")) {
        fromTool(*rough, m.roughTool, m.roughFeed, m.roughPlunge, m.roughSpindle, m.roughBall, m.roughDiameter);
        m.stepDown = rough->depthPerPass;
        m.roughStepOver = rough->diameter * rough->stepOver;
    }
    if (auto finish = libraryTool("finishTool")) {
        fromTool(*finish, m.finishTool, m.finishFeed, m.finishPlunge, m.finishSpindle, m.finishBall, m.finishDiameter);
        m.finishStepOver = finish->diameter * 0.1;
    }
    if (auto rest = libraryTool("restTool")) {
        fromTool(*rest, m.restTool, m.restFeed, m.restPlunge, m.restSpindle, m.restBall, m.restDiameter);
        m.restStepOver = rest->diameter * 0.1;
        m.restStepDown = rest->depthPerPass;
    }
    options.set("rough", m.roughing);
    options.set("roughDiameter", m.roughDiameter);
    options.set("stepDown", m.stepDown);
    options.set("roughStepOver", m.roughStepOver);
    options.set("allowance", m.allowance);
    options.set("ramp", m.rampAngle);
    options.set("finish", m.finishing);
    options.set("finishDiameter", m.finishDiameter);
    options.set("finishBall", m.finishBall);
    options.set("finishStepOver", m.finishStepOver);
    if (auto direction = options.text("direction")) m.direction = *direction;
    options.set("rest", m.rest);
    options.set("restDiameter", m.restDiameter);
    options.set("restStepOver", m.restStepOver);
    options.set("restStepDown", m.restStepDown);
    options.set("clearance", m.clearance);
    options.set("inside", m.stayInside);
    m.validate();
    setMachining3D(p_, m, model);
}

}  // namespace qv
