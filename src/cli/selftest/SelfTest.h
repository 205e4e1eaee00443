// The self-test driver: built-in checks, optional file runs and every registered suite in fixed order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// How a suite receives the fixture named with --fixture.
enum class FixtureArgument { none, url, folder };

// One registered suite. label is set only for the nine suites the driver reports by name.
struct SelfTestSuite {
    std::string name;  // the suite function's name, e.g. "runStyleResolutionTests"
    std::string label; // e.g. "style resolution"; empty for the suites without a driver line
    FixtureArgument fixture = FixtureArgument::none;
    std::function<std::int64_t(const std::optional<std::filesystem::path>&)> run;
};

// The registered suites in run order; a suite whose subsystem is not built is absent.
const std::vector<SelfTestSuite>& selfTestSuites();

// Runs the whole self-test with the process arguments (it reads --fixture, --corpus, --demo-dir and
// --suite itself); prints PASS lines and the total; throws the first failure.
void selfTest(const std::vector<std::string>& arguments);

}  // namespace qv
