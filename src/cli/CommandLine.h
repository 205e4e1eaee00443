// The process entry's dispatch: one headless mode, or the GUI.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// A headless mode: its option, how many positional arguments it needs, and its body, which receives
// the arguments and the option's index and returns the exit status.
struct HeadlessMode {
    std::string option;
    size_t positional = 0;
    std::function<int(const std::vector<std::string>&, size_t)> run;
};

// The modes after --self-test, in the order they are tried.
const std::vector<HeadlessMode>& headlessModes();

// Runs the first mode whose option is present with all its arguments (--self-test wins whenever present)
// and returns its exit status; returns nothing when no mode qualifies and the GUI should start.
// Errors that end a mode are written to standard error and give status 1.
std::optional<int> runHeadless(const std::vector<std::string>& arguments);

}  // namespace qv
