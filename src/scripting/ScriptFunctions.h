// The functions of the script library as a script calls them: how many arguments each takes and which of
// them names objects by id.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// What an argument of a library function takes.
enum class ArgumentKind {
    number,   // a finite number
    text,     // any text (a name, the letters of a text)
    choice,   // one of a few texts (the kind of an operation)
    colour,   // "r,g,b" or [r, g, b], each a whole number from 0 to 255
    ids,      // a list of object ids (nested lists too), or one id
    id,       // one object id
    model,    // a 3D model number
    points,   // a list of points [[x, y], …]
    options,  // an option object (scriptFunctionOptions)
    free,     // anything: the helper computes with it as the language does (clamp, noise, print …)
};

struct ScriptArgument {
    std::string_view name;  // as the script window's help names it
    ArgumentKind kind;
};

struct ScriptFunction {
    std::string_view name;
    // The most arguments it takes; anyMany for a function that takes any number (print).
    int most;
    // The argument (from 0) that names objects by id: a list of ids, or one id (outline); none: -1.
    int ids = -1;
    // Its arguments in order (as many as `most`; none for print), as refusals name them.
    std::vector<ScriptArgument> arguments = {};

    static constexpr int anyMany = -1;
};

// Every function of the library, in the library's order.
const std::vector<ScriptFunction>& scriptFunctions();
// The function of that name; an assertion for a name the table lacks.
const ScriptFunction& scriptFunction(std::string_view name);

// The script text, run after the library, that makes each of its functions refuse more arguments than it
// takes: "<function>: przyjmuje najwyżej <n> argumenty, podano <m>.".
std::string argumentLimits();

// The refusal of an argument that is not a finite number: "<function>: argument „<name>” musi być liczbą
// skończoną, a jest <shown>.".
std::string notANumberMessage(std::string_view function, std::string_view argument, const std::string& shown);

// The refusal of an id that names no object, for the function given it: "<function>: nie ma obiektu <id>.".
std::string noObjectMessage(std::string_view function, std::string_view id);

}  // namespace qv
