// The self-test driver: built-in checks, optional file runs and every registered suite in fixed order.
#include "cli/selftest/SelfTest.h"

#include <string_view>

#include "cli/selftest/SelfTestBuiltIn.h"
#include "cli/selftest/SelfTestCorpus.h"
#include "platform/CAMError.h"
#include "platform/selftest/SelfTestChecks.h"

namespace qv {

namespace {

// The value after the first argument equal to the option; absent when the option is last or missing.
std::optional<std::string> argumentValue(const std::vector<std::string>& arguments, std::string_view option) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == option) {
            if (i + 1 < arguments.size()) return arguments[i + 1];
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> fixtureFor(const SelfTestSuite& suite,
                                                const std::optional<std::filesystem::path>& fixtureURL) {
    switch (suite.fixture) {
        case FixtureArgument::none: return std::nullopt;
        case FixtureArgument::url: return fixtureURL;
        case FixtureArgument::folder:
            if (!fixtureURL) return std::nullopt;
            return fixtureURL->parent_path();
    }
    return std::nullopt;
}

std::int64_t runSuite(const SelfTestSuite& suite, const std::optional<std::filesystem::path>& fixtureURL) {
    std::int64_t count = suite.run(fixtureFor(suite, fixtureURL));
    if (!suite.label.empty()) selfTestPrint("PASS " + suite.label + ": " + std::to_string(count));
    return count;
}

}  // namespace

void selfTest(const std::vector<std::string>& arguments) {
    std::int64_t total = 0;
    std::optional<std::filesystem::path> fixtureURL;
    if (auto fixture = argumentValue(arguments, "--fixture")) fixtureURL = std::filesystem::path(*fixture);

    // One suite alone: how the test runner names a failing suite.
    if (auto only = argumentValue(arguments, "--suite")) {
        for (const auto& suite : selfTestSuites()) {
            if (suite.name == *only) {
                total += runSuite(suite, fixtureURL);
                selfTestPrint(std::to_string(total) + " tests passed");
                return;
            }
        }
        throw CAMError("Nieznany zestaw testów: " + *only);
    }

    // The driver's own checks print "PASS " + name and fail with "TEST FAIL: " + name.
    SuiteChecks driver("", "TEST FAIL: ");
    SelfTestBuiltIn builtIn(driver);
    builtIn.runFirstBlock();
    if (fixtureURL) builtIn.runFixtureChecks(*fixtureURL);
    if (auto corpus = argumentValue(arguments, "--corpus")) runCorpusResave(std::filesystem::path(*corpus), driver);
    builtIn.runSecondBlock();
    if (auto demo = argumentValue(arguments, "--demo-dir")) writeDemonstrationFiles(std::filesystem::path(*demo));

    // The G-code number check runs between the camera suite and the tool plan suite.
    bool numbersChecked = false;
    for (const auto& suite : selfTestSuites()) {
        if (suite.name == "runToolPlanTests") {
            checkNCNumberText(driver);
            numbersChecked = true;
        }
        total += runSuite(suite, fixtureURL);
    }
    if (!numbersChecked) checkNCNumberText(driver);
    total += driver.passed();
    selfTestPrint(std::to_string(total) + " tests passed");
}

}  // namespace qv
