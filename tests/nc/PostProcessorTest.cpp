// Conversion of internal programs into each controller's G-code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "camsetup/ToolPlan.h"
#include "document/NcNumber.h"
#include "document/NumberText.h"
#include "nc/PostBlock.h"
#include "nc/PostProcessor.h"
#include "nc/selftest/PostProcessorSelfTest.h"
#include "nc/SamplePrograms.h"

namespace qv {
namespace {

// Runs internal program text through PostProcessor::apply under varied machine profiles and
// compares the returned files and notes with the expected G-code. Most tests go through body,
// which expects exactly one file, splits it with fileLines and drops the two banner lines; bare
// profiles keep the header, footer and spin-up dwell from hiding the converted lines. Tests of
// framing and splitting call apply directly, since they need the file names and the full text. The
// last tests compare rounding with a reference over many values and hash the output of a long
// generated program. In fileLines a final newline ends the last line and adds no empty one.
std::vector<std::string> fileLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

// A profile without header, footer and spin-up, so that a file is its two banner lines and the body.
MachineProfile bare(MachineProfile p = {}) {
    // An empty template writes no lines at all, which differs from leaving the field unset: then
    // the controller's own default block is written, as the framing test shows.
    p.header = "";
    p.footer = "";
    p.spinUpSeconds = 0;
    return p;
}

// Callers that pass no notes vector have their notes collected in a local one and dropped, so
// notes are checked only where a test hands in its own.
std::vector<std::string> body(const std::string& internal, const MachineProfile& profile,
                              PostProcessor::Notes* notes = nullptr) {
    PostProcessor::Notes local;
    auto out = PostProcessor::apply(internal, profile, "t", notes ? *notes : local);
    EXPECT_EQ(out.size(), 1u);
    // EXPECT_EQ records a failure and carries on, and ASSERT_EQ cannot be used in a function that
    // returns a value, so the empty result needs this exit before out[0] is read.
    if (out.empty()) return {};
    auto lines = fileLines(out[0].text);
    EXPECT_GE(lines.size(), 2u);
    return std::vector<std::string>(lines.begin() + 2, lines.end());
}

// One conversion under one profile. Both input and expected may hold several lines, separated by
// newlines and without one at the end.
struct WordCase {
    const char* what;
    MachineProfile profile;
    const char* input;
    const char* expected;
    const char* note;  // empty: no note
};

TEST(PostProcessorTest, RewritesWordsForTheMachine) {
    const MachineProfile mm = bare();
    const MachineProfile inch = bare({.inches = true});
    // Dwell times are seconds in the internal program and whole milliseconds here: P1.5 becomes
    // P1500, and P0.0005 is half a millisecond and becomes P1. Only the P of a G4 is converted, so
    // the P2.50 of a G1 even keeps its trailing zero.
    const MachineProfile ms = bare({.dwellMs = true});
    // The limit is compared with a tolerance: F300 is cut to F50 with a note, while F50.0000000001
    // is written as F50 without one.
    const MachineProfile limited = bare({.maxRPM = 12000, .maxFeed = 50});
    const MachineProfile unlimited = bare({.maxRPM = 0, .maxFeed = -1});
    // Guards against skipping the unit conversion along with the clamp: F254 must still become 254
    // / 25.4 = 10.
    const MachineProfile inchUnlimited = bare({.maxFeed = 0, .inches = true});
    // Lengths keep three decimals in millimetres and four in inches, so X1 becomes 1 / 25.4 =
    // 0.03937, written X0.0394, and X41.5 becomes 1.63386, written X1.6339. Words whose number
    // cannot be read, such as Xabc or a lone X, pass through unchanged. The bytes C2 A0 in the
    // last case are a UTF-8 no-break space, which is trimmed like a blank or a tab.
    const WordCase cases[] = {
        {"tiny negative is 0, trailing zeros go", mm, "G0 X-0.0002 Y5.5000", "G0 X0 Y5.5", ""},
        {"inch length and feed", inch, "G1 X1 F100", "G1 X0.0394 F3.937", ""},
        {"inch value with four decimals", inch, "G1 X41.5", "G1 X1.6339", ""},
        {"three decimals in mm", mm, "G1 X12.34567 Z-0.0004 I1 J-2.5 R3", "G1 X12.346 Z0 I1 J-2.5 R3", ""},
        {"runs of spaces, tab is no separator", mm, "G1   X1  Y2\tZ3", "G1 X1 Y2\tZ3", ""},
        {"exponent read, other words kept", mm, "G1 X1e1 Xabc X x5 N10", "G1 X10 Xabc X x5 N10", ""},
        {"dwell in seconds", mm, "G4 P1.5", "G4 P1.5", ""},
        {"dwell in milliseconds", ms, "G4 P1.5", "G4 P1500", ""},
        {"half a millisecond rounds away from zero", ms, "G4 P0.0005", "G4 P1", ""},
        {"P outside a dwell untouched", ms, "G1 X1 P2.50", "G1 X1 P2.50", ""},
        {"feed clamped", limited, "G1 X1 F300", "G1 X1 F50",
         "Posuw F300 przekracza maksimum maszyny 50 mm/min — ograniczono."},
        {"speed clamped", limited, "S24000 M3", "S12000 M3",
         "Obroty S24000 przekraczają maksimum maszyny 12000 — ograniczono."},
        {"feed at the limit kept", limited, "G1 X1 F50.0000000001", "G1 X1 F50", ""},
        {"limits of 0 or less clamp nothing", unlimited, "S24000 M3\nG1 X1 F300", "S24000 M3\nG1 X1 F300", ""},
        {"unclamped inch feed still converted", inchUnlimited, "G1 X1 F254", "G1 X0.0394 F10", ""},
        {"comment lines untouched", mm, "(X1.23456 F99999)", "(X1.23456 F99999)", ""},
        {"horizontal space trimmed", mm, "\t G0 X1 \xC2\xA0", "G0 X1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PostProcessor::Notes notes;
        auto lines = body(c.input, c.profile, &notes);
        std::string joined;
        for (const auto& l : lines) joined += (joined.empty() ? "" : "\n") + l;
        EXPECT_EQ(joined, c.expected);
        // The whole list is compared, so a second copy of the right note fails as well.
        if (*c.note) EXPECT_EQ(notes, PostProcessor::Notes{c.note});
        else EXPECT_TRUE(notes.empty());
    }
}

TEST(PostProcessorTest, FramesEachFileWithBannerHeaderAndFooter) {
    PostProcessor::Notes notes;
    // The name ends up inside a G-code comment, so its Polish letters become plain ones and its
    // parentheses become square brackets; a closing parenthesis would end the comment early.
    MachineProfile grbl{.name = "Łódź (hala)", .controller = Controller::grbl, .inches = true};
    auto out = PostProcessor::apply("G0 X25.4 Y0 Z5\n", grbl, "detal", notes);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].name, "detal.nc");
    // The safe height of 5 mm is converted like any other length: 5 / 25.4 = 0.19685 gives
    // Z0.1969, both in the move and in the footer.
    EXPECT_EQ(out[0].text,
              "(Quorvane 0.5 - GRBL 1.1 - cale - Lodz [hala])\n"
              "(Sprawdz zero, narzedzie i symulacje przed uruchomieniem)\n"
              "G20 G90 G17 G94\nG54\nG0 X1 Y0 Z0.1969\nM5\nG0 Z0.1969\nM30\n");

