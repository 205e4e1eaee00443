// The pass counting and failure reporting shared by the built-in self-test suites.
#include "platform/selftest/SelfTestChecks.h"

#include <charconv>
#include <cstdio>

#include "platform/CAMError.h"

namespace qv {

std::string shortestText(double value) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    std::string s(buf, res.ptr);
    // Text without a point, an exponent or a letter n is a whole number: 3 gives "3" and becomes
    // "3.0", while "0.5", "1e+20", "inf" and "nan" stay as they are.
    if (s.find_first_of(".en") == std::string::npos) s += ".0";
    return s;
}

void selfTestPrint(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

SuiteChecks SuiteChecks::counted(std::string failurePrefix, std::string acceptedPrefix) {
    SuiteChecks checks("", std::move(failurePrefix));
    checks.acceptedPrefix_ = std::move(acceptedPrefix);
    checks.silent_ = true;
    return checks;
}

void SuiteChecks::pass(std::string_view name) {
    ++passed_;
    if (!silent_) selfTestPrint("PASS " + (label_.empty() ? std::string() : label_ + " ") + std::string(name));
}

void SuiteChecks::check(bool condition, std::string_view name) {
    // Throws before pass is reached, so a failed check is not counted.
    if (!condition) throw CAMError(failurePrefix_ + std::string(name));
    pass(name);
}

void SuiteChecks::rejects(std::string_view name, const std::function<void()>& action) {
    bool threw = false;
    try {
        action();
    } catch (...) {
        threw = true;
    }
    // Thrown after the try block, because the catch-all above would take it for the action's own
    // exception and pass the check. A prefix that is set but empty still counts as set: the
    // message is then the name alone.
    if (!threw)
        throw CAMError(acceptedPrefix_ ? *acceptedPrefix_ + std::string(name)
                                       : failurePrefix_ + std::string(name) + " accepted");
    pass(name);
}

}  // namespace qv
