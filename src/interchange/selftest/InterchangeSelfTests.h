// The self-test suites of DXF interchange and of the CamBam round trip.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace qv {

// The file name of the sample keyboard project that the DXF suite looks for in the fixture folder.
inline constexpr const char* sampleProjectFileName = "Vorel-klawiatura.cb";

// Nine checks on a kit written into a temporary folder (removed on every exit), label "RoundTrip";
// throws CAMError "RoundTrip: " + check at the first failure.
std::int64_t runRoundTripTests();

// Twelve checks of the reader, importer, joining and writer on drawings built in memory, two more with the
// sample keyboard project (the fixture folder's, else the shipped one) and two with the dial drawing pair
// in the fixture folder; label "DXF"; throws CAMError
// "DXF: " + check at the first failure.
std::int64_t runDXFTests(const std::optional<std::filesystem::path>& fixtureDir);

}  // namespace qv
