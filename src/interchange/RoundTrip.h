// The CamBam round trip: the test kit written for a manual trip through CamBam, and the comparisons
// of the projects and G-code files that come back.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "document/V.h"
#include "tools/ToolLibrary.h"

namespace qv {

class Project;

// Report lines, each with an eight-character marker ("OK", "UWAGA" or blanks), and the warning count.
struct RoundTripReport {
    std::vector<std::string> lines;
    int problems = 0;
    // Names from the files that the lines hold (layers): shown as stored in every language.
    std::vector<std::string> names = {};

    void ok(std::string_view text);
    void warn(std::string_view text);
    void info(std::string_view text);
    // The lines joined with "\n", no final newline.
    std::string text() const;
};

namespace RoundTrip {

// G-code files above this many bytes are refused before they are read.
inline constexpr std::uintmax_t maxNCBytes = 256'000'000;
inline constexpr std::string_view tooLargeNCMessage = "Plik G-code jest większy niż 256 MB.";
// A comparison samples at most this many points per program.
inline constexpr size_t maxNCPoints = 2'000'000;
// X, Y, Z, I, J and R words beyond this many mm are refused.
inline constexpr double maxNCCoordinate = 10'000'000;

// The sample keyboard-plate project among the program's resources; a path that does not exist when
// the resources hold none.
std::filesystem::path sampleProject();

// Writes the kit into the folder (created with its parents), its operations made and generated with
// the tools, and returns the names of the files written, in order; the sample project is copied as
// "03-vorel.cb" when it exists. All files are written or none: a new folder is filled under a temporary
// name and renamed at the end. Throws CAMError with the first error ("Nie można utworzyć folderu: " +
// dir when the folder cannot be made or is a file).
std::vector<std::string> buildKit(const std::filesystem::path& dir, const ToolSnapshot& tools,
                                  const std::filesystem::path& sample = sampleProject());

// The 27-line instruction text of the kit, without a final newline.
extern const std::string_view instructions;

// The symmetric Hausdorff distance of two point lists in the XY plane (points without finite
// coordinates left out); 0 for two empty lists, infinity when exactly one is empty.
double hausdorff(const std::vector<V>& p, const std::vector<V>& q);

// A (as this program wrote it) against B (after CamBam): objects, geometry, layers, dimension and
// constraint comments, operations and their main parameters. Reads both, changes neither.
RoundTripReport compareProjects(const Project& a, const Project& b);

// A G-code program read as cutting moves sampled every 0.05 mm of XY length (of length in its own plane
// for an arc).
struct NCPath {
    std::vector<V> cut;
    double minZ = INFINITY;
    long long lines = 0;
    long long arcs = 0;
};

// Reads G0–G3 moves as a controller runs them, through the words GCode::words finds (comments anywhere in
// a line left out; lines end at LF, CR or CR LF only): X, Y, Z, I, J, K and R in inches after G20 and
// millimetres after G21 (the start), X, Y and Z relative to the last position after G91 and absolute after
// G90 (the start), arc centres relative to the arc's start after G91.1 (the start) and absolute after G90.1,
// R the radius; arcs in the plane G17 (XY with I, J, the start), G18 (ZX with K, I) or G19 (YZ with J, K)
// selects, turning as seen from the plane's normal (an arc that rises and falls across the XY plane has its
// lowest point among its samples; an arc without a position is a whole circle); a line's modes hold for all
// of its words; no motion before the first G0–G3 and after G80. Dwells, feed and spindle modes, path
// blending, the cancels of compensation and offsets, one coordinate system (G54 … G59.3, fixed by the first
// move) and the M words of pauses, ends, spindle, tool change and coolant leave the path alone. The program
// ends as GCode::ProgramEnd says (after the line of M2 or M30, at a closing "%"): nothing after its end is
// read. Throws CAMError "Program G-code jest za długi do porównania." before sampling a move that takes the
// path beyond maxPoints points; "Nieprawidłowa liczba w wierszu <n>." for a G, M, X, Y, Z, I, J, K or R word
// without a plain decimal number, or a coordinate or position that is not finite or beyond maxNCCoordinate
// mm (lines counted from 1, CR LF as one line end); names the plane of an arc in a plane of the U, V and W
// axes (G17.1, G18.1, G19.1); "Linia <n>: <word> (<what it does>) — porównanie nie obsługuje tego słowa."
// for a word it does not follow (canned cycles, offsets, a second coordinate system, compensation, O words
// and subroutines, parameters, block delete, other axes, unknown words) and "Linia <n>: znak „<c>” —
// porównanie nie obsługuje tego znaku." for any other character outside words and comments; and "Linia <n>:
// <words> (<reason>) — sterownik nie wykona tego wiersza." for a line a controller stops at: a letter twice,
// a line number N after other words, two G or M words of one group, a word no command of its line uses, a cut without a feed (none since the
// last feed mode word, none on its own line in inverse time G93, no spindle speed for a feed per revolution
// G95), an arc without a radius or centre, with both, with a centre word across its plane, an R too small to
// reach the end, an end off the circle.
NCPath parseNC(std::string_view text, size_t maxPoints = maxNCPoints);

// This program's file (A) against CamBam's (B): move counts, lowest Z and the distance of the paths at
// the lowest level. Throws CAMError "Żaden z programów nie ma ruchów skrawania — nie ma czego porównać."
// when neither program cuts.
RoundTripReport compareNC(std::string_view a, std::string_view b);

// The comparisons of two files. Projects are read whole, each refused above Project::maxBytes; G-code A
// is read as UTF-8 and B as ISO Latin-1, each refused above maxNCBytes. A project's refusal and A's
// encoding refusal name the file.
RoundTripReport compareProjectFiles(const std::filesystem::path& a, const std::filesystem::path& b);
RoundTripReport compareNCFiles(const std::filesystem::path& a, const std::filesystem::path& b);
// G-code when the extension of either file is "nc" in any letter case, else projects.
bool comparesNC(const std::filesystem::path& a, const std::filesystem::path& b);
RoundTripReport compareFiles(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace RoundTrip

}  // namespace qv
