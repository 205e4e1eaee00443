// The option objects of the script functions: every key each function reads, its kind, and the one check
// that turns an option object into values the natives use exactly as given.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace qv {

// What a key takes: a finite number, true or false, any text, one of a few texts, a whole tool number, a
// function (the surface's height), or a nested option object of another function.
enum class OptionKind { number, flag, text, choice, tool, function, options };

struct ScriptOption {
    std::string_view key;
    OptionKind kind;
    // choice: the texts it takes; options: the function whose keys the nested object has.
    std::vector<std::string_view> choices = {};
};

struct ScriptFunctionOptions {
    std::string_view function;
    std::vector<ScriptOption> options;
};

// Every script function that takes an option object, in the library's order, with every key it reads.
const std::vector<ScriptFunctionOptions>& scriptFunctionOptions();
// Whether the function takes an option object; the keys of one that does (an assertion for another).
bool takesOptions(std::string_view function);
const ScriptFunctionOptions& scriptOptionsOf(std::string_view function);

// A value of an option object as the bridge reads it from the script.
struct OptionValue {
    // Anything that is neither a number, a boolean nor a text: null, a function, an object, an array.
    struct Other {
        std::string shown;  // as a message shows it: null, function, object, array
        bool function = false;
    };
    OptionValue(double x) : value(x) {}
    OptionValue(bool x) : value(x) {}
    OptionValue(std::string x) : value(std::move(x)) {}
    OptionValue(const char* x) : value(std::string(x)) {}
    OptionValue(Other x) : value(std::move(x)) {}

    std::variant<double, bool, std::string, Other> value;
    // A plain object (not an array or a function) and its own keys and values, for nested option objects.
    bool object = false;
    std::map<std::string, OptionValue> nested = {};
    // As a message shows the value: NaN, Infinity, "abc", 2.5, null, true ...
    std::string shown() const;
};
using OptionValues = std::map<std::string, OptionValue>;

// The options of one call, checked: every key is one the function reads and every value is of the key's
// kind. The readers return a key's value, none when the call did not give it; they assert that the key is
// declared with that kind, so a native never reads a key the list does not name.
class CheckedOptions {
public:
    // Throws CAMError naming the function and the key: a key the function does not read, a value of
    // another kind (a number that is not finite, null, a number for a flag ...), a text outside the
    // key's choices, a tool number that is not a whole number; and for a nested option object the same
    // for its keys.
    CheckedOptions(std::string_view function, OptionValues values);

    std::optional<double> number(std::string_view key) const;
    std::optional<bool> flag(std::string_view key) const;
    // Texts and choices.
    std::optional<std::string> text(std::string_view key) const;
    std::optional<std::int64_t> tool(std::string_view key) const;
    // The field takes the key's value when the call gives one and keeps its own otherwise.
    void set(std::string_view key, double& field) const;
    void set(std::string_view key, bool& field) const;
    bool has(std::string_view key) const;

private:
    const OptionValue* read(std::string_view key, OptionKind kind) const;
    const ScriptFunctionOptions* spec_;
    OptionValues values_;
};

}  // namespace qv
