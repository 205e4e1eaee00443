// The option keys of the script functions and the one check every option object passes.
#include "scripting/ScriptOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

#include "document/NcNumber.h"
#include "document/TextList.h"
#include "platform/CAMError.h"

namespace qv {

namespace {

// A tool number is a whole number this far from 0 at most, so that it converts exactly.
constexpr double kLargestTool = 1e9;

const ScriptOption* optionNamed(const ScriptFunctionOptions& spec, std::string_view key) {
    for (const ScriptOption& option : spec.options)
        if (option.key == key) return &option;
    return nullptr;
}

std::string joinedTexts(const std::vector<std::string_view>& texts, std::string_view separator) {
    return joined(std::vector<std::string>(texts.begin(), texts.end()), separator);
}

std::string keysRead(const ScriptFunctionOptions& spec) {
    std::vector<std::string_view> keys;
    for (const ScriptOption& option : spec.options) keys.push_back(option.key);
    return joinedTexts(keys, ", ");
}

// Throws the refusal of one value of the key (shown as `name`) unless it is of the option's kind.
void checkValue(std::string_view fn, const std::string& name, const ScriptOption& option, const OptionValue& given) {
    const std::string f(fn), v = given.shown();
    const double* x = std::get_if<double>(&given.value);
    switch (option.kind) {
    case OptionKind::number:
        if (!x || !std::isfinite(*x)) throw CAMError(f + ": opcja „" + name + "” musi być liczbą skończoną, a jest " + v + ".");
        return;
    case OptionKind::tool:
        if (!x || !std::isfinite(*x) || *x != std::trunc(*x) || std::fabs(*x) > kLargestTool)
            throw CAMError(f + ": opcja „" + name + "” musi być numerem narzędzia (liczbą całkowitą), a jest " + v + ".");
        return;
    case OptionKind::flag:
        if (!std::holds_alternative<bool>(given.value))
            throw CAMError(f + ": opcja „" + name + "” musi być wartością true albo false, a jest " + v + ".");
        return;
    case OptionKind::text:
        if (!std::holds_alternative<std::string>(given.value))
            throw CAMError(f + ": opcja „" + name + "” musi być tekstem, a jest " + v + ".");
        return;
    case OptionKind::choice: {
        const std::string* s = std::get_if<std::string>(&given.value);
        if (!s || std::find(option.choices.begin(), option.choices.end(), *s) == option.choices.end())
            throw CAMError(f + ": opcja „" + name + "” musi być jedną z: " + joinedTexts(option.choices, " | ") + ", a jest " + v + ".");
        return;
    }
    case OptionKind::function: {
        const auto* other = std::get_if<OptionValue::Other>(&given.value);
        if (!other || !other->function) throw CAMError(f + ": opcja „" + name + "” musi być funkcją, a jest " + v + ".");
        return;
    }
    case OptionKind::options:
        if (!given.object)
            throw CAMError(f + ": opcja „" + name + "” musi być obiektem { nazwa: wartość }, a jest " + v + ".");
        return;
    }
}

// Checks every key of the values against the function's list; nested option objects are checked against
// their own function's keys, named "outer.inner".
void checkValues(std::string_view fn, const std::string& prefix, const ScriptFunctionOptions& spec, const OptionValues& values) {
    for (const auto& [key, given] : values) {
        const std::string name = prefix + key;
        const ScriptOption* option = optionNamed(spec, key);
        if (!option)
            throw CAMError(std::string(fn) + ": nieznana opcja „" + name + "”; ta funkcja zna: " + keysRead(spec) + ".");
        checkValue(fn, name, *option, given);
        if (option->kind == OptionKind::options)
            checkValues(fn, name + ".", scriptOptionsOf(option->choices.at(0)), given.nested);
    }
}

}  // namespace

const std::vector<ScriptFunctionOptions>& scriptFunctionOptions() {
    using enum OptionKind;
    static const std::vector<ScriptFunctionOptions> table = {
        {"rect", {{"r", number}}},
        {"polyline", {{"closed", flag}}},
        {"regularPolygon", {{"rotate", number}}},
        {"text", {{"font", text}, {"height", number}, {"x", number}, {"y", number}}},
        {"rotate", {{"cx", number}, {"cy", number}}},
        {"scale", {{"cx", number}, {"cy", number}}},
        {"mirror", {{"axis", choice, {"x", "y"}}, {"at", number}, {"copy", flag}}},
        {"stock", {{"thickness", number}, {"margin", number}}},
        {"extrude",
         {{"kind", choice, {"cut", "through", "outline", "boss"}}, {"name", text}, {"depth", number}, {"tool", tool},
          {"tabHeight", number}, {"tabWidth", number}}},
        {"operation",
         {{"tool", tool}, {"depth", number}, {"stepdown", number}, {"diameter", number}, {"feed", number},
          {"plunge", number}, {"spindle", number}, {"clearance", number}, {"finish", number}, {"dogbone", flag},
          {"tabHeight", number}, {"tabWidth", number}, {"side", choice, {"inside", "outside"}}, {"name", text}}},
        {"vcarve",
         {{"tool", tool}, {"angle", number}, {"diameter", number}, {"maxDepth", number}, {"stepDown", number},
          {"step", number}, {"feed", number}, {"plunge", number}, {"spindle", number}, {"name", text}}},
        {"surface",
         {{"name", text}, {"x", number}, {"y", number}, {"width", number}, {"height", number}, {"cell", number},
          {"z", function}, {"machining", options, {"machining3d"}}}},
        {"machining3d",
         {{"roughTool", tool}, {"finishTool", tool}, {"restTool", tool}, {"rough", flag}, {"roughDiameter", number},
          {"stepDown", number}, {"roughStepOver", number}, {"allowance", number}, {"ramp", number}, {"finish", flag},
          {"finishDiameter", number}, {"finishBall", flag}, {"finishStepOver", number},
          {"direction", choice, {"X", "Y", "XY"}}, {"rest", flag}, {"restDiameter", number}, {"restStepOver", number},
          {"restStepDown", number}, {"clearance", number}, {"inside", flag}}},
    };
    return table;
}

bool takesOptions(std::string_view fn) {
    const auto& table = scriptFunctionOptions();
    return std::any_of(table.begin(), table.end(), [&](const ScriptFunctionOptions& spec) { return spec.function == fn; });
}

const ScriptFunctionOptions& scriptOptionsOf(std::string_view fn) {
    for (const ScriptFunctionOptions& spec : scriptFunctionOptions())
        if (spec.function == fn) return spec;
    QV_ASSERT(!"a script function without an option list");
    return scriptFunctionOptions().front();
}

std::string OptionValue::shown() const {
    if (const double* x = std::get_if<double>(&value)) {
        if (std::isnan(*x)) return "NaN";
        if (std::isinf(*x)) return *x > 0 ? "Infinity" : "-Infinity";
        // Very large and very small numbers with an exponent, as the script language prints them.
        if (std::fabs(*x) >= 1e21 || (*x != 0 && std::fabs(*x) < 1e-6)) {
            char buffer[32];
            const auto written = std::to_chars(std::begin(buffer), std::end(buffer), *x);
            return std::string(buffer, written.ptr);
        }
        return exactNumber(*x);
    }
    if (const bool* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
    if (const std::string* s = std::get_if<std::string>(&value)) {
        // A long text is shown by its start, cut at a character boundary.
        constexpr size_t kShown = 40;
        if (s->size() <= kShown) return "\"" + *s + "\"";
        size_t end = kShown;
        while (end > 0 && (static_cast<unsigned char>((*s)[end]) & 0xC0) == 0x80) --end;
        return "\"" + s->substr(0, end) + "…\"";
    }
    return std::get<Other>(value).shown;
}

CheckedOptions::CheckedOptions(std::string_view fn, OptionValues values)
    : spec_(&scriptOptionsOf(fn)), values_(std::move(values)) {
    checkValues(fn, "", *spec_, values_);
}

const OptionValue* CheckedOptions::read(std::string_view key, OptionKind kind) const {
    const ScriptOption* option = optionNamed(*spec_, key);
    QV_ASSERT(option && (option->kind == kind || (kind == OptionKind::text && option->kind == OptionKind::choice)));
    auto found = values_.find(std::string(key));
    return found == values_.end() ? nullptr : &found->second;
}

std::optional<double> CheckedOptions::number(std::string_view key) const {
    if (const OptionValue* v = read(key, OptionKind::number)) return std::get<double>(v->value);
    return std::nullopt;
}

std::optional<bool> CheckedOptions::flag(std::string_view key) const {
    if (const OptionValue* v = read(key, OptionKind::flag)) return std::get<bool>(v->value);
    return std::nullopt;
}

void CheckedOptions::set(std::string_view key, double& field) const {
    if (auto v = number(key)) field = *v;
}

void CheckedOptions::set(std::string_view key, bool& field) const {
    if (auto v = flag(key)) field = *v;
}

std::optional<std::string> CheckedOptions::text(std::string_view key) const {
    if (const OptionValue* v = read(key, OptionKind::text)) return std::get<std::string>(v->value);
    return std::nullopt;
}

std::optional<std::int64_t> CheckedOptions::tool(std::string_view key) const {
    if (const OptionValue* v = read(key, OptionKind::tool)) return static_cast<std::int64_t>(std::get<double>(v->value));
    return std::nullopt;
}

bool CheckedOptions::has(std::string_view key) const {
    QV_ASSERT(optionNamed(*spec_, key));
    return values_.contains(std::string(key));
}

}  // namespace qv
