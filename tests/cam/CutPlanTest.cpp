// What the operation kinds lay out: profile rings with widening, finishing, V cutters, dogbones and
// direction; pocket rings, hatch lines, pieces and finishing rings; engraving lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "GenerateFixture.h"
#include "TestSupport.h"
#include "cam/CutPlan.h"
#include "cam/CutterFitError.h"
#include "cam/GenerateSetup.h"
#include "cam/NCBody.h"
#include "cam/PathBuilder.h"
#include "cam/RegionRules.h"
#include "tools/CAMStyleEnvironment.h"

namespace qv {
namespace {

using test::baseParameters;
using test::edgeDistance;
using test::operationProject;
using test::Parameters;
using test::rect;
using test::thrownMessage;
using test::with;

using test::prepared;

// Returns the smallest and the largest distance of the points from (0, 0), so an even ring around
// a circle drawn at the origin gives its radius twice. Only vertices are measured; the chords
// between them dip slightly inside the circle. Without points the result is (infinity, 0), which
// no comparison with a real radius accepts.
std::pair<double, double> radiusRange(const std::vector<V>& points) {
    double lo = std::numeric_limits<double>::infinity(), hi = 0;
    for (const V& p : points) {
        lo = std::min(lo, std::hypot(p.x, p.y));
        hi = std::max(hi, std::hypot(p.x, p.y));
    }
    return {lo, hi};
}

// The corners of the square that the tests below draw with rect("1", -10, -10, 10, 10).
// edgeDistance measures against this list, so the two have to change together.
const std::vector<V> kSquare20 = {V(-10, -10), V(10, -10), V(10, 10), V(-10, 10)};

// Holds a copy of the header lines next to the plan, because the setup they come from ends with
// the call to profile.
struct ProfileCase {
    AdvancedCAM::CutPlan plan;
    std::vector<std::string> header;
};

// Lays the changes over the base profile parameters, builds a project with one operation on
// contour "1", prepares it and asks profilePlan for the layout; no NC program is generated. A
// refusal in any of these steps leaves as an exception, which the refusal tests read through
// thrownMessage.
ProfileCase profile(const std::string& objects, const Parameters& changes, std::optional<double> vAngle = {}) {
    const Project p = operationProject("profile", objects, with(baseParameters("profile"), changes), {"1"});
    // The V angle is set on the operation itself and is not one of the named parameters, so it has
    // to be in place before the setup is prepared from the project.
    if (vAngle) p.operations().at(0).setVAngle(*vAngle);
    AdvancedCAM::GenerateSetup s = prepared(p);
    AdvancedCAM::CutPlan plan = AdvancedCAM::profilePlan(s, nullptr);
    // The header is copied after profilePlan has run, so a note added up to that point is in the
    // copy.
    return {std::move(plan), s.header};
}

TEST(ProfilePlan, RingsLieAtToolRadiusPlusTolerances) {
    const ProfileCase circle = profile(test::circle("1", 0, 0, 20), {});
    ASSERT_EQ(circle.plan.mainJobs.size(), 1u);
    // Drawn radius 10, plus 1.5 for the radius of the 3 mm cutter, plus 0.006 gives 11.506.
    // Checking the nearest vertex as well as the farthest shows that the ring is round and
    // centred, which the farthest alone would not.
    const auto [lo, hi] = radiusRange(circle.plan.mainJobs[0].points);
    EXPECT_NEAR(lo, 11.506, 0.003);
    EXPECT_NEAR(hi, 11.506, 0.003);
    // A ring that still follows one whole drawn contour has a source; the pieces of a split
    // outline further down have none. leadAway is 1 for this outside cut and -1 for the inside cut
    // in the dogbone test.
    EXPECT_TRUE(circle.plan.mainJobs[0].source.has_value());
    EXPECT_EQ(circle.plan.mainJobs[0].leadAway, 1.0);

    // CutWidth 9: widening rings at 6, 4.8, 3.6, 2.4, 1.2 beyond the final ring, farthest first.
    const ProfileCase wide = profile(test::circle("1", 0, 0, 20), {{"CutWidth", "9"}});
    // A width of 9 leaves 9 - 3 = 6 mm beyond the cutter's own track. In steps of 0.4 × 3 = 1.2 mm
    // that is five widening rings, and the final ring next to the contour makes six.
    ASSERT_EQ(wide.plan.mainJobs.size(), 6u);
    const std::vector<double> radii = {17.506, 16.306, 15.106, 13.906, 12.706, 11.506};
    for (size_t i = 0; i < radii.size(); ++i) EXPECT_NEAR(radiusRange(wide.plan.mainJobs[i].points).second, radii[i], 0.003);
    // The tab diameter grows with the ring's distance: the farthest ring runs 1.5 + 6 = 7.5 mm
    // from the contour, and twice that is 15. The 0.006 is not part of it.
    EXPECT_NEAR(*wide.plan.mainJobs[0].tabToolDiameter, 15, 1e-9);

    // Here the extra width, 7 - 3 = 4 mm, is not a whole number of steps. The farthest ring is
    // held at 11.506 + 4 = 15.506, while the one next to the final ring stays a full step away at
    // 11.506 + 1.2 = 12.706. The steps are thus not evened out to 4 / 4 = 1 mm.
    const ProfileCase seven = profile(test::circle("1", 0, 0, 20), {{"CutWidth", "7"}});
    ASSERT_EQ(seven.plan.mainJobs.size(), 5u);
    EXPECT_NEAR(radiusRange(seven.plan.mainJobs[0].points).second, 15.506, 0.003);
    EXPECT_NEAR(radiusRange(seven.plan.mainJobs[3].points).second, 12.706, 0.003);
    // A width equal to the tool diameter is accepted and leaves nothing to widen, so just the
    // final ring remains.
    EXPECT_EQ(profile(test::circle("1", 0, 0, 20), {{"CutWidth", "3"}}).plan.mainJobs.size(), 1u);
}

TEST(ProfilePlan, Refusals) {
    const std::string circle = test::circle("1", 0, 0, 20);
    EXPECT_EQ(thrownMessage([&] { profile(circle, {{"CutWidth", "2"}}); }),
              "Szerokość cięcia (CutWidth) musi być 0 albo co najmniej średnica narzędzia.");
    // The width of 7 is there because it needs widening rings, and so a valid step; 0.6 is over
    // the limit of half the diameter.
    EXPECT_EQ(thrownMessage([&] { profile(circle, {{"CutWidth", "7"}, {"StepOver", "0.6"}}); }),
              "Krok poszerzenia (StepOver) musi wynosić (0; 0,5] średnicy narzędzia.");
    // An allowance of -1.5 cancels the 1.5 mm tool radius exactly, so an offset of zero is refused
    // with the same sentence as a negative one.
    EXPECT_EQ(thrownMessage([&] { profile(circle, {{"RoughingClearance", "-1.5"}}); }),
              "Naddatek powoduje ujemny promień odsunięcia.");
    EXPECT_EQ(thrownMessage([&] { profile(circle, {{"InsideOutside", "Both"}}); }),
              "Nieobsługiwane InsideOutside=Both w Op.");
    // A circle of radius 1 has no room for a tool radius of 1.5. The circle of radius 5 in the
    // next case does take the cutter, 5 - 1.506 = 3.494, but not the 6 mm of widening inside that
    // ring, so its message speaks of the width and not of the tool.
    EXPECT_EQ(thrownMessage([&] { profile(test::circle("1", 0, 0, 2), {{"InsideOutside", "Inside"}}); }),
              "Narzędzie nie mieści się w konturze #1.");
    EXPECT_EQ(thrownMessage([&] { profile(test::circle("1", 0, 0, 10), {{"InsideOutside", "Inside"}, {"CutWidth", "9"}}); }),
              "Szerokość cięcia nie mieści się w konturze #1.");
}

TEST(ProfilePlan, FinishingDogbonesAndVCutter) {
    const std::string square = rect("1", -10, -10, 10, 10);
    const ProfileCase finish = profile(square, {{"FinishStepover", "0.5"}, {"CornerOvercut", "true"}});
    ASSERT_EQ(finish.plan.mainJobs.size(), 1u);
    ASSERT_EQ(finish.plan.finishingJobs.size(), 1u);
    // The roughing ring stands back by the finishing allowance: 10 + 1.506 + 0.5 = 12.006 at its
    // rightmost point. The finishing ring then runs at the usual 1.506 from the contour.
    double maxX = -1e9;
    for (const V& p : finish.plan.mainJobs[0].points) maxX = std::max(maxX, p.x);
    EXPECT_NEAR(maxX, 12.006, 1e-3);
    EXPECT_TRUE(finish.plan.mainJobs[0].dogbones.empty());
    // Tool diameter plus the allowance on both sides: 3 + 2 × 0.5 = 4.
    EXPECT_NEAR(*finish.plan.mainJobs[0].tabToolDiameter, 4, 1e-12);
    for (const V& p : finish.plan.finishingJobs[0].points) EXPECT_NEAR(edgeDistance(p, kSquare20), 1.506, 0.003);

    // Inside corners of an inside profile get reliefs reaching 1.5 mm from the drawn corner.
    const ProfileCase inside = profile(square, {{"InsideOutside", "Inside"}, {"CornerOvercut", "True"}});
    ASSERT_EQ(inside.plan.mainJobs.size(), 1u);
    const auto& reliefs = inside.plan.mainJobs[0].dogbones;
    ASSERT_EQ(reliefs.size(), 4u);
    // With the cutter's centre at the tip, one tool radius from the drawn corner, its edge just
    // reaches that corner. The distance is taken to the nearest of the four corners, so the test
    // does not depend on the order of the reliefs.
    for (const auto& [corner, tip] : reliefs) {
        double nearest = 1e9;
        for (const V& c : kSquare20) nearest = std::min(nearest, std::hypot(tip.x - c.x, tip.y - c.y));
        EXPECT_NEAR(nearest, 1.5, 0.01);
    }
    EXPECT_EQ(inside.plan.mainJobs[0].leadAway, -1.0);

    // An outside profile relieves the concave corner (60, 10) of an L.
    const ProfileCase ell = profile(test::pline("1", {{50, 0}, {80, 0}, {80, 10}, {60, 10}, {60, 30}, {50, 30}}),
                                    {{"CornerOvercut", "True"}});
    // Five of the six corners of the L are convex, and a cutter running outside gets round them
    // unaided, so a single relief is expected.
    ASSERT_EQ(ell.plan.mainJobs.at(0).dogbones.size(), 1u);
    const V tip = ell.plan.mainJobs[0].dogbones[0].second;
    EXPECT_NEAR(std::hypot(tip.x - 60, tip.y - 10), 1.5, 0.01);

    // A 90-degree V cutter 1 mm deep is 1 mm wide in radius there: offsets use 1 mm, not 3.
    const ProfileCase vee = profile(square, {{"ToolProfile", "VCutter"}, {"ToolDiameter", "6"}, {"TargetDepth", "-1"}},
                                    90.0);
    // Half of 90 degrees is 45, and tan 45 × 1 mm of depth gives 1 mm. The ring is therefore
    // expected at 1 + 0.006 = 1.006 from the contour although ToolDiameter is 6. The notes are
    // looked up from index 2 on, behind two earlier header lines.
    EXPECT_EQ(vee.header.at(2), "(Frez V w profilu: promien stozka na glebokosci 1 mm = 1 mm)");
    EXPECT_EQ(vee.header.at(3), "(Frez V 90 st.: nominalna srednica koncowki; bez analizy stozka narzedzia)");
    for (const V& p : vee.plan.mainJobs[0].points) EXPECT_NEAR(edgeDistance(p, kSquare20), 1.006, 0.003);
}

TEST(ProfilePlan, DirectionStartPointAndSplitOutlines) {
    const std::string square = rect("1", -10, -10, 10, 10);
    struct Row {
        std::string spindle, milling, side;
        bool clockwise;
    };
    // CW, Climb and Outside together run clockwise, and each switch to CCW, Conventional or Inside
    // reverses the ring once. One switch gives counter-clockwise, and so do the three in the last
    // row. Mixed with Inside ends clockwise, two reversals, so Mixed counts like Conventional
    // here.
    const std::vector<Row> rows = {{"CW", "Climb", "Outside", true},      {"CCW", "Climb", "Outside", false},
                                   {"CW", "Conventional", "Outside", false}, {"CW", "Climb", "Inside", false},
                                   {"CW", "Mixed", "Inside", true},       {"CCW", "Conventional", "Inside", false}};
    for (const Row& row : rows) {
        const ProfileCase c = profile(square, {{"SpindleDirection", row.spindle},
                                               {"MillingDirection", row.milling},
                                               {"InsideOutside", row.side}});
        // The sign of the area carries the direction: negative is clockwise.
        EXPECT_EQ(Geometry::area(c.plan.mainJobs[0].points) < 0, row.clockwise)
            << row.spindle << " " << row.milling << " " << row.side;
    }

    // The requested point lies below the part and off the ring. The ring has to begin at the spot
    // nearest to it, (0, -11.506), which is the middle of the lower side and not a corner.
    const ProfileCase started = profile(square, {{"StartPoint", "0,-30"}});
    EXPECT_NEAR(started.plan.mainJobs[0].points[0].x, 0, 1e-9);
    EXPECT_NEAR(started.plan.mainJobs[0].points[0].y, -11.506, 1e-3);

    // Two squares joined by a 1 mm neck: the inside offset of a 3 mm tool falls apart in two rings.
    const std::string dumbbell = test::pline(
        "1", {{0, 0}, {10, 0}, {10, 4.5}, {20, 4.5}, {20, 0}, {30, 0}, {30, 10}, {20, 10}, {20, 5.5}, {10, 5.5},
              {10, 10}, {0, 10}});
    const ProfileCase split = profile(dumbbell, {{"InsideOutside", "Inside"}, {"CornerOvercut", "True"}});
    // Each 10 mm square keeps a ring 10 - 2 × 1.506 = 6.988 mm wide, while the neck has no width
    // left after the offset, so the ring breaks there.
    ASSERT_EQ(split.plan.mainJobs.size(), 2u);
    for (const auto& job : split.plan.mainJobs) {
        // A piece of a split outline no longer stands for the whole drawn contour. It carries no
        // source and gets no corner reliefs even though CornerOvercut is on, and the header note
        // says that it has no tabs.
        EXPECT_FALSE(job.source.has_value());
        EXPECT_TRUE(job.dogbones.empty());
    }
    EXPECT_EQ(split.header.at(2), "(Kontur #1 przecina sam siebie: rozdzielony na 2 kontury, bez mostkow)");
}

// Keeps the parameters beside the plan because pocketFillNote writes its text from them.
struct PocketCase {
    AdvancedCAM::CutPlan plan;
    AdvancedCAM::PocketParameters parameters;
};

// Goes through the stages of a pocket in the order in which each needs the one before: setup,
// parameters, contours of the shapes, region, builder, plan. A refusal from any stage reaches the
// caller.
PocketCase pocket(const std::string& objects, const std::vector<std::string>& refs, const Parameters& changes) {
    const Project p = operationProject("pocket", objects, with(baseParameters("pocket"), changes), refs);
    AdvancedCAM::GenerateSetup s = prepared(p);
    AdvancedCAM::PocketParameters parameters = AdvancedCAM::pocketParameters(s);
    Geometry::Rings contours;
    for (const Shape& shape : s.shapes) contours.push_back(Geometry::source(shape));
    const auto region = Geometry::resolveRegion(contours, CAMOverlapPolicy::reject);
    AdvancedCAM::PathSettings settings;
    // The builder is constructed from these settings, so swap has to be set first. It is true for
    // VerticalHatch alone.
    settings.swap = parameters.fill == "VerticalHatch";
    AdvancedCAM::PathBuilder builder(settings);
    return {AdvancedCAM::pocketPlan(s, parameters, region, builder), parameters};
}

// A 50 mm square around a 10 mm island, which leaves a band 20 mm wide on every side. kOuter and
// kIsland repeat the corners for edgeDistance and have to follow any change here.
const std::string kFrame = rect("1", 0, 0, 50, 50) + rect("2", 20, 20, 30, 30);
const std::vector<V> kOuter = {V(0, 0), V(50, 0), V(50, 50), V(0, 50)};
const std::vector<V> kIsland = {V(20, 20), V(30, 20), V(30, 30), V(20, 30)};

TEST(PocketPlan, RingsKeepTheToolRadiusFromWallsAndIslands) {
    const PocketCase c = pocket(kFrame, {"1", "2"}, {});
    ASSERT_GT(c.plan.pocketRings.size(), 4u);
    int highest = 0;
    for (const auto& ring : c.plan.pocketRings) {
        highest = std::max(highest, ring.level);
        EXPECT_EQ(ring.piece, 0);
        for (const V& p : ring.points) {
            // The limit is the bare tool radius with a little slack for rounding, not the place
            // where the ring is expected. Every vertex is held against both outlines, since a
            // vertex too near to either would cut into material that stays.
            EXPECT_GE(edgeDistance(p, kOuter), 1.4999);
            EXPECT_GE(edgeDistance(p, kIsland), 1.4999);
        }
    }
    // Within the 20 mm band the cutter's centre can lie up to 10 mm from a wall, and the first
    // ring is at 1.506, so steps of 1.2 mm need several levels.
    EXPECT_GT(highest, 2);
    EXPECT_EQ(c.plan.regionRings.size(), 2u);
    EXPECT_TRUE(c.plan.finishingJobs.empty());
    EXPECT_EQ(AdvancedCAM::pocketFillNote(c.parameters),
              "(Kieszen: od srodka na zewnatrz, bez podnoszenia miedzy obwodami)");

    // With a finishing allowance the clearing rings stay 0.2 further away; one finishing ring per wall.
    const PocketCase finish = pocket(kFrame, {"1", "2"}, {{"FinishStepover", "0.2"}});
    ASSERT_EQ(finish.plan.finishingJobs.size(), 2u);
    // 1.506 + 0.2 = 1.706 is the expected distance of the clearing rings, and the limit sits just
    // below it. The finishing rings go back to 1.506.
    for (const auto& ring : finish.plan.pocketRings)
        for (const V& p : ring.points) EXPECT_GE(std::min(edgeDistance(p, kOuter), edgeDistance(p, kIsland)), 1.7059);
    for (const auto& job : finish.plan.finishingJobs)
        for (const V& p : job.points)
            EXPECT_NEAR(std::min(edgeDistance(p, kOuter), edgeDistance(p, kIsland)), 1.506, 0.003);
    // One ring belongs to the outer wall and the other to the island; which of them comes first is
    // left open.
    EXPECT_NE(finish.plan.finishingJobs[0].hole, finish.plan.finishingJobs[1].hole);
}

TEST(PocketPlan, HatchLinesAndPieces) {
    const PocketCase horizontal = pocket(rect("1", 0, 0, 20, 10), {"1"}, {{"RegionFillStyle", "HorizontalHatch"},
                                                                        {"StepOver", "0.5"}});
    // The wall ring is 10 - 2 * 1.506 = 6.988 high: ceil(6.988 / 1.5) = 5 spans, 4 lines.
    ASSERT_EQ(horizontal.plan.hatchLines.size(), 1u);
    const auto& lines = horizontal.plan.hatchLines.at(0);
    // The lines lie on the borders between the spans, which is one fewer than the spans. They end
    // up 6.988 / 5 = 1.3976 mm apart, within the 1.5 mm step. The outer borders are sides of the
    // wall ring, which is why one pocket ring is expected besides the hatch.
    ASSERT_EQ(lines.size(), 4u);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].first.y, lines[i].second.y);
        EXPECT_EQ(lines[i].first.x < lines[i].second.x, i % 2 == 0);  // zigzag from the lower left
    }
    EXPECT_EQ(horizontal.plan.pocketRings.size(), 1u);
    EXPECT_EQ(AdvancedCAM::pocketFillNote(horizontal.parameters), "(Kieszen: zygzak poziomo, potem obwod scian)");

    const PocketCase vertical = pocket(rect("1", 0, 0, 10, 20), {"1"}, {{"RegionFillStyle", "VerticalHatch"},
                                                                      {"StepOver", "0.5"}});
    // The same pocket turned by 90 degrees gives the same count of lines, now with x constant
    // along each.
    ASSERT_EQ(vertical.plan.hatchLines.at(0).size(), 4u);
    for (const auto& [a, b] : vertical.plan.hatchLines.at(0)) EXPECT_EQ(a.x, b.x);

    const PocketCase two = pocket(rect("1", 0, 0, 20, 20) + rect("2", 40, 0, 60, 20), {"1", "2"}, {});
    // Areas that do not touch are numbered as separate pieces. A set is compared because each
    // piece has more than one ring's worth of room and the number of rings is not the point here.
    std::set<int> pieces;
    for (const auto& ring : two.plan.pocketRings) pieces.insert(ring.piece);
    EXPECT_EQ(pieces, (std::set<int>{0, 1}));
}

