// The bridge of one script run: argument conversion, the option readers and the registration of the
// native functions (their bodies are in ScriptNatives.cpp).
#include "scripting/ScriptAPI.h"

#include <cmath>
#include <string>

#include "document/Project.h"
#include "document/Xml.h"
#include "platform/CAMCancellation.h"
#include "platform/CAMError.h"
#include "scripting/DesignScript.h"
#include "scripting/JSValues.h"
#include "scripting/ScriptFunctions.h"
#include "scripting/ScriptNatives.h"

namespace qv {

// The deadline and the message are the ones the run uses for its own wall-clock limit, so a stop
// inside a native function and a stop by the engine report the same text. The cancellation may be
// null; then only the deadline counts.
ScriptAPI::ScriptAPI(Project& project, JSGlobalContextRef ctx, ToolSnapshot tools, ReliefCache& reliefs,
                     double stockThickness, Clock::time_point deadline, std::string timeLimitMessage,
                     const CAMCancellation* cancellation)
    : p_(project),
      ctx_(ctx),
      tools_(std::move(tools)),
      reliefs_(reliefs),
      stockThickness_(stockThickness),
      deadline_(deadline),
      timeLimitMessage_(std::move(timeLimitMessage)),
      cancellation_(cancellation) {}

void ScriptAPI::install() { ScriptNatives::install(*this, ctx_); }

// Only asks: unlike checkDeadline it neither throws nor sets a flag for the run to read.
bool ScriptAPI::stopped() const { return (cancellation_ && cancellation_->isCancelled()) || Clock::now() >= deadline_; }

// Cancellation is asked first, so a run that is both cancelled and late reports the cancellation.
// Each flag is set before the throw because the run reads the flags once the script has ended, and
// then puts the project back whatever became of the error itself.
void ScriptAPI::checkDeadline() {
    if (cancellation_ && cancellation_->isCancelled()) {
        cancelled = true;
        throw CAMError(std::string(DesignScript::cancelledMessage));
    }
    if (Clock::now() < deadline_) return;
    timedOut = true;
    throw CAMError(timeLimitMessage_);
}

// Takes numbers only and converts nothing: the text "5" is refused, and so are NaN and the
// infinities. The const_cast is needed because shown is not const, as it shares other with the
// option readers.
double ScriptAPI::num(JSValueRef value, std::string_view function, std::string_view argument) const {
    if (JSValueIsNumber(ctx_, value)) {
        const double x = JSValueToNumber(ctx_, value, nullptr);
        if (std::isfinite(x)) return x;
    }
    throw CAMError(notANumberMessage(function, argument, const_cast<ScriptAPI*>(this)->shown(value)));
}

namespace {

// Any value of what besides "argument" and "opcja" selects the last message, about an option's
// name; dict passes "klucz" for it.
std::string surrogateMessage(std::string_view function, std::string_view what, std::string_view name,
                             const std::string& unit) {
    if (what == "argument")
        return std::string(function) + ": argument „" + std::string(name) + "” zawiera samotną połówkę pary UTF-16 (" +
               unit + "), której plik projektu nie zapisze; usuń ją.";
    if (what == "opcja")
        return std::string(function) + ": opcja „" + std::string(name) + "” zawiera samotną połówkę pary UTF-16 (" +
               unit + "), której plik projektu nie zapisze; usuń ją.";
    return std::string(function) + ": nazwa opcji „" + std::string(name) + "” zawiera samotną połówkę pary UTF-16 (" +
           unit + "); usuń ją.";
}

// The refusal of a text holding a character the project file cannot hold (a control character, U+FFFE):
// the text would be kept by the call and break the file, an undo step or an autosave made from it.
void refuseForbidden(std::string_view function, std::string_view what, std::string_view name, std::string_view text) {
    // The check gives the offending character in a form ready for the message, or none when the
    // text may be kept.
    const std::optional<std::string> character = forbiddenXmlCharacter(text);
    if (!character) return;
    if (what == "argument")
        throw CAMError(std::string(function) + ": argument „" + std::string(name) + "” zawiera znak " + *character +
                       ", niedozwolony w pliku projektu; usuń go.");
    throw CAMError(std::string(function) + ": opcja „" + std::string(name) + "” zawiera znak " + *character +
                   ", niedozwolony w pliku projektu; usuń go.");
}

}  // namespace

// Converts as String(v) does, so the number 5 is accepted as "5". Both refusals come before the
// text is returned, so a native function gets only text the project file can hold. The second
// conversion, in loneSurrogate, serves the message alone.
std::string ScriptAPI::text(JSValueRef value, std::string_view function, std::string_view argument) const {
    std::optional<std::string> text = JS::wellFormedText(ctx_, value);
    if (!text) throw CAMError(surrogateMessage(function, "argument", argument, JS::loneSurrogate(ctx_, value)));
    refuseForbidden(function, "argument", argument, *text);
    return std::move(*text);
}

std::string ScriptAPI::shown(JSValueRef value) {
    if (JSValueIsUndefined(ctx_, value)) return "undefined";
    if (JSValueIsNumber(ctx_, value)) return OptionValue(JSValueToNumber(ctx_, value, nullptr)).shown();
    if (JSValueIsBoolean(ctx_, value)) return OptionValue(JSValueToBoolean(ctx_, value)).shown();
    if (JSValueIsString(ctx_, value)) return OptionValue(JS::text(ctx_, value)).shown();
    // Depth 0 keeps other from reading the object's properties, so wording an error message runs
    // none of the script's getters. The function name and the prefix are then unused.
    return other(value, "", "", 0).shown();
}

// The prefix is the path to this object and serves the messages: key b inside option a is reported
// as "a.b". The depth says how many further levels of nested objects are read.
ScriptAPI::Dict ScriptAPI::dict(JSValueRef value, std::string_view function, const std::string& prefix, int depth) {
    Dict out;
    if (!JSValueIsObject(ctx_, value)) return out;
    JSObjectRef object = JSValueToObject(ctx_, value, nullptr);
    JSPropertyNameArrayRef names = JSObjectCopyPropertyNames(ctx_, object);
    const size_t count = JSPropertyNameArrayGetCount(names);
    try {
        for (size_t i = 0; i < count; ++i) {
            // Asks the clock at entries 1023, 2047 and so on, so a huge object cannot hold the run
            // past its limit and small ones do not pay for the check.
            if ((i & 1023) == 1023) checkDeadline();
            JSStringRef name = JSPropertyNameArrayGetNameAtIndex(names, i);
            JSValueRef exception = nullptr;
            // A getter of the script may run here and throw; its value leaves as Thrown, not as a
            // CAMError.
            JSValueRef entry = JSObjectGetProperty(ctx_, object, name, &exception);
            JS::rethrow(exception);
            // An option set to undefined is treated as not given.
            if (JSValueIsUndefined(ctx_, entry)) continue;
            // The name array owns the name, while JS::String releases what it adopts. The extra
            // reference balances that release; without it the name would be released twice.
            JSStringRetain(name);
            const JS::String keyText(name);
            const std::optional<std::string> wellFormed = keyText.wellFormedUtf8();
            if (!wellFormed) {
                const JSValueRef keyValue = JSValueMakeString(ctx_, name);
                throw CAMError(surrogateMessage(function, "klucz", prefix + keyText.utf8(), JS::loneSurrogate(ctx_, keyValue)));
            }
            const std::string& key = *wellFormed;
            if (JSValueIsNumber(ctx_, entry)) out.insert_or_assign(key, JSValueToNumber(ctx_, entry, nullptr));
            else if (JSValueIsBoolean(ctx_, entry)) out.insert_or_assign(key, JSValueToBoolean(ctx_, entry));
            else if (JSValueIsString(ctx_, entry)) {
                std::optional<std::string> text = JS::wellFormedText(ctx_, entry);
                if (!text) throw CAMError(surrogateMessage(function, "opcja", prefix + key, JS::loneSurrogate(ctx_, entry)));
                refuseForbidden(function, "opcja", prefix + key, *text);
                out.insert_or_assign(key, std::move(*text));
            } else out.insert_or_assign(key, other(entry, function, prefix + key + ".", depth));
        }
    } catch (...) {
        // The name array has no owning wrapper, so it is released here for Thrown and CAMError
        // alike before the error goes on.
        JSPropertyNameArrayRelease(names);
        throw;
    }
    JSPropertyNameArrayRelease(names);
    return out;
}

// Callers have already dealt with numbers, booleans and strings. Functions and arrays are objects
// to the engine too, so both must be tested before the plain object at the end.
OptionValue ScriptAPI::other(JSValueRef value, std::string_view function, const std::string& prefix, int depth) {
    if (JSValueIsNull(ctx_, value)) return OptionValue::Other{"null"};
    if (JSValueIsUndefined(ctx_, value)) return OptionValue::Other{"undefined"};
    if (!JSValueIsObject(ctx_, value)) return OptionValue::Other{"symbol"};
    JSObjectRef object = JSValueToObject(ctx_, value, nullptr);
    if (JSObjectIsFunction(ctx_, object)) return OptionValue::Other{"function", true};
    if (JSValueIsArray(ctx_, value)) return OptionValue::Other{"array"};
    OptionValue out(OptionValue::Other{"object"});
    out.object = true;
    // The depth bounds the recursion, so an object that contains itself ends too. With depth 1 the
    // object's entries are read, but an object among them is only marked as one and its nested
    // entries stay unread.
    if (depth > 0) out.nested = dict(value, function, prefix, depth - 1);
    return out;
}

CheckedOptions ScriptAPI::options(std::string_view function, JSValueRef value) {
    // An omitted argument arrives as undefined and means no options. Null does not count as
    // omitted and goes on to the check below.
    if (JSValueIsUndefined(ctx_, value)) return CheckedOptions(function, {});
    // This step only classifies the value. Depth 0 leaves the properties to the dict call at the
    // end, so the script's getters run once and not twice.
    OptionValue given = JSValueIsNumber(ctx_, value)    ? OptionValue(JSValueToNumber(ctx_, value, nullptr))
                        : JSValueIsBoolean(ctx_, value) ? OptionValue(JSValueToBoolean(ctx_, value))
                        : JSValueIsString(ctx_, value)  ? OptionValue(JS::text(ctx_, value))
                                                        : other(value, function, "", 0);
    if (!given.object)
        throw CAMError(std::string(function) + ": opcje muszą być obiektem { nazwa: wartość }, a są " + given.shown() + ".");
    return CheckedOptions(function, dict(value, function));
}

// The set drops repeated ids and does not keep the script's order. The function must be registered
// with an argument that takes ids; its name is used in the messages.
std::set<std::string> ScriptAPI::ids(std::string_view function, JSValueRef value) {
    const ScriptFunction& spec = scriptFunction(function);
    QV_ASSERT(spec.ids >= 0);
    const std::string_view argument = spec.arguments.at(static_cast<size_t>(spec.ids)).name;
    std::set<std::string> out;
    // A value that is not an object gives an empty set and no error.
    if (!JSValueIsObject(ctx_, value)) return out;
    const double length = JS::number(ctx_, JS::property(ctx_, value, "length"));
    // Any object with a length is read like an array. A length of 2.7 reads two entries; a
    // negative, NaN or infinite one reads none. The cap is the largest 32-bit unsigned value,
    // which keeps the cast below in range.
    const double count = std::isfinite(length) && length > 0 ? std::min(std::floor(length), 4294967295.0) : 0;
    for (unsigned i = 0; i < static_cast<unsigned>(count); ++i) {
        if ((i & 1023) == 1023) checkDeadline();
        std::string id = text(JS::property(ctx_, value, i), function, argument);
        // The first id without a shape in the project ends the call, so the returned set holds
        // only ids that were found.
        if (!p_.shape(id)) throw CAMError(noObjectMessage(function, id));
        out.insert(std::move(id));
    }
    return out;
}

// Unlike ids, this converts whatever it gets: undefined becomes the text "undefined" and is
// refused as an unknown shape.
std::string ScriptAPI::id(std::string_view function, JSValueRef value) {
    const ScriptFunction& spec = scriptFunction(function);
    QV_ASSERT(spec.ids >= 0);
    std::string id = text(value, function, spec.arguments.at(static_cast<size_t>(spec.ids)).name);
    if (!p_.shape(id)) throw CAMError(noObjectMessage(function, id));
    return id;
}

// Reports the new shape to the run, which adds it to the output record, and hands the id back so
// that a caller can return it directly. The run sets onShapes before the script starts.
std::string ScriptAPI::made(const std::string& id) {
    onShapes({id});
    return id;
}

// Answers from the snapshot given to the constructor, not from the project.
std::optional<ToolEntry> ScriptAPI::tool(std::int64_t number) const { return tools_.tool(number); }

}  // namespace qv
