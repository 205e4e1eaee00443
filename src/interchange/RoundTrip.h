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
#include "interchange/NCLevel.h"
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
// A comparison keeps at most this many cutting moves (or parts of moves) of a program's lowest level.
inline constexpr size_t maxNCLevelPieces = 2'000'000;
// X, Y, Z, I, J, K and R words beyond this many mm are refused.
inline constexpr double maxNCCoordinate = 10'000'000;
// mm: two lowest points this close are one depth, and a program's lowest level holds every cut that lies
// this close above its lowest point.
inline constexpr double ncZTolerance = 0.001;
// mm: how far the measured shape of a move may lie from the path a controller cuts (a spiral arc, whose
// end is off its circle, measured as circular arcs; an arc across the XY plane that also climbs along it
// measured as segments where it reaches the lowest level).
inline constexpr double ncShapeTolerance = 1e-6;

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

// One cutting move that reaches near a program's lowest level, in mm: a line, or an arc of a circle in the
// plane G17 (XY), G18 (ZX) or G19 (YZ) round the centre (cu, cv) on the plane's first and second axes (Z
// and X in G18, Y and Z in G19) with radius r, starting at angle a0 and turning by sweep (radians,
// counter-clockwise as the plane's normal sees it, 0 < |sweep| ≤ 2π) while the axis across the plane moves
// evenly from its start to its end. from and to are the move's ends in X, Y, Z.
struct NCMove {
    double from[3] = {0, 0, 0}, to[3] = {0, 0, 0};
    double cu = 0, cv = 0, r = 0, a0 = 0, sweep = 0;
    double low = 0;  // the lowest Z of the move
    int plane = 0;   // 0 for a line, else 17, 18 or 19
};

// A G-code program as its comparison keeps it: the cutting moves within ncZTolerance of its lowest point,
// in program order, the lowest Z of all cutting moves (+infinity without one) and the counts of its linear
// (G1) and arc (G2, G3) cutting moves.
struct NCPath {
    std::vector<NCMove> deepest;
    double minZ = INFINITY;
    long long lines = 0;
    long long arcs = 0;
};

// How a program's text is read: its encoding (ISO Latin-1 or UTF-8; a character outside words is named
// by its code point) and the cap on the moves kept at its lowest level.
struct NCReadOptions {
    bool latin1 = false;
    size_t maxLevelPieces = maxNCLevelPieces;
};

