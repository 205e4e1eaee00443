// The pass counting and failure reporting shared by the built-in self-test suites.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The default number text of check labels: the shortest text that reads back as exactly this value,
// with ".0" on whole numbers.
std::string shortestText(double value);

// Writes one line to standard output (self-test lines are flushed at once so a crash keeps them).
void selfTestPrint(std::string_view line);

// The checks of one suite: a passed check prints "PASS " + label + " " + name and counts;
// a failed check throws CAMError(failurePrefix + name).
class SuiteChecks {
public:
    SuiteChecks(std::string label, std::string failurePrefix)
        : label_(std::move(label)), failurePrefix_(std::move(failurePrefix)) {}
    // A suite whose accepted rejection checks fail with acceptedPrefix + name.
    SuiteChecks(std::string label, std::string failurePrefix, std::string acceptedPrefix)
        : label_(std::move(label)), failurePrefix_(std::move(failurePrefix)), acceptedPrefix_(std::move(acceptedPrefix)) {}
    // Checks that are only counted (the driver reports the count): nothing is printed, a false check
    // throws failurePrefix + name and an accepted action acceptedPrefix + name.
    static SuiteChecks counted(std::string failurePrefix, std::string acceptedPrefix);

    void check(bool condition, std::string_view name);
    // Passes when the action throws; an accepted action fails with acceptedPrefix + name when there is
    // one, else with failurePrefix + name + " accepted".
    void rejects(std::string_view name, const std::function<void()>& action);

    std::int64_t passed() const { return passed_; }

private:
    std::string label_;
    std::string failurePrefix_;
    std::optional<std::string> acceptedPrefix_;
    bool silent_ = false;  // counted checks print nothing
    std::int64_t passed_ = 0;

    void pass(std::string_view name);
};

}  // namespace qv