TEST(PocketPlan, Refusals) {
    // Zero is outside the allowed range and 0.5 inside it. The reason quotes the value as it was
    // given, so the loop variable is also part of the expected text.
    for (const std::string step : {"0.6", "0", "-0.1"})
        EXPECT_EQ(thrownMessage([&] { pocket(kFrame, {"1", "2"}, {{"StepOver", step}}); }),
                  "Krok kieszeni musi wynosić (0; 0,5] średnicy narzędzia. Powód: StepOver = " + step + ".");
    // An allowance that uses up the whole tool radius falls under the sentence about the step, but
    // the reason names RoughingClearance as the value to change.
    EXPECT_EQ(thrownMessage([&] { pocket(kFrame, {"1", "2"}, {{"RoughingClearance", "-1.5"}}); }),
              "Krok kieszeni musi wynosić (0; 0,5] średnicy narzędzia. Powód: RoughingClearance = -1.5.");
    // A roughing clearance that brings the first pass closer to the walls than one step (0.4 × 3 mm).
    EXPECT_EQ(thrownMessage([&] { pocket(kFrame, {"1", "2"}, {{"RoughingClearance", "-0.4"}}); }),
              "Krok kieszeni (1.2 mm) jest większy niż odsunięcie pierwszego przejścia od ścian (1.1 mm). Powód: "
              "RoughingClearance = -0.4.");
    // 1.5 - 0.3 = 1.2 equals the step and is accepted, so only a first pass closer than one step
    // is refused. The empty text stands for a call that did not throw.
    EXPECT_EQ(thrownMessage([&] { pocket(kFrame, {"1", "2"}, {{"RoughingClearance", "-0.3"}}); }), "");
    // Both values are bad. The message about the fill shows that the fill is checked before the
    // step.
    EXPECT_EQ(thrownMessage([&] { pocket(kFrame, {"1", "2"}, {{"RegionFillStyle", "Spiral"}, {"StepOver", "9"}}); }),
              "Nieobsługiwane RegionFillStyle=Spiral w Op.");
    // An area narrower than the tool gets no pass: refused by its contour, alone or beside an area that is
    // cleared, whatever the fill, never cut without it.
    for (const char* fill : {"InsideOutsideOffsets", "HorizontalHatch", "VerticalHatch"}) {
        EXPECT_EQ(thrownMessage([&] { pocket(rect("1", 0, 0, 2, 20), {"1"}, {{"RegionFillStyle", fill}}); }),
                  "Narzędzie nie mieści się w konturze #1.")
            << fill;
        EXPECT_EQ(thrownMessage([&] {
                      pocket(rect("1", 0, 0, 20, 20) + rect("2", 40, 0, 42, 20), {"1", "2"}, {{"RegionFillStyle", fill}});
                  }),
                  "Narzędzie nie mieści się w konturze #2.")
            << fill;
        // The counterpart to the case above: 5 mm leaves 5 - 2 × 1.506 = 1.988 mm for the cutter's
        // centre, so the same pair of areas is accepted once the narrow one is wide enough.
        EXPECT_EQ(thrownMessage([&] {
                      pocket(rect("1", 0, 0, 20, 20) + rect("2", 40, 0, 45, 20), {"1", "2"}, {{"RegionFillStyle", fill}});
                  }),
                  "")
            << fill;
    }
}

