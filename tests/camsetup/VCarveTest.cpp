// V-carving: regions, loops level by level, passes and links, the program text and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "cam/NCBody.h"
#include "document/NcNumber.h"
#include "camsetup/VCarve.h"
#include "document/TextLines.h"
#include "geometry/Geometry.h"

namespace qv {
namespace {

using test::thrownMessage;
using VCarve::Loop;
using VCarve::Region;
using VCarve::Ring;

Ring box(double x0, double y0, double x1, double y1) { return {V(x0, y0), V(x1, y0), V(x1, y1), V(x0, y1)}; }

Ring circle(double cx, double cy, double radius, int points) {
    Ring ring;
    for (int i = 0; i < points; ++i) {
        const double a = 2 * std::numbers::pi * i / points;
        ring.emplace_back(cx + radius * std::cos(a), cy + radius * std::sin(a));
    }
    return ring;
}

// A 90° bit of 20 mm, step 0.1, tool 0: in a 10 mm wide rectangle only the width limits the depth.
VCarveSettings wideBit() {
    VCarveSettings s;
    s.tool = 0;
    s.diameter = 20;
    return s;
}

// Ids "1", "2", ... for outlines that are no drawing objects.
std::vector<std::string> numbered(size_t count) {
    std::vector<std::string> ids;
    for (size_t i = 1; i <= count; ++i) ids.push_back(std::to_string(i));
    return ids;
}

size_t countMoves(const NCProgram& program, bool rapid) {
    return static_cast<size_t>(
        std::count_if(program.moves.begin(), program.moves.end(), [&](const Move& m) { return m.rapid == rapid; }));
}

TEST(VCarve, ComponentsPairOuterBoundariesWithTheirHoles) {
    // A frame with an island inside its hole, and a square beside it.
    const std::vector<Region> regions =
        VCarve::components({box(0, 0, 30, 30), box(5, 5, 25, 25), box(10, 10, 20, 20), box(40, 0, 50, 15)});
    ASSERT_EQ(regions.size(), 3u);
    std::vector<std::pair<size_t, double>> found;  // rings of each region, area of its outer boundary
    for (const Region& region : regions) {
        found.emplace_back(region.size(), std::fabs(Geometry::area(region[0])));
        for (size_t k = 1; k < region.size(); ++k) EXPECT_NEAR(std::fabs(Geometry::area(region[k])), 400, 1e-6);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    EXPECT_EQ(found[0].first, 2u);  // the frame: outer boundary, then its hole
    EXPECT_NEAR(found[0].second, 900, 1e-6);
    EXPECT_EQ(found[1].first, 1u);  // the square
    EXPECT_NEAR(found[1].second, 150, 1e-6);
    EXPECT_EQ(found[2].first, 1u);  // the island is a region of its own
    EXPECT_NEAR(found[2].second, 100, 1e-6);

    // A contour given twice encloses nothing.
    EXPECT_TRUE(VCarve::components({box(0, 0, 5, 5), box(0, 0, 5, 5)}).empty());
}

TEST(VCarve, LoopsFollowTheFlanksThenTheCoarseStepOnTheFlatBottom) {
    const Region rectangle{box(0, 0, 20, 10)};
    // Full cone: levels every 0.1 mm from 0.05 to 4.95, each one loop as deep as its distance.
    const std::vector<Loop> full = VCarve::loops(rectangle, wideBit());
    ASSERT_EQ(full.size(), 50u);
    for (size_t k = 0; k < full.size(); ++k) {
        EXPECT_NEAR(full[k].z, -(0.05 + 0.1 * static_cast<double>(k)), 1e-9) << k;
        EXPECT_EQ(full[k].ring.size(), 4u);
    }

    // Limited to 1 mm: flanks up to 1.05, then every 0.2 mm (the coarse step of a 90° bit) at -1.
    VCarveSettings limited = wideBit();
    limited.maxDepth = 1;
    const std::vector<Loop> flat = VCarve::loops(rectangle, limited);
    ASSERT_EQ(flat.size(), 30u);
    for (size_t k = 0; k < 10; ++k) EXPECT_NEAR(flat[k].z, -(0.05 + 0.1 * static_cast<double>(k)), 1e-9);
    for (size_t k = 10; k < flat.size(); ++k) EXPECT_EQ(flat[k].z, -1.0);
    // Level k lies 0.05 + 0.1 k inside along the flanks, 1.05 + 0.2 (k - 10) on the flat bottom.
    const auto inset = [](const Ring& ring) {
        double d = INFINITY;
        for (const V& p : ring) d = std::min({d, p.x, 20 - p.x, p.y, 10 - p.y});
        return d;
    };
    EXPECT_NEAR(inset(flat[9].ring), 0.95, 1e-6);
    EXPECT_NEAR(inset(flat[10].ring), 1.05, 1e-6);
    EXPECT_NEAR(inset(flat[29].ring), 4.85, 1e-6);

    // Narrower than the step: nothing to cut. A ring that encloses nothing is refused.
    EXPECT_TRUE(VCarve::loops({box(0, 0, 20, 0.08)}, wideBit()).empty());
    EXPECT_EQ(thrownMessage([] { VCarve::loops({{V(0, 0), V(1, 0)}}, wideBit()); }),
              "Nieprawidłowy lub otwarty kontur geometrii.");
}

TEST(VCarve, LevelsComputedInParallelKeepTheirOrder) {
    // A 2,000-point wavy outline with 12 round holes: many levels, each with many loops.
    Ring outer;
    for (int i = 0; i < 2000; ++i) {
        const double a = 2 * std::numbers::pi * i / 2000, r = 40 + 2 * std::sin(9 * a);
        outer.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    Region region{outer};
    for (int i = 0; i < 12; ++i) {
        const double a = 2 * std::numbers::pi * i / 12;
        region.push_back(circle(25 * std::cos(a), 25 * std::sin(a), 3, 60));
    }
    VCarveSettings s = wideBit();
    s.step = 0.5;
    s.maxDepth = 6;

    // The same levels one after another.
    std::vector<Loop> expected;
    double e = s.step / 2;
    const double coarse = std::min(std::max(s.step, 0.2 * s.halfTan()), 3 * s.step);
    for (;;) {
        const std::vector<GeometryRing> rings = Geometry::offset(region, -e);
        if (rings.empty()) break;
        const double z = -std::min(s.depthLimit(), e / s.halfTan());
        for (const GeometryRing& ring : rings) expected.push_back({ring.points, z});
        e += e < s.halfTan() * s.depthLimit() ? s.step : coarse;
    }
    ASSERT_GT(expected.size(), 100u);
    EXPECT_EQ(VCarve::loops(region, s), expected);
}

TEST(VCarve, HeaderAndClosingLinesAreExact) {
    VCarveSettings s;  // a 90° bit of 6 mm reaches 3 mm
    NCProgram program = VCarve::generate({box(0, 0, 20, 10)}, {"1"}, s, "Napis", sampleRun());
    EXPECT_TRUE(program.text.starts_with("(Quorvane 0.5 - Mach3 - mm)\n(Napis)\n"
                                         "(V-carving: frez V 90 st., D6, krok 0.1 mm, najglebiej 3 mm)\n"
                                         "G21 G90 G17 G94 G40 G49 G80\nG91.1\nG54\nG64\nG0 Z5\nT5 M6\nG0 Z5\n"
                                         "S24000 M3\nG0 X"))
        << program.text.substr(0, 300);
    EXPECT_TRUE(program.text.ends_with("\nG0 Z5\nM5\nM9\nM30\n"));
    EXPECT_EQ(program.toolNumber, 5);
    EXPECT_EQ(program.toolDiameter, 6.0);
    EXPECT_EQ(program.toolProfile, "VCutter");
    EXPECT_EQ(program.vAngle, 90.0);

    // Tool 0 writes no tool change; a step-down adds its line; the name is made safe for a comment.
    s.tool = 0;
    s.stepDown = 0.75;
    s.angle = 60;
    s.clearance = 12.5;
    program = VCarve::generate({box(0, 0, 20, 10)}, {"1"}, s, "Łuk (1)", sampleRun());
    EXPECT_TRUE(program.text.starts_with("(Quorvane 0.5 - Mach3 - mm)\n(Luk [1])\n"
                                         "(V-carving: frez V 60 st., D6, krok 0.1 mm, najglebiej " +
                                         ncNumber(s.depthLimit()) +
                                         " mm)\n(Zejscie na przejscie 0.75 mm)\nG21 G90 G17 G94 G40 G49 G80\n"
                                         "G91.1\nG54\nG64\nG0 Z12.5\nS24000 M3\nG0 X"))
        << program.text.substr(0, 300);
    EXPECT_TRUE(program.text.ends_with("\nG0 Z12.5\nM5\nM9\nM30\n"));
    EXPECT_EQ(program.toolNumber, 0);

}

TEST(VCarve, NoNumberIsWrittenWithAnExponent) {
    VCarveSettings s = wideBit();
    s.clearance = 0.003;  // the smallest clearance, step-down and depth limit the posted G-code carries
    s.step = 0.01;
    s.feed = 0.002;  // the smallest feed the posted G-code carries
    s.plunge = 99999.99999999;
    s.spindle = 1;
    s.stepDown = 0.003;
    s.maxDepth = 0.003;
    const NCProgram program = VCarve::generate({box(1e-8, -1e-7, 0.3, 0.2)}, {"1"}, s, "1e-5", sampleRun());
    ASSERT_GT(program.moves.size(), 10u);
    for (std::string_view line : splitLines(program.text)) {
        if (line.starts_with("(")) continue;
        EXPECT_EQ(line.find_first_of("eE"), std::string_view::npos) << line;
    }
}

TEST(VCarve, NeighbouringLoopsLinkThroughTheMaterial) {
    const NCProgram one = VCarve::generate({box(0, 0, 20, 10)}, {"1"}, wideBit(), "x", sampleRun());
    // Over the start, down to 1 mm above the stock, then every loop linked to the next; retract at the end.
    ASSERT_EQ(countMoves(one, true), 3u);
    EXPECT_EQ(one.moves[1].p.z, 1.0);
    EXPECT_EQ(one.moves.back().p.z, 5.0);
    const size_t plunges = static_cast<size_t>(std::count_if(one.moves.begin(), one.moves.end(), [](const Move& m) {
        return !m.rapid && m.feed == 100.0;
    }));
    EXPECT_EQ(plunges, 50u);  // the first plunge and 49 links

    // Separate regions are each approached from the clearance height.
    const NCProgram two = VCarve::generate({box(0, 0, 20, 10), box(30, 0, 50, 10)}, {"1", "2"}, wideBit(), "x", sampleRun());
    EXPECT_EQ(countMoves(two, true), 6u);
}

TEST(VCarve, StepDownPassesCutDeepLoopsOnePassDeeperEachTime) {
    VCarveSettings s = wideBit();
    s.stepDown = 2;
    const NCProgram program = VCarve::generate({box(0, 0, 20, 10)}, {"1"}, s, "x", sampleRun());
    // Passes run in order (no cut returns above an earlier pass's floor), each entered 1 mm above its top.
    int pass = 1;
    std::vector<double> entries;
    for (const Move& m : program.moves) {
        if (m.rapid) {
            if (m.p.z < 5) entries.push_back(m.p.z);
            continue;
        }
        const int needed = static_cast<int>(std::ceil(-m.p.z / 2 - 1e-9));
        EXPECT_GE(needed, pass) << m.p.z;
        pass = std::max(pass, needed);
    }
    EXPECT_EQ(pass, 3);
    EXPECT_EQ(entries, (std::vector<double>{1, -1, -3}));
    // The first pass cuts the 30 loops deeper than 2 mm at -2: entry, three corners and back each.
    const size_t atTwo = static_cast<size_t>(
        std::count_if(program.moves.begin(), program.moves.end(), [](const Move& m) { return m.p.z == -2.0; }));
    EXPECT_EQ(atTwo, 30u * 5u);
}

TEST(VCarve, ArcsFollowTheSwitch) {
    const std::string withArcs = VCarve::generate({circle(0, 0, 10, 360)}, {"1"}, wideBit(), "O", test::runWith(true)).text;
    const std::string without = VCarve::generate({circle(0, 0, 10, 360)}, {"1"}, wideBit(), "O", test::runWith(false)).text;
    EXPECT_TRUE(withArcs.find("\nG2 ") != std::string::npos || withArcs.find("\nG3 ") != std::string::npos);
    EXPECT_EQ(without.find("\nG2 "), std::string::npos);
    EXPECT_EQ(without.find("\nG3 "), std::string::npos);
}

TEST(VCarve, ACancelledRunStopsBeforeARegion) {
    const std::vector<Ring> three{box(0, 0, 5, 5), box(10, 0, 15, 5), box(20, 0, 25, 5)};
    CAMCancellation token;
    CAMRunContext context = sampleRun(&token);
    EXPECT_FALSE(VCarve::generate(three, {"1", "2", "3"}, wideBit(), "x", context).moves.empty());
    token.cancel();
    EXPECT_EQ(thrownMessage([&] { VCarve::generate(three, {"1", "2", "3"}, wideBit(), "x", context); }), "Przerwano.");
}

TEST(VCarve, Refusals) {
    VCarveSettings narrow = wideBit();
    narrow.angle = 5;
    // 13,334 passes of the smallest step-down G-code writes: a 99 mm bit 40 mm deep.
    VCarveSettings deep = wideBit();
    deep.diameter = 99;
    deep.stepDown = 0.003;
    VCarveSettings vanishingStepDown = wideBit();
    vanishingStepDown.stepDown = 1e-300;
    const Ring rectangle = box(0, 0, 20, 10);
    struct Case {
        std::vector<Ring> outlines;
        VCarveSettings settings;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{}, narrow, "Kąt freza V: od 10° do 170°."},
        {{rectangle}, narrow, "Kąt freza V: od 10° do 170°."},
        {{}, wideBit(), "Zaznacz zamknięte kontury (napis, logo) do V-carvingu."},
        {{rectangle, rectangle}, wideBit(), "Kontury nie tworzą obszaru do V-carvingu."},
        {{{V(0, 0), V(1, 1)}}, wideBit(), "Nieprawidłowy lub otwarty kontur geometrii."},
        {{box(0, 0, 80, 80)}, deep, "Zbyt wiele przejść V-carvingu (limit: 10 000 przejść w głąb, 2 000 000 ruchów) — zwiększ zejście na przejście."},
        {{rectangle}, vanishingStepDown, "Średnica > 0, głębokość i zejście ≥ 0, krok od 0,01 do 2 mm."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(thrownMessage([&] { VCarve::generate(c.outlines, numbered(c.outlines.size()), c.settings, "x", sampleRun()); }), c.message) << c.message;

    // The smallest step-down G-code writes is still cut: 150 passes.
    VCarveSettings manyPasses = wideBit();
    manyPasses.stepDown = 0.003;
    const NCProgram cut = VCarve::generate({box(0, 0, 10, 1)}, {"1"}, manyPasses, "x", sampleRun());
    EXPECT_NEAR(std::min_element(cut.moves.begin(), cut.moves.end(),
                                 [](const Move& a, const Move& b) { return a.p.z < b.p.z; })->p.z,
                -0.45, 1e-9);
}

// A contour no loop would follow is refused by its id, alone or beside contours that are cut, the same way
// before the carving (the dialog's check) and by the carving itself; one just wide enough for the first
// loop is carved. Holes and thin parts belong to the region they bound.
TEST(VCarve, ContoursNoLoopFollowsAreRefusedByTheirIds) {
    const auto narrow = [](const std::string& ids) {
        return "Kontury za wąskie do V-carvingu przy kroku 0,1 mm — nic by w nich nie wycięto: " + ids +
               ". Pierwsza pętla biegnie pół kroku od krawędzi: zmniejsz krok albo usuń te kontury z zadania.";
    };
    const auto nowhere = [](const std::string& ids) {
        return "Kontury bez obszaru do V-carvingu (zerowe pole albo pokrywają się z innymi konturami): " + ids +
               ". Usuń je z zadania.";
    };
    VCarveSettings finest;
    finest.step = 0.01;
    struct Case {
        const char* label;
        std::vector<Ring> outlines;
        VCarveSettings settings;
        std::string message;  // empty: carved
    };
    const Ring big = circle(0, 0, 10, 180);
    const std::vector<Case> cases = {
        {"circle 0.01", {circle(30, 0, 0.005, 8)}, {}, narrow("#1")},
        {"circle 0.05", {circle(30, 0, 0.025, 16)}, {}, narrow("#1")},
        {"rectangle 0.02 x 20", {box(30, 0, 30.02, 20)}, {}, narrow("#1")},
        {"rectangle 0.1 x 20: the first loop falls on the edge's middle", {box(30, 0, 30.1, 20)}, {}, narrow("#1")},
        {"circle 0.11, just wide enough", {circle(30, 0, 0.055, 64)}, {}, ""},
        {"rectangle 0.101 x 20, just wide enough", {box(30, 0, 30.101, 20)}, {}, ""},
        {"circle 0.05 at the finest step", {circle(30, 0, 0.025, 16)}, finest, ""},
        {"circle 0.01 even at the finest step",
         {circle(30, 0, 0.005, 8)},
         finest,
         "Kontury za wąskie do V-carvingu nawet przy najmniejszym kroku 0,01 mm — nic by w nich nie wycięto: #1. "
         "Usuń te kontury z zadania."},
        {"a narrow contour beside a wide one", {big, circle(30, 0, 0.025, 16)}, {}, narrow("#2")},
        {"narrow ones named in the job's order", {circle(40, 0, 0.005, 8), big, box(30, 0, 30.02, 20)}, {}, narrow("#1, #3")},
        {"a small hole in a wide region", {big, circle(0, 0, 0.025, 16)}, {}, ""},
        {"a narrow island in a hole", {big, circle(0, 0, 5, 90), circle(0, 0, 0.025, 16)}, {}, narrow("#3")},
        {"a thin part of a wide shape", {big, box(9, -0.01, 20, 0.01)}, {}, ""},
        {"a copy cancelling its contour beside a wide one", {big, box(30, 0, 35, 5), box(30, 0, 35, 5)}, {}, nowhere("#2, #3")},
        {"both kinds", {box(30, 0, 35, 5), big, box(30, 0, 35, 5), box(40, 0, 40.02, 20)}, {}, narrow("#4") + " " + nowhere("#1, #3")},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> ids = numbered(c.outlines.size());
        EXPECT_EQ(thrownMessage([&] { VCarve::requireEveryContourCut(c.outlines, ids, c.settings); }), c.message) << c.label;
        NCProgram program;
        EXPECT_EQ(thrownMessage([&] { program = VCarve::generate(c.outlines, ids, c.settings, "x", sampleRun()); }), c.message)
            << c.label;
        if (!c.message.empty()) continue;
        const size_t cuts = static_cast<size_t>(std::count_if(program.moves.begin(), program.moves.end(),
                                                              [](const Move& m) { return !m.rapid && m.p.z < -1e-9; }));
        EXPECT_GT(cuts, 0u) << c.label;
    }
}

// Passes times loop points that could not fit one program are refused before any move is made: 1,664
// passes of the finest step over a 12 x 10 mm outline would be millions of moves.
TEST(VCarve, ProgramsTooLargeForTheMoveLimitAreRefused) {
    VCarveSettings fine = wideBit();
    fine.step = 0.01;
    fine.stepDown = 0.003;
    EXPECT_EQ(thrownMessage([&] { VCarve::generate({box(0, 0, 12, 10)}, {"1"}, fine, "x", sampleRun()); }),
              "Zbyt wiele przejść V-carvingu (limit: 10 000 przejść w głąb, 2 000 000 ruchów) — zwiększ zejście na przejście.");
}

TEST(VCarve, RegionsNeedingTooManyLevelsAreRefused) {
    const std::string message = "Zbyt wiele przejść V-carvingu (limit: 20 000 poziomów, 200 000 pętli, 2 000 000 ruchów) — zwiększ krok.";
    // 20,000 levels: a 1.2 m square at a 0.01 mm step with the flattest bit.
    VCarveSettings fine = wideBit();
    fine.angle = 170;
    fine.diameter = 99;
    fine.step = 0.01;
    EXPECT_EQ(thrownMessage([&] { VCarve::loops({box(0, 0, 1200, 1200)}, fine); }), message);
}

}  // namespace
}  // namespace qv
