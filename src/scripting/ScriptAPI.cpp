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

ScriptAPI::Dict ScriptAPI::dict(JSValueRef value) {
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
            JSStringRetain(name);
            const std::string key = JS::String(name).utf8();
            if (JSValueIsNumber(ctx_, entry)) out[key] = JSValueToNumber(ctx_, entry, nullptr);
            else if (JSValueIsBoolean(ctx_, entry)) out[key] = JSValueToBoolean(ctx_, entry);
            else if (JSValueIsString(ctx_, entry)) out[key] = JS::text(ctx_, entry);
            else out[key] = std::monostate{};
        }
    } catch (...) {
        JSPropertyNameArrayRelease(names);
        throw;
    }
    JSPropertyNameArrayRelease(names);
    return out;
}

std::set<std::string> ScriptAPI::ids(JSValueRef value) {
    std::set<std::string> out;
    if (!JSValueIsObject(ctx_, value)) return out;
    const double length = JS::number(ctx_, JS::property(ctx_, value, "length"));
    const double count = std::isfinite(length) && length > 0 ? std::min(std::floor(length), 4294967295.0) : 0;
    for (unsigned i = 0; i < static_cast<unsigned>(count); ++i) {
        if ((i & 1023) == 1023) checkDeadline();
        out.insert(JS::text(ctx_, JS::property(ctx_, value, i)));
    }
    return out;
}

std::string ScriptAPI::made(const std::string& id) {
    onShapes({id});
    return id;
}

std::optional<double> ScriptAPI::d(const Dict& options, const std::string& key) {
    auto found = options.find(key);
    if (found == options.end()) return std::nullopt;
    if (auto* x = std::get_if<double>(&found->second)) return *x;
    if (auto* flag = std::get_if<bool>(&found->second)) return *flag ? 1.0 : 0.0;
    return std::nullopt;
}

std::optional<bool> ScriptAPI::b(const Dict& options, const std::string& key) {
    auto found = options.find(key);
    if (found == options.end()) return std::nullopt;
    if (auto* x = std::get_if<double>(&found->second)) return *x != 0;
    if (auto* flag = std::get_if<bool>(&found->second)) return *flag;
    return std::nullopt;
}

void ScriptAPI::set(const Dict& options, const std::string& key, double& field) {
    if (auto v = d(options, key)) field = *v;
}

void ScriptAPI::set(const Dict& options, const std::string& key, bool& field) {
    if (auto v = b(options, key)) field = *v;
}

std::optional<std::string> ScriptAPI::s(const Dict& options, const std::string& key) {
    auto found = options.find(key);
    if (found == options.end()) return std::nullopt;
    if (auto* text = std::get_if<std::string>(&found->second)) return *text;
    return std::nullopt;
}

std::optional<ToolEntry> ScriptAPI::tool(std::optional<double> number) const {
    if (!number || !std::isfinite(*number) || std::fabs(*number) >= 9.2e18) return std::nullopt;
    return tools_.tool(static_cast<std::int64_t>(std::trunc(*number)));
}

}  // namespace qv
