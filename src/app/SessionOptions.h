// What a run of the desktop program decides before the window opens: the scripted capture of interface
// states and its preset answers, read once from the environment at launch and handed to the session.
#pragma once

#include <optional>
#include <string>

namespace qv {

struct SessionOptions {
    // Set for a scripted capture of interface states (the file it follows).
    static constexpr const char* uiStateVariable = "TESSMO_UI_STATE";
    // The capture's answer to the crash-recovery offer; counts only in a scripted run.
    static constexpr const char* recoveryAnswerVariable = "QUORVANE_RECOVERY_ANSWER";

    // A scripted capture: nothing is offered that the script did not ask for (no conversion to millimetres
    // after loading a drawing in other units).
    bool scriptedRun = false;
    // The answer to the crash-recovery offer without asking ("recover", "discard", any other text keeps a
    // copy); none asks the user.
    std::optional<std::string> recoveryAnswer;
    // No autosave at all (no timer, copies, removals or recovery offer): a scripted run that names no autosave
    // folder of its own, so the user's pending copy is never touched.
    bool autosaveOff = false;

    // The options of this process, from TESSMO_UI_STATE, QUORVANE_RECOVERY_ANSWER and QUORVANE_AUTOSAVE_DIR.
    static SessionOptions fromEnvironment();
};

}  // namespace qv
