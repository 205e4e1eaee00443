// Small helpers over the JavaScriptCore C API.
#include "scripting/JSValues.h"

#include <string>
#include <vector>

#include "document/Utf8.h"

namespace qv::JS {

// UTF-16 from the UTF-8 text, so that NUL bytes stay; a byte that is not UTF-8 becomes U+FFFD.
String::String(std::string_view text) {
    std::vector<JSChar> units;
    units.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        auto [cp, length] = decodeUtf8(text, pos);
        if (length == 0) {
            cp = 0xFFFD;
            length = 1;
        }
        pos += length;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            units.push_back(static_cast<JSChar>(0xD800 + (cp >> 10)));
            units.push_back(static_cast<JSChar>(0xDC00 + (cp & 0x3FF)));
        } else {
            units.push_back(static_cast<JSChar>(cp));
        }
    }
    s_ = JSStringCreateWithCharacters(units.data(), units.size());
}

std::string String::utf8() const {
    if (!s_) return {};
    const size_t capacity = JSStringGetMaximumUTF8CStringSize(s_);
    std::string out(capacity, '\0');
    const size_t written = JSStringGetUTF8CString(s_, out.data(), capacity);
    out.resize(written ? written - 1 : 0);
    return out;
}

std::string text(JSContextRef ctx, JSValueRef value) {
    JSValueRef exception = nullptr;
    JSStringRef s = JSValueToStringCopy(ctx, value, &exception);
    rethrow(exception);
    return String(s).utf8();
}

double number(JSContextRef ctx, JSValueRef value) {
    JSValueRef exception = nullptr;
    const double result = JSValueToNumber(ctx, value, &exception);
    rethrow(exception);
    return result;
}

JSValueRef property(JSContextRef ctx, JSValueRef object, std::string_view name) {
    if (!JSValueIsObject(ctx, object)) return JSValueMakeUndefined(ctx);
    JSValueRef exception = nullptr;
    JSObjectRef o = JSValueToObject(ctx, object, &exception);
    rethrow(exception);
    const String key(name);
    JSValueRef result = JSObjectGetProperty(ctx, o, key.get(), &exception);
    rethrow(exception);
    return result;
}

JSValueRef property(JSContextRef ctx, JSValueRef object, unsigned index) {
    if (!JSValueIsObject(ctx, object)) return JSValueMakeUndefined(ctx);
    JSValueRef exception = nullptr;
    JSObjectRef o = JSValueToObject(ctx, object, &exception);
    rethrow(exception);
    JSValueRef result = JSObjectGetPropertyAtIndex(ctx, o, index, &exception);
    rethrow(exception);
    return result;
}

JSValueRef makeString(JSContextRef ctx, std::string_view text) {
    const String s(text);
    return JSValueMakeString(ctx, s.get());
}

JSValueRef makeError(JSContextRef ctx, std::string_view message) {
    JSValueRef arguments[] = {makeString(ctx, message)};
    JSValueRef exception = nullptr;
    JSObjectRef error = JSObjectMakeError(ctx, 1, arguments, &exception);
    return error ? error : exception;
}

}  // namespace qv::JS
