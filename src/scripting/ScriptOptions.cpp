// The option keys of the script functions and the one check every option object passes.
#include "scripting/ScriptOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

#include "document/NcNumber.h"
#include "document/TextList.h"
#include "document/Utf8.h"
#include "platform/CAMError.h"
#include "cam/CAMSettings.h"
#include "camsetup/TextOutline.h"
#include "camsetup/VCarveSettings.h"
#include "threed/ExtrudeFeature.h"
#include "threed/Machining3DSettings.h"
#include "threed/StockSetup.h"

namespace qv {

namespace {

// A tool number is a whole number this far from 0 at most, so that it converts exactly.
constexpr double kLargestTool = 1e9;

// A linear search over the function's options; the returned pointer points into the spec's own
// list and lives as long as the spec does. A null result means the function has no such key:
// checkValues turns that into a refusal the script sees, while read and has treat it as a
// programming error and assert.
const ScriptOption* optionNamed(const ScriptFunctionOptions& spec, std::string_view key) {
    for (const ScriptOption& option : spec.options)
        if (option.key == key) return &option;
    return nullptr;
}

// joined takes owned strings, so the views are copied into a temporary vector that lives until the
// call returns.
std::string joinedTexts(const std::vector<std::string_view>& texts, std::string_view separator) {
    return joined(std::vector<std::string>(texts.begin(), texts.end()), separator);
}

// Lists the keys in table order, for the message that refuses an unknown key.
std::string keysRead(const ScriptFunctionOptions& spec) {
    std::vector<std::string_view> keys;
    for (const ScriptOption& option : spec.options) keys.push_back(option.key);
    return joinedTexts(keys, ", ");
}

// Throws the refusal of one value of the key (shown as `name`) unless it is of the option's kind.
void checkValue(std::string_view fn, const std::string& name, const ScriptOption& option, const OptionValue& given) {
    const std::string f(fn), v = given.shown();
    // Null when the script gave something other than a number, so each numeric case tests it
    // before reading through it.
    const double* x = std::get_if<double>(&given.value);
    switch (option.kind) {
    case OptionKind::number:
        // Finiteness comes before the range, so NaN and the infinities are told they are not
        // finite numbers instead of being compared with limits.
        if (!x || !std::isfinite(*x)) throw CAMError(f + ": opcja „" + name + "” musi być liczbą skończoną, a jest " + v + ".");
        if (!option.range.contains(*x)) throw CAMError(outOfRangeMessage(fn, name, v, option.range));
        return;
    case OptionKind::tool:
        // The tests run left to right: the pointer, then finiteness, then wholeness, then size. So
        // 2.5 is refused as not being a whole number, while a whole number within the size limit
        // but outside toolNumberRange gets the range message below.
        if (!x || !std::isfinite(*x) || *x != std::trunc(*x) || std::fabs(*x) > kLargestTool)
            throw CAMError(f + ": opcja „" + name + "” musi być numerem narzędzia (liczbą całkowitą), a jest " + v + ".");
        if (!toolNumberRange.contains(*x)) throw CAMError(outOfRangeMessage(fn, name, v, toolNumberRange));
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
        // The match is exact, including case: mirror's axis takes "x" and "y", while the machining
        // direction takes "X", "Y" and "XY".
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
    // Only the shape is tested here. The keys inside the object are checked by checkValues, which
    // calls itself for this kind once this test has passed.
    case OptionKind::options:
        if (!given.object)
            throw CAMError(f + ": opcja „" + name + "” musi być obiektem { nazwa: wartość }, a jest " + v + ".");
        return;
    }
}

// Checks every key of the values against the function's list; nested option objects are checked against
// their own function's keys, named "outer.inner".
void checkValues(std::string_view fn, const std::string& prefix, const ScriptFunctionOptions& spec, const OptionValues& values) {
    // The first bad entry throws, so a script learns of one mistake at a time.
    for (const auto& [key, given] : values) {
        const std::string name = prefix + key;
        const ScriptOption* option = optionNamed(spec, key);
        if (!option)
            throw CAMError(std::string(fn) + ": nieznana opcja „" + name + "”; ta funkcja zna: " + keysRead(spec) + ".");
        checkValue(fn, name, *option, given);
        // For this kind, choices does not hold allowed values: its first entry names the function
        // whose key list the inner object must follow. For surface, "machining" points to
        // "machining3d", so an inner "ramp" is checked there and reported as "machining.ramp". The
        // function name passed on stays the outer one, since that is what the script called.
        if (option->kind == OptionKind::options)
            checkValues(fn, name + ".", scriptOptionsOf(option->choices.at(0)), given.nested);
    }
}

}  // namespace

namespace {

// Every function's keys, with the range of each number: the ranges the records' own checks use.
std::vector<ScriptFunctionOptions> functionOptions() {
    using enum OptionKind;
    namespace C = CAMLimits;
    namespace M = Machining3DLimits;
    namespace VC = VCarveLimits;
    const NumberRange length = writtenLength(coordinateLimit);
    // The lower bound is twice the smallest step because a side is divided into at least two
    // cells.
    const NumberRange side{2 * smallestStep, coordinateLimit};
    // What every kind of operation uses, and what each adds: a canned drill cycle plunges at the plunge
    // feed only, in one move or in pecks of its own; pockets, engravings and spiral holes cut in layers at
    // the cutting feed; profiles alone have a side, corner overcuts and holding tabs.
    const std::vector<std::string_view> made = {"tool", "depth", "diameter", "plunge", "spindle", "clearance", "name"};
    // Takes the extra keys by value and puts the shared ones in front of them. For example, the
    // spiral kind gets the seven shared keys plus "stepdown" and "feed", nine in all.
    auto with = [&made](std::vector<std::string_view> more) {
        more.insert(more.begin(), made.begin(), made.end());
        return more;
    };
    // Each entry holds the function's name, its options (key, kind, choices, range) and, where the
    // function has them, its kinds with the keys each one uses. A key listed for a kind must also
    // be among the options above it, because checkValues consults only the options and would
    // refuse it as unknown before useKind looks at the kinds.
    return std::vector<ScriptFunctionOptions>{
        // 0: sharp corners; a radius G-code could not tell from 0 is refused.
        {"rect", {{"r", number, {}, {smallestStep, coordinateLimit, false, true}}}},
        {"polyline", {{"closed", flag}}},
        {"regularPolygon", {{"rotate", number, {}, {-360, 360, true}}}},
        {"text", {{"font", text}, {"height", number, {}, {length.low, TextOutline::maxHeight}}, {"x", number}, {"y", number}}},
        {"rotate", {{"cx", number}, {"cy", number}}},
        {"scale", {{"cx", number}, {"cy", number}}},
        {"mirror", {{"axis", choice, {"x", "y"}}, {"at", number}, {"copy", flag}}},
        {"stock", {{"thickness", number, {}, stockThicknessRange}, {"margin", number, {}, stockMarginRange}}},
        {"extrude",
         {{"kind", choice, {"cut", "through", "outline", "boss"}}, {"name", text}, {"depth", number, {}, extrudeDepthRange},
          {"tool", tool}, {"tabHeight", number, {}, C::tabHeight}, {"tabWidth", number, {}, C::tabWidth}},
         // A through hole and an outline are cut through the stock: their depth is the stock's.
         {{"cut", {"kind", "name", "depth", "tool"}},
          {"boss", {"kind", "name", "depth", "tool"}},
          {"through", {"kind", "name", "tool", "tabHeight", "tabWidth"}},
          {"outline", {"kind", "name", "tool", "tabHeight", "tabWidth"}}}},
        {"operation",
         {{"tool", tool}, {"depth", number, {}, C::depth}, {"stepdown", number, {}, C::increment},
          {"diameter", number, {}, C::diameter}, {"feed", number, {}, feedRange}, {"plunge", number, {}, feedRange},
          {"spindle", number, {}, spindleRange}, {"clearance", number, {}, C::clearance},
          {"finish", number, {}, C::finish}, {"dogbone", flag}, {"tabHeight", number, {}, C::tabHeight},
          {"tabWidth", number, {}, C::tabWidth}, {"side", choice, {"inside", "outside"}}, {"name", text}},
         {{"profile", with({"stepdown", "feed", "finish", "dogbone", "tabHeight", "tabWidth", "side"})},
          {"pocket", with({"stepdown", "feed", "finish"})},
          {"drill", made},
          {"spiral", with({"stepdown", "feed"})},
          {"engrave", with({"stepdown", "feed"})}}},
        {"vcarve",
         {{"tool", tool}, {"angle", number, {}, VC::angle}, {"diameter", number, {}, VC::diameter},
          {"maxDepth", number, {}, VC::depth}, {"stepDown", number, {}, VC::depth}, {"step", number, {}, VC::step},
          {"feed", number, {}, feedRange}, {"plunge", number, {}, feedRange}, {"spindle", number, {}, spindleRange},
          {"name", text}}},
        {"surface",
         // A side holds two cells at least, each a step G-code writes.
         {{"name", text}, {"x", number}, {"y", number}, {"width", number, {}, side}, {"height", number, {}, side},
          // 0: the library picks the cell; the grid's own checks say which cells fit.
          {"cell", number, {}, {0, coordinateLimit}},
          {"z", function}, {"machining", options, {"machining3d"}}}},
        {"machining3d",
         {{"roughTool", tool}, {"finishTool", tool}, {"restTool", tool}, {"rough", flag},
          {"roughDiameter", number, {}, M::diameter}, {"stepDown", number, {}, M::stepDown},
          {"roughStepOver", number, {}, M::stepOver}, {"allowance", number, {}, M::allowance},
          {"ramp", number, {}, M::ramp}, {"finish", flag}, {"finishDiameter", number, {}, M::diameter},
          {"finishBall", flag}, {"finishStepOver", number, {}, M::stepOver}, {"direction", choice, {"X", "Y", "XY"}},
          {"rest", flag}, {"restDiameter", number, {}, M::diameter}, {"restStepOver", number, {}, M::stepOver},
          {"restStepDown", number, {}, M::restStepDown}, {"clearance", number, {}, M::clearance}, {"inside", flag}}},
    };
}

}  // namespace

// The table is built on the first call and then stays in place until the program ends. The
// references and pointers handed out below, including the spec_ of every CheckedOptions, rely on
// that.
const std::vector<ScriptFunctionOptions>& scriptFunctionOptions() {
    static const std::vector<ScriptFunctionOptions> table = functionOptions();
    return table;
}

// Lets a caller ask about a name without the assertion that scriptOptionsOf makes for a name
// missing from the table.
bool takesOptions(std::string_view fn) {
    const auto& table = scriptFunctionOptions();
    return std::any_of(table.begin(), table.end(), [&](const ScriptFunctionOptions& spec) { return spec.function == fn; });
}

// The name must be in the table; the comparison is exact. The reference points into the static
// table, so it may be kept.
const ScriptFunctionOptions& scriptOptionsOf(std::string_view fn) {
    for (const ScriptFunctionOptions& spec : scriptFunctionOptions())
        if (spec.function == fn) return spec;
    QV_ASSERT(!"a script function without an option list");
    return scriptFunctionOptions().front();
}

// The function must have kinds and this must be one of them. In the table only "extrude" and
// "operation" list any, so the last line has an element to return for those two alone.
const ScriptKind& scriptKindOf(std::string_view fn, std::string_view kind) {
    for (const ScriptKind& each : scriptOptionsOf(fn).kinds)
        if (each.name == kind) return each;
    QV_ASSERT(!"a kind the function does not have");
    return scriptOptionsOf(fn).kinds.front();
}

std::string shownNumber(double x) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";
    // Very large and very small numbers with an exponent and at most 9 digits, written as the script
    // language writes exponents ("1e+308", "1.23456789e+17", "1e-7").
    if (std::fabs(x) >= 1e15 || (x != 0 && std::fabs(x) < 1e-6)) {
        // Scientific form with 8 decimals needs 16 characters at most, as in "-1.23456789e-308",
        // so the result always fits and the error code is not examined.
        char buffer[40];
        const auto written = std::to_chars(std::begin(buffer), std::end(buffer), x, std::chars_format::scientific, 8);
        std::string text(buffer, written.ptr);
        const size_t e = text.find('e');
        // The zeros go first, then a point left bare: 1e308 is written as "1.00000000e+308",
        // becomes "1." and then "1", and ends as "1e+308".
        size_t end = e;
        while (end > 0 && text[end - 1] == '0') --end;
        if (end > 0 && text[end - 1] == '.') --end;
        // to_chars writes at least two exponent digits, so "07" is cut to "7" and 1e-7 reads
        // "1e-7". The loop keeps the last digit whatever it is.
        std::string exponent = text.substr(e + 2);  // after the exponent's sign
        while (exponent.size() > 1 && exponent.front() == '0') exponent.erase(0, 1);
        return text.substr(0, end) + text.substr(e, 2) + exponent;
    }
    // Zero also comes here, because the small-number test above excludes it.
    return exactNumber(x);
}