    MachineProfile custom{.controller = Controller::linuxcnc};
    // The empty first line of the template disappears while the line of two spaces stays. The
    // placeholders give G21 for millimetres and 5 for the safe height.
    custom.header = "\n{units} G90\n  \n(Z {safeZ})";
    custom.footer = "M2";
    out = PostProcessor::apply("G0 X1\n", custom, "a", notes);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(fileLines(out[0].text),
              (std::vector<std::string>{"(Quorvane 0.5 - LinuxCNC - mm - Moja frezarka)",
                                        "(Sprawdz zero, narzedzie i symulacje przed uruchomieniem)", "G21 G90", "  ",
                                        "(Z 5)", "G0 X1", "M2"}));

    // With no template set, LinuxCNC gets a longer modal line than GRBL and a G64 with a path
    // tolerance.
    out = PostProcessor::apply("G0 X1\n", MachineProfile{.controller = Controller::linuxcnc}, "a", notes);
    EXPECT_NE(out[0].text.find("\nG21 G90 G17 G94 G40 G49 G80\nG54\nG64 P0.01\n"), std::string::npos);
    EXPECT_TRUE(notes.empty());
}

TEST(PostProcessorTest, DropsInternalFrameAndWritesNothingForAnEmptyProgram) {
    PostProcessor::Notes notes;
    // Only frame lines: banners, modal settings, a work offset with leading spaces, path modes, T0
    // and the program end. With these removed nothing is left, and apply must return no file
    // instead of one holding just a header and footer.
    const std::string frame =
        "(Quorvane 0.5 - Mach3 - mm)\n(Wlasny postprocesor: x)\n\nG21 G90 G17 G94 G40 G49 G80\n"
        "G91.1\n  G54\nG61\nG64\nT0\nM30\n";
    EXPECT_TRUE(PostProcessor::apply(frame, MachineProfile{}, "pusty", notes).empty());
    EXPECT_TRUE(PostProcessor::apply("", MachineProfile{}, "pusty", notes).empty());
    // An ordinary comment after the same frame survives, so comments are not dropped wholesale.
    // One real line is enough to get a file.
    EXPECT_EQ(body(frame + "(Profil 1)\nG0 X1\n", bare()), (std::vector<std::string>{"(Profil 1)", "G0 X1"}));
}

TEST(PostProcessorTest, WritesToolChangesAsTheProfileSays) {
    // Covers a change with a trailing comment, a T7 without M6, an M0 of the program's own, a
    // change after cutting, and a Tx that has no tool number.
    const std::string internal = "G0 Z5\nT1 M6 (pierwszy)\nT7\nS24000 M3\nG1 X1 F300\nM0\nT2 M6\nTx M6\nM5\n";
    PostProcessor::Notes notes;
    EXPECT_EQ(body(internal, bare({.toolChange = ToolChangeMode::m6}), &notes),
              (std::vector<std::string>{"G0 Z5", "T1 M6", "T7", "S24000 M3", "G1 X1 F300", "M0", "T2 M6", "Tx M6",
                                        "M5"}));
    EXPECT_TRUE(notes.empty());

    // The first change turns into a plain comment with no pause, and the bare T7 vanishes. The
    // second one expands into spindle stop, retract to the safe height, message and M0. Tx M6 is
    // not taken for a tool change and stays as it is.
    const std::vector<std::string> manual = {"G0 Z5", "(Frez T1)", "S24000 M3", "G1 X1 F300", "M0", "M5", "G0 Z5",
                                             "(ZMIEN FREZ NA T2, ustaw zero Z, potem Start)", "M0", "Tx M6", "M5"};
    EXPECT_EQ(body(internal, bare({.toolChange = ToolChangeMode::manualM0}), &notes), manual);
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(body(internal, bare({.controller = Controller::grbl, .toolChange = ToolChangeMode::m6}), &notes),
              manual);
    // One note for the whole program, although it holds two numbered tool changes.
    EXPECT_EQ(notes, PostProcessor::Notes{"GRBL 1.1 nie obsługuje M6 — zmiana narzędzia ręczna (M0)."});
    // Emptied because the GRBL note is still in the list and FluidNC, which keeps its M6, must add
    // none.
    notes.clear();
    EXPECT_EQ(body(internal, bare({.controller = Controller::fluidnc, .toolChange = ToolChangeMode::m6}), &notes)[1],
              "T1 M6");
    EXPECT_TRUE(notes.empty());
}

// LinuxCNC shows the operator only comments written (MSG,...): the comments that lead up to a pause are
// written so there, the post's own change message and the pause block of a manual plan alike.
TEST(PostProcessorTest, OperatorMessagesBeforeAPauseReachTheLinuxCncScreen) {
    const std::string internal = "G0 Z5\nT1 M6\nS24000 M3\nG1 X1 F300\n(zwykly)\nG0 Z5\nT2 M6\nM5\n";
    const std::vector<std::string> plain = {"G0 Z5", "(Frez T1)", "S24000 M3", "G1 X1 F300", "(zwykly)", "G0 Z5",
                                            "M5", "G0 Z5", "(ZMIEN FREZ NA T2, ustaw zero Z, potem Start)", "M0",
                                            "M5"};
    std::vector<std::string> shown = plain;
    // Entry 8 is the change message right before M0. The comment (zwykly) is followed by a move,
    // not a pause, so it stays plain on LinuxCNC too.
    shown[8] = "(MSG,ZMIEN FREZ NA T2, ustaw zero Z, potem Start)";
    for (Controller controller : Controller::allCases()) {
        const MachineProfile profile = bare({.controller = controller, .toolChange = ToolChangeMode::manualM0});
        EXPECT_EQ(body(internal, profile), controller == Controller::linuxcnc ? shown : plain) << controller.title();
    }

    // Two cutters under one number joined with manual changes: each pause carries its message.
    NCProgram first{"G0 Z5\nT3 M6\nG0 Z5\nS12000 M3\n(Profil)\nM5\nM30\n", {}, 3, 3.0, std::nullopt, std::nullopt};
    // Same tool number but another diameter, so the number alone cannot tell the operator which
    // cutter to fit.
    NCProgram second = first;
    second.toolDiameter = 2.5;
    const std::string joined = ToolPlan::combine({first, second}, true).text;
    const std::vector<std::string> linuxcnc = body(joined, bare({.controller = Controller::linuxcnc,
                                                                 .toolChange = ToolChangeMode::m6}));
    // The plan's own pause block keeps its T3 and M0 under the m6 setting; only its comments take
    // the MSG form.
    const std::vector<std::string> pause = {"(MSG,RECZNA ZMIANA: T3, frez D2.5 mm)",
                                            "(MSG,Zaloz wymagany frez i ustaw zero Z; bez automatycznego M6)", "T3",
                                            "M0"};
    EXPECT_NE(std::search(linuxcnc.begin(), linuxcnc.end(), pause.begin(), pause.end()), linuxcnc.end());
    // Two message lines at each of the two pauses make four. More would mean that other comments,
    // such as (Profil), were turned into messages.
    EXPECT_EQ(std::count_if(linuxcnc.begin(), linuxcnc.end(),
                            [](const std::string& line) { return line.starts_with("(MSG,"); }),
              4);
    EXPECT_NE(std::find(linuxcnc.begin(), linuxcnc.end(), "(Profil)"), linuxcnc.end());
    const std::vector<std::string> mach3 = body(joined, bare({.toolChange = ToolChangeMode::m6}));
    EXPECT_NE(std::find(mach3.begin(), mach3.end(), "(RECZNA ZMIANA: T3, frez D2.5 mm)"), mach3.end());
    EXPECT_EQ(std::count_if(mach3.begin(), mach3.end(), [](const std::string& line) { return line.starts_with("(MSG"); }),
              0);
}

TEST(PostProcessorTest, SplitsOneFilePerToolEachStartingTheSpindle) {
    PostProcessor::Notes notes;
    // Not a bare profile, because the checks look at where the body meets the header and footer.
    // The default spin-up appears as G4 P3000, which is 3 seconds in milliseconds.
    const MachineProfile separate{.toolChange = ToolChangeMode::separateFiles, .dwellMs = true};
    const std::string internal = "G0 X0\nT2 M6\nS18000 M3\nG1 X1 F300\nM0\nT5 M6\nG1 X2 F300\nM5\n";
    // The G0 X0 ahead of the first tool belongs to the first file. T5 has no spindle line of its
    // own, which is what makes the second file take over S18000 M3.
    auto out = PostProcessor::apply(internal, separate, "plyta", notes);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].name, "plyta-1-T2.nc");
    EXPECT_EQ(out[1].name, "plyta-2-T5.nc");
    EXPECT_NE(out[0].text.find("\nG0 X0\n(Frez T2)\nS18000 M3\nG4 P3000\nG1 X1 F300\nM5\n"), std::string::npos);
    // The later file starts the spindle with the first file's line, without its spin-up pause.
    EXPECT_NE(out[1].text.find("\nG54\nS18000 M3\n(Frez T5)\nG1 X2 F300\nM5\nM5\n"), std::string::npos);
    // The program's M0 before the T5 change does not survive the split. A plain search is enough
    // because the footer's M30 does not contain the text M0.
    EXPECT_EQ(out[0].text.find("M0"), std::string::npos);

    // With a single tool the file name gets neither a part number nor a tool suffix.
    out = PostProcessor::apply("T3 M6\nS1000 M4\nG1 X1\n", separate, "jeden", notes);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].name, "jeden.nc");
    EXPECT_TRUE(notes.empty());
}

