// The session options of this process, read from the environment once at launch.
#include "app/SessionOptions.h"

#include <cstdlib>

#include "document/AutosaveStore.h"

namespace qv {

SessionOptions SessionOptions::fromEnvironment() {
    SessionOptions options;
    options.scriptedRun = std::getenv(uiStateVariable) != nullptr;
    if (!options.scriptedRun) return options;
    if (const char* answer = std::getenv(recoveryAnswerVariable)) options.recoveryAnswer = answer;
    options.autosaveOff = std::getenv(AutosaveStore::folderVariable) == nullptr;
    return options;
}

}  // namespace qv