// Reads a program as LinuxCNC's interpreter runs it, through the words GCode::words finds: lines end at
// LF only, and a line is read up to its first NUL byte, 254 bytes at a time (the rest of a longer line
// after a NUL is read as the next line); white space at a line's end is dropped (a form feed or vertical
// tab too), blanks and carriage returns outside comments are left out, so that they may stand inside a
// number ("X1 0" is X10); "(...)" comments anywhere in a line and ";" to its end are left out. X, Y, Z, I, J, K
// and R are read in inches after G20 and millimetres after G21 (the start), X, Y and Z relative after G91
// and absolute after G90 (the start), arc centres relative to the arc's start after G91.1 (the start) and
// absolute after G90.1; arcs turn in the plane G17, G18 or G19 selects, as seen from its normal, an arc
// without a position is a whole circle, an arc turns P times (whole turns, then the rest to its end), and
// an arc whose end lies off its circle (within the controller's tolerance) is cut as a spiral. G codes are
// read in tenths (within 0.001), M codes and tool numbers as whole numbers (within 0.0001). A line's modes hold for all of its words; no motion before the first G0–G3
// and after G80. Dwells, feed and spindle modes, path blending, the cancels of compensation and offsets,
// one coordinate system (G54 … G59.3, fixed by the first move) and the M words of pauses, ends, spindle,
// tool change and coolant leave the path alone. A program opens with a lone "%" before its first line
// that is not blank, or not at all; it ends after the line of M2 or M30, or at a lone "%" when it opened
// with one; nothing after its end is read.
//
// Throws CAMError, naming the line (counted from 1) and its words as written, for what the controller refuses
// ("Linia <n>: <words> (<reason>) — sterownik nie wykona tego wiersza."): a line of 254 bytes or more, a
// comment left open or opened inside another, a character it does not read (its own form), an O word that
// does not open its line, a G code that is no tenth from 0 to 99.9 or an M code that is no whole number
// from 0 to 199, an arc's P that is no whole number of 1 or more, G4 with G2 or G3, a "%" that
// neither opens nor closes the program, a letter twice, two G or M words of one group, more than four M
// words, a line number N after other words or with a sign, a negative F or S, a tool number T that is not
// a whole number, G4 without a time P or with a negative one, a word no command of its line uses, a cut
// without a feed, an arc without a radius or centre, with both, with a centre word across its plane, with
// a radius of 0 (under 0.00127 mm), with an R more than 0.00127 mm short of its half chord or its end where
// it starts, or with an end off its circle by more than both 0.001 of its radius and 0.02·√2 mm (0.002·√2
// in after G20); "Nieprawidłowa liczba w wierszu <n>." for a word without a plain decimal number (an
// exponent, a second decimal point, a comma, no digits); "Program nie ma końca (M2, M30 ani zamykającego
// „%”) — sterownik go nie wykona." when the text ends first. Throws "Linia <n>: <word> (<what it does>) —
// porównanie nie obsługuje tego słowa." for what the comparison does not follow, each named for what it is:
// canned cycles, offsets (a second coordinate system among them), O words and subroutines, cutter
// compensation, parameters (numbered and named) and expressions, polar coordinates, lathe diameter or
// radius mode (G7, G8), saving modal state (M70, M71, M73), and then the rest (other axes, block delete,
// moves in machine coordinates or to stored positions (G53, G28, G30), other axes, block delete, spindle
// selection, the controller's inputs and outputs, commands of the user's own, words no controller knows of
// itself, a number beyond maxNCCoordinate mm, an arc of more than 1 000 000 turns ...); of several on one
// line the first of this list,
// of one kind the first in the line; a line so refused is not checked for what the controller refuses.
// Among the words no command of their line uses are E and L (every word that uses them is one the
// comparison does not follow); M72 is refused as restoring a state nothing saved. Names
// the plane of an arc in a plane of the U, V and W axes. Throws the too-long refusal (tooLongNCMessage) when
// more than options.maxLevelPieces moves lie within ncZTolerance of the lowest point.
NCPath parseNC(std::string_view text, const NCReadOptions& options = {});

// "Program G-code jest za długi do porównania (limit ruchów na najniższym poziomie: <cap>).", the cap
// written in groups of three digits.
std::string tooLongNCMessage(size_t maxLevelPieces = maxNCLevelPieces);

// The parts of a program's kept moves that lie at or below Z top, seen from above: lines as segments, arcs
// in G17 as arcs, arcs across the XY plane as segments (within ncShapeTolerance where they also climb along
// it). Throws tooLongNCMessage when they come to more than maxPieces pieces.
std::vector<LevelPiece> levelPieces(const NCPath& path, double top, size_t maxPieces = maxNCLevelPieces);

// This program's file (A) against CamBam's (B): move counts, lowest Z and the distance of the two lowest
// levels, measured between their pieces (levelDistance). The level of each is every cut within
// ncZTolerance above the lowest point, of both when their lowest points are within ncZTolerance of each
// other. Throws CAMError "Żaden z programów nie ma ruchów skrawania — nie ma czego porównać." when neither
// program cuts, and each program's refusal (parseNC); a refusal of a named program names it ("Plik
// <name>: …").
struct NCText {
    std::string_view text;
    std::string name = {};  // the file, for refusals
    bool latin1 = false;
};
RoundTripReport compareNC(const NCText& a, const NCText& b);
RoundTripReport compareNC(std::string_view a, std::string_view b);

// The comparisons of two files. Projects are read whole, each refused above Project::maxBytes; G-code A
// is read as UTF-8 and B as ISO Latin-1, each refused above maxNCBytes. Every refusal names its file.
RoundTripReport compareProjectFiles(const std::filesystem::path& a, const std::filesystem::path& b);
RoundTripReport compareNCFiles(const std::filesystem::path& a, const std::filesystem::path& b);
// G-code when the extension of either file is "nc" in any letter case, else projects.
bool comparesNC(const std::filesystem::path& a, const std::filesystem::path& b);
RoundTripReport compareFiles(const std::filesystem::path& a, const std::filesystem::path& b);

// A report's text in the current language as the window shows it, line by line: a line's status column
// ("OK      ", "UWAGA   " or blank, eight characters wide) and its message translate apart, the column
// keeping its width; `names` (from the files) stay as stored.
std::string shownReport(std::string_view text, const std::vector<std::string>& names);

}  // namespace RoundTrip

}  // namespace qv
