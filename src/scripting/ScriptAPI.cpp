// The bridge of one script run: argument conversion, the option readers and the registration of the
// native functions (their bodies are in ScriptNatives.cpp).
#include "scripting/ScriptAPI.h"

#include <cmath>
#include <string>

#include "document/Project.h"
#include "platform/CAMCancellation.h"
#include "platform/CAMError.h"
#include "scripting/DesignScript.h"
#include "scripting/JSValues.h"
#include "scripting/ScriptFunctions.h"
#include "scripting/ScriptNatives.h"

namespace qv {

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

void ScriptAPI::checkDeadline() {
    if (cancellation_ && cancellation_->isCancelled()) {
        cancelled = true;
        throw CAMError(std::string(DesignScript::cancelledMessage));
    }
    if (Clock::now() < deadline_) return;
    timedOut = true;
    throw CAMError(timeLimitMessage_);
}

double ScriptAPI::num(JSValueRef value, std::string_view name) const {
    if (JSValueIsNumber(ctx_, value)) {
        const double x = JSValueToNumber(ctx_, value, nullptr);
        if (std::isfinite(x)) return x;
    }
    throw CAMError(std::string(name) + " musi być liczbą.");
}

ScriptAPI::Dict ScriptAPI::dict(JSValueRef value, int depth) {
    Dict out;
    if (!JSValueIsObject(ctx_, value)) return out;
    JSObjectRef object = JSValueToObject(ctx_, value, nullptr);
    JSPropertyNameArrayRef names = JSObjectCopyPropertyNames(ctx_, object);
    const size_t count = JSPropertyNameArrayGetCount(names);
    try {
        for (size_t i = 0; i < count; ++i) {
            if ((i & 1023) == 1023) checkDeadline();
            JSStringRef name = JSPropertyNameArrayGetNameAtIndex(names, i);
            JSValueRef exception = nullptr;
            JSValueRef entry = JSObjectGetProperty(ctx_, object, name, &exception);
            JS::rethrow(exception);
            if (JSValueIsUndefined(ctx_, entry)) continue;
            JSStringRetain(name);
            const std::string key = JS::String(name).utf8();
            if (JSValueIsNumber(ctx_, entry)) out.insert_or_assign(key, JSValueToNumber(ctx_, entry, nullptr));
            else if (JSValueIsBoolean(ctx_, entry)) out.insert_or_assign(key, JSValueToBoolean(ctx_, entry));
            else if (JSValueIsString(ctx_, entry)) out.insert_or_assign(key, JS::text(ctx_, entry));
            else out.insert_or_assign(key, other(entry, depth));
        }
    } catch (...) {
        JSPropertyNameArrayRelease(names);
        throw;
    }
    JSPropertyNameArrayRelease(names);
    return out;
}

OptionValue ScriptAPI::other(JSValueRef value, int depth) {
    if (JSValueIsNull(ctx_, value)) return OptionValue::Other{"null"};
    if (!JSValueIsObject(ctx_, value)) return OptionValue::Other{"symbol"};
    JSObjectRef object = JSValueToObject(ctx_, value, nullptr);
    if (JSObjectIsFunction(ctx_, object)) return OptionValue::Other{"function", true};
    if (JSValueIsArray(ctx_, value)) return OptionValue::Other{"array"};
    OptionValue out(OptionValue::Other{"object"});
    out.object = true;
    if (depth > 0) out.nested = dict(value, depth - 1);
    return out;
}

CheckedOptions ScriptAPI::options(std::string_view function, JSValueRef value) {
    if (JSValueIsUndefined(ctx_, value)) return CheckedOptions(function, {});
    OptionValue given = JSValueIsNumber(ctx_, value)    ? OptionValue(JSValueToNumber(ctx_, value, nullptr))
                        : JSValueIsBoolean(ctx_, value) ? OptionValue(JSValueToBoolean(ctx_, value))
                        : JSValueIsString(ctx_, value)  ? OptionValue(JS::text(ctx_, value))
                                                        : other(value, 0);
    if (!given.object)
        throw CAMError(std::string(function) + ": opcje muszą być obiektem { nazwa: wartość }, a są " + given.shown() + ".");
    return CheckedOptions(function, dict(value));
}

std::set<std::string> ScriptAPI::ids(std::string_view function, JSValueRef value) {
    QV_ASSERT(scriptFunction(function).ids >= 0);
    std::set<std::string> out;
    if (!JSValueIsObject(ctx_, value)) return out;
    const double length = JS::number(ctx_, JS::property(ctx_, value, "length"));
    const double count = std::isfinite(length) && length > 0 ? std::min(std::floor(length), 4294967295.0) : 0;
    for (unsigned i = 0; i < static_cast<unsigned>(count); ++i) {
        if ((i & 1023) == 1023) checkDeadline();
        std::string id = JS::text(ctx_, JS::property(ctx_, value, i));
        if (!p_.shape(id)) throw CAMError(noObjectMessage(function, id));
        out.insert(std::move(id));
    }
    return out;
}

std::string ScriptAPI::id(std::string_view function, JSValueRef value) {
    QV_ASSERT(scriptFunction(function).ids >= 0);
    std::string id = JS::text(ctx_, value);
    if (!p_.shape(id)) throw CAMError(noObjectMessage(function, id));
    return id;
}

std::string ScriptAPI::made(const std::string& id) {
    onShapes({id});
    return id;
}

std::optional<ToolEntry> ScriptAPI::tool(std::int64_t number) const { return tools_.tool(number); }

}  // namespace qv