TEST(EngravePlan, LinesAlongTheDrawing) {
    const Project p = operationProject("engrave", rect("1", 0, 0, 10, 5), baseParameters("engrave"), {"1"});
    AdvancedCAM::GenerateSetup s = prepared(p);
    const AdvancedCAM::CutPlan plan = AdvancedCAM::engravePlan(s, nullptr);
    ASSERT_EQ(plan.mainJobs.size(), 1u);
    // A closed rectangle is engraved as an open line that returns to its start: four corners and
    // the first one again as the fifth point. Without the repeated point the last side would not
    // be cut.
    EXPECT_TRUE(plan.mainJobs[0].open);
    ASSERT_EQ(plan.mainJobs[0].points.size(), 5u);
    EXPECT_EQ(plan.mainJobs[0].points.front().x, plan.mainJobs[0].points.back().x);
    EXPECT_EQ(plan.mainJobs[0].points.front().y, plan.mainJobs[0].points.back().y);
    EXPECT_EQ(s.header.at(2), "(Grawerowanie: srodek narzedzia na linii rysunku)");

    const Project clearance =
        operationProject("engrave", rect("1", 0, 0, 10, 5), with(baseParameters("engrave"), {{"RoughingClearance", "0.1"}}),
                         {"1"});
    AdvancedCAM::GenerateSetup t = prepared(clearance);
    // With the centre of the tool on the line, an allowance has no side to lie on, so even 0.1 is
    // refused instead of being ignored.
    EXPECT_EQ(thrownMessage([&] { AdvancedCAM::engravePlan(t, nullptr); }),
              "Grawerowanie nie używa naddatku RoughingClearance.");
}

