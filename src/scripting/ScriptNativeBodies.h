// The bodies of the native functions of a script run and the helpers they share: argument access, edits
// that are all or nothing, and refusals that name the call and the argument or key at fault.
#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "camsetup/ToolNumbers.h"
#include "document/Project.h"
#include "document/V.h"
#include "platform/CAMError.h"
#include "scripting/JSValues.h"
#include "scripting/ScriptAPI.h"
#include "scripting/ScriptOptions.h"

namespace qv {

// The arguments of one call; a missing argument reads as undefined.
struct NativeArgs {
    JSContextRef ctx;
    size_t count;
    const JSValueRef* values;
    JSValueRef operator[](size_t i) const { return i < count ? values[i] : JSValueMakeUndefined(ctx); }
};

namespace ScriptRefusal {

// "<function>: argument „<argument>” = <shown> — <reason>".
[[noreturn]] void argument(std::string_view function, std::string_view argument, const std::string& shown,
                           const std::string& reason);
// "<function>: opcja „<key>” = <shown> — <reason>".
[[noreturn]] void option(std::string_view function, std::string_view key, const std::string& shown,
                         const std::string& reason);
// "<function>: argument „<argument>” — <reason>", for a reason that lies in the argument as a whole (the
// objects of a list of ids, the letters of a text).
[[noreturn]] void whole(std::string_view function, std::string_view argument, const std::string& reason);
// The refusal of a tool number that the project already gives another cutter (`use`) than the one the call
// gives (`given`): one of another diameter, else of another shape or V angle. The machine has one cutter
// under a number.
[[noreturn]] void toolClash(std::string_view function, std::string_view key, const std::string& shown, const ToolUse& use,
                            const ToolUse& given);
// The refusal of a call whose program for tool 0 would be cut by the cutter the program before it leaves, or
// whose program would leave another cutter than its own to a program for tool 0 after it (keptCutterReason).
[[noreturn]] void keptCutter(std::string_view function, std::string_view key, const std::string& shown,
                             const KeptCutterClash& clash);

}  // namespace ScriptRefusal

// Runs an edit of several steps as one: when a step throws, the document goes back to what it was before
// the first, so that a refused call changes nothing.
template <typename Edit>
auto allOrNothing(Project& project, Edit edit) -> decltype(edit()) {
    std::string before = project.data();
    const bool wasChanged = project.changed(), wasAutosaveDirty = project.autosaveDirty;
    try {
        return edit();
    } catch (...) {
        project.restoreSnapshot(std::move(before));
        project.setChanged(wasChanged);
        project.autosaveDirty = wasAutosaveDirty;
        throw;
    }
}

// Ids sorted by their value as integers (an id that is not an integer counts as 0), stable.
std::vector<std::string> sortedIDs(const std::set<std::string>& ids);

// Whether a refusal already begins with a script function's name (a check of its own options).
bool namesAFunction(const std::string& message);

// Runs a native's edit; a refusal of a shared check that does not say which call it is gets the
// function's name in front, so that the script sees which call was refused.
template <typename Edit>
auto named(const ScriptAPI& api, std::string_view function, Edit edit) -> decltype(edit()) {
    try {
        return edit();
    } catch (const CAMError& error) {
        if (api.timedOut || api.cancelled || namesAFunction(error.message())) throw;
        throw CAMError(std::string(function) + ": " + error.message(), error.names());
    }
}

// A native's edit of several steps, as one and named: see allOrNothing and named.
template <typename Edit>
auto namedAllOrNothing(const ScriptAPI& api, Project& project, std::string_view function, Edit edit) -> decltype(edit()) {
    return named(api, function, [&] { return allOrNothing(project, edit); });
}

// The natives. A friend of the bridge, so they may use its private helpers; the drawing natives are in
// ScriptNatives.cpp, the machining ones in ScriptMachiningNatives.cpp.
struct ScriptNativeBodies {
    using Args = NativeArgs;

    static void poll(ScriptAPI& api) { api.checkDeadline(); }

    // Drawing.
    static JSValueRef print(ScriptAPI& api, const Args& a);
    static JSValueRef layer(ScriptAPI& api, const Args& a);
    static JSValueRef rect(ScriptAPI& api, const Args& a);
    static JSValueRef circle(ScriptAPI& api, const Args& a);
    static JSValueRef polyline(ScriptAPI& api, const Args& a);
    static JSValueRef regularPolygon(ScriptAPI& api, const Args& a);
    static JSValueRef slot(ScriptAPI& api, const Args& a);
    static JSValueRef text(ScriptAPI& api, const Args& a);
    static JSValueRef move(ScriptAPI& api, const Args& a);
    static JSValueRef copy(ScriptAPI& api, const Args& a);
    static JSValueRef rotate(ScriptAPI& api, const Args& a);
    static JSValueRef scale(ScriptAPI& api, const Args& a);
    static JSValueRef mirror(ScriptAPI& api, const Args& a);
    static JSValueRef offset(ScriptAPI& api, const Args& a);
    static JSValueRef outline(ScriptAPI& api, const Args& a);
    static JSValueRef layerShapes(ScriptAPI& api, const Args& a);
    static JSValueRef points(ScriptAPI& api, const Args& a);
    static JSValueRef polyRegister(ScriptAPI& api, const Args& a);
    static JSValueRef polyDistance(ScriptAPI& api, const Args& a);
    static JSValueRef polyLowestY(ScriptAPI& api, const Args& a);
    static JSValueRef options(ScriptAPI& api, const Args& a);

    // Machining and 3D.
    static JSValueRef stock(ScriptAPI& api, const Args& a);
    static JSValueRef extrude(ScriptAPI& api, const Args& a);
    static JSValueRef operation(ScriptAPI& api, const Args& a);
    static JSValueRef vcarve(ScriptAPI& api, const Args& a);
    static JSValueRef surface(ScriptAPI& api, const Args& a);
    static JSValueRef machining3d(ScriptAPI& api, const Args& a);

    // Shared.
    static JSValueRef stringArray(const Args& a, const std::vector<std::string>& texts);
    // A script value as a refusal shows it (ScriptAPI::shown).
    static std::string shownValue(ScriptAPI& api, JSValueRef value);
};

}  // namespace qv
