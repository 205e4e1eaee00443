// Independent check of --compare-nc: LinuxCNC's standalone interpreter rs274 runs both programs of each
// pair, and the comparison may call two programs the same only when the canonical motions rs274 makes of
// them cut the same lowest level; a program rs274 refuses is refused by the comparison too. The programs
// this system writes, in every dialect, compare as they are.
//
// Needs `rs274` from Debian's linuxcnc-uspace (installed by scripts/install-deps.sh); skipped, loudly,
// when it is missing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "cli/ExportMode.h"
#include "cli/ExportSample.h"
#include "document/NcNumber.h"
#include "document/NumberText.h"
#include "interchange/RoundTrip.h"
#include "nc/PostProcessor.h"
#include "cli/CompareNcOracle.h"
#include "nc/Rs274.h"
#include "threed/STLFile.h"
#include "threed/ThreeDTestSupport.h"

namespace qv {
namespace {

using test::Outcome;
using test::outcomeName;

// Turns a length in millimetres into the text of an inch coordinate, so that rows can state both
// units from the same metric figure: inch(25.4) stands for 1. The 15 passed as the precision keeps
// the conversion's own error far below the 0.02 mm band, so a difference found between a metric
// program and its inch twin comes from the programs and not from this helper.
std::string inch(double mm) { return formatGeneral(mm / 25.4, 15); }

// Runs each row of a table through two judges, the comparison itself and rs274, and pins the
// outcome of both. Two general rules are then checked on the measured outcomes, whatever the row
// expects: a program that rs274 refuses must be refused, and a pair called the same must cut the
// same by rs274's listing.
TEST(CompareNcOracle, SameOnlyWhenLinuxCncCutsTheSameAndRefusedWhenItStops) {
    const auto rs274 = test::findRs274();
    // GTEST_SKIP returns from the test here, so the dereferences of rs274 below are reached only
    // when the interpreter was found.
    if (!rs274) GTEST_SKIP() << test::kMissingRs274;
    // Both interpreter runs of every pair work in this folder, so it has to live until the loop
    // over the pairs has ended.
    test::TempFolder dir;

    const std::string square = "G21 G90 G17\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X30\nG1 Y30\nG1 X0\nG1 Y0\nG0 Z5\n";
    // Two half circles of radius 5 forming an S. G2 runs clockwise about X5 Y0 and passes X5 Y5;
    // G3 runs counter-clockwise about X15 Y0 and passes X15 Y-5. Rows that split an arc or give
    // its radius or an absolute centre must arrive at these same points.
    const std::string arcs = "G21 G90 G17\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG2 X10 Y0 I5 J0\nG3 X20 Y0 I5 J0\nG0 Z5\n";
    // The end equals the start, which with a centre given means one whole turn and not an empty
    // move. The sampling in canonicalCut gets there by adding or taking turns until the sweep is
    // no longer zero.
    const std::string circle = "G21 G90 G17\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG2 X0 Y0 I5 J0\nG0 Z5\n";
    const std::string start = "G21 G90 G17\nG0 X0 Y0 Z1\nG1 Z-1 F100\n";
    // One straight cut from X0 to X10 at Z-1, the reference for rows that test how a single line
    // is read: if the odd line were read as anything but a move to X10, the lowest level would
    // change.
    const std::string slot = start + "G1 X10\nG0 Z5\n";
    // Some text readers end a line at this character. In the row that puts it inside comments,
    // such a reading would turn the rest of the comment into a real move to Z-5 X40 Y40, and a
    // later one into an early M2.
    const std::string ls = "\xE2\x80\xA8";  // U+2028
    std::string raster = start;
    // Builds a serpentine: even rows cut to X50, odd rows back to X0, each followed by a 1 mm step
    // in Y. That makes 40 × 50 + 40 × 1 = 2040 mm of path, about 408,000 samples at kStep, so this
    // pair also exercises the level comparison on a large set of points.
    for (int row = 0; row < 40; ++row)
        raster += "G1 X" + std::string(row % 2 ? "0" : "50") + " Y" + std::to_string(row) + "\nG1 Y" + std::to_string(row + 1) + "\n";
    // The feed of 4 inches a minute is close to 100 mm a minute but need not match it: only
    // positions enter the cut that canonicalCut samples.
    std::string rasterInches = "G20 G90 G17\nG0 X0 Y0 Z" + inch(1) + "\nG1 Z" + inch(-1) + " F4\n";
    // The same serpentine with each 50 mm row cut in two moves, by way of X30 on even rows and X20
    // on odd ones. The second half has no G word and relies on G1 staying in force. Its Y only
    // repeats the height reached by the step before, so the path is unchanged while the sample
    // points fall elsewhere.
    for (int row = 0; row < 40; ++row)
        rasterInches += "G1 X" + inch(row % 2 ? 20 : 30) + "\nX" + inch(row % 2 ? 0 : 50) + " Y" + inch(row) + "\nG1 Y" +
                        inch(row + 1) + "\n";
    // One row of the table, filled by position: a row that gives the refusal's words must also
    // give asWritten before them. The two expected outcomes may differ, since the comparison may
    // refuse what rs274 runs.
    struct Pair {
        // Shown in the trace of a failing check, which is how a row is found again, so it should
        // stay unique.
        const char* what;
        std::string a, b;
        // The outcomes expected of the comparison and of rs274, in that order. A pair such as
        // refused and differs is allowed; same against differs, or differs against refused, would
        // fail the general rules at the end of the loop whatever the row says.
        Outcome ours, linuxcnc;
        bool asWritten = false;  // else both programs end with M2
        std::string says = {};   // the comparison's refusal, when the row checks its words
    };
    // The refusal of a construct the comparison does not follow in b.nc.
    auto notFollowed = [](int line, const std::string& word, const std::string& what) {
        // The whole sentence is compared, punctuation included, so a change to the comparison's
        // wording has to be made here as well. The word is quoted as it stands in the program and
        // the line is counted from 1: notFollowed(4, "#<end>", …) fits a program made of start's
        // three lines and the construct after them.
        return "Plik b.nc: Linia " + std::to_string(line) + ": " + word + " (" + what + ") — porównanie nie obsługuje tego słowa.";
    };
    // The groups run from equal cuts, through constructs not followed and lines read in an unusual
    // way, to lines a controller stops at and cuts that differ. Where rs274 says differs beside
    // our refusal, the construct really moves the cut: the cycle to Z-8 lowers the lowest point
    // from Z-1, and G92 shifts the square once canonicalCut adds the offset back. In the last row
    // both programs reach Z-1, yet the slot at Z-0.9995 lies within the Z tolerance and so counts
    // as part of the level, 20 mm away from the other.
    const std::vector<Pair> pairs = {
        // The same cut written differently.
        {"incremental", square, "G21 G91 G17\nG0 X0 Y0 Z1\nG1 Z-2 F100\nG1 X30\nG1 Y30\nG1 X-30\nG1 Y-30\nG0 Z6\nG90\n",
         Outcome::same, Outcome::same},
        {"inches", square,
         "G20 G90 G17\nG0 X0 Y0 Z" + inch(1) + "\nG1 Z" + inch(-1) + " F4\nG1 X" + inch(30) + "\nG1 Y" + inch(30) +
             "\nG1 X0\nG1 Y0\nG0 Z" + inch(5) + "\n",
         Outcome::same, Outcome::same},
        {"arcs by radius", arcs, "G21 G90 G17\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG2 X10 Y0 R5\nG3 X20 Y0 R-5\nG0 Z5\n",
         Outcome::same, Outcome::same},
        {"absolute arc centres", arcs, "G21 G90 G17 G90.1\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG2 X10 Y0 I5 J0\nG3 X20 Y0 I15 J0\nG0 Z5\n",
         Outcome::same, Outcome::same},
        {"a whole circle without a position", circle, "G21 G90 G17\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG2 I5\nG0 Z5\n",
         Outcome::same, Outcome::same},
        {"a line separator in a comment", square,
         "G21 G90 G17\nG0 X0 Y0 Z1\nG1 Z-1 F100\n(note" + ls + "G1 Z-5 X40 Y40)\nG1 X30\n(end" + ls +
             "M2)\nG1 Y30\nG1 X0\nG1 Y0\nG0 Z5\n",
         Outcome::same, Outcome::same},
        {"framed as this program writes", square,
         "%\n(Quorvane)\nG21 G90 G17 G94 G40 G49 G80\nG54\nG64 P0.01\nT1 M6\nM3 S12000\nG4 P1\nM8\n" + square + "M5 M9\n",
         Outcome::same, Outcome::same},
        {"one coordinate system throughout", square, "G55\n" + square, Outcome::same, Outcome::same},
        {"a G1 split", slot, start + "G1 X5.025\nG1 X10\nG0 Z5\n", Outcome::same, Outcome::same},
        {"an arc split", arcs, start + "G2 X5 Y5 I5 J0\nG2 X10 Y0 I0 J-5\nG3 X20 Y0 I5 J0\nG0 Z5\n", Outcome::same, Outcome::same},
        {"a full circle as two halves", circle, start + "G3 X10 Y0 I5 J0\nG3 X0 Y0 I-5 J0\nG0 Z5\n", Outcome::same, Outcome::same},
        {"a plunge by G0 then G1", slot, "G21 G90 G17\nG0 X0 Y0 Z-0.5\nG1 Z-1 F100\nG1 X10\nG0 Z5\n", Outcome::same,
         Outcome::same},
        {"an arc end 0.015 mm off its circle", arcs, start + "G2 X10.015 Y0 I5 J0\nG1 X10\nG3 X20 Y0 I5 J0\nG0 Z5\n",
         Outcome::same, Outcome::same},
        {"an R 0.0012 mm short", arcs, start + "G2 X10 Y0 R4.9988\nG3 X20 Y0 R-5\nG0 Z5\n", Outcome::same, Outcome::same},
        {"a raster in inches, its rows split", raster, rasterInches, Outcome::same, Outcome::same},
        {"the bottom of an arc across G18",
         "G21 G90\nG0 X0 Y0 Z0\nG1 Z0 F100\nG18 G2 X10 Z0 I5 K0\n",
         "G21 G90\nG0 X0 Y0 Z0\nG1 Z0 F100\nG18 G2 X5 Z-5 I5 K0\nG2 X10 Z0 I0 K5\n", Outcome::same, Outcome::same},
        // A cut the comparison does not follow.
        {"a drilling cycle", square, square + "G81 X20 Y20 Z-8 R2 F100\nG80\n", Outcome::refused, Outcome::differs},
        {"a peck drilling cycle", square, square + "G83 X20 Y20 Z-8 R2 Q1 F100\nG80\n", Outcome::refused, Outcome::differs},
        {"G92", square, "G92 X-30\n" + square, Outcome::refused, Outcome::differs},
        {"G52", square, "G52 X30\n" + square, Outcome::refused, Outcome::differs},
        {"G10 L2", square, "G10 L2 P1 X30\n" + square, Outcome::refused, Outcome::differs},
        {"G10 L20", square, "G10 L20 P1 X30\n" + square, Outcome::refused, Outcome::differs},
        {"a second coordinate system", square, square + "G55\n" + square, Outcome::refused, Outcome::same},
        {"an uncalled subroutine", square, "o100 sub\nG1 X50 Y50 Z-5 F100\no100 endsub\n" + square, Outcome::refused,
         Outcome::same},
        {"cutter compensation", square,
         "G21 G90 G17\nG0 X-10 Y0 Z1\nG41.1 D3\nG1 X0 Y0 Z-1 F100\nG1 X30\nG1 Y30\nG1 X0\nG1 Y0\nG40\nG0 Z5\n",
         Outcome::refused, Outcome::differs},
        {"a tool length offset", square, "T1 M6 G43 H1\n" + square, Outcome::refused, Outcome::same},
        {"an expression", slot, start + "G1 X[5+5]\nG0 Z5\n", Outcome::refused, Outcome::same},
        {"a coordinate beyond any machine", slot, start + "G1 X99999999\nG1 X10\n", Outcome::refused, Outcome::differs},
        {"nothing to compare", "G0 X5 Y5\nG0 Z-3\n", "", Outcome::refused, Outcome::differs},
        // Constructs LinuxCNC runs and the comparison does not follow, each named for what it is; of several on
        // one line, the kind the user's guide lists first.
        {"a named parameter", square, "#<a> = 1.0\n" + square, Outcome::refused, Outcome::same, false,
         notFollowed(1, "#<a>", "parametr nazwany")},
        {"a named parameter as a number", slot, start + "#<end> = 10\nG1 X#<end>\nG0 Z5\n", Outcome::refused,
         Outcome::same, false, notFollowed(4, "#<end>", "parametr nazwany")},
        {"a numbered parameter", square, "#1=5\n" + square, Outcome::refused, Outcome::same, false,
         notFollowed(1, "#1", "parametr numerowany")},
        {"polar coordinates", slot, start + "G1 @10 ^0\nG0 Z5\n", Outcome::refused, Outcome::same, false,
         notFollowed(4, "@10", "współrzędne biegunowe")},
        {"a polar angle before its radius", slot, start + "G1 ^0 @10\nG0 Z5\n", Outcome::refused, Outcome::same, false,
         notFollowed(4, "^0", "współrzędne biegunowe")},
        {"a polar radius by an expression", slot, start + "G1 @[5+5] ^0\nG0 Z5\n", Outcome::refused, Outcome::same,
         false, notFollowed(4, "@[5+5]", "wyrażenie")},
        {"a negated expression", slot, start + "G1 X-[-10]\nG0 Z5\n", Outcome::refused, Outcome::same, false,
         notFollowed(4, "X-[-10]", "wyrażenie")},
        {"a function of a number", slot, start + "G1 Xabs[-10]\nG0 Z5\n", Outcome::refused, Outcome::same, false,
         notFollowed(4, "Xabs[-10]", "wyrażenie")},
        {"a polar radius by a function", slot, start + "G1 @sqrt[100] ^0\nG0 Z5\n", Outcome::refused, Outcome::same,
         false, notFollowed(4, "@sqrt[100]", "wyrażenie")},
        {"a number whose sign stands apart", slot, start + "G1 X + 10\nG0 Z5\n", Outcome::same, Outcome::same},
        {"a bolt circle: a drilling cycle stepping in polar coordinates", square,
         square + "G0 X10 Y0 Z1\nG91 G81 R1 Z-9 ^60 L6 F100\nG90 G80\n", Outcome::refused, Outcome::differs, false,
         notFollowed(10, "G81", "cykl wiercenia")},
        {"lathe diameter mode", square, "G7\n" + square, Outcome::refused, Outcome::differs, false,
         notFollowed(1, "G7", "tryb średnicy tokarki")},
        {"lathe radius mode", square, "G8\n" + square, Outcome::refused, Outcome::same, false,
         notFollowed(1, "G8", "tryb promienia tokarki")},
        {"modal state saved", square, "M70\n" + square, Outcome::refused, Outcome::same, false,
         notFollowed(1, "M70", "zapis stanu modalnego")},
        {"modal state saved and restored", square, "M70\nG91\nM72\n" + square, Outcome::refused, Outcome::same,
         false, notFollowed(1, "M70", "zapis stanu modalnego")},
        {"saved modal state dropped", square, "M70\nM71\n" + square, Outcome::refused, Outcome::same, false,
         notFollowed(1, "M70", "zapis stanu modalnego")},
        {"saved modal state dropped alone", square, "M71\n" + square, Outcome::refused, Outcome::same, false,
         notFollowed(1, "M71", "unieważnienie zapisanego stanu modalnego")},
        {"modal state saved until a return", square, "M73\n" + square, Outcome::refused, Outcome::same, false,
         notFollowed(1, "M73", "zapis stanu modalnego do końca podprogramu")},
        {"a spindle selected", square, "M3 S1000 $0\n" + square, Outcome::refused, Outcome::same, false,
         notFollowed(1, "$0", "wybór wrzeciona")},
        // LinuxCNC runs M100 to M199 from the user's own files; rs274 runs here without any.
        {"a command of the user's own", square, "M100\n" + square, Outcome::refused, Outcome::refused, false,
         notFollowed(1, "M100", "polecenie użytkownika")},
        {"a modal state restored that none saved", square, square + "M72\n", Outcome::refused, Outcome::refused, false,
         "Plik b.nc: Linia 9: M72 (przywrócenie stanu modalnego, którego nie zapisano) — sterownik nie wykona tego wiersza."},
        {"an E word nothing uses", square, square + "E5\n", Outcome::refused, Outcome::refused, false,
         "Plik b.nc: Linia 9: E5 (słowo bez polecenia, które go używa) — sterownik nie wykona tego wiersza."},
        {"a spindle selected with nothing that uses it", square, "$0\n" + square, Outcome::refused, Outcome::refused,
         false, "Plik b.nc: Linia 1: $0 (słowo bez polecenia, które go używa) — sterownik nie wykona tego wiersza."},
        // Lines LinuxCNC runs, read as it reads them: without the blanks and carriage returns outside comments,
        // white space at a line's end dropped, up to a NUL byte; an arc turned as often as its P says.
        {"blanks inside a number", slot, start + "G1 X1 0\nG0 Z5\n", Outcome::same, Outcome::same},
        {"a blank after a number's sign", start + "G1 X-5\nG0 Z5\n", start + "G1 X- 5\nG0 Z5\n", Outcome::same, Outcome::same},
        {"a form feed ending a line", slot, start + "G1 X10\f\nG0 Z5\n", Outcome::same, Outcome::same},
        {"a form feed alone on a line", slot, start + "\f\nG1 X10\nG0 Z5\n", Outcome::same, Outcome::same},
        {"a carriage return inside a line", start + "G1 X10 Y10\nG0 Z5\n", start + "G1 X10\rY10\nG0 Z5\n", Outcome::same,
         Outcome::same},
        {"a NUL byte ending a line's reading", slot, start + "G1 X10" + std::string(1, '\0') + " Y30\nG0 Z5\n",
         Outcome::same, Outcome::same},
        {"an arc of two turns", circle, start + "G2 X0 Y0 I5 J0 P2\nG0 Z5\n", Outcome::same, Outcome::same},
        {"a helix of three turns", "G21 G90 G17\nG0 X0 Y0 Z1\nG1 Z0 F100\nG2 X0 Y0 Z-1 I5 J0\nG2 X0 Y0 Z-2 I5 J0\nG2 X0 Y0 Z-3 I5 J0\n",
         "G21 G90 G17\nG0 X0 Y0 Z1\nG1 Z0 F100\nG2 X0 Y0 Z-3 I5 J0 P3\n", Outcome::same, Outcome::same},
        {"a G code within 0.001 of a tenth", slot, start + "G1.00005 X10\nG0 Z5\n", Outcome::same, Outcome::same},
        {"an M code within 0.0001 of a whole number", square, square + "M5.00005\n", Outcome::same, Outcome::same},
        // G53 moves in machine coordinates: where they lie in the program's depends on the machine's offsets.
        {"G53 G1", slot, start + "G53 G1 X10\nG0 Z5\n", Outcome::refused, Outcome::same, false,
         notFollowed(4, "G53", "ruch poza współrzędnymi programu")},
        // Lines a controller stops at.
        {"a form feed inside a line", slot, start + "G1 X10\fY0\n", Outcome::refused, Outcome::refused, false,
         "Plik b.nc: Linia 4: znak „U+000C” — sterownik nie wykona tego wiersza."},
        {"an arc's turn count that is not whole", circle, start + "G2 X0 Y0 I5 J0 P1.5\n", Outcome::refused,
         Outcome::refused, false,
         "Plik b.nc: Linia 4: P1.5 (liczba obrotów łuku nie jest liczbą całkowitą) — sterownik nie wykona tego wiersza."},
        {"an arc of no turns", circle, start + "G2 X0 Y0 I5 J0 P0\n", Outcome::refused, Outcome::refused},
        {"a dwell and an arc on one line", circle, start + "G4 P1 G2 X0 Y0 I5 J0\n", Outcome::refused, Outcome::refused},
        {"O100 call after other words", slot, start + "G1 X10 O100 call\n", Outcome::refused, Outcome::refused, false,
         "Plik b.nc: Linia 4: O100 call (słowo O nie na początku wiersza) — sterownik nie wykona tego wiersza."},
        {"an M code that is not a whole number", square, square + "M3.5\n", Outcome::refused, Outcome::refused, false,
         "Plik b.nc: Linia 9: M3.5 (kod M nie jest liczbą całkowitą) — sterownik nie wykona tego wiersza."},
        {"an M code above 199", square, square + "M200\n", Outcome::refused, Outcome::refused, false,
         "Plik b.nc: Linia 9: M200 (kod M większy niż 199) — sterownik nie wykona tego wiersza."},
        {"a negative M code", square, square + "M-3\n", Outcome::refused, Outcome::refused},
        {"a G code between tenths", square, square + "G1.23\n", Outcome::refused, Outcome::refused, false,
         "Plik b.nc: Linia 9: G1.23 (kod G spoza zakresu 0–99,9 w dziesiątych) — sterownik nie wykona tego wiersza."},
        {"a G code above 99.9", square, square + "G100\n", Outcome::refused, Outcome::refused},
        {"a negative G code", square, square + "G-1\n", Outcome::refused, Outcome::refused},
        {"a polar radius without its number", slot, start + "G1 X10\n@ -\nG0 Z5\n", Outcome::refused, Outcome::refused,
         false, "Plik b.nc: Nieprawidłowa liczba w wierszu 5."},
        {"a polar angle without its number", slot, start + "G1 X10\n^\nG0 Z5\n", Outcome::refused, Outcome::refused,
         false, "Plik b.nc: Nieprawidłowa liczba w wierszu 5."},
        {"two X words", square, "G21 G90\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X30 X40\n", Outcome::refused, Outcome::refused},
        {"G0 and G1 on one line", square, "G21 G90\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG0 G1 X30\n", Outcome::refused, Outcome::refused},
        {"an arc radius too small", arcs, "G21 G90 G17\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG2 X10 Y0 R1\nG3 X20 Y0 R5\nG0 Z5\n",
         Outcome::refused, Outcome::refused},
        {"an R 0.0013 mm short", arcs, start + "G2 X10 Y0 R4.9987\n", Outcome::refused, Outcome::refused},
        {"an arc end off its circle", arcs, "G21 G90 G17\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG2 X10.1 Y0 I5 J0\nG3 X20 Y0 I5 J0\n",
         Outcome::refused, Outcome::refused},
        {"an arc of radius 1e-7", slot, start + "G2 X0.0000002 Y0 I0.0000001 J0\n", Outcome::refused, Outcome::refused},
        {"a line number after a word", square, "G21 G90 G17\nG0 X0 Y0 Z1\nG1 Z-1 F100 N30\n", Outcome::refused,
         Outcome::refused},
        {"a cut without a feed", square, "G21 G90 G17\nG0 X0 Y0 Z1\nG1 Z-1\nG1 X30\n", Outcome::refused, Outcome::refused},
        {"a feed cleared by a feed mode", square, "G21 G90 G17\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG94\nG1 X30\n",
         Outcome::refused, Outcome::refused},
        {"a coordinate without motion", square, "G21 G90\nF100 X5\n" + square, Outcome::refused, Outcome::refused},
        {"a percent sign among words", square, square + "% G1 X0 Y0 Z-3\n", Outcome::refused, Outcome::refused},
        {"a line separator outside a comment", square,
         "G21 G90 G17\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X30" + ls + "Y30\nG1 X0\nG1 Y0\n", Outcome::refused, Outcome::refused},
        {"a comment left open", slot, start + "G1 Y30 (note\n", Outcome::refused, Outcome::refused},
        {"a comment inside a comment", slot, start + "(a (b)\n", Outcome::refused, Outcome::refused},
        {"a hidden move in a comment left open", slot, start + "(G1 Y30\n", Outcome::refused, Outcome::refused},
        {"a percent sign after a comment line", slot + "M2\n", "(Quorvane)\n%\n" + slot + "%\n", Outcome::refused,
         Outcome::refused, true},
        {"a percent sign that closes nothing", slot + "M2\n", slot + "%\nM2\n", Outcome::refused, Outcome::refused, true},
        {"a feed with an exponent", slot, start + "F1e3\n", Outcome::refused, Outcome::refused},
        {"a speed with an exponent", slot, start + "S1e3\n", Outcome::refused, Outcome::refused},
        {"a dwell with an exponent", slot, start + "G4 P1e1\n", Outcome::refused, Outcome::refused},
        {"a feed with two points", slot, start + "F100.5.5\n", Outcome::refused, Outcome::refused},
        {"a feed with a comma", slot, start + "F100,5\n", Outcome::refused, Outcome::refused},
        {"a bare F", slot, start + "F\n", Outcome::refused, Outcome::refused},
        {"a bare N", slot, start + "N\n", Outcome::refused, Outcome::refused},
        {"a negative speed", slot, start + "S-100\n", Outcome::refused, Outcome::refused},
        {"a negative feed", slot, start + "F-100\n", Outcome::refused, Outcome::refused},
        {"a tool number with a fraction", slot, start + "T1.5\n", Outcome::refused, Outcome::refused},
        {"a line number with a sign", slot, start + "N-5 G1 X10\n", Outcome::refused, Outcome::refused},
        {"a dwell without P", slot, start + "G4\n", Outcome::refused, Outcome::refused},
        {"a negative dwell", slot, start + "G4 P-1\n", Outcome::refused, Outcome::refused},
        {"five M words", slot, start + "M1 M3 M6 M8 M48\n", Outcome::refused, Outcome::refused},
        {"a line of 253 bytes", slot, start + "G1 X10 (" + std::string(245, 'a') + ")\n", Outcome::refused, Outcome::refused},
        {"a last line of 253 bytes without a line end", slot + "M2\n", slot + "M2 (" + std::string(248, 'a') + ")",
         Outcome::same, Outcome::same, true},
        {"a last line of 254 bytes without a line end", slot + "M2\n", slot + "M2 (" + std::string(249, 'a') + ")",
         Outcome::refused, Outcome::refused, true},
        {"a program without an end", slot + "M2\n", slot, Outcome::refused, Outcome::refused, true},
        {"a program opened by a percent sign and never closed", slot + "M2\n", "%\n" + slot, Outcome::refused,
         Outcome::refused, true},
        // A cut that differs.
        {"a deeper cut", square, square + "G1 Z-2\n", Outcome::differs, Outcome::differs},
        {"an arc across G18 ending off its circle against a slot far away",
         "G21 G90\nG0 X0 Y0 Z0\nG1 Z0 F100\nG18 G2 X5 Z-5.005 I5 K0\n",
         "G21 G90\nG0 X106 Y0 Z1\nG1 Z-5.005 F100\nG1 X116\n", Outcome::differs, Outcome::differs},
        {"a slot 0.0005 mm above the lowest point", slot, slot + "G0 X0 Y20\nG1 Z-0.9995\nG1 X40\nG0 Z5\n", Outcome::differs,
         Outcome::differs},
    };
    // The rows share no state but the folder, so their order does not matter and one may be added
    // or removed freely.
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.what);
        // rs274 refuses a program without an end, as one row below shows, so M2 is added to keep
        // each row about its own construct. A program that is not taken as written must end with a
        // line feed, or the M2 would join its last line. Rows about percent signs, the last line
        // or the end itself bring their own ending.
        const std::string a = pair.asWritten ? pair.a : pair.a + "M2\n", b = pair.asWritten ? pair.b : pair.b + "M2\n";
        // Holds the refusal's text after a refusal and the report's text otherwise, so a failing
        // check prints the reason for either outcome.
        std::string said;
        const Outcome ours = test::comparisonOutcome(a, b, said);
        // The outcomes are compared by name so that a failure prints words and not enum values.
        // One side is made a std::string because EXPECT_EQ on two C strings would compare their
        // addresses.
        EXPECT_EQ(outcomeName(ours), std::string(outcomeName(pair.ours))) << said;
        // An empty text means that the row checks only the outcome; the message is then free to
        // change.
        if (!pair.says.empty()) {
            EXPECT_EQ(said, pair.says);
        }