// Every contour the cutter does not fit in is named at once, in the operation's order, in each kind that
// cuts inside contours: one by the text that names it, several after the kind's sentence; the refusal
// carries them all, and the finishing allowance is at fault only when the cutter alone fits each of them.
// A spiral over objects that are not round circles names each of them. The 3 mm cutter fits #2 (Ø20) and
// #4 (Ø3.4, but not with a finishing allowance of 0.5 mm); #1 (Ø2) and #3 (Ø2.5) are too small.
TEST(CutterFit, EveryContourTheCutterDoesNotFitIsNamedAtOnce) {
    const std::string objects = test::circle("1", 0, 0, 2) + test::circle("2", 40, 0, 20) + test::circle("3", 80, 0, 2.5) +
                                test::circle("4", 120, 0, 3.4) + rect("5", 0, 40, 10, 50) + rect("6", 40, 40, 50, 50);
    const Parameters inside = with(baseParameters("profile"), {{"InsideOutside", "Inside"}});
    const Parameters spiral = with(baseParameters("drill"), {{"DrillingMethod", "SpiralMill_CW"}, {"SpiralFlatBase", "True"}});
    const struct {
        const char* kind;
        Parameters parameters;
        // The references in the order the operation lists them. The expected texts keep that
        // order, as with 2, 3, 1 giving #3, #1, and do not sort by number.
        std::vector<std::string> ids;
        std::string message;
        std::vector<std::string> misfits;  // none: not a refusal of the cutter
        bool allowanceAtFault = false;
    } cases[] = {
        {"profile", inside, {"1"}, "Narzędzie nie mieści się w konturze #1.", {"1"}},
        {"profile", inside, {"2", "3", "1"}, "Narzędzie nie mieści się w kilku konturach. Kontury: #3, #1.", {"3", "1"}},
        {"profile", with(inside, {{"CutWidth", "5"}}), {"3", "2", "1"},
         "Narzędzie nie mieści się w kilku konturach. Kontury: #3, #1.", {"3", "1"}},
        {"profile", with(inside, {{"FinishStepover", "0.5"}}), {"2", "4"},
         "Narzędzie nie mieści się w konturze #4. Powód: FinishStepover = 0.5.", {"4"}, true},
        {"profile", with(inside, {{"FinishStepover", "0.5"}}), {"4", "1"},
         "Narzędzie nie mieści się w kilku konturach. Kontury: #4, #1.", {"4", "1"}},
        {"pocket", baseParameters("pocket"), {"2", "3", "1"}, "Narzędzie nie mieści się w kieszeni. Kontury: #3, #1.", {"3", "1"}},
        {"drill", spiral, {"1"}, "Otwór #1 musi mieć średnicę większą od frezu.", {"1"}},
        {"drill", spiral, {"2", "3", "1"}, "Otwory muszą mieć średnicę większą od frezu. Kontury: #3, #1.", {"3", "1"}},
        {"drill", spiral, {"5"}, "Operacja wymaga okręgów bez skalowania i obrotu. Kontur: #5.", {}},
        {"drill", spiral, {"6", "2", "1", "5"}, "Operacja wymaga okręgów bez skalowania i obrotu. Kontury: #6, #5.", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const Project p = operationProject(c.kind, objects, c.parameters, c.ids);
        try {
            // Runs the whole generator and not just the planning functions, so the refusal is
            // checked in the form in which a caller gets it.
            test::generated(p);
            ADD_FAILURE() << "generated";
        } catch (const CutterFitError& error) {
            EXPECT_EQ(error.message(), c.message);
            EXPECT_EQ(error.contours(), c.misfits);
            // The diameter of the cutter, not its radius.
            EXPECT_EQ(error.cutter(), 3);
            // Contour #4 alone sets the flag: 1.7 - 1.506 = 0.194 mm is left for the cutter by
            // itself, but not for a further 0.5 mm of allowance. When #1 is listed too, the cutter
            // is too large for one of them even without the allowance, so the flag is false and
            // the text gives no reason.
            EXPECT_EQ(error.allowanceAtFault(), c.allowanceAtFault);
        } catch (const CAMError& error) {
            // The rows with rectangles under a spiral end here, since a wrong shape is not a
            // question of fit. In the last row #1 is too small as well but goes unnamed, because
            // the shapes are checked first. A row that lists misfits fails if it lands here.
            EXPECT_EQ(error.message(), c.message);
            EXPECT_TRUE(c.misfits.empty());
        }
    }
}

}  // namespace
}  // namespace qv
