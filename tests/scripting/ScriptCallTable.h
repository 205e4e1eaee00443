// The script functions that take an option object, one call of each, and the keys they read: the table
// the option and refusal tests walk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "camsetup/VCarveJobs.h"
#include "document/NcNumber.h"
#include "document/Project.h"
#include "scripting/ScriptOptions.h"
#include "threed/ExtrudeFeature.h"
#include "threed/Machining3DSettings.h"
#include "threed/Models3D.h"
#include "threed/StockSetup.h"

namespace qv::test {

// One call of each script function that takes an option object, OPTS standing for the object. The calls
// run after `r` (a 10 × 10 rectangle) and `m` (a surface model) were made.
struct FunctionCall {
    std::string_view function;
    std::string call;
};
inline const FunctionCall kCalls[] = {
    {"rect", "rect(0, 0, 10, 10, OPTS)"},
    {"polyline", "polyline([[0, 0], [10, 0], [10, 10]], OPTS)"},
    {"regularPolygon", "regularPolygon(5, 5, 3, 6, OPTS)"},
    {"text", "text('A', OPTS)"},
    {"rotate", "rotate(r, 30, OPTS)"},
    {"scale", "scale(r, 2, OPTS)"},
    {"mirror", "mirror(r, OPTS)"},
    {"stock", "stock(OPTS)"},
    {"extrude", "extrude(r, OPTS)"},
    {"operation", "operation('profile', r, OPTS)"},
    {"vcarve", "vcarve(r, OPTS)"},
    {"surface", "surface(Object.assign({ width: 20, height: 20, cell: 2, z: () => -1 }, OPTS))"},
    {"machining3d", "machining3d(m, OPTS)"},
};

// The table's call of the function; none when the table lacks it.
inline const FunctionCall* callOf(std::string_view function) {
    for (const FunctionCall& c : kCalls)
        if (c.function == function) return &c;
    return nullptr;
}

// What a project holds, counted; a refused call leaves every count as it was.
inline std::string holdings(Project& project) {
    std::string out = "shapes " + std::to_string(project.shapes().size()) + ", extrusions " +
                      std::to_string(extrudes(project).size()) + ", operations " +
                      std::to_string(project.operations().size()) + ", V-carve " +
                      std::to_string(vcarveJobs(project).size()) + ", models " + std::to_string(models3D(project).size());
    const StockSetup stock = stockSetup(project, unsetStockThickness);
    out += ", stock " + ncNumber(stock.thickness) + "/" + ncNumber(stock.margin);
    for (const ReliefModel& model : models3D(project))
        out += machining3D(project, model.id) == Machining3DSettings{} ? ", default 3D" : ", own 3D";
    return out;
}

// One key of a function as a path of keys (a nested option object's keys after its own) and its kind.
struct KeyPath {
    std::vector<std::string> path;
    OptionKind kind;
    std::string name() const {
        std::string out;
        for (const std::string& key : path) out += (out.empty() ? "" : ".") + key;
        return out;
    }
    // The function's call (kCalls) with this key set to the value.
    std::string call(const FunctionCall& function, const std::string& value) const {
        std::string object = value;
        for (auto key = path.rbegin(); key != path.rend(); ++key) object = "{ " + *key + ": " + object + " }";
        std::string script = function.call;
        script.replace(script.find("OPTS"), 4, object);
        return script;
    }
};

// Every key the function reads, from its own key list, nested option objects' keys too.
inline std::vector<KeyPath> keyPaths(const ScriptFunctionOptions& spec) {
    std::vector<KeyPath> keys;
    for (const ScriptOption& option : spec.options) {
        keys.push_back({{std::string(option.key)}, option.kind});
        if (option.kind == OptionKind::options)
            for (const ScriptOption& inner : scriptOptionsOf(option.choices.at(0)).options)
                keys.push_back({{std::string(option.key), std::string(inner.key)}, inner.kind});
    }
    return keys;
}

}  // namespace qv::test