TEST(PostProcessorTest, PausesAfterEachSpindleStart) {
    const std::string internal = "S1000 M3\nS1000 M4\nM3 S1000\nS1000 M30\nS1000M3\n";
    MachineProfile p = bare();
    p.spinUpSeconds = 2.5;
    EXPECT_EQ(body(internal, p),
              (std::vector<std::string>{"S1000 M3", "G4 P2.5", "S1000 M4", "G4 P2.5", "M3 S1000", "S1000 M30",
                                        "G4 P2.5", "S1000M3", "G4 P2.5"}));
    // 0.4 ms rounds to 0, yet the dwell line is still written as P0; only a spin-up of 0, as in
    // bare, leaves it out.
    p.spinUpSeconds = 0.0004;
    p.dwellMs = true;
    EXPECT_EQ(body("S1000 M3\n", p),
              (std::vector<std::string>{"S1000 M3", "G4 P0"}));
}

// The same numbers whatever the process locale (the GUI switches to the user's).
TEST(PostProcessorTest, NumberTextIgnoresThePolishLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied because the string setlocale returns may be overwritten by later calls.
    const std::string saved = previous ? previous : "C";
    // A failed setlocale changes nothing, so skipping here leaves no locale to restore.
    if (!std::setlocale(LC_ALL, "pl_PL.UTF-8")) GTEST_SKIP() << "MISSING pl_PL.UTF-8 locale: run the install script";
    std::locale::global(std::locale("pl_PL.UTF-8"));
    auto lines = body("G1 X1 Y-2.5 F100\nG4 P1.5\nS12000.5 M3\n", bare({.inches = true}));
    std::locale::global(std::locale::classic());
    // Must follow the C++ reset, since setting the global C++ locale to classic also sets the C
    // locale to "C". Both are restored before the comparison, so later tests do not run under
    // Polish decimal commas.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(lines, (std::vector<std::string>{"G1 X0.0394 Y-0.0984 F3.937", "G4 P1.5", "S12000.5 M3"}));
}

