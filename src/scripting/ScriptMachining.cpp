// The 3D machining options of a script: tool numbers fill in the tool data, explicit options go on top,
// and the validated settings are stored for the model.
#include <algorithm>
#include <string>

#include "platform/CAMError.h"
#include "scripting/ScriptAPI.h"
#include "threed/Machining3DSettings.h"
#include "threed/Models3D.h"

namespace qv {

void ScriptAPI::applyMachining(std::int64_t model, const Dict& options) {
    const std::vector<ReliefModel> models = models3D(p_);
    if (std::none_of(models.begin(), models.end(), [&](const ReliefModel& m) { return m.id == model; }))
        throw CAMError("machining3d: nie ma modelu " + std::to_string(model) + ".");
    Machining3DSettings m = machining3D(p_, model);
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
    if (auto rough = tool(d(options, "roughTool"))) {
        fromTool(*rough, m.roughTool, m.roughFeed, m.roughPlunge, m.roughSpindle, m.roughBall, m.roughDiameter);
        m.stepDown = rough->depthPerPass;
        m.roughStepOver = rough->diameter * rough->stepOver;
    }
    if (auto finish = tool(d(options, "finishTool"))) {
        fromTool(*finish, m.finishTool, m.finishFeed, m.finishPlunge, m.finishSpindle, m.finishBall, m.finishDiameter);
        m.finishStepOver = finish->diameter * 0.1;
    }
    if (auto rest = tool(d(options, "restTool"))) {
        fromTool(*rest, m.restTool, m.restFeed, m.restPlunge, m.restSpindle, m.restBall, m.restDiameter);
        m.restStepOver = rest->diameter * 0.1;
        m.restStepDown = rest->depthPerPass;
    }
    set(options, "rough", m.roughing);
    set(options, "roughDiameter", m.roughDiameter);
    set(options, "stepDown", m.stepDown);
    set(options, "roughStepOver", m.roughStepOver);
    set(options, "allowance", m.allowance);
    set(options, "ramp", m.rampAngle);
    set(options, "finish", m.finishing);
    set(options, "finishDiameter", m.finishDiameter);
    set(options, "finishBall", m.finishBall);
    set(options, "finishStepOver", m.finishStepOver);
    if (auto direction = s(options, "direction")) m.direction = *direction;
    set(options, "rest", m.rest);
    set(options, "restDiameter", m.restDiameter);
    set(options, "restStepOver", m.restStepOver);
    set(options, "restStepDown", m.restStepDown);
    set(options, "clearance", m.clearance);
    set(options, "inside", m.stayInside);
    m.validate();
    setMachining3D(p_, m, model);
}

}  // namespace qv
