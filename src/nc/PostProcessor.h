// Conversion of an internal program into the G-code of the user's controller, and its machine check.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cam/NCProgram.h"
#include "nc/MachineProfile.h"

namespace qv {

// One converted G-code file: its name with extension and its whole text.
struct PostOutput {
    std::string name;
    std::string text;

    friend bool operator==(const PostOutput&, const PostOutput&) = default;
};

namespace PostProcessor {

// What the conversion changed on the user's behalf; each distinct note once.
using Notes = std::set<std::string>;

// The header lines every internal program starts with; the controller's header replaces them.
const std::set<std::string, std::less<>>& internalHeader();

// Largest difference, in mm, between the distances from a written arc's centre to its written start
// and end; arcs whose rounded numbers exceed it get a recomputed centre or become lines.
inline constexpr double kArcRadiusTolerance = 0.002;

// The header and footer lines a file gets: the profile's templates, or the controller's defaults, with
// {units} and {safeZ} filled in (the safe Z in the output unit), empty lines left out.
struct FrameLines {
    std::vector<std::string> header;
    std::vector<std::string> footer;
};
FrameLines frameLines(const MachineProfile& profile);

// Converts the internal program text (Mach3 dialect, mm, lines separated by line feeds) for the
// profile's controller: banner, header and footer templates, inches, clamped F and S words, dwell units,
// spin-up pauses and tool changes as the profile says; on a controller that shows the operator only
// "(MSG,...)" comments, the comments leading up to a pause (M0) are written so. Returns one file per segment in order (several
// only with one file per tool, named baseName + "-k-Tn.nc"), none when the text holds only lines that
// are dropped. Notes gains a text for everything changed on the user's behalf.
std::vector<PostOutput> apply(std::string_view text, const MachineProfile& profile, std::string_view baseName,
                              Notes& notes);

// Warnings about the program on this machine (rapids through material, zero feeds, missing tool number,
// working area, Z travel, depth below the stock, limits that clamp nothing), numbers with a decimal
// comma. The moves of the header and footer the file gets count with the program's, up to the end of the
// program (GCode::ProgramEnd): a rapid of theirs that ends below Z 0 runs into the material, and a header
// line that ends the program is warned of by its text. stockThickness in mm; the stock top is Z 0. A rapid of the
// program counts as through material when it runs below Z 0, unless the program's own stock simulation
// gives its count (simulatedRapids): a simulation knows where earlier cuts have already cleared the stock.
std::vector<std::string> check(const NCProgram& program, const MachineProfile& profile, double stockThickness,
                               std::optional<std::int64_t> simulatedRapids = std::nullopt);

}  // namespace PostProcessor

}  // namespace qv