// Output numbers are the value rounded as printf rounds it (exact ties to even), trailing zeros removed.
TEST(PostProcessorTest, OutputNumbersRoundTheExactValue) {
    // Removing zeros stops once the point itself is gone, so 10.000 becomes 10 and not 1. A tiny
    // negative gives -0.000, then -0, and finally 0.
    auto reference = [](double v, int decimals) {
        std::string s = formatFixed(v, decimals);
        while (s.find('.') != std::string::npos && (s.back() == '0' || s.back() == '.')) s.pop_back();
        return s == "-0" ? std::string("0") : s;
    };
    // 0.0625 is exact in binary and so a true tie at three decimals, giving 0.062. 1.0005 is not
    // exact and must round by its stored value. For 1e13 and -7e14, scaling by 1000 passes 2^53,
    // where a double no longer holds every integer.
    std::vector<double> values = {0,      -0.0,   12.5,     3,        41.5 / 25.4, -0.0002, 0.0625, 0.0005,
                                  1.0005, 2.0015, -1.0005,  1e-12,    -1e-12,      999.9995, 123456789.0004,
                                  1e13,   -7e14,  0.00049999, 0.12345, 10.0001234};
    std::mt19937 random(3);
    std::uniform_real_distribution<double> any(-20000, 20000);
    std::uniform_int_distribution<long> ties(-20'000'000, 20'000'000);
    for (int i = 0; i < 20000; ++i) {
        values.push_back(any(random));
        // A tie arises when the drawn integer is a multiple of ten: 12340 gives 1.234 + 0.0005 =
        // 1.2345, midway between 1.234 and 1.235. The next line does the same for four decimals.
        values.push_back(static_cast<double>(ties(random)) / 10000 + 0.0005);  // near 3-decimal ties
        values.push_back(static_cast<double>(ties(random)) / 100000 + 0.00005);
    }
    for (double v : values) {
        EXPECT_EQ(PostProcessor::formatOutput(v, false), reference(v, 3)) << v;
        EXPECT_EQ(PostProcessor::formatOutput(v, true), reference(v, 4)) << v;
    }
}

