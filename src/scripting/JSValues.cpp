// Small helpers over the JavaScriptCore C API.
#include "scripting/JSValues.h"

#include <string>
#include <vector>

#include "document/Utf8.h"

namespace qv::JS {

// UTF-16 from the UTF-8 text, so that NUL bytes stay; a byte that is not UTF-8 becomes U+FFFD.
String::String(std::string_view text) {
    std::vector<JSChar> units;
    // UTF-16 needs no more units than UTF-8 has bytes: one to three bytes give one unit, four give
    // two, and a bad byte gives one. The vector therefore does not grow again in the loop.
    units.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        auto [cp, length] = decodeUtf8(text, pos);
        // A length of zero marks a byte that could not be decoded. Stepping over just that byte
        // keeps the loop moving, and decoding resumes at the next one.
        if (length == 0) {
            cp = 0xFFFD;
            length = 1;
        }
        pos += length;
        // Above U+FFFF a character takes two units. U+1F600 less 0x10000 is 0xF600: its upper
        // bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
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

namespace {

// The UTF-8 of the string's UTF-16 units; a lone surrogate becomes U+FFFD, or ends the conversion with
// none when it must not be replaced.
std::optional<std::string> converted(JSStringRef s, bool replace) {
    // A null string counts as empty text, not as a failed conversion.
    if (!s) return std::string();
    const size_t length = JSStringGetLength(s);
    const JSChar* units = JSStringGetCharactersPtr(s);
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        char32_t cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // The reverse of the split in the constructor: 0xD83D and 0xDE00 give 0x10000 + 0xF400
            // + 0x200 = 0x1F600. The extra step of i skips the low half, which would otherwise be
            // taken for a lone surrogate.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            if (!replace) return std::nullopt;
            cp = 0xFFFD;
        }
        appendUtf8(out, cp);
    }
    return out;
}

}  // namespace

// The dereference holds because converted gives none only when it must not replace.
std::string String::utf8() const { return *converted(s_, true); }

std::optional<std::string> String::wellFormedUtf8() const { return converted(s_, false); }

namespace {

// The caller owns the returned string; the functions below hand it straight to a String, which
// releases it. Converting an object may run the script's own toString, so an exception here can be
// any value the script threw.
JSStringRef stringCopy(JSContextRef ctx, JSValueRef value) {
    JSValueRef exception = nullptr;
    JSStringRef s = JSValueToStringCopy(ctx, value, &exception);
    rethrow(exception);
    return s;
}

}  // namespace

std::string text(JSContextRef ctx, JSValueRef value) { return String(stringCopy(ctx, value)).utf8(); }

std::optional<std::string> wellFormedText(JSContextRef ctx, JSValueRef value) {
    return String(stringCopy(ctx, value)).wellFormedUtf8();
}

std::string loneSurrogate(JSContextRef ctx, JSValueRef value) {
    const String s(stringCopy(ctx, value));
    const size_t length = JSStringGetLength(s.get());
    const JSChar* units = JSStringGetCharactersPtr(s.get());
    for (size_t i = 0; i < length; ++i) {
        const unsigned unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            ++i;
            continue;
        }
        if (unit < 0xD800 || unit > 0xDFFF) continue;
        static constexpr char hex[] = "0123456789ABCDEF";
        return std::string("\\u") + hex[(unit >> 12) & 15] + hex[(unit >> 8) & 15] + hex[(unit >> 4) & 15] + hex[unit & 15];
    }
    return {};
}

double number(JSContextRef ctx, JSValueRef value) {
    JSValueRef exception = nullptr;
    const double result = JSValueToNumber(ctx, value, &exception);
    rethrow(exception);
    return result;
}

JSValueRef property(JSContextRef ctx, JSValueRef object, std::string_view name) {
    // Primitives are not wrapped in objects, so even the "length" of a string value comes back
    // undefined.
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
    // If the engine cannot make the Error, the exception it raised instead is returned, so the
    // caller still has a value to throw.
    return error ? error : exception;
}

}  // namespace qv::JS
