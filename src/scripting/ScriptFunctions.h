// The functions of the script library as a script calls them: how many arguments each takes and which of
// them names objects by id.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct ScriptFunction {
    std::string_view name;
    // The most arguments it takes; anyMany for a function that takes any number (print).
    int most;
    // The argument (from 0) that names objects by id: a list of ids, or one id (outline); none: -1.
    int ids = -1;

    static constexpr int anyMany = -1;
};

// Every function of the library, in the library's order.
const std::vector<ScriptFunction>& scriptFunctions();
// The function of that name; an assertion for a name the table lacks.
const ScriptFunction& scriptFunction(std::string_view name);

// The script text, run after the library, that makes each of its functions refuse more arguments than it
// takes: "<function>: przyjmuje najwyżej <n> argumenty, podano <m>.".
std::string argumentLimits();

// The refusal of an id that names no object, for the function given it: "<function>: nie ma obiektu <id>.".
std::string noObjectMessage(std::string_view function, std::string_view id);

}  // namespace qv
