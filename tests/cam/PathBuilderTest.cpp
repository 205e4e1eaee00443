// The move gate and its limits, depth passes with tabs and reliefs, full circles and linked pocket passes.
#include "cam/PathBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "../document/EditTestSupport.h"
#include "PathTestSupport.h"
#include "TestSupport.h"
#include "platform/CAMCancellation.h"
#include "cam/PathOrder.h"
#include "document/Project.h"
#include "geometry/Geometry.h"

namespace qv::AdvancedCAM {
namespace {

using test::square;
using test::thrownMessage;

// Taken from the named constants instead of being retyped, so a reworded limit message needs no
// change here. The Polish cancellation text further down is spelled out and would.
const std::string kMoveLimit(pathMoveLimitMessage), kCoordinateLimit(pathCoordinateLimitMessage);

// The expectations also rest on what the helper sets besides the levels: a clearance at Z 5, a
// cutting feed of 1000 and a plunge feed of 100.
PathSettings threeLevels() { return test::pathSettings({-1, -2, -3}); }

TEST(PathBuilderMoves, TheFiveHundredThousandthMoveIsTheLast) {
    PathBuilder builder(threeLevels());
    // The remainder keeps X between 0 and 6, so the coordinate limit cannot interfere and only the
    // count is tested.
    for (size_t i = 0; i < PathBuilder::moveLimit; ++i) builder.move(V(double(i % 7), 0, 1), true);
    // The literal pins the limit itself: the loop runs to moveLimit, so a changed constant would
    // otherwise pass unnoticed.
    EXPECT_EQ(builder.moves().size(), 500000u);
    EXPECT_EQ(thrownMessage([&] { builder.move(V(0, 0, 1), true); }), kMoveLimit);
    // A dwell counts against the same limit as a move, so it cannot be used to go past it.
    EXPECT_EQ(thrownMessage([&] { builder.dwell(V(0, 0, 1), 1); }), kMoveLimit);
    // Both refused calls must leave the list as it was, which means the check has to come before
    // the append.
    EXPECT_EQ(builder.moves().size(), 500000u);
}

TEST(PathBuilderMoves, CoordinatesMustBeFiniteAndBelowTenMillion) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each point breaks the rule on one axis alone, so a check that forgot X, Y or Z would show.
    // The bound is exclusive: exactly 1e7 is already refused, with either sign.
    for (const V& p : {V(1e7, 0, 0), V(0, -1e7, 0), V(0, 0, 1e7), V(nan, 0, 0), V(0, inf, 0), V(0, 0, -inf)}) {
        PathBuilder builder(threeLevels());
        EXPECT_EQ(thrownMessage([&] { builder.move(p, false, 100.0); }), kCoordinateLimit) << p.x << " " << p.y << " " << p.z;
        EXPECT_EQ(thrownMessage([&] { builder.dwell(p, 0.5); }), kCoordinateLimit);
        EXPECT_TRUE(builder.moves().empty());
    }
    PathBuilder builder(threeLevels());
    // The accepted side of the bound, with both signs in one move: 0.01 mm less than ten million
    // is still allowed.
    builder.move(V(9999999.99, -9999999.99, 0), true);
    EXPECT_EQ(builder.moves().size(), 1u);
}

TEST(PathBuilderMoves, TokenPolledAtEveryThousandthMoveFromTheFirst) {
    CAMCancellation cancelled;
    cancelled.cancel();
    // The builder is given the token's address and sees a cancel that comes after construction, as
    // the second half of this test shows, so the token has to live as long as the builder is used.
    PathBuilder first(threeLevels(), &cancelled);
    // The poll happens with zero moves stored, before the append, so work that is cancelled in
    // advance leaves nothing behind.
    EXPECT_EQ(thrownMessage([&] { first.move(V(0, 0, 5), true); }), "Obliczenia zostały anulowane.");
    EXPECT_TRUE(first.moves().empty());

    // Cancelled after 1500 moves: the move that would follow the 2000th one fails, not earlier.
    CAMCancellation token;
    PathBuilder builder(threeLevels(), &token);
    // 1500 lies halfway between two polls, at 1000 and 2000 stored moves, so the cancel below has
    // to go unnoticed for another 500 moves.
    for (int i = 0; i < 1500; ++i) builder.move(V(0, 0, 5), true);
    token.cancel();
    // An empty message means that nothing was thrown, so the loop goes on until a move fails. If
    // the token were never polled, the loop would still end at the move limit, with a different
    // message that the next check rejects.
    std::string message;
    while (message.empty()) message = thrownMessage([&] { builder.move(V(0, 0, 5), true); });
    EXPECT_EQ(message, "Obliczenia zostały anulowane.");
    EXPECT_EQ(builder.moves().size(), 2000u);
}

// The cap limits the vertical part of the feed: rate times drop divided by length may not exceed
// the plunge feed of 100. From the origin to (1, 0, -1) the length is √2 and the drop 1, so 1000
// is cut to 100·√2, about 141.42. A level move has no vertical part and keeps its 1000.
TEST(PathBuilderMoves, FeedCapKeepsVerticalSpeedWithinPlunge) {
    struct Case {
        V to;
        std::optional<double> rate;
        bool rapid;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {V(0, 0, -1), 1000.0, false, 100.0},
        {V(1, 0, -1), 1000.0, false, std::sqrt(2.0) * 100},
        {V(1, 0, 0), 1000.0, false, 1000.0},
        {V(0, 0, -1), 50.0, false, 50.0},  // already slower
        {V(0, 0, -1), std::nullopt, false, std::nullopt},
        {V(0, 0, 1), 1000.0, true, 1000.0},  // rapids carry what they are given
    };
    for (const Case& c : cases) {
        PathBuilder builder(threeLevels());
        // Puts the tool at the origin, so that the target of each case is also its direction and
        // length.
        builder.move(V(0, 0, 0), true);
        builder.move(c.to, c.rapid, c.rate);
        // A move given without a feed must stay without one; the cap may lower a value but not
        // invent it.
        EXPECT_EQ(builder.moves().back().feed.has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_NEAR(*builder.moves().back().feed, *c.expected, 1e-9);
        }
        EXPECT_EQ(builder.moves().back().rapid, c.rapid);
    }
    EXPECT_NEAR(std::sqrt(2.0) * 100, 141.42, 0.005);
    // The first move has nothing to measure from.
    PathBuilder builder(threeLevels());
    // The same target as the first case of the table, which was capped to 100. Without a previous
    // position there is no slope to work out, so the 1000 stays.
    builder.move(V(0, 0, -1), false, 1000.0);
    EXPECT_EQ(builder.moves().back().feed, 1000.0);
}

TEST(PathBuilderMoves, LiftOnlyFromBelowTheClearance) {
    PathBuilder builder(threeLevels());
    // With no moves there is no X and Y to rise from, so the call does nothing.
    builder.lift();
    EXPECT_TRUE(builder.moves().empty());
    builder.move(V(1, 2, 5), true);
    // The tool already stands at the clearance, and a second lift must not add a move of zero
    // length.
    builder.lift();
    EXPECT_EQ(builder.moves().size(), 1u);
    builder.move(V(1, 2, -1), false, 100.0);
    builder.lift();
    ASSERT_EQ(builder.moves().size(), 3u);
    // The lift keeps the X and Y of the last move and changes Z alone; being a rapid, it carries
    // no feed.
    EXPECT_EQ(builder.moves().back(), (Move{V(1, 2, 5), true, std::nullopt, std::nullopt}));
}

TEST(PathBuilderMoves, CircleSegmentsAndFullCircle) {
    // Small radii, zero included, are held at 32 segments. Above that the count grows with about
    // the square root of the radius, which keeps the chord error near 0.002 mm: 1·(1 - cos 3.6°)
    // is 0.00197 for 50 segments at radius 1, and 497 segments at radius 100 give 0.0020.
    const std::pair<double, int> counts[] = {{0.1, 32}, {0.3, 32}, {0.5, 36}, {1, 50}, {100, 497}, {0, 32}};
    for (auto [r, n] : counts) EXPECT_EQ(PathBuilder::count(r), n) << r;
    // A negative or undefined radius still has to give a finite count, since a caller uses it as a
    // number of moves.
    EXPECT_EQ(PathBuilder::count(-1), 62832);
    EXPECT_EQ(PathBuilder::count(std::numeric_limits<double>::quiet_NaN()), 62832);

    PathBuilder builder(threeLevels());
    // The tool starts on the circle, at its rightmost point. This move and the 50 segments of
    // radius 1 make the 51 moves expected below, and the last one comes back to this point.
    builder.move(V(11, 20, -2), false, 100.0);
    builder.circle(V(10, 20), 1, -2);
    const auto& moves = builder.moves();
    ASSERT_EQ(moves.size(), 51u);
    EXPECT_NEAR(moves.back().p.x, 11, 1e-12);
    EXPECT_NEAR(moves.back().p.y, 20, 1e-12);
    EXPECT_LT(moves[1].p.y, 20);  // clockwise: the first step goes down
    for (size_t i = 1; i < moves.size(); ++i) {
        EXPECT_NEAR(std::hypot(moves[i].p.x - 10, moves[i].p.y - 20), 1, 1e-12);
        // Z does not change along the circle, so the plunge cap has nothing to reduce and each
        // segment runs at the full cutting feed.
        EXPECT_EQ(moves[i].feed, 1000.0);
    }
}

TEST(PathBuilderPasses, TopsAndPlainPasses) {
    PathBuilder builder(threeLevels());
    // The first level starts at the stock surface, Z 0; each later one starts at the depth the
    // level before it reached.
    EXPECT_EQ(builder.top(0), 0);
    EXPECT_EQ(builder.top(1), -1);
    EXPECT_EQ(builder.top(2), -2);

    PathJob ring;
    // The stray Z of 7 and the bulge of 0.5 are there to be dropped: a pass takes its Z from the
    // argument and consists of straight moves.
    ring.points = {V(0, 0, 7), V(10, 0), V(10, 10, 0, 0.5)};
    EXPECT_EQ(builder.path(ring, -2), (std::vector<V>{V(0, 0, -2), V(10, 0, -2), V(10, 10, -2), V(0, 0, -2)}));
    PathJob line = ring;
    // An open job ends at its last point, whereas the ring above returned to its first.
    line.open = true;
    EXPECT_EQ(builder.path(line, -1), (std::vector<V>{V(0, 0, -1), V(10, 0, -1), V(10, 10, -1)}));
    // A job without points must give an empty pass; closing it would mean reading a first point
    // that does not exist.
    EXPECT_TRUE(builder.path(PathJob{}, -1).empty());
}

TEST(PathBuilderPasses, DogboneReliefsGoOutAndBackAtTheirCorners) {
    PathBuilder builder(threeLevels());
    PathJob job;
    job.points = {V(1.5, 1.5), V(8.5, 1.5), V(8.5, 8.5), V(1.5, 8.5)};
    // Two reliefs claim the first corner: only the first is used. The corner match allows 1e-6 mm.
    job.dogbones = {{V(1.5, 1.5 + 5e-7), V(1, 1)}, {V(1.5, 1.5), V(0, 0)}, {V(8.5, 8.5), V(9, 9)}};
    // At a relief the pass goes corner, relief, corner, which makes two extra points for each one
    // used. The closing point is the first corner again, but it gets no second trip to (1, 1).
    const std::vector<V> closed = builder.path(job, -1);
    EXPECT_EQ(closed, (std::vector<V>{V(1.5, 1.5, -1), V(1, 1, -1), V(1.5, 1.5, -1), V(8.5, 1.5, -1), V(8.5, 8.5, -1),
                                      V(9, 9, -1), V(8.5, 8.5, -1), V(1.5, 8.5, -1), V(1.5, 1.5, -1)}));
    // An open line gets a relief at its last point too.
    job.open = true;
    // The same reliefs serve although the corners now come in another order, because they are
    // found by position and not by index.
    job.points = {V(8.5, 8.5), V(1.5, 1.5)};
    EXPECT_EQ(builder.path(job, -1), (std::vector<V>{V(8.5, 8.5, -1), V(9, 9, -1), V(8.5, 8.5, -1), V(1.5, 1.5, -1),
                                                     V(1, 1, -1), V(1.5, 1.5, -1)}));
}

TEST(PathBuilderPasses, TabbedPassesMatchTheEngineAndReuseTheMapping) {
    // A 60 by 40 rectangle cut on the outside, with automatic tabs 3 mm wide and 1.5 mm high.
    Project project = test::drawingWith(
        "<pline id=\"1\" Closed=\"true\"><pts><p>0,0,0</p><p>60,0,0</p><p>60,40,0</p><p>0,40,0</p></pts></pline>",
        "<profile><Name>P</Name><primitive><prim>1</prim></primitive><InsideOutside "
        "state=\"Value\">Outside</InsideOutside><HoldingTabs state=\"Value\"><TabMethod>Automatic</TabMethod>"
        "<TabStyle>Triangle</TabStyle><Width>3</Width><Height>1.5</Height><MinimumTabs>4</MinimumTabs>"
        "<MaximumTabs>20</MaximumTabs><TabDistance>20</TabDistance><SizeThreshold>2</SizeThreshold>"
        "<UseLeadIns>False</UseLeadIns></HoldingTabs></profile>");
    const Operation& operation = project.operations().at(0);
    const Shape& shape = project.shapes().at(0);
    PathBuilder builder(threeLevels(), nullptr, operation);
    PathJob job;
    // The rectangle moved out by 1.5 mm, half of the 3 mm tool diameter passed to the engine
    // below.
    job.points = {V(-1.5, -1.5), V(61.5, -1.5), V(61.5, 41.5), V(-1.5, 41.5)};
    // Attaching the shape is what makes this a tabbed job; the builder takes the tab settings from
    // the operation given to its constructor.
    job.source = shape;
    // The final depth comes twice, so a pass built after the others must still equal a fresh run
    // of the engine. State left over from an earlier level would show here.
    for (double z : {-1.0, -2.0, -3.0, -3.0})
        EXPECT_EQ(builder.path(job, z), HoldingTabsEngine::apply(operation, shape, job.points, -3, z, 3)) << z;
    // Another ring of the same shape, for a wider cut, maps its own tabs.
    PathJob wider = job;
    // Offset by 2.5 mm for the 5 mm diameter set on the next line. A mapping looked up by shape
    // alone would place the tabs of the first ring on this one.
    wider.points = {V(-2.5, -2.5), V(62.5, -2.5), V(62.5, 42.5), V(-2.5, 42.5)};
    wider.tabToolDiameter = 5;
    EXPECT_EQ(builder.path(wider, -3), HoldingTabsEngine::apply(operation, shape, wider.points, -3, -3, 5));
    // A pass at the final depth rises over the tabs.
    double highest = -10;
    for (const V& p : builder.path(job, -3)) highest = std::max(highest, p.z);
    // The final depth of -3 plus the tab height of 1.5 gives -1.5.
    EXPECT_NEAR(highest, -1.5, 1e-9);
}

// ---- Pocket passes ----

const std::vector<std::vector<V>> kIslandPocket = {
    {V(0, 0), V(50, 0), V(50, 50), V(0, 50)},
    {V(20, 20), V(30, 20), V(30, 30), V(20, 30)},
};

// Rapids after the first move run at the clearance or straight up and down.
void expectSafeRapids(const std::vector<Move>& moves, double clearance) {
    // Starts at 1 because a rapid is judged together with the move before it, and the first
    // approach has none.
    for (size_t i = 1; i < moves.size(); ++i) {
        if (!moves[i].rapid) continue;
        const bool vertical = std::hypot(moves[i].p.x - moves[i - 1].p.x, moves[i].p.y - moves[i - 1].p.y) <= 1e-9;
        EXPECT_TRUE(moves[i].p.z >= clearance - 1e-9 || vertical) << "rapid " << i;
    }
}

size_t lifts(const std::vector<Move>& moves, double clearance) {
    size_t n = 0;
    // Counts the step from below the clearance up to it. The first approach and rapids that run
    // along the clearance are therefore not lifts.
    for (size_t i = 1; i < moves.size(); ++i)
        if (moves[i].rapid && moves[i].p.z >= clearance - 1e-9 && moves[i - 1].p.z < clearance - 1e-9) ++n;
    return n;
}

TEST(PathBuilderPockets, FirstPassOfAGroupComesFromTheClearanceAndRamps) {
    PathBuilder builder(threeLevels());
    // The contours are the walls of the pocket and its island; 1.5 is the tool radius that links
    // have to keep from them.
    builder.setPocketRegion(kIslandPocket, 1.5);
    builder.beginGroup(std::nullopt);
    // An empty pass must return before it records a position, otherwise the next pass would try to
    // link from a place the tool never was.
    builder.emit({}, -1, 0, true);  // nothing to cut changes nothing
    EXPECT_TRUE(builder.moves().empty());
    EXPECT_FALSE(builder.current().has_value());
    builder.emit(square(2, 2, 48, 48), -1, 0, true);
    const auto& m = builder.moves();
    // The approach has two rapids: over the start at the clearance, then down to 0.5 mm above the
    // top of the level, which is 0 here. Material is met only by the ramp after them.
    EXPECT_EQ(m[0], (Move{V(2, 2, 5), true, std::nullopt, std::nullopt}));
    EXPECT_EQ(m[1], (Move{V(2, 2, 0.5), true, std::nullopt, std::nullopt}));
    EXPECT_FALSE(m[2].rapid);  // the ramp starts
    EXPECT_EQ(m.back().p, V(2, 2, -1));
    // A closed pass ends where it began, and this position is the one the next link starts from.
    EXPECT_EQ(builder.current(), V(2, 2, -1));
}

TEST(PathBuilderPockets, LinksStayInsideOrRetract) {
    PathBuilder builder(threeLevels());
    builder.setPocketRegion(kIslandPocket, 1.5);
    builder.beginGroup(std::nullopt);
    builder.emit(square(10, 10, 40, 40), -1, 0, true);  // ends at (10, 10)
    // The next ring, around the island, starts nearest (10, 10): a straight link inside the cleared area.
    size_t before = builder.moves().size();
    // This ring keeps 2 mm from the island, more than the tool radius, and its corner (18, 18) is
    // the point nearest to the tool.
    builder.emit(square(18, 18, 32, 32), -1, 0, true);
    // One cutting move at the current depth replaces the lift, the traverse and the descent.
    EXPECT_EQ(builder.moves()[before], (Move{V(18, 18, -1), false, 1000.0, std::nullopt}));
    // The same ring one level down is reached by a link at the old depth and a ramp.
    before = builder.moves().size();
    builder.emit(square(18, 18, 32, 32), -2, 1, true);
    EXPECT_EQ(builder.moves()[before].p, V(18, 18, -1));
    const V rampEnd = builder.moves()[before + 1].p;  // 1 mm down at 5 degrees: 11.43 mm along the first side
    // The side is 14 mm long, so the ramp of 11.43 mm ends within it, at X 29.43, and is a single
    // move.
    EXPECT_NEAR(rampEnd.x, 18 + 1 / std::tan(5 * std::numbers::pi / 180), 1e-9);
    EXPECT_EQ(rampEnd.y, 18);
    EXPECT_EQ(rampEnd.z, -2);

    // Across the island: up, over, down to 0.5 mm above the level's top, then the ramp.
    builder.beginGroup(V(24, 2, -2));
    builder.emit(square(2, 2, 48, 18), -2, 1, true);  // the first pass of a group always retracts
    before = builder.moves().size();
    // The tool stands below the island and this line begins above it, so the direct way would pass
    // through the square from 20 to 30 and has to be refused.
    builder.emit({V(25, 35), V(25, 45)}, -2, 1, false);
    const auto& m = builder.moves();
    // Compared with wherever the last move ended, because what matters is that the tool goes
    // straight up before it travels.
    EXPECT_EQ(m[before].p, V(m[before - 1].p.x, m[before - 1].p.y, 5));
    EXPECT_EQ(m[before + 1].p, V(25, 35, 5));
    // Level 1 starts at -1, the depth of level 0, so the rapid descent stops at -0.5.
    EXPECT_EQ(m[before + 2].p, V(25, 35, -0.5));
    EXPECT_TRUE(m[before + 2].rapid);
    expectSafeRapids(m, 5);
}

TEST(PathBuilderPockets, LinksKeepTheToolRadiusFromIslandCorners) {
    // The link from (19.2, 10) to (10, 19.2) passes the island corner (20, 20) at 7.6 mm; the one from
    // (21, 18.4) to (18.4, 21) at 0.42 mm: clear of the island's walls, yet within the 1.5 mm tool radius.
    for (auto [from, to, linked] : {std::tuple{V(19.2, 10), V(10, 19.2), true}, std::tuple{V(21, 18.4), V(18.4, 21), false}}) {
        PathBuilder builder(threeLevels());
        builder.setPocketRegion(kIslandPocket, 1.5);
        builder.beginGroup(std::nullopt);
        // The first open line ends at the start of the link under test, and the second begins at
        // its end, so the move in between is the link or a lift.
        builder.emit({V(from.x, 5), from}, -1, 0, false);
        const size_t before = builder.moves().size();
        builder.emit({to, V(5, to.y)}, -1, 0, false);
        EXPECT_EQ(!builder.moves()[before].rapid, linked) << from.x;
        EXPECT_EQ(lifts(builder.moves(), 5), linked ? 0u : 1u);
    }
}

double pointSegment(const V& p, const V& a, const V& b) {
    const V d = b - a;
    // Projects the point onto the segment and clamps the parameter to its ends. The tiny floor on
    // the squared length avoids dividing zero by zero: a segment of no length gives t = 0 and the
    // distance to its one point.
    const double t = std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / std::max(d.x * d.x + d.y * d.y, 1e-300), 0.0, 1.0);
    return std::hypot(p.x - a.x - d.x * t, p.y - a.y - d.y * t);
}

