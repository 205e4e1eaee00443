// Built-in self-test suite of the language tables delivered with the program; returns the number of
// checks passed and throws CAMError at the first failed check.
#pragma once

#include <cstdint>

namespace qv {

// The folder "Jezyki" is found, every language's table loads with more than a thousand members and
// translates the interface's words, and the run ends in Polish: lines "PASS Loc " + name.
std::int64_t runLocalizationTests();

}  // namespace qv