// An internal program of about `lines` lines as the joined programs look: feed moves along zig-zags with
// awkward numbers, an arc every tenth line (some whose rounded numbers need a new centre), a dwell, a
// fast feed and spindle speed now and then, tool changes with their spindle starts, comments.
std::string longInternalProgram(long lines, unsigned seed) {
    // The recorded hashes below depend on every number drawn, so adding, removing or reordering
    // draws changes them all.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    std::string text = "(Quorvane - Mach3 - mm)\nG21 G90 G17 G94 G40 G49 G80\nG91.1\nG54\nG64\nG0 Z5\n";
    double x = 0, y = 0;
    for (long i = 0; i < lines; ++i) {
        // A new tool every 5000 lines, cycling through T1, T2 and T3 at 18000, 22000 and 26000
        // rpm; the last two exceed the 20000 limit of the manual Mach3 case.
        if (i % 5000 == 0) {
            text += "(OPERACJA " + std::to_string(i / 5000 + 1) + " / x)\nT" + std::to_string(1 + i / 5000 % 3) +
                    " M6\nG0 Z5\nS" + std::to_string(18000 + 4000 * (i / 5000 % 3)) + " M3\n";
        }
        // Drawn before the arc test, so arc lines consume this number too.
        const double kind = unit(random);
        if (i % 10 == 9) {
            // The product of two draws favours small radii within 0.05 to 40.05 mm.
            const double r = 0.05 + 40 * unit(random) * unit(random);
            const double a = 3 * unit(random);
            // The centre is (x + r, y) and the end point is turned by the angle a, below 3
            // radians, about it, so start and end have the same radius before the numbers are
            // written out.
            const double ex = x + r - r * std::cos(a), ey = y + (i % 20 == 9 ? 1 : -1) * r * std::sin(a);
            text += std::string(i % 20 == 9 ? "G3" : "G2") + " X" + ncNumber(ex) + " Y" + ncNumber(ey) +
                    " Z-1.25 I" + ncNumber(r + 3e-7) + " J0.0000001 F1200\n";
            x = ex, y = ey;
        } else if (kind < 0.01) {
            text += "G4 P" + ncNumber(0.1 + unit(random)) + "\n";
        } else if (kind < 0.02) {
            text += "G0 X" + ncNumber(x) + " Y" + ncNumber(y) + " Z5\n";
        } else if (kind < 0.025) {
            text += "(komentarz " + std::to_string(i) + ")\n";
        } else {
            // X always grows by at least 0.0137, while Y jumps between about 0 and 10 on alternate
            // lines. Z runs from -1.25 to -1.2506, so its rounded value varies. F9000 lies above
            // the 3000 limit of one profile.
            x += 0.0137 + unit(random);
            y = (i % 2) * 10.0001234 - unit(random) * 1e-4;
            text += "G1 X" + ncNumber(x) + " Y" + ncNumber(y) + " Z" + ncNumber(-1.25 - 1e-4 * (i % 7)) + " F" +
                    (kind < 0.03 ? "9000" : "1200") + "\n";
        }
    }
    return text + "G0 Z5\nM5\nM9\nM30\n";
}