// The least distance between two segments; 0 when they cross.
double segmentDistance(const V& p0, const V& p1, const V& a, const V& b) {
    // The signs tell on which side of one segment's line the ends of the other lie.
    const double s1 = cross(p1 - p0, a - p0), s2 = cross(p1 - p0, b - p0);
    const double t1 = cross(b - a, p0 - a), t2 = cross(b - a, p1 - a);
    // A crossing needs opposite sides both ways. Segments that merely touch give a zero product
    // and fall through to the end-point distances, which are 0 there as well.
    if (s1 * s2 < 0 && t1 * t2 < 0) return 0;
    return std::min({pointSegment(p0, a, b), pointSegment(p1, a, b), pointSegment(a, p0, p1), pointSegment(b, p0, p1)});
}

TEST(PathBuilderPockets, IslandPocketLinksRingsAndLevelsWithoutLifting) {
    // The kernel's passes of the square with its island, 3 mm tool at 0.4 step-over, three levels.
    std::vector<std::vector<V>> rings;
    std::vector<int> levels;
    // The step-over is 0.4·3 = 1.2 mm. The rings are offset by 1.506 mm, slightly more than the
    // 1.5 mm radius given to the region, so passes along the walls stay clear of the limit.
    for (const GeometryRing& ring : Geometry::pocket(kIslandPocket, 1.506, 1.2)) {
        rings.push_back(ring.points);
        // This is the nesting level of a ring, used to order them; it has nothing to do with the
        // depth levels of the loop below.
        levels.push_back(ring.level);
    }
    PathBuilder builder(threeLevels());
    builder.setPocketRegion(kIslandPocket, 1.5);
    PocketRingOrder order(rings, levels);
    builder.beginGroup(std::nullopt);
    for (size_t level = 0; level < 3; ++level) {
        // Each depth cuts the same rings again, so the order has to offer all of them anew. The
        // loop then takes the next ring by the tool's current position, which the pass just
        // emitted has changed.
        order.restart();
        while (auto ring = order.take(builder.current())) builder.emit(rings[*ring], builder.settings().levels[level], level, true);
    }
    builder.lift();
    const auto& m = builder.moves();
    // The closing lift counts as one, so at most two more are allowed across all rings and all
    // three depths.
    EXPECT_LT(lifts(m, 5), 4u);
    expectSafeRapids(m, 5);
    // No cutting move, link or ramp comes nearer to a wall or the island than the tool radius.
    double nearest = INFINITY;
    for (size_t i = 1; i < m.size(); ++i) {
        // Rapids and moves that end at or above the stock surface do not cut, so their distance
        // from the walls is not measured.
        if (m[i].rapid || m[i].p.z >= 0) continue;
        for (const auto& contour : kIslandPocket)
            for (size_t k = 0; k < contour.size(); ++k)
                nearest = std::min(nearest, segmentDistance(m[i - 1].p, m[i].p, contour[k], contour[(k + 1) % contour.size()]));
    }
    // The 1.5 mm radius less a small allowance for rounding.
    EXPECT_GE(nearest, 1.4999);
    EXPECT_EQ(m.back().p.z, 5);
}