// Builds the text only; the caller has already found the value outside the range. The wording
// follows the range's flags, so the message states the same limits the check applied: an included
// upper limit reads "do", an excluded one "do mniej niż".
std::string outOfRangeMessage(std::string_view fn, std::string_view key, const std::string& shown, const NumberRange& range) {
    const std::string head = std::string(fn) + ": opcja „" + std::string(key) + "” = " + shown;
    const std::string low = shownNumber(range.low), high = shownNumber(range.high);
    if (range.magnitude) {
        // The two magnitude sentences speak of an excluded upper limit and do not mention a
        // separately allowed 0, so a range with either flag would be described wrongly.
        QV_ASSERT(!range.highIncluded && !range.zeroToo);
        return range.low == 0 ? head + " — dozwolona wartość bezwzględna mniejsza niż " + high + "."
                              : head + " — dozwolona wartość bezwzględna od " + low + " do mniej niż " + high + ".";
    }
    // The range leaves a gap between 0 and its lower limit, as the corner radius of rect does, so
    // 0 is named apart from the interval.
    if (range.zeroToo)
        return range.highIncluded ? head + " — dozwolone 0 albo od " + low + " do " + high + "."
                                  : head + " — dozwolone 0 albo od " + low + " do mniej niż " + high + ".";
    return range.highIncluded ? head + " — dozwolone od " + low + " do " + high + "."
                              : head + " — dozwolone od " + low + " do mniej niż " + high + ".";
}

