// Small helpers over the JavaScriptCore C API: owned strings, conversions and thrown script values.
#pragma once

#include <JavaScriptCore/JavaScript.h>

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
    std::string utf8() const;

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

// The value converted to text as the script language does (String(v)); throws Thrown.
std::string text(JSContextRef ctx, JSValueRef value);
// The value converted to a number as the script language does (Number(v)); throws Thrown.
double number(JSContextRef ctx, JSValueRef value);
// A property of an object value (undefined for a value that is not an object); throws Thrown.
JSValueRef property(JSContextRef ctx, JSValueRef object, std::string_view name);
JSValueRef property(JSContextRef ctx, JSValueRef object, unsigned index);

JSValueRef makeString(JSContextRef ctx, std::string_view text);
// A new Error whose message is the text.
JSValueRef makeError(JSContextRef ctx, std::string_view message);

}  // namespace qv::JS
