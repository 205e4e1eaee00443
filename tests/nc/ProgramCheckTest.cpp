// The check of a program against the machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nc/PostProcessor.h"
#include "cam/MoveTestSupport.h"

namespace qv {
namespace {

using test::cut;
using test::rapid;
// Calls PostProcessor::check on small hand-made programs and compares the complete list of
// warnings, wording and order included. The helpers build a program from moves, from text or from
// both; dwell makes a stop with a feed of 0 that must not pass for cutting at zero feed. The first
// test varies the program and the machine limits. The second keeps one harmless program and varies
// the header and footer, whose moves count along with it.
Move dwell(double x, double y, double z, double s) { return Move{V(x, y, z), false, 0.0, s}; }

// Text is left empty when only the moves matter, and the moves are left empty when only the text
// or the profile is tested.
NCProgram program(std::vector<Move> moves, std::string text = "") {
    NCProgram p;
    p.moves = std::move(moves);
    p.text = std::move(text);
    return p;
}

// Thickness is the stock in millimetres, with its top at Z 0. An empty warnings list demands
// silence, not just the absence of a particular warning.
struct CheckCase {
    const char* what;
    NCProgram program;
    MachineProfile profile;
    double thickness;
    std::vector<std::string> warnings;
};

TEST(ProgramCheckTest, WarnsAboutWhatWouldHurtTheMachineOrThePart) {
    const MachineProfile machine;
    // Travel is compared with the extent of the path: X from -1.5 to 41.5 is 43 mm against 30, and
    // Z from -4 to 200 is 204 mm against 150. Depth may reach 1 mm past the stock, so at 2.5 mm
    // thickness -3.5 passes and -3.5004 warns, shown with its four decimals so that it does not
    // read as the limit. A span exactly as long as the 400 mm travel in Y raises nothing. Limits
    // that clamp nothing are reported even without moves.
    const CheckCase cases[] = {
        {"a clean program", program({rapid(0, 0, 5), cut(0, 0, -1), cut(10, 0, -1), rapid(10, 0, 5)}), machine, 3, {}},
        {"nothing to check without moves", program({}, "T5 M6\n"), machine, 3, {}},
        {"missing tool number", program({}, "G0 Z5\nT0 M6\n"), machine, 3, {"Operacja bez numeru narzędzia (T0)."}},
        {"rapids through material counted, not vertical or rising ones",
         program({rapid(0, 0, -1), rapid(10, 0, -1), rapid(10, 0, 5), rapid(10, 0, -1), rapid(20, 0, 0),
                  rapid(20, 0, -2), rapid(0, 0, -2), rapid(5, 0, -0.5)}),
         machine, 3, {"3 szybkie ruchy G0 w materiale (poniżej Z 0)."}},
        {"zero feed once, dwells and moves without feed ignored",
         program({cut(0, 0, 0, std::nullopt), dwell(0, 0, 0, 1), cut(1, 0, 0, 0), cut(2, 0, 0, -5)}), machine, 3,
         {"Ruchy skrawania z zerowym posuwem."}},
        {"working area, Z travel and depth below the stock",
         program({rapid(-1.5, -1.5, 5), cut(41.5, 31.5, -4), rapid(-1.5, 0, 200)}),
         MachineProfile{.travelX = 30, .travelY = 30, .travelZ = 150}, 2.5,
         {"Ścieżki zajmują 43 × 33 mm — więcej niż pole robocze 30 × 30 mm.",
          "Zakres Z 204 mm przekracza skok osi Z 150 mm.",
          "Frez schodzi do Z -4 — ponad 1 mm poniżej spodu materiału (grubość 2,5 mm)."}},
        {"exactly 1 mm below the stock is allowed", program({cut(0, 0, -3.5)}), machine, 2.5, {}},
        {"a value just past its limit is not shown as the limit", program({cut(0, 0, -3.5004), cut(30.0004, 0, 200)}),
         MachineProfile{.travelX = 30, .travelZ = 203.5}, 2.5,
         {"Ścieżki zajmują 30,0004 × 0 mm — więcej niż pole robocze 30 × 400 mm.",
          "Zakres Z 203,5004 mm przekracza skok osi Z 203,5 mm.",
          "Frez schodzi do Z -3,5004 — ponad 1 mm poniżej spodu materiału (grubość 2,5 mm)."}},
        {"size, not position, is compared", program({cut(1000, 1000, 0), cut(1600, 1400, 0)}), machine, 3, {}},
        {"limits that clamp nothing", program({}), MachineProfile{.maxRPM = -1, .maxFeed = 0}, 3,
         {"Maksymalny posuw maszyny 0 mm/min nie jest dodatni — posuwy F nie będą ograniczane.",
          "Maksymalne obroty maszyny -1 nie są dodatnie — obroty S nie będą ograniczane."}},
        {"decimal commas", program({cut(0, 0, -1.25), cut(40.5, 0, -1.25)}), MachineProfile{.travelX = 30.25}, 0.1,
         {"Ścieżki zajmują 40,5 × 0 mm — więcej niż pole robocze 30,25 × 400 mm.",
          "Frez schodzi do Z -1,25 — ponad 1 mm poniżej spodu materiału (grubość 0,1 mm)."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PostProcessor::check(c.program, c.profile, c.thickness), c.warnings);
    }
}

// The header runs before the program and the footer after it: their moves are checked with the program's.
TEST(ProgramCheckTest, ChecksTheMovesOfTheHeaderAndFooter) {
    // At 3 mm thickness this program raises no warning, so whatever a case reports comes from its
    // header, footer or profile. Its Z spans -1 to 5, which is why a footer move to Z200 gives a
    // range of 201 mm.
    const NCProgram clean = program({rapid(0, 0, 5), cut(0, 0, -1), cut(10, 0, -1), rapid(10, 0, 5)});
    // The singular wording for one rapid; the plural form is covered by the test above.
    const std::string plunge = "1 szybki ruch G0 w materiale (poniżej Z 0).";
    // Frame lines are read as G-code: a line with only Z-0.5 continues the G0 before it, and
    // Z-0.01 in an inch profile means -0.254 mm, still below the stock top. M2, M02, M30 or a lone
    // percent sign ends the reading, whereas M0 and M1 do not. If the header ends the program,
    // that is the only warning, because the footer's G0 Z-5 is never reached.
    const CheckCase cases[] = {
        {"the default footer at a safe Z under the stock top", clean, MachineProfile{.safeZ = -50}, 3,
         {plunge, "Frez schodzi do Z -50 — ponad 1 mm poniżej spodu materiału (grubość 3 mm)."}},
        {"a header rapid into the stock, modal and without spaces", clean,
         MachineProfile{.header = "{units} G90\nG0X0Y0\nZ-0.5 (w materiale)"}, 3, {plunge}},
        {"a footer in inches", clean, MachineProfile{.inches = true, .footer = "G0 Z-0.01\nM30"}, 3, {plunge}},
        {"feed moves are not rapids, but count for the depth", clean,
         MachineProfile{.footer = "G1 Z-10 F100\nG0 Z5\nM30"}, 3,
         {"Frez schodzi do Z -10 — ponad 1 mm poniżej spodu materiału (grubość 3 mm)."}},
        {"the Z range of the frame", clean, MachineProfile{.travelZ = 150, .footer = "G0 Z200\nM30"}, 3,
         {"Zakres Z 201 mm przekracza skok osi Z 150 mm."}},
        {"machine coordinates, home moves and incremental moves name no work position", clean,
         MachineProfile{.footer = "G53 G0 Z-10\nG28 Z-3\nG91\nG0 Z-5\nG90\nM30"}, 3, {}},
        {"a commented-out move", clean, MachineProfile{.footer = "(G0 Z-5)\n; G0 Z-5\nM30"}, 3, {}},
        // Nothing after the end of the program runs.
        {"moves after the footer's M30", clean, MachineProfile{.footer = "G0 Z5\nM30\nG0 Z-5\nG1 Z-50"}, 3, {}},
        {"moves after M2 on the line of a move", clean, MachineProfile{.footer = "G0 Z5 M02\nG0 Z-5"}, 3, {}},
        {"moves after a lone percent sign", clean, MachineProfile{.footer = "G0 Z5\n % (koniec)\nG0 Z-5"}, 3, {}},
        {"M0 and M1 only pause", clean, MachineProfile{.footer = "M0\nM1\nG0 Z-0.5\nM30"}, 3, {plunge}},
        {"a header that ends the program, and the footer that never runs", clean,
         MachineProfile{.header = "{units} G90\nG0 Z5 M30", .footer = "G0 Z-5\nM30"}, 3,
         {"Wiersz nagłówka „G0 Z5 M30” kończy program — żaden ruch operacji nie zostanie wykonany; usuń go z "
          "nagłówka."}},
        {"a percent sign in the header follows the banner", clean, MachineProfile{.header = "%\n{units} G90"}, 3,
         {"Wiersz nagłówka „%” kończy program — żaden ruch operacji nie zostanie wykonany; usuń go z nagłówka."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Comparing whole lists also catches a harmful move that is reported twice.
        EXPECT_EQ(PostProcessor::check(c.program, c.profile, c.thickness), c.warnings);
    }
}

}  // namespace
}  // namespace qv
