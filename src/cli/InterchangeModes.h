// The interchange modes of the command line: DXF import, project and G-code comparison, the CamBam kit.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>

#include "tools/ToolLibrary.h"

namespace qv {

// --import-dxf DXF [OUT]: imports into a blank project with joining, prints the report and the contour
// line, saves to OUT when given ("Zapisano .cb"). Refuses an OUT that is the DXF file itself before
// reading it. Returns 0; throws CAMError on errors.
int runImportDxf(const std::filesystem::path& dxf, const std::optional<std::filesystem::path>& out,
                 std::ostream& output);

// --compare A B: prints the project comparison; 0 without problems, 2 with.
int runCompare(const std::filesystem::path& a, const std::filesystem::path& b, std::ostream& output);

// --compare-nc A B: A read as UTF-8, B as ISO Latin-1; prints the G-code comparison; 0 or 2.
int runCompareNc(const std::filesystem::path& a, const std::filesystem::path& b, std::ostream& output);

// --roundtrip-kit DIR: writes the kit with the tools and prints the names of its files, one per line.
// Returns 0.
int runRoundTripKit(const std::filesystem::path& dir, const ToolSnapshot& tools, std::ostream& output);

}  // namespace qv
