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

#include "document/NumberRange.h"

namespace qv {

// What a key takes: a finite number, true or false, any text, one of a few texts, a whole tool number, a
// function (the surface's height), or a nested option object of another function.
enum class OptionKind { number, flag, text, choice, tool, function, options };

struct ScriptOption {
    std::string_view key;
    OptionKind kind;
    // choice: the texts it takes; options: the function whose keys the nested object has.
    std::vector<std::string_view> choices = {};
    // number: the values it takes, the same range the record's own check applies.
    NumberRange range = coordinateRange;
};

// One kind of what a function makes (the kind of an operation, of an extrusion) and the keys it uses.
struct ScriptKind {
    std::string_view name;
    std::vector<std::string_view> keys;
};

struct ScriptFunctionOptions {
    std::string_view function;
    std::vector<ScriptOption> options;
    // The function's kinds; none when every key serves every call.
    std::vector<ScriptKind> kinds = {};
};

// Every script function that takes an option object, in the library's order, with every key it reads.
const std::vector<ScriptFunctionOptions>& scriptFunctionOptions();
// Whether the function takes an option object; the keys of one that does (an assertion for another).
bool takesOptions(std::string_view function);
const ScriptFunctionOptions& scriptOptionsOf(std::string_view function);
// The keys one kind of the function uses (an assertion for a kind the function lacks).
const ScriptKind& scriptKindOf(std::string_view function, std::string_view kind);

// The refusal of a value outside its range, naming the function, the key (as the call wrote it), the value
// and the values allowed.
std::string outOfRangeMessage(std::string_view function, std::string_view key, const std::string& shown,
                              const NumberRange& range);
// Throws CAMError naming the function and the key unless the value a record reads back (`stored`) is the one
// the call gave, to one part in 10^12 (what the 7 decimals or 10 significant digits of a record keep).
void requireStoredAsGiven(std::string_view function, std::string_view key, double given, double stored);
// A number as a refusal shows it: short, with an exponent when very large or very small.
std::string shownNumber(double value);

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
    // another kind (a number that is not finite, null, a number for a flag ...), a number outside the
    // key's range, a text outside the key's choices, a tool number that is not a whole number from 0 to
    // 9999; and for a nested option object the same for its keys.
    CheckedOptions(std::string_view function, OptionValues values);
    // The same for the nested option object `key` of another function's call (the caller): the checks
    // that follow name the caller and the key as "key.inner".
    static CheckedOptions nested(std::string_view function, OptionValues values, std::string_view caller,
                                 std::string_view key);

    std::optional<double> number(std::string_view key) const;
    std::optional<bool> flag(std::string_view key) const;
    // Texts and choices.
    std::optional<std::string> text(std::string_view key) const;
    std::optional<std::int64_t> tool(std::string_view key) const;
    // The field takes the key's value when the call gives one and keeps its own otherwise.
    void set(std::string_view key, double& field) const;
    void set(std::string_view key, bool& field) const;
    bool has(std::string_view key) const;
    // The keys the call gave, in the order of the function's key list.
    std::vector<std::string_view> given() const;
    // The value of a key the call gave, as a refusal shows it.
    std::string shown(std::string_view key) const;
    // The same call without the keys: what it would be had they been left out.
    CheckedOptions without(const std::vector<std::string_view>& keys) const;

    // Throws CAMError naming the function, the kind and the first given key the kind does not use.
    void useKind(std::string_view kind) const;
    // Throws CAMError naming both keys when `key` is given without `needed`.
    void requireWith(std::string_view key, std::string_view needed) const;
    std::string_view function() const { return spec_->function; }
    // The function a refusal names (the caller of a nested object), and a key as the call wrote it.
    const std::string& caller() const { return caller_; }
    std::string keyName(std::string_view key) const { return prefix_ + std::string(key); }

private:
    const OptionValue* read(std::string_view key, OptionKind kind) const;
    const ScriptFunctionOptions* spec_;
    OptionValues values_;
    std::string caller_, prefix_;
};

}  // namespace qv
