// The script library's functions with their argument counts, and the refusals that name them.
#include "scripting/ScriptFunctions.h"

#include <nlohmann/json.hpp>

#include "document/Utf8.h"
#include "platform/CAMError.h"
#include "platform/LocPlural.h"

namespace qv {

// The table is built on the first call and lives until the program ends, so references into it
// stay valid. Its names are views of string literals, which live as long.
const std::vector<ScriptFunction>& scriptFunctions() {
    constexpr int any = ScriptFunction::anyMany;
    using enum ArgumentKind;
    // Each row gives the name, the most arguments, the position of the id argument, then the
    // arguments. In "operation" the 3 is the limit and the 1 points at "ids", the second argument.
    // "machining3d" has -1 there because its first argument is a model number, not an object id. A
    // changed argument list needs its limit and id position changed with it.
    static const std::vector<ScriptFunction> table = {
        {"print", any},
        {"layer", 2, -1, {{"nazwa", text}, {"kolor", colour}}},
        {"rect", 5, -1, {{"x", number}, {"y", number}, {"w", number}, {"h", number}, {"opcje", options}}},
        {"circle", 3, -1, {{"cx", number}, {"cy", number}, {"d", number}}},
        {"polyline", 2, -1, {{"punkty", points}, {"opcje", options}}},
        {"polygon", 1, -1, {{"punkty", points}}},
        {"regularPolygon", 5, -1, {{"cx", number}, {"cy", number}, {"r", number}, {"n", number}, {"opcje", options}}},
        {"slot", 5, -1, {{"x1", number}, {"y1", number}, {"x2", number}, {"y2", number}, {"szer", number}}},
        {"text", 2, -1, {{"tekst", text}, {"opcje", options}}},
        {"move", 3, 0, {{"ids", ids}, {"dx", number}, {"dy", number}}},
        {"copy", 3, 0, {{"ids", ids}, {"dx", number}, {"dy", number}}},
        {"rotate", 3, 0, {{"ids", ids}, {"kąt", number}, {"opcje", options}}},
        {"scale", 3, 0, {{"ids", ids}, {"k", number}, {"opcje", options}}},
        {"mirror", 2, 0, {{"ids", ids}, {"opcje", options}}},
        {"offset", 2, 0, {{"ids", ids}, {"odległość", number}}},
        {"stock", 1, -1, {{"opcje", options}}},
        {"extrude", 2, 0, {{"ids", ids}, {"opcje", options}}},
        {"operation", 3, 1, {{"rodzaj", choice}, {"ids", ids}, {"opcje", options}}},
        {"vcarve", 2, 0, {{"ids", ids}, {"opcje", options}}},
        {"machining3d", 2, -1, {{"id", model}, {"opcje", options}}},
        {"outline", 1, 0, {{"id", id}}},
        {"layerShapes", 1, -1, {{"nazwa", text}}},
        {"bounds", 1, -1, {{"punkty", points}}},
        {"polyDistance", 3, -1, {{"punkty", points}, {"x", free}, {"y", free}}},
        {"insidePolygon", 3, -1, {{"punkty", points}, {"x", free}, {"y", free}}},
        {"lowestY", 2, -1, {{"punkty", points}, {"x", free}}},
        {"clamp", 3, -1, {{"v", free}, {"a", free}, {"b", free}}},
        {"lerp", 3, -1, {{"a", free}, {"b", free}, {"t", free}}},
        {"smoothstep", 3, -1, {{"a", free}, {"b", free}, {"x", free}}},
        {"seed", 1, -1, {{"n", free}}},
        {"noise", 2, -1, {{"x", free}, {"y", free}}},
        {"fbm", 3, -1, {{"x", free}, {"y", free}, {"oktawy", free}}},
        {"surface", 1, -1, {{"opcje", options}}},
    };
    return table;
}

// A linear search by exact, case-sensitive name; the result refers to the row in the static table,
// not to a copy.
const ScriptFunction& scriptFunction(std::string_view name) {
    for (const ScriptFunction& function : scriptFunctions())
        if (function.name == name) return function;
    // A string literal is never null, so its negation is always false and the text serves as the
    // assertion's message.
    QV_ASSERT(!"a script function the table lacks");
    return scriptFunctions().front();
}

// Each refusal is formatted here with a marker in place of the count given, then cut in two around
// it. For "layer" the entry holds the name, 2, the text up to "podano " and the final ".", so the
// script side has only to put the actual count between the two texts.
std::string argumentLimits() {
    // Marks where the count given goes in the Polish text, which the call fills in.
    static constexpr std::string_view given = "\x01";
    nlohmann::json limits = nlohmann::json::array();
    for (const ScriptFunction& function : scriptFunctions()) {
        // The limit here would be -1, which is a flag and not a count.
        if (function.most == ScriptFunction::anyMany) continue;
        const std::string refusal =
            Loc::counted("%@: przyjmuje najwyżej {%@ argument|%@ argumenty|%@ argumentów|%@ argumentu}, podano %@.",
                         {std::string(function.name), std::to_string(function.most), std::string(given)});
        const size_t at = refusal.find(given);
        QV_ASSERT(at != std::string::npos);
        // A braced list of four values becomes a nested JSON array, so their order is what
        // __limitArguments receives.
        limits.push_back({function.name, function.most, refusal.substr(0, at), refusal.substr(at + given.size())});
    }
    // Dumping as JSON quotes and escapes the texts, so they can stand as literals in the script.
    return "__limitArguments(" + limits.dump() + ");\n";
}

std::string notANumberMessage(std::string_view function, std::string_view argument, const std::string& shown) {
    return std::string(function) + ": argument „" + std::string(argument) + "” musi być liczbą skończoną, a jest " + shown + ".";
}

// The id goes through shortText first, while the function's name is put in whole.
std::string noObjectMessage(std::string_view function, std::string_view id) {
    return std::string(function) + ": nie ma obiektu " + shortText(id) + ".";
}

}  // namespace qv
