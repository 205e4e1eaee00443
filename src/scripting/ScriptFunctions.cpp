// The script library's functions with their argument counts, and the refusals that name them.
#include "scripting/ScriptFunctions.h"

#include <nlohmann/json.hpp>

#include "document/Utf8.h"
#include "platform/CAMError.h"
#include "platform/LocPlural.h"

namespace qv {

const std::vector<ScriptFunction>& scriptFunctions() {
    constexpr int any = ScriptFunction::anyMany;
    static const std::vector<ScriptFunction> table = {
        {"print", any},          {"layer", 2},        {"rect", 5},          {"circle", 3},         {"polyline", 2},
        {"polygon", 1},          {"regularPolygon", 5}, {"slot", 5},        {"text", 2},
        {"move", 3, 0},          {"copy", 3, 0},      {"rotate", 3, 0},     {"scale", 3, 0},       {"mirror", 2, 0},
        {"offset", 2, 0},        {"stock", 1},        {"extrude", 2, 0},    {"operation", 3, 1},   {"vcarve", 2, 0},
        {"machining3d", 2},      {"outline", 1, 0},   {"layerShapes", 1},   {"bounds", 1},         {"polyDistance", 3},
        {"insidePolygon", 3},    {"lowestY", 2},      {"clamp", 3},         {"lerp", 3},           {"smoothstep", 3},
        {"seed", 1},             {"noise", 2},        {"fbm", 3},           {"surface", 1},
    };
    return table;
}

const ScriptFunction& scriptFunction(std::string_view name) {
    for (const ScriptFunction& function : scriptFunctions())
        if (function.name == name) return function;
    QV_ASSERT(!"a script function the table lacks");
    return scriptFunctions().front();
}

std::string argumentLimits() {
    // Marks where the count given goes in the Polish text, which the call fills in.
    static constexpr std::string_view given = "\x01";
    nlohmann::json limits = nlohmann::json::array();
    for (const ScriptFunction& function : scriptFunctions()) {
        if (function.most == ScriptFunction::anyMany) continue;
        const std::string refusal =
            Loc::counted("%@: przyjmuje najwyżej {%@ argument|%@ argumenty|%@ argumentów|%@ argumentu}, podano %@.",
                         {std::string(function.name), std::to_string(function.most), std::string(given)});
        const size_t at = refusal.find(given);
        QV_ASSERT(at != std::string::npos);
        limits.push_back({function.name, function.most, refusal.substr(0, at), refusal.substr(at + given.size())});
    }
    return "__limitArguments(" + limits.dump() + ");\n";
}

std::string noObjectMessage(std::string_view function, std::string_view id) {
    return std::string(function) + ": nie ma obiektu " + shortText(id) + ".";
}

}  // namespace qv
