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
    auto ball = [](const ToolEntry& tool) { return tool.profile == "BallNose"; };
    if (auto rough = tool(d(options, "roughTool"))) {
        m.roughTool = static_cast<int>(rough->number);
        m.roughFeed = rough->feed;
        m.roughPlunge = rough->plunge;
        m.roughSpindle = rough->spindle;
        m.roughBall = ball(*rough);
        m.roughDiameter = rough->diameter;
        m.stepDown = rough->depthPerPass;
        m.roughStepOver = rough->diameter * rough->stepOver;
    }
    if (auto finish = tool(d(options, "finishTool"))) {
        m.finishTool = static_cast<int>(finish->number);
        m.finishFeed = finish->feed;
        m.finishPlunge = finish->plunge;
        m.finishSpindle = finish->spindle;
        m.finishBall = ball(*finish);
        m.finishDiameter = finish->diameter;
        m.finishStepOver = finish->diameter * 0.1;
    }
    if (auto rest = tool(d(options, "restTool"))) {
        m.restTool = static_cast<int>(rest->number);
        m.restFeed = rest->feed;
        m.restPlunge = rest->plunge;
        m.restSpindle = rest->spindle;
        m.restBall = ball(*rest);
        m.restDiameter = rest->diameter;
        m.restStepOver = rest->diameter * 0.1;
        m.restStepDown = rest->depthPerPass;
    }
    auto number = [&](const char* key, double& field) {
        if (auto v = d(options, key)) field = *v;
    };
    auto flag = [&](const char* key, bool& field) {
        if (auto v = b(options, key)) field = *v;
    };
    flag("rough", m.roughing);
    number("roughDiameter", m.roughDiameter);
    number("stepDown", m.stepDown);
    number("roughStepOver", m.roughStepOver);
    number("allowance", m.allowance);
    number("ramp", m.rampAngle);
    flag("finish", m.finishing);
    number("finishDiameter", m.finishDiameter);
    flag("finishBall", m.finishBall);
    number("finishStepOver", m.finishStepOver);
    if (auto direction = s(options, "direction")) m.direction = *direction;
    flag("rest", m.rest);
    number("restDiameter", m.restDiameter);
    number("restStepOver", m.restStepOver);
    number("restStepDown", m.restStepDown);
    number("clearance", m.clearance);
    flag("inside", m.stayInside);
    m.validate();
    setMachining3D(p_, m, model);
}

}  // namespace qv