// FNV-1a over one string. The extra 0xFF step marks its end, so moving a byte from a file name
// into the text changes the hash; 0xFF never occurs in UTF-8. The unsigned loop variable keeps
// bytes above 127 from being sign-extended.
std::uint64_t fnv(std::uint64_t h, std::string_view bytes) {
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return (h ^ 0xFF) * 1099511628211ull;
}

// The files written for a long program under varied profiles, recorded before the conversion was made
// faster: names, texts and notes must not change by a byte.
TEST(PostProcessorTest, LongProgramsKeepTheirRecordedOutput) {
    const std::string text = longInternalProgram(30000, 5);
    struct Case {
        const char* what;
        MachineProfile profile;
        std::uint64_t hash;
    } cases[] = {
        {"grbl mm", {.controller = Controller::grbl, .toolChange = ToolChangeMode::m6}, 0x6b78d4c9c2e15a3cull},
        {"grbl inches", {.controller = Controller::grbl, .toolChange = ToolChangeMode::m6, .inches = true}, 0xb83c890218ab0b58ull},
        {"mach3 manual", {.controller = Controller::mach3, .maxRPM = 20000, .maxFeed = 3000}, 0x9a81a1d49d3d5eebull},
        {"linuxcnc files ms", {.controller = Controller::linuxcnc, .toolChange = ToolChangeMode::separateFiles,
                               .spinUpSeconds = 1.5, .dwellMs = true}, 0x1d4eb1e4bc545b62ull},
        {"fluidnc inches templates", {.controller = Controller::fluidnc, .inches = true, .header = "{units} G90\n(h)",
                                      .footer = "G0 Z{safeZ}\nM2"}, 0x756cd540e2117004ull},
    };
    for (const Case& c : cases) {
        PostProcessor::Notes notes;
        const auto files = PostProcessor::apply(text, c.profile, "long", notes);
        std::uint64_t h = 14695981039346656037ull;
        // The order of files, of name before text, and of notes last is part of the recorded
        // value.
        for (const PostOutput& f : files) h = fnv(fnv(h, f.name), f.text);
        for (const std::string& note : notes) h = fnv(h, note);
        // On a mismatch the new hash is printed in hexadecimal with the file count.
        EXPECT_EQ(h, c.hash) << c.what << std::hex << " 0x" << h << std::dec << " files " << files.size();
    }
}

TEST(PostProcessorTest, SelfTestChecksPassOnTheFixtureProgram) {
    EXPECT_EQ(runPostProcessorChecks(test::selfTestCombinedProgram()), 9);
}

}  // namespace
}  // namespace qv
