// The options of a scripted run of the interface, read from the environment at launch.
#include <gtest/gtest.h>

#include "app/AutosaveTestSupport.h"
#include "app/SessionOptions.h"

namespace qv::test {
namespace {

TEST(SessionOptions, AScriptedRunIsReadFromTheEnvironment) {
    struct Case {
        const char* uiState;
        const char* answer;
        const char* folder;
        bool scripted;
        std::optional<std::string> recoveryAnswer;
        bool autosaveOff;
    };
    const std::vector<Case> cases = {
        {nullptr, nullptr, nullptr, false, std::nullopt, false},
        // Without the scripted run the answer and the missing folder count for nothing.
        {nullptr, "discard", nullptr, false, std::nullopt, false},
        {"skrypt.json", nullptr, nullptr, true, std::nullopt, true},
        {"skrypt.json", "keep", "/tmp/autozapis", true, "keep", false},
        {"", "", "", true, "", false},
    };
    for (const Case& c : cases) {
        ScopedVariable ui(SessionOptions::uiStateVariable, c.uiState);
        ScopedVariable answer(SessionOptions::recoveryAnswerVariable, c.answer);
        ScopedVariable folder(AutosaveStore::folderVariable, c.folder);
        const SessionOptions options = SessionOptions::fromEnvironment();
        const std::string name = std::string(c.uiState ? c.uiState : "-") + "/" + (c.answer ? c.answer : "-");
        EXPECT_EQ(options.scriptedRun, c.scripted) << name;
        EXPECT_EQ(options.recoveryAnswer, c.recoveryAnswer) << name;
        EXPECT_EQ(options.autosaveOff, c.autosaveOff) << name;
    }
}

}  // namespace
}  // namespace qv::test
