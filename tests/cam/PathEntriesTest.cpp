// Entering and leaving the material: lead settings, lead arcs, helices, ramps and plunges.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "PathTestSupport.h"
#include "TestSupport.h"
#include "cam/PathBuilder.h"
#include "document/Xml.h"

namespace qv::AdvancedCAM {
namespace {

using test::thrownMessage;

const double kDegree = std::numbers::pi / 180;

PathSettings twoLevels() { return test::pathSettings({-1, -2}); }

// The closed pass of a ring at Z z: its points and the first one again.
std::vector<V> pass(std::vector<V> ring, double z) {
    // rampDown and cut expect a closed pass with its first point repeated at the end; without it
    // the last side would be missing.
    ring.push_back(ring.front());
    for (V& p : ring) p = V(p.x, p.y, z);
    return ring;
}

TEST(PathLeads, ReadingLeadSettings) {
    struct Case {
        const char* xml;
        LeadSetting expected;
        // An empty text means that the settings must be read without an error; otherwise it is the
        // exact message and the expected setting is not used.
        const char* error;
    };
    // The cases fix several rules. Both ends of the angle range are allowed. A decimal comma is
    // refused and the message quotes the raw text. A tangent lead ignores SpiralAngle and stays at
    // 30. A missing or zero radius becomes 3, the third argument of lead. Plain text names the
    // type only if the element has no child elements.
    const Case cases[] = {
        {"", {"None", 30, 0}, ""},
        {"<LeadInMove/>", {"None", 30, 0}, ""},
        {"<LeadInMove><LeadInType>Spiral</LeadInType></LeadInMove>", {"Spiral", 30, 0}, ""},
        {"<LeadInMove><LeadInType> Spiral\n</LeadInType><SpiralAngle> 10 </SpiralAngle><TangentRadius>4</TangentRadius>"
         "</LeadInMove>",
         {"Spiral", 10, 0},
         ""},
        {"<LeadInMove><LeadInType>Spiral</LeadInType><SpiralAngle>0.5</SpiralAngle></LeadInMove>", {"Spiral", 0.5, 0}, ""},
        {"<LeadInMove><LeadInType>Spiral</LeadInType><SpiralAngle>90</SpiralAngle></LeadInMove>", {"Spiral", 90, 0}, ""},
        {"<LeadInMove><LeadInType>Spiral</LeadInType><SpiralAngle>0.4</SpiralAngle></LeadInMove>", {},
         "Kąt rampy musi wynosić od 0,5° do 90°. Powód: LeadInMove/SpiralAngle = 0.4."},
        {"<LeadInMove><LeadInType>Spiral</LeadInType><SpiralAngle>90.01</SpiralAngle></LeadInMove>", {},
         "Kąt rampy musi wynosić od 0,5° do 90°. Powód: LeadInMove/SpiralAngle = 90.01."},
        {"<LeadInMove><LeadInType>Spiral</LeadInType><SpiralAngle>10,5</SpiralAngle></LeadInMove>", {},
         "Kąt rampy musi wynosić od 0,5° do 90°. Powód: LeadInMove/SpiralAngle = 10,5."},
        {"<LeadInMove><LeadInType>Tangent</LeadInType><SpiralAngle>5</SpiralAngle></LeadInMove>", {"Tangent", 30, 3}, ""},
        {"<LeadInMove><LeadInType>Tangent</LeadInType><TangentRadius>5</TangentRadius></LeadInMove>", {"Tangent", 30, 5}, ""},
        {"<LeadInMove><LeadInType>Tangent</LeadInType><TangentRadius>0</TangentRadius></LeadInMove>", {"Tangent", 30, 3}, ""},
        {"<LeadInMove><LeadInType>Tangent</LeadInType><TangentRadius>1000</TangentRadius></LeadInMove>", {},
         "Nieprawidłowy promień wejścia stycznego. Powód: LeadInMove/TangentRadius = 1000."},
        {"<LeadInMove><LeadInType>Tangent</LeadInType><TangentRadius>-1</TangentRadius></LeadInMove>", {},
         "Nieprawidłowy promień wejścia stycznego. Powód: LeadInMove/TangentRadius = -1."},
        {"<LeadInMove>Tangent</LeadInMove>", {"Tangent", 30, 3}, ""},
        {"<LeadInMove><Other/>Tangent</LeadInMove>", {"None", 30, 0}, ""},
        {"<LeadInMove><LeadInType>Arc</LeadInType></LeadInMove>", {},
         "Wejście/wyjście Arc (LeadInMove) nie jest obsługiwane (dostępne: brak, rampa/spirala, styczne)."},
    };
    for (const Case& c : cases) {
        auto doc = parseXml(std::string("<profile><Name>P</Name>") + c.xml + "</profile>");
        // The node points into the document, so doc has to stay alive until lead has returned.
        const xmlNode* operation = xmlDocGetRootElement(doc.get());
        if (*c.error) {
            EXPECT_EQ(thrownMessage([&] { lead(operation, "LeadInMove", 3); }), c.error) << c.xml;
        } else {
            EXPECT_EQ(lead(operation, "LeadInMove", 3), c.expected) << c.xml;
        }
    }
    // The lead-out reads the same child names.
    auto doc = parseXml("<profile><LeadOutMove><LeadInType>Tangent</LeadInType><TangentRadius>2</TangentRadius>"
                        "</LeadOutMove></profile>");
    // LeadInType inside LeadOutMove is intended: the element name passed in chooses the side, and
    // the child names stay the same.
    EXPECT_EQ(lead(xmlDocGetRootElement(doc.get()), "LeadOutMove", 3), (LeadSetting{"Tangent", 30, 2}));
}

TEST(PathLeads, ArcPointsEveryTwoDegreesAtLeastSix) {
    const std::vector<V> quarter = arcPoints(V(1, 1), V(2, 1), V(1, 2), true, -1);
    // A quarter turn in steps of 2 degrees gives 45 points. The start is left out, because the
    // tool already stands there, and the end is included.
    ASSERT_EQ(quarter.size(), 45u);
    EXPECT_NEAR(quarter.back().x, 1, 1e-12);
    EXPECT_NEAR(quarter.back().y, 2, 1e-12);
    // The first point is one step along the arc, at 2 degrees.
    EXPECT_NEAR(quarter[0].x, 1 + std::cos(2 * kDegree), 1e-12);
    for (const V& p : quarter) {
        EXPECT_NEAR(std::hypot(p.x - 1, p.y - 1), 1, 1e-12);
        EXPECT_EQ(p.z, -1);
        EXPECT_EQ(p.bulge, 0);
    }
    // Five degrees would need three steps of 2 degrees, but the lower limit raises the count to
    // six.
    EXPECT_EQ(arcPoints(V(0, 0), V(1, 0), V(std::cos(5 * kDegree), std::sin(5 * kDegree)), true, 0).size(), 6u);
    // Clockwise the long way round, and a full turn when start and end angles agree.
    EXPECT_EQ(arcPoints(V(0, 0), V(1, 0), V(0, 1), false, 0).size(), 135u);
    // The end point gives only the angle: it lies 5 mm from the centre, yet the arc keeps the 3 mm
    // radius of its start. Both angles are 0, which is read as a full turn of 180 steps, not as no
    // turn.
    const std::vector<V> full = arcPoints(V(0, 0), V(3, 0), V(5, 0), false, 0);
    ASSERT_EQ(full.size(), 180u);
    EXPECT_LT(full[0].y, 0);
    EXPECT_NEAR(full.back().x, 3, 1e-12);
}

TEST(PathRamps, FiveDegreeRampAlongASquare) {
    // 2 mm at 5 degrees needs 22.86 mm: full depth 2.86 mm into the third side, the lap finished at depth.
    PathBuilder builder(twoLevels());
    // The ramp begins at the tool's position, so the builder is first put at the ring's start and
    // at the top, Z 0.
    builder.move(V(0, 0, 0), true);
    builder.rampDown(pass({V(0, 0), V(10, 0), V(10, 10), V(0, 10)}, -2), true, 0);
    const double run = 2 / std::tan(5 * kDegree);
    EXPECT_NEAR(run, 22.86, 0.005);
    const auto& m = builder.moves();
    // The start, two corners on the slope, the point where full depth is reached, and the last
    // corner and the start again at depth.
    ASSERT_EQ(m.size(), 6u);
    // Z falls in proportion to the distance travelled: after 10 of 22.86 mm it is at -0.875.
    EXPECT_NEAR(m[1].p.z, -2 * 10 / run, 1e-12);
    EXPECT_EQ(V(m[1].p.x, m[1].p.y), V(10, 0));
    EXPECT_NEAR(m[2].p.z, -2 * 20 / run, 1e-12);
    // The remaining 2.86 mm are measured along the third side, which runs towards smaller X, so
    // the slope ends near X 7.14.
    EXPECT_NEAR(m[3].p.x, 10 - (run - 20), 1e-12);
    EXPECT_EQ(m[3].p.y, 10);
    EXPECT_EQ(m[3].p.z, -2);
    EXPECT_EQ(m[4].p, V(0, 10, -2));
    // The part at depth runs at the cutting feed, and the tool ends at the ring's start.
    EXPECT_EQ(m[5], (Move{V(0, 0, -2), false, 1000.0, std::nullopt}));
    for (size_t i = 1; i < m.size(); ++i) EXPECT_FALSE(m[i].rapid);
}

TEST(PathRamps, OpenLinesRampBackAndForth) {
    PathBuilder builder(twoLevels());
    // The line is 10 mm long and the ramp needs 11.43 mm. The tool reaches the far end still above
    // depth, turns, and arrives at -1 after another 1.43 mm, at X 8.57. It then goes on to the
    // start, so that the line can be cut from there.
    builder.rampDown({V(0, 0, -1), V(10, 0, -1)}, false, 0);
    const double run = 1 / std::tan(5 * kDegree);
    const auto& m = builder.moves();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(V(m[0].p.x, m[0].p.y), V(10, 0));
    EXPECT_NEAR(m[1].p.x, 20 - run, 1e-12);
    EXPECT_EQ(m[1].p.z, -1);
    EXPECT_EQ(m[2], (Move{V(0, 0, -1), false, 1000.0, std::nullopt}));
}

TEST(PathRamps, ShortPathsAndSwitchedOffRampsPlungeStraight) {
    struct Case {
        double side;      // a square ring of this side
        double diameter;  // tool
        bool ramps;
        bool ramped;
    };
    // The threshold is the smaller of half the tool diameter and 1 mm.
    const Case cases[] = {{0.25, 6, true, true}, {0.125, 6, true, false}, {0.1, 1, true, false},
                          {0.125, 1, true, true}, {10, 3, false, false}};
    // The perimeter is compared with the threshold, and equality still ramps. A side of 0.25 gives
    // 1 mm against 1 for the 6 mm tool; 0.125 gives 0.5 mm, too short for that tool but just
    // enough for the 1 mm one.
    for (const Case& c : cases) {
        PathSettings settings = twoLevels();
        settings.toolDiameter = c.diameter;
        settings.ramps = c.ramps;
        PathBuilder builder(settings);
        builder.move(V(0, 0, 0), true);
        // A depth of 0.01 mm needs a run of only 0.11 mm, so a ramp that is allowed fits even on
        // the smallest of these rings.
        builder.rampDown(pass({V(0, 0), V(c.side, 0), V(c.side, c.side), V(0, c.side)}, -0.01), true, 0);
        const auto& m = builder.moves();
        // A plunge adds one move to the starting one; more than two moves mean that a ramp was
        // made.
        EXPECT_EQ(m.size() > 2, c.ramped) << c.side << " " << c.diameter;
        EXPECT_EQ(m.back().p, V(0, 0, -0.01));
        // The last move also tells the two apart: a ramp finishes its lap at the cutting feed, a
        // plunge runs at the plunge feed.
        EXPECT_EQ(m.back().feed, c.ramped ? 1000.0 : 100.0);
    }
    // Already at depth: no ramp.
    PathBuilder builder(twoLevels());
    // The top equals the depth of the pass, so there is no height to spread over a slope.
    builder.rampDown(pass({V(0, 0), V(10, 0), V(10, 10)}, -1), true, -1);
    EXPECT_EQ(builder.moves().size(), 1u);
}

TEST(PathRamps, ARampThatNeverArrivesEndsWithAPlunge) {
    PathSettings settings = twoLevels();
    settings.toolDiameter = 1;
    settings.rampAngle = 0.5;
    PathBuilder builder(settings);
    // At 0.5 degrees, 300 mm of depth would need about 34,400 mm of travel, or some 137,500 sides
    // of 0.25 mm.
    builder.rampDown(pass({V(0, 0), V(0.25, 0), V(0.25, 0.25), V(0, 0.25)}, -300), true, 0);
    const auto& m = builder.moves();
    // The ramp gives up after 100,000 moves, here about 218 mm down, and one plunge covers the
    // rest. Without such a bound, a flat angle on a tiny ring could fill the builder with ramp
    // moves.
    ASSERT_EQ(m.size(), 100001u);
    EXPECT_GT(m[99999].p.z, -300);
    EXPECT_EQ(m.back(), (Move{V(0, 0, -300), false, 100.0, std::nullopt}));
}

// ---- Cutting one job ----

const std::vector<V> kMidEdgeSquare = {V(5, 0), V(10, 0), V(10, 10), V(0, 10), V(0, 0)};  // counter-clockwise

TEST(PathCuts, TangentLeadsMeetTheRingOnTheChosenSide) {
    for (double away : {1.0, -1.0}) {
        PathSettings settings = twoLevels();
        settings.leadIn = {"Tangent", 30, 2};
        settings.leadOut = {"Tangent", 30, 2};
        PathBuilder builder(settings);
        PathJob job;
        job.points = kMidEdgeSquare;
        job.leadAway = away;
        // The square starts in the middle of its lower edge, so the arcs meet a straight side
        // running along +X and not a corner.
        builder.cut(pass(kMidEdgeSquare, -1), 0, job);
        const auto& m = builder.moves();
        // Start 2 mm behind and 2 mm to the side: outside (below the edge) for +1, inside for -1.
        EXPECT_EQ(m[0], (Move{V(3, -2 * away, 5), true, std::nullopt, std::nullopt}));
        // The plunge happens at the start of the arc, away from the finished contour.
        EXPECT_EQ(m[1], (Move{V(3, -2 * away, -1), false, 100.0, std::nullopt}));
        // Guards the indexes below: two approach moves and the 45 points of a quarter turn end at
        // index 46.
        ASSERT_GE(m.size(), 47u);
        EXPECT_NEAR(m[46].p.x, 5, 1e-12);
        EXPECT_NEAR(m[46].p.y, 0, 1e-12);
        // Tangential arrival: the last arc step runs along +X.
        EXPECT_NEAR(m[46].p.y - m[45].p.y, 0, 0.01);
        EXPECT_GT(m[46].p.x - m[45].p.x, 0);
        for (size_t i = 2; i <= 46; ++i) {
            // The arc's centre lies 2 mm to the side of the ring's start, at right angles to the
            // edge.
            EXPECT_NEAR(std::hypot(m[i].p.x - 5, m[i].p.y + 2 * away), 2, 1e-9);
            // The arc may touch the edge but not cross it, on whichever side was chosen; crossing
            // would cut into the part that is to be kept.
            EXPECT_LE(away * m[i].p.y, 1e-12);
        }
        // The exit arc leaves on the same side and ends 2 mm on, then the tool rises.
        EXPECT_EQ(m.back().p, V(7, -2 * away, 5));
        EXPECT_TRUE(m.back().rapid);
        EXPECT_NEAR(m[m.size() - 2].p.x, 7, 1e-12);
        EXPECT_NEAR(m[m.size() - 2].p.y, -2 * away, 1e-12);
    }
}

TEST(PathCuts, TangentLeadOnADegenerateRingOnlyLifts) {
    PathSettings settings = twoLevels();
    settings.leadIn = {"Tangent", 30, 2};
    PathBuilder builder(settings);
    builder.move(V(1, 1, -1), false, 100.0);
    PathJob job;
    job.leadAway = 1;
    // Four equal points give no direction of travel, so no tangent can be worked out. The pass is
    // left out and the tool, standing at depth, is lifted.
    builder.cut({V(1, 1, -1), V(1, 1, -1), V(1, 1, -1), V(1, 1, -1)}, 0, job);
    ASSERT_EQ(builder.moves().size(), 2u);
    EXPECT_EQ(builder.moves().back().p, V(1, 1, 5));
}

TEST(PathCuts, HelixNeverDescendsSteeperThanItsAngle) {
    PathSettings settings = twoLevels();
    settings.leadIn = {"Spiral", 10, 0};
    PathBuilder builder(settings);
    PathJob job;
    std::vector<V> circle;
    // Negative angles make the ring clockwise; its 64 sides are about 0.98 mm long.
    for (int i = 0; i < 64; ++i) circle.push_back(V(10 * std::cos(-i * std::numbers::pi / 32), 10 * std::sin(-i * std::numbers::pi / 32)));
    job.points = circle;
    builder.cut(pass(circle, -1), 0, job);
    // The second pass starts from -1, the depth the first one left, and no lift is expected in
    // between.
    builder.cut(pass(circle, -2), -1, job);
    const auto& m = builder.moves();
    EXPECT_EQ(m[0], (Move{V(10, 0, 5), true, std::nullopt, std::nullopt}));
    // The plunge feed is used only down to the top of the material; from there on the helix has to
    // do the descending.
    EXPECT_EQ(m[1], (Move{V(10, 0, 0), false, 100.0, std::nullopt}));
    // floor is the deepest Z reached so far. Only movement below it counts as new descent.
    double floor = 0, lowest = 0;
    for (size_t i = 2; i < m.size(); ++i) {
        const V& a = m[i - 1].p;
        const V& b = m[i].p;
        lowest = std::min(lowest, b.z);
        // Rapids and moves that do not go below the depth already reached are not subject to the
        // angle, but they still update the floor.
        if (m[i].rapid || b.z >= std::min(a.z, floor) - 1e-9) {
            floor = std::min(floor, b.z);
            continue;
        }
        // The part of the move above the floor is left out, so just the newly gained depth is
        // compared with the angle.
        const double descent = std::min(floor, a.z) - b.z;
        // At 10 degrees each millimetre of travel allows about 0.176 mm of depth.
        EXPECT_LE(descent, std::hypot(b.x - a.x, b.y - a.y) * std::tan(10 * kDegree) + 1e-6) << i;
        floor = std::min(floor, b.z);
    }
    EXPECT_EQ(lowest, -2);
    // Each pass ends with a full lap at its depth back to where its descent ended.
    const V end = m.back().p;
    EXPECT_EQ(end.z, -2);
    // Between two corners a side comes as much as 10·(1 - cos(π/64)) = 0.012 mm inside the circle,
    // hence the tolerance.
    EXPECT_NEAR(std::hypot(end.x, end.y), 10, 0.013);  // on a chord of the 64-gon
    double lap = 0, perimeter = 0;
    size_t k = m.size() - 1;
    // The descent ends somewhere on a side, so the final lap passes 64 corners and then returns to
    // that point: 65 moves, counted back from the end.
    for (size_t steps = 0; steps < 65; ++steps, --k) lap += std::hypot(m[k].p.x - m[k - 1].p.x, m[k].p.y - m[k - 1].p.y);
    for (size_t i = 0; i < circle.size(); ++i) perimeter += planarDistance(circle[i], circle[(i + 1) % circle.size()]);
    EXPECT_EQ(m[k].p, end);
    EXPECT_NEAR(lap, perimeter, 1e-9);
}

TEST(PathCuts, HelixStaysAboveRaisedPoints) {
    PathSettings settings = twoLevels();
    settings.leadIn = {"Spiral", 30, 0};
    PathBuilder builder(settings);
    // A tab lifts one side of the pass to Z -0.5.
    std::vector<V> points = {V(0, 0, -2), V(10, 0, -0.5), V(10, 10, -0.5), V(0, 10, -2), V(0, 0, -2)};
    // At 30 degrees a depth of 2 mm needs only 3.46 mm of travel. The helix would be at -2 long
    // before the raised corner at 10 mm, so it has to follow the higher Z of the pass there.
    builder.cut(points, 0, PathJob{});
    for (const Move& move : builder.moves())
        if (move.p.x == 10) {
            EXPECT_GE(move.p.z, -0.5);
        }
}

TEST(PathCuts, StraightEntriesAndContinuedPasses) {
    PathBuilder builder(twoLevels());
    PathJob job;
    job.points = {V(0, 0), V(10, 0), V(10, 10)};
    builder.cut(pass(job.points, -1), 0, job);
    // A copy, not a reference, so these checks describe the state after the first cut. Later moves
    // are read from the builder again.
    auto m = builder.moves();
    ASSERT_EQ(m.size(), 6u);
    EXPECT_EQ(m[0], (Move{V(0, 0, 5), true, std::nullopt, std::nullopt}));
    // Without a lead the rapid descent stops 1 mm above the top of the level, here 0, and the
    // plunge does the rest.
    EXPECT_EQ(m[1], (Move{V(0, 0, 1), true, std::nullopt, std::nullopt}));
    EXPECT_EQ(m[2], (Move{V(0, 0, -1), false, 100.0, std::nullopt}));
    EXPECT_EQ(m[5].p, V(0, 0, -1));
    // The next level continues where the tool stands.
    builder.cut(pass(job.points, -2), -1, job);
    // The tool already stands over the start, so the pass consists of one plunge and three sides:
    // ten moves in total, without a lift or an approach.
    EXPECT_EQ(builder.moves()[6], (Move{V(0, 0, -2), false, 100.0, std::nullopt}));
    EXPECT_EQ(builder.moves().size(), 10u);

    // A tabbed job approaches to 1 mm above the stock whatever the level; an open line lifts first.
    PathBuilder other(twoLevels());
    other.move(V(50, 50, -2), false, 100.0);
    PathJob tabbed = job;
    // A shape without any data is enough: the presence of a source decides the approach height.
    tabbed.source = Shape(nullptr, nullptr);
    other.cut(pass(job.points, -2), -1, tabbed);
    EXPECT_EQ(other.moves()[1].p, V(50, 50, 5));
    // With a top of -1 an untabbed job would come down to 0, as the open line below does. Tabs of
    // earlier levels may stand higher than the top, so this approach stays at 1.
    EXPECT_EQ(other.moves()[3].p, V(0, 0, 1));
    PathJob line;
    line.open = true;
    line.points = {V(20, 20), V(30, 20)};
    other.cut({V(20, 20, -1.5), V(30, 20, -1.5)}, -1, line);
    const auto& n = other.moves();
    // Counted from the end: over the start at the clearance, down to 1 mm above the top of -1, the
    // plunge, and the cut to (30, 20).
    EXPECT_EQ(n[n.size() - 4].p, V(20, 20, 5));
    EXPECT_EQ(n[n.size() - 3].p, V(20, 20, 0));
    EXPECT_EQ(n[n.size() - 2], (Move{V(20, 20, -1.5), false, 100.0, std::nullopt}));
}

}  // namespace
}  // namespace qv::AdvancedCAM