void requireStoredAsGiven(std::string_view fn, std::string_view key, double given, double stored) {
    // The tolerance is relative to the larger magnitude: at 1000 a difference of 1e-9 passes. Two
    // zeros pass because the comparison includes equality, whereas a tiny value stored as 0 is
    // refused, since its whole size is lost. NaN on either side fails the comparison and is
    // refused too.
    if (std::fabs(given - stored) <= 1e-12 * std::max(std::fabs(given), std::fabs(stored))) return;
    throw CAMError(std::string(fn) + ": opcja „" + std::string(key) + "” = " + shownNumber(given) + " zapisałaby się jako " +
                   shownNumber(stored) + "; podaj wartość, którą projekt zapisuje bez zmian.");
}

std::string OptionValue::shown() const {
    if (const double* x = std::get_if<double>(&value)) return shownNumber(*x);
    if (const bool* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
    // The quotes let a message tell the text "5" from the number 5.
    if (const std::string* s = std::get_if<std::string>(&value)) return "\"" + shortText(*s) + "\"";
    return std::get<Other>(value).shown;
}

// The values are checked before the constructor finishes, so an object made this way holds only
// known keys with values of the right kind and range. The typed readers below depend on this when
// they take a value out without testing its type.
CheckedOptions::CheckedOptions(std::string_view fn, OptionValues values)
    : spec_(&scriptOptionsOf(fn)), values_(std::move(values)), caller_(fn) {
    checkValues(fn, "", *spec_, values_);
}

// For an option object given inside another function's options: fn chooses the key list, while
// caller and key appear in the messages.
CheckedOptions CheckedOptions::nested(std::string_view fn, OptionValues values, std::string_view caller,
                                      std::string_view key) {
    // Constructed with no values so that the constructor's check has nothing to refuse. The real
    // values are checked further down, once the caller and prefix are set; otherwise a message
    // would name fn and the bare key.
    CheckedOptions checked(fn, {});
    checked.values_ = std::move(values);
    checked.caller_ = caller;
    checked.prefix_ = std::string(key) + ".";
    checkValues(caller, checked.prefix_, *checked.spec_, checked.values_);
    return checked;
}

const OptionValue* CheckedOptions::read(std::string_view key, OptionKind kind) const {
    const ScriptOption* option = optionNamed(*spec_, key);
    // Catches a reader that asks for a key the function lacks or for the wrong kind. Text may also
    // read a choice, because both are stored as strings.
    QV_ASSERT(option && (option->kind == kind || (kind == OptionKind::text && option->kind == OptionKind::choice)));
    auto found = values_.find(std::string(key));
    // Null means the script left the option out. Otherwise the pointer refers to the entry in
    // values_ and is good only while that entry stays.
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

// When the option was not given the field keeps what it holds, so the caller fills in its defaults
// first and then applies the script's values over them.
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
    // The conversion is exact, since checkValue let through only whole numbers within the tool
    // range.
    if (const OptionValue* v = read(key, OptionKind::tool)) return static_cast<std::int64_t>(std::get<double>(v->value));
    return std::nullopt;
}

bool CheckedOptions::has(std::string_view key) const {
    // Without this, a misspelled key in the calling code would simply look like an option that was
    // not given.
    QV_ASSERT(optionNamed(*spec_, key));
    return values_.contains(std::string(key));
}

// The order is that of the table, not of the script. The views refer to the table's keys, so they
// remain usable after this object is gone.
std::vector<std::string_view> CheckedOptions::given() const {
    std::vector<std::string_view> keys;
    for (const ScriptOption& option : spec_->options)
        if (values_.contains(std::string(option.key))) keys.push_back(option.key);
    return keys;
}

std::string CheckedOptions::shown(std::string_view key) const {
    auto found = values_.find(std::string(key));
    // The option must have been given; a caller that is unsure asks has first.
    QV_ASSERT(found != values_.end());
    return found->second.shown();
}

// Works on a copy, so this object keeps its values. Keys that were not given are passed over, and
// no new check is needed because removing entries cannot make the remaining ones invalid.
CheckedOptions CheckedOptions::without(const std::vector<std::string_view>& keys) const {
    CheckedOptions out = *this;
    for (std::string_view key : keys) out.values_.erase(std::string(key));
    return out;
}

// A second check, after the constructor's: a key may be known to the function and still mean
// nothing to the chosen kind. An operation of kind "drill" given "stepdown" passes the first check
// and is refused here, with the list of keys that drill does use.
void CheckedOptions::useKind(std::string_view kind) const {
    const ScriptKind& used = scriptKindOf(spec_->function, kind);
    for (const auto& [key, value] : values_)
        if (std::find(used.keys.begin(), used.keys.end(), key) == used.keys.end())
            throw CAMError(std::string(spec_->function) + ": rodzaj „" + std::string(kind) + "” nie używa opcji „" + key +
                           "”; używa: " + joinedTexts(used.keys, ", ") + ".");
}

// The rule runs one way: needed may be given without key, and giving neither is accepted.
void CheckedOptions::requireWith(std::string_view key, std::string_view needed) const {
    if (has(key) && !has(needed))
        throw CAMError(std::string(spec_->function) + ": opcja „" + std::string(key) + "” wymaga opcji „" +
                       std::string(needed) + "”.");
}

}  // namespace qv