        // rs274 gets exactly the strings the comparison read, the added M2 included, and runs even
        // when the comparison has refused the pair, since the row also pins what the controller
        // makes of it.
        const test::Rs274Run runA = test::runRs274(*rs274, dir.path(), "a", a);
        const test::Rs274Run runB = test::runRs274(*rs274, dir.path(), "b", b);
        // Refused as soon as either run ends with a status other than 0, otherwise judged by the
        // sampled lowest levels.
        const Outcome linuxcnc = test::rs274Outcome(runA, runB);
        // Pinning this outcome too shows whether a row still tests what it claims: a line expected
        // to stop the controller but now run by rs274 fails here even if the comparison goes on
        // refusing it. The complaints of both runs tell which program was stopped and why.
        EXPECT_EQ(outcomeName(linuxcnc), std::string(outcomeName(pair.linuxcnc))) << runA.complaint << runB.complaint;
        // The comparison's word never contradicts the controller's.
        if (linuxcnc == Outcome::refused) {
            // The rule holds in this direction only. The comparison may refuse more than rs274
            // does, as with G1 X[5+5], which the controller runs.
            EXPECT_EQ(outcomeName(ours), std::string("refused"));
        }
        if (ours == Outcome::same) {
            // The costly mistake is calling two different cuts the same, so this is demanded of
            // the measured outcomes, even for a row whose own expectations were entered wrongly.
            // The reverse is not demanded: a pair that rs274 cuts the same may still be refused.
            EXPECT_EQ(outcomeName(linuxcnc), std::string("same"));
        }
    }
}

