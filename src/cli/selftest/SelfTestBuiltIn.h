// The self-test driver's own checks: the project model, basic geometry, the toolpath generator and the
// XML reader end to end on small projects built here, on the keyboard sample project when one is given,
// and the demonstration files.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/selftest/SelfTestChecks.h"

namespace qv {

class Project;

// The checks that share one sample project P (a 60 × 40 rectangle at (10, 20), a circle of diameter 20
// at (100, 100), later a circle of diameter 5 at (150, 100), and four operations): the first block
// builds and edits it, the second block generates from it again. Every check passes through the given
// SuiteChecks ("PASS " + name; "TEST FAIL: " + name [+ " accepted"]); any other error passes through.
class SelfTestBuiltIn {
public:
    explicit SelfTestBuiltIn(SuiteChecks& checks);
    ~SelfTestBuiltIn();
    SelfTestBuiltIn(const SelfTestBuiltIn&) = delete;
    SelfTestBuiltIn& operator=(const SelfTestBuiltIn&) = delete;

    // Round trip, geometry, toolpath and refusal checks (18 checks); builds P.
    void runFirstBlock();
    // Reads the whole file and loads it with no URL (read and load errors pass through), then checks
    // the keyboard sample project's inventory and what survives a save and an edit (9 checks).
    void runFixtureChecks(const std::filesystem::path& fixture);
    // Bad bulges, units and a cutter larger than its hole (4 checks); needs runFirstBlock() first.
    void runSecondBlock();

private:
    SuiteChecks& checks_;
    std::unique_ptr<Project> project_;  // P
};

// G-code numbers never use exponent notation (1 check).
void checkNCNumberText(SuiteChecks& checks);

// Writes "Prosty-profil.cb" (a rectangle with an outside profile) and its generated program
// "Prosty-profil-Mach3.nc" into the folder, created with its parents when missing. Prints and counts
// nothing; errors pass through and files already written stay.
void writeDemonstrationFiles(const std::filesystem::path& folder);

}  // namespace qv