TEST(PathBuilderPockets, WithoutARegionEveryPassRetracts) {
    PathBuilder builder(threeLevels());
    builder.beginGroup(std::nullopt);
    builder.emit(square(0, 0, 10, 10), -1, 0, true);
    // The link from (0, 0) to (2, 2) is short and nothing is known to be in its way. Without
    // contours to check it against, the builder still has to lift.
    builder.emit(square(2, 2, 8, 8), -1, 0, true);
    EXPECT_EQ(lifts(builder.moves(), 5), 1u);
}

TEST(PathBuilderPockets, RegionOfAPointAndHatchSwap) {
    PathSettings settings = threeLevels();
    PathBuilder plain(settings);
    EXPECT_EQ(plain.region(V(1, 1)), 0u);
    // The result is the index in this list. Rings 1 and 3 are equal on purpose, to fix which of
    // them wins.
    plain.setSolidRings({square(0, 0, 100, 100), square(10, 10, 20, 20), square(50, 50, 90, 90), square(10, 10, 20, 20)});
    EXPECT_EQ(plain.region(V(15, 15)), 1u);  // the smaller ring, the first of two equal ones
    EXPECT_EQ(plain.region(V(60, 60)), 2u);
    EXPECT_EQ(plain.region(V(30, 30)), 0u);
    // A point outside every ring also gives 0, so a result of 0 does not prove that the point lies
    // in the first ring.
    EXPECT_EQ(plain.region(V(200, 30)), 0u);
    EXPECT_EQ(plain.sw(V(1, 2, 3, 0.5)), V(1, 2, 3, 0.5));
    settings.swap = true;
    PathBuilder swapped(settings);
    // Swapping exchanges X and Y and also clears Z and the bulge, while the plain builder above
    // returns the point unchanged.
    EXPECT_EQ(swapped.sw(V(1, 2, 3, 0.5)), V(2, 1, 0, 0));
}

}  // namespace
}  // namespace qv::AdvancedCAM
