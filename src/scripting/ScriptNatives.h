// The 27 native functions of a script run, registered as globals of its context.
#pragma once

#include <JavaScriptCore/JavaScript.h>

namespace qv {

class ScriptAPI;

struct ScriptNatives {
    // Registers the functions in their fixed order; each finds the bridge through the private data of
    // the context's global object, which the runner sets to the bridge first.
    static void install(ScriptAPI& api, JSGlobalContextRef ctx);
};

}  // namespace qv
