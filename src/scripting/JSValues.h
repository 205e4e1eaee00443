// Small helpers over the JavaScriptCore C API: owned strings, conversions and thrown script values.
#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <optional>
#include <string>
#include <string_view>

namespace qv::JS {

// An owned JavaScript string.
class String {
public:
    explicit String(std::string_view text);
    explicit String(JSStringRef adopted) : s_(adopted) {}
    ~String() {
        if (s_) JSStringRelease(s_);
    }
    String(const String&) = delete;
    String& operator=(const String&) = delete;
    JSStringRef get() const { return s_; }
    // The text as UTF-8; a lone surrogate (half of a UTF-16 pair, which UTF-8 cannot hold) becomes U+FFFD.
    // For texts that are only shown (messages, the log's stack lines).
    std::string utf8() const;
    // The text as UTF-8, every character kept; none when it holds a lone surrogate.
    std::optional<std::string> wellFormedUtf8() const;

private:
    JSStringRef s_;
};

// A JavaScript exception met while a native function converted its arguments; the native call hands it
// back to the script unchanged.
struct Thrown {
    JSValueRef value;
};

// Throws Thrown when the engine reported an exception.
inline void rethrow(JSValueRef exception) {
    if (exception) throw Thrown{exception};
}

// The value converted to text as the script language does (String(v)), lone surrogates as U+FFFD (for
// texts that are only shown); throws Thrown.
std::string text(JSContextRef ctx, JSValueRef value);
// The same with every character kept; none when the text holds a lone surrogate. Throws Thrown.
std::optional<std::string> wellFormedText(JSContextRef ctx, JSValueRef value);
// The first lone surrogate of the text as the script writes it ("\uD800"); empty when there is none.
std::string loneSurrogate(JSContextRef ctx, JSValueRef value);
// The value converted to a number as the script language does (Number(v)); throws Thrown.
double number(JSContextRef ctx, JSValueRef value);
// A property of an object value (undefined for a value that is not an object); throws Thrown.
JSValueRef property(JSContextRef ctx, JSValueRef object, std::string_view name);
JSValueRef property(JSContextRef ctx, JSValueRef object, unsigned index);

JSValueRef makeString(JSContextRef ctx, std::string_view text);
// A new Error whose message is the text.
JSValueRef makeError(JSContextRef ctx, std::string_view message);

}  // namespace qv::JS