// Every G word (in tenths, up to G99.9), M word (up to M199), letter and sign word is named for what it is:
// the comparison calls a word unknown exactly when rs274 does not know it (M100 to M199 aside: rs274 runs
// here without the user's own command files), and never says that a controller stops at a word rs274 runs.
TEST(CompareNcOracle, AWordIsUnknownOnlyWhenLinuxCncDoesNotKnowIt) {
    // Asks rs274 once about all the words, in one long program, and the comparison once for each
    // word, in a program of its own. Starting the interpreter separately for over a thousand words
    // is thereby avoided.
    const auto rs274 = test::findRs274();
    if (!rs274) GTEST_SKIP() << test::kMissingRs274;
    test::TempFolder dir;
    // Letters first, while no motion is in force; then G and M words. M2 and M30 would end the program.
    std::vector<std::string> words;
    // G and M are left out because the loops below cover their codes, G5 and M5 among them, and O
    // because it opens a subroutine word and not a plain letter with a value.
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        if (letter != 'G' && letter != 'M' && letter != 'O') words.push_back(std::string(1, letter) + "5");
    for (const char* sign : {"@5", "^5", "$5"}) words.push_back(sign);
    // Counting in whole tenths and dividing at the end gives G0, G0.1 and so on to G99.9 without
    // the drift of adding 0.1 over and over. The spelling matters: the same text is later looked
    // for in rs274's output and in the comparison's message.
    for (int tenths = 0; tenths < 1000; ++tenths) words.push_back("G" + ncNumber(tenths / 10.0));
    // Leaves 198 M words. With 23 letters, 3 signs and 1000 G words the list holds 1224 words.
    for (int m = 0; m < 200; ++m)
        if (m != 2 && m != 30) words.push_back("M" + std::to_string(m));
    const std::string head = "G21 G90 F100\n";
    std::string program = head;
    // One word to a line lets rs274 refuse each by itself, and makes the line it echoes equal to
    // the word.
    for (const std::string& word : words) program += word + "\n";
    // Run on after each refusal: rs274 writes the reason and then the line for every line it refuses.
    const auto table = dir / "tools.tbl";
    // A table with one tool, so that the run depends on no tool table installed on the machine.
    test::writeAll(table, "T1 P1 D3 ;\n");
    test::writeAll(dir / "all.ngc", program + "M2\n");
    // Only the error output is kept, since the reasons are read from there; the canonical listing
    // is thrown away. Input comes from /dev/null so that the interpreter cannot wait for someone
    // to type.
    const std::string command = rs274->string() + " -t '" + table.string() + "' -n 0 -g '" + (dir / "all.ngc").string() +
                                "' </dev/null >/dev/null 2>'" + (dir / "err.txt").string() + "'";
    // The status is 0 even though many lines are refused. Any other value means the run itself
    // failed, and the reasons gathered from it would prove nothing.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::map<std::string, std::string> refused;  // word → rs274's reason
    std::istringstream err(test::readAll(dir / "err.txt"));
    // The line read before the current one, needed because the reason comes ahead of the word it
    // belongs to.
    std::string previous, line;
    while (std::getline(err, line)) {
        // Only a line that equals a word of the list in full counts as an echo. "Unknown g code
        // used" followed by "G6" thus stores that reason under G6, while other messages merely
        // pass through previous.
        if (std::find(words.begin(), words.end(), line) != words.end()) refused[line] = previous;
        previous = line;
    }
    // Guards the reading of the error output. Were its layout to change, the map would stay nearly
    // empty and every word would pass for one that rs274 runs.
    ASSERT_GT(refused.size(), 100u);
    // Checks one known pairing of reason and word, which would break if the reason came after the
    // line and not before it. The lookup would add an empty entry for a missing G6, but the failed
    // assertion then ends the test before the map is used again.
    ASSERT_EQ(refused["G6"], "Unknown g code used");

    // Counts the words that rs274 knows and the comparison reports as not followed.
    int named = 0;
    for (const std::string& word : words) {
        SCOPED_TRACE(word);
        // parseNC is given bare text without a file name, so its message starts with the line and
        // not with "Plik b.nc:" as in the test above. An empty message means the word was
        // accepted.
        const std::string said = test::thrownMessage([&] { RoundTrip::parseNC(head + word + "\nM2\n"); });
        const auto reason = refused.find(word);
        // A refusal for another reason does not make a word unknown: rs274 may know it and miss
        // only something it needs on the same line. A word absent from the map was run.
        const bool unknownThere = reason != refused.end() && reason->second.starts_with("Unknown");
        // Picks M100 to M199 by their spelling, four characters with a 1 after the M; M1 and M10
        // are too short. It is tested before unknownThere because rs274 has no command files here,
        // so its verdict on these words says nothing about them.
        const bool user = word[0] == 'M' && word.size() == 4 && word[1] == '1';
        if (user) {
            EXPECT_EQ(said, "Linia 2: " + word + " (polecenie użytkownika) — porównanie nie obsługuje tego słowa.");
        } else if (unknownThere) {
            EXPECT_EQ(said, "Linia 2: " + word + " (nieznane słowo) — porównanie nie obsługuje tego słowa.");
        } else {
            // Here the exact words are left open: the comparison may accept the word, name it as
            // not followed or find it incomplete, but may not call it unknown.
            EXPECT_EQ(said.find("nieznane słowo"), std::string::npos) << said;
            // The comparison yields a bool, which adds 1 when the phrase is found and 0 when it is
            // not.
            named += said.find("porównanie nie obsługuje") != std::string::npos;
        }
        // Separate from the branches above, so it covers the user commands too. For a word that
        // rs274 ran, "not followed" is an honest refusal, but a claim that the controller will not
        // run the line would be false.
        if (reason == refused.end()) {
            EXPECT_EQ(said.find("sterownik nie wykona"), std::string::npos) << said;
        }
    }
    // Also catches a rewording of the message: if the phrase searched for above no longer
    // occurred, the count would fall to 0 and this check would fail.
    EXPECT_GT(named, 50);  // the words LinuxCNC knows and the comparison does not follow
}

// The programs this system writes compare as they are, in every dialect, unit and tool-change mode: the
// exported operations of a small project and of the V-carving demo, and a 3D machining program.
TEST(CompareNcOracle, ProgramsThisSystemWritesCompare) {
    // rs274 takes no part in this test, so it runs where the interpreter is not installed as well.
    test::TempFolder dir;
    const auto demo = dir / "demo.cb";
    // The demo project is written by the program under test and read back below, so without it
    // there is nothing to export and the test stops.
    ASSERT_EQ(test::runQuorvane("--demo-vcarve-cb " + demo.string()).status, 0);
    // Each entry is the combined text of one export. It serves both as the input of the
    // post-processor and as the reference its outputs are compared with.
    std::vector<std::string> programs = {exportProject(test::fourOperationProject(), sampleRun()).combined.text,
                                         exportProject(Project(Project::readFile(demo)), sampleRun()).combined.text};
    // A plate 10 × 10 mm and 1 mm thick, with a 4 × 4 mm block standing on it from Z1 to Z4. The
    // block's bottom lies on the plate's top, so together they make a stepped part with two flat
    // heights.
    std::vector<Tri3> mesh = test::box(V(0, 0, 0), V(10, 10, 1));
    const std::vector<Tri3> block = test::box(V(3, 3, 1), V(7, 7, 4));
    mesh.insert(mesh.end(), block.begin(), block.end());
    test::writeAll(dir / "step.stl", STLFile::binary(mesh));
    // The second argument is a path without an extension; the program is then read from step.nc
    // beside the model.
    ASSERT_EQ(test::runQuorvane("--machine-3d " + (dir / "step.stl").string() + " " + (dir / "step").string()).status, 0);
    programs.push_back(test::readAll(dir / "step.nc"));

    // Each program goes through every controller, tool-change mode and unit, so a newly added
    // controller or mode is covered as soon as allCases lists it.
    for (const std::string& program : programs) {
        for (const Controller controller : Controller::allCases()) {
            for (const ToolChangeMode mode : ToolChangeMode::allCases()) {
                for (const bool inches : {false, true}) {
                    SCOPED_TRACE(std::string(controller.rawValue()) + " " + std::string(mode.rawValue()) +
                                 (inches ? " in" : " mm"));
                    const MachineProfile profile{.controller = controller, .toolChange = mode, .inches = inches};
                    PostProcessor::Notes notes;
                    // One profile can yield several outputs. Each is compared with the whole
                    // source program, not with the part of it that the file holds.
                    for (const PostOutput& output : PostProcessor::apply(program, profile, "p", notes)) {
                        RoundTripReport report;
                        // The report is declared outside the lambda so that it can still be read
                        // once the call has returned. An empty message means that nothing was
                        // thrown: every output must at least be read and compared without refusal,
                        // whatever the mode or unit.
                        EXPECT_EQ(test::thrownMessage([&] { report = RoundTrip::compareNC(program, output.text); }), "")
                            << output.name;
                        // Inches are written to 4 decimals: the same path, sampled at points up to half a
                        // sample apart.
                        if (mode != ToolChangeMode::separateFiles && !inches) {
                            // No differences are demanded only where one output holds the complete
                            // job. With separate files an output may lack the tool that cuts
                            // deepest, so its lowest level can rightly differ from that of the
                            // whole program.
                            EXPECT_EQ(report.problems, 0) << report.text();
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace qv
