// Routes, job order, pieces and pocket ring order, and the spatial indexes behind them, each checked
// against a plain scan over every element.
#include "cam/PathOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "PathTestSupport.h"
#include "cam/PathBuilder.h"
#include "cam/RingTools.h"

namespace qv::AdvancedCAM {
namespace {

using test::square;

// ---- Plain scans: the rules as stated, element by element ----

std::vector<size_t> scanTour(const std::vector<V>& points, const V& from) {
    const size_t n = points.size();
    std::vector<size_t> route;
    // Fewer than three points keep their given order, even if the second one is nearer.
    if (n < 3) {
        for (size_t i = 0; i < n; ++i) route.push_back(i);
        return route;
    }
    std::vector<char> used(n, 0);
    V at = from;
    for (size_t step = 0; step < n; ++step) {
        // n means that nothing has been found yet. The strict comparison below leaves the lowest
        // index in place when distances are equal.
        size_t best = n;
        double bestDistance = INFINITY;
        for (size_t i = 0; i < n; ++i)
            if (!used[i] && planarDistance(at, points[i]) < bestDistance) {
                bestDistance = planarDistance(at, points[i]);
                best = i;
            }
        used[best] = 1;
        route.push_back(best);
        at = points[best];
    }
    // Larger sets keep the nearest-neighbour route; trying every pair would take too long for
    // them.
    if (n > 2000) return route;
    for (int pass = 0; pass < 50; ++pass) {
        bool changed = false;
        // Tries to reverse the stretch from a to b. Inside the stretch the length stays the same,
        // so it is enough to compare the legs at its two ends.
        for (size_t a = 0; a + 1 < n; ++a)
            for (size_t b = a + 1; b < n; ++b) {
                // The leg before the first point starts at the tool, so reversing from index 0 is
                // judged as well.
                const V prev = a == 0 ? from : points[route[a - 1]];
                // The route does not return to its start: after the last point there is no leg to
                // count.
                const bool last = b == n - 1;
                const double before = planarDistance(prev, points[route[a]]) +
                                      (last ? 0.0 : planarDistance(points[route[b]], points[route[b + 1]]));
                const double after = planarDistance(prev, points[route[b]]) +
                                     (last ? 0.0 : planarDistance(points[route[a]], points[route[b + 1]]));
                // The margin keeps rounding errors from reversing two equally long variants back
                // and forth.
                if (before - after > 1e-9) {
                    // The reversal takes effect at once and the next pairs see the new order. An
                    // exact match therefore requires tour to try the pairs in the same sequence.
                    std::reverse(route.begin() + long(a), route.begin() + long(b) + 1);
                    changed = true;
                }
            }
        if (!changed) break;
    }
    return route;
}

double routeLength(const std::vector<V>& points, const V& from, const std::vector<size_t>& route) {
    double total = 0;
    V at = from;
    // Includes the leg from the tool to the first point, but no way back.
    for (size_t i : route) {
        total += planarDistance(at, points[i]);
        at = points[i];
    }
    return total;
}

// Points on a coarse grid, so that equal distances and repeated points are common.
std::vector<V> gridPoints(size_t n, int side, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> coordinate(0, side);
    std::vector<V> points;
    for (size_t i = 0; i < n; ++i) points.emplace_back(coordinate(random), coordinate(random));
    return points;
}

PathJob ringJob(std::vector<V> points) {
    PathJob job;
    job.points = std::move(points);
    return job;
}

// ---- Routes ----

TEST(PathTour, SmallCasesAndTheNearestFirst) {
    EXPECT_TRUE(tour({}, V()).empty());
    // Two points are returned as given, although (1, 0) is nearer to the start.
    EXPECT_EQ(tour({V(10, 0), V(1, 0)}, V()), (std::vector<size_t>{0, 1}));
    EXPECT_EQ(tour({V(10, 0), V(1, 0), V(5, 0)}, V()), (std::vector<size_t>{1, 2, 0}));
    // Equally near points: the lowest index first.
    EXPECT_EQ(tour({V(0, 3), V(3, 0), V(-3, 0), V(0, -3)}, V()), (std::vector<size_t>{0, 1, 3, 2}));
}

TEST(PathTour, MatchesTheScanWithItsTiesAndImprovement) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        // 60 to 360 points on a grid of 13 by 13 positions: from the third seed on there are more
        // points than places, so duplicates are certain.
        const std::vector<V> points = gridPoints(seed * 60, 12, seed);
        const V from(seed, 0);
        const std::vector<size_t> route = tour(points, from);
        EXPECT_EQ(route, scanTour(points, from)) << seed;
    }
}

TEST(PathTour, ImprovementOnlyShortensAndStopsAbove2000Points) {
    const std::vector<V> points = gridPoints(400, 1000, 7);
    std::vector<V> nearestOnly = points;
    // The 1601 added points lie much farther away than the grid is wide, so the route visits them
    // after all the real ones. Removing them leaves the plain nearest-neighbour route through the
    // first 400.
    nearestOnly.resize(2001, V(5000, 5000));  // 2001 points: no improvement
    const std::vector<size_t> improved = tour(points, V());
    std::vector<size_t> plain = tour(nearestOnly, V());
    plain.erase(std::remove_if(plain.begin(), plain.end(), [](size_t i) { return i >= 400; }), plain.end());
    EXPECT_LT(routeLength(points, V(), improved), routeLength(points, V(), plain));
    // A larger set follows the plain nearest-neighbour scan exactly.
    const std::vector<V> many = gridPoints(2600, 40, 8);
    // 2600 points on 41 by 41 = 1681 positions, so the choice between equal distances is tested at
    // this size too.
    EXPECT_EQ(tour(many, V(20, 20)), scanTour(many, V(20, 20)));
}

// ---- Job order and pieces ----

TEST(PathJobOrder, InnerContoursFirstAndRingsStartNearTheTool) {
    PathBuilder builder(PathSettings{});
    std::vector<PathJob> jobs = {ringJob(square(0, 0, 100, 100)), ringJob(square(40, 40, 60, 60))};
    V from(0, 0);
    // from goes in as the tool's position and comes out as the place where the last job ends.
    std::vector<PathJob> out = builder.ordered(jobs, from);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].points, (std::vector<V>{V(40, 40), V(60, 40), V(60, 60), V(40, 60)}));
    // The outer ring starts at its boundary point nearest to where the inner one ended.
    EXPECT_EQ(out[1].points.front(), V(40, 0));
    EXPECT_EQ(from, V(40, 0));

    // Rings with tabs or dogbones keep their start; an open job ends at its last point.
    jobs[0].dogbones = {{V(0, 0), V(-1, -1)}};
    PathJob line;
    line.open = true;
    line.points = {V(200, 0), V(300, 0)};
    jobs.push_back(line);
    from = V(0, 0);
    out = builder.ordered(jobs, from);
    ASSERT_EQ(out.size(), 3u);
    // Turning the ring to a new start could separate tabs or reliefs from the points they were
    // made for, so this one still begins at its own first point.
    EXPECT_EQ(out[1].points, jobs[0].points);
    EXPECT_EQ(out[2].points, line.points);
    EXPECT_EQ(from, V(300, 0));
}

TEST(PathJobOrder, AStartPointKeepsTheGivenOrder) {
    PathSettings settings;
    // A start point chosen in the settings switches off both the sorting and the turning of rings,
    // so the outer square stays first.
    settings.startPoint = V(0, 0);
    PathBuilder builder(settings);
    const std::vector<PathJob> jobs = {ringJob(square(0, 0, 100, 100)), ringJob(square(40, 40, 60, 60))};
    V from(7, 7);
    const std::vector<PathJob> out = builder.ordered(jobs, from);
    EXPECT_EQ(out[0].points, jobs[0].points);
    EXPECT_EQ(out[1].points, jobs[1].points);
    // A closed ring ends where it starts, so the position is the first point of the last job, (40,
    // 40).
    EXPECT_EQ(from, V(40, 40));

    // One job alone, and none.
    PathBuilder plain{PathSettings{}};
    from = V(7, 7);
    // A single job is not turned towards the tool at (7, 7) either, but the position still moves
    // to its start.
    EXPECT_EQ(plain.ordered({jobs[1]}, from)[0].points, jobs[1].points);
    EXPECT_EQ(from, V(40, 40));
    EXPECT_TRUE(plain.ordered({}, from).empty());
    EXPECT_EQ(from, V(40, 40));
}

// The order rule over every pair of jobs, as stated.
std::vector<PathJob> scanOrder(std::vector<PathJob> jobs, V& from) {
    // The depth of a job is the number of closed rings that contain its first point; a hole in a
    // contour therefore has a greater depth than the contour.
    std::vector<size_t> depth(jobs.size(), 0);
    for (size_t i = 0; i < jobs.size(); ++i)
        for (size_t j = 0; j < jobs.size(); ++j)
            if (j != i && !jobs[j].open && jobs[j].points.size() > 2 && contains(jobs[j].points, jobs[i].points[0]))
                ++depth[i];
    std::vector<PathJob> out;
    // Runs from the deepest group down to 0. The decrement sits in the condition because an
    // unsigned counter could not go below zero to end the loop.
    for (size_t d = *std::max_element(depth.begin(), depth.end()) + 1; d-- > 0;) {
        std::vector<size_t> members;
        std::vector<V> representatives;
        for (size_t i = 0; i < jobs.size(); ++i) {
            if (depth[i] != d) continue;
            members.push_back(i);
            // The representative is the corner nearest to the tool when the group begins. It is
            // not updated while the group is being cut, although the tool moves.
            V best = jobs[i].points[0];
            for (const V& p : jobs[i].points)
                if (planarDistance(p, from) < planarDistance(best, from)) best = p;
            representatives.push_back(best);
        }
        if (members.empty()) continue;
        for (size_t k : scanTour(representatives, from)) {
            PathJob job = jobs[members[k]];
            // Turned towards the tool's actual position, not towards the one used for choosing the
            // representative.
            job.points = starting(job.points, from);
            from = job.points.front();
            out.push_back(job);
        }
    }
    return out;
}

TEST(PathJobOrder, MatchesTheScanOverEveryPair) {
    std::mt19937 random(3);
    std::uniform_int_distribution<int> cell(0, 15);
    std::uniform_int_distribution<int> size(1, 4);
    std::vector<PathJob> jobs;
    // 300 squares in 256 cells, so some cells hold several, nested or equal. A square reaches at
    // most 4 mm from the middle of its 10 mm cell, so squares in different cells never touch.
    for (int i = 0; i < 300; ++i) {
        const double x = cell(random) * 10, y = cell(random) * 10, s = size(random);
        jobs.push_back(ringJob(square(x + 5 - s, y + 5 - s, x + 5 + s, y + 5 + s)));
    }
    V from(3, 4), expectedFrom(3, 4);
    const std::vector<PathJob> out = PathBuilder(PathSettings{}).ordered(jobs, from);
    const std::vector<PathJob> expected = scanOrder(jobs, expectedFrom);
    ASSERT_EQ(out.size(), expected.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i].points, expected[i].points) << i;
    EXPECT_EQ(from, expectedFrom);
}

TEST(PathJobOrder, PiecesAndAnchors) {
    PathJob line;
    line.open = true;
    line.points = {V(10, 10), V(20, 10)};
    PathJob far = line;
    far.points = {V(500, 500), V(600, 500)};
    std::vector<PathJob> joined = {ringJob(square(0, 0, 100, 100)), ringJob(square(40, 40, 60, 60)), line, far,
                                   PathJob{}};
    joined[4].piece = 99;
    std::vector<PathJob> jobs = joined;
    // A job inside a contour gets that contour's index in the joined list. The offset of 10 is
    // used only for a job with nothing around it, so that its number cannot be taken for one of
    // those.
    PathBuilder::assign(jobs, 10, joined);
    EXPECT_EQ(jobs[0].piece, 0);
    EXPECT_EQ(jobs[1].piece, 0);  // a hole belongs to the contour around it
    EXPECT_EQ(jobs[2].piece, 0);
    EXPECT_EQ(jobs[3].piece, 13);  // nothing around it: offset + own index
    EXPECT_EQ(jobs[4].piece, 99);  // no points: untouched

    PathBuilder builder(PathSettings{});
    builder.note(2, {V(5, 7, 3), V(6, 1)});
    // An anchor is the least X and the least Y over all calls with the same key, taken separately:
    // (5, 7), (6, 1) and (4, 9) give (4, 1), which is none of the points.
    builder.note(2, {V(4, 9)});
    // An empty list must not create an entry, and key 1 is indeed missing from the expected map.
    builder.note(1, {});
    EXPECT_EQ(builder.anchors(), (std::map<int, V>{{2, V(4, 1, 0)}}));
}

// ---- Pocket ring order ----

TEST(PathPocketRings, InnermostLevelFirstThenNearest) {
    const std::vector<std::vector<V>> rings = {square(0, 0, 50, 50), square(5, 5, 45, 45), square(60, 0, 70, 10),
                                               square(5, 5, 45, 45), {}};
    PocketRingOrder order(rings, {0, 1, 0, 1, 0});
    EXPECT_EQ(order.take(std::nullopt), 1u);  // no position: the earliest of the highest level
    EXPECT_EQ(order.take(V(5, 5)), 3u);
    // The higher level is used up, so level 0 follows. Ring 2 has a corner exactly at the tool and
    // beats the ring listed before it.
    EXPECT_EQ(order.take(V(70, 10)), 2u);
    EXPECT_EQ(order.take(V(70, 10)), 0u);
    EXPECT_EQ(order.take(V(70, 10)), 4u);  // a ring without points comes last
    EXPECT_FALSE(order.take(V(0, 0)).has_value());
    order.restart();
    EXPECT_EQ(order.take(V(45, 45)), 1u);  // equally near twins: the earlier one
    EXPECT_EQ(order.dist(2, V(60, 20)), 10);
    // An infinite distance lets a ring without points lose to each ring that has some, without a
    // special case.
    EXPECT_EQ(order.dist(4, V(60, 20)), INFINITY);
}

TEST(PathPocketRings, MatchesTheScanOfDistances) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> coordinate(0, 30);
    std::uniform_int_distribution<int> level(0, 3);
    std::vector<std::vector<V>> rings;
    std::vector<int> levels;
    for (int i = 0; i < 400; ++i) {
        std::vector<V> ring;
        // These rings may cross themselves; that does no harm, because only distances to them
        // matter here.
        for (int k = 0; k < 5; ++k) ring.emplace_back(coordinate(random), coordinate(random));
        rings.push_back(ring);
        levels.push_back(level(random));
    }
    PocketRingOrder order(rings, levels);
    // The first round begins without a position and the second with one. The second also checks
    // that restart brings back all the rings.
    for (int round = 0; round < 2; ++round) {
        std::vector<char> done(rings.size(), 0);
        std::optional<V> at = round == 0 ? std::nullopt : std::optional<V>(V(15, 15));
        for (size_t step = 0; step < rings.size(); ++step) {
            // The highest level that still has rings left is finished before a lower one begins.
            int top = -1;
            for (size_t i = 0; i < rings.size(); ++i)
                if (!done[i]) top = std::max(top, levels[i]);
            std::optional<size_t> expected;
            double best = INFINITY;
            for (size_t i = 0; i < rings.size(); ++i) {
                if (done[i] || levels[i] != top) continue;
                // Without a position there is no distance to compare, so the first remaining ring
                // of the top level is expected.
                if (!at) {
                    if (!expected) expected = i;
                } else if (order.dist(i, *at) < best || !expected) {
                    best = order.dist(i, *at);
                    expected = i;
                }
            }
            const std::optional<size_t> got = order.take(at);
            // Has to stop the test on a mismatch, because the result is dereferenced in the next
            // two lines.
            ASSERT_EQ(got, expected) << round << " " << step;
            done[*got] = 1;
            // Moves the tool to a different corner of the ring each time, so that the queries do
            // not all start from first points.
            at = rings[*got][step % 5];
        }
        EXPECT_FALSE(order.take(at).has_value());
        order.restart();
    }
}

// ---- Spatial indexes against plain scans ----

TEST(PathSpatialIndex, NearestPointsWithRemovalAndKeys) {
    const std::vector<V> points = gridPoints(3000, 50, 5);
    std::vector<size_t> keys(points.size());
    // 7919 shares no factor with 1000, so over 3000 points each key from 0 to 999 occurs exactly
    // three times, in scattered order.
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = (i * 7919) % 1000;  // repeated keys
    PointIndex index(points, keys);
    std::vector<char> alive(points.size(), 1);
    std::mt19937 random(9);
    std::uniform_real_distribution<double> coordinate(-10, 60);
    for (int step = 0; step < 2500; ++step) {
        // Rounding puts the queries on the same grid as the points, which makes exact ties
        // frequent. The range goes 10 beyond the grid on each side to cover queries from outside.
        const V q(std::round(coordinate(random)), std::round(coordinate(random)));
        const std::optional<size_t> got = index.nearest(q);
        std::optional<size_t> expected;
        for (size_t i = 0; i < points.size(); ++i) {
            if (!alive[i]) continue;
            const double d = planarDistance(points[i], q);
            if (!expected || d < planarDistance(points[*expected], q) ||
                (d == planarDistance(points[*expected], q) && keys[i] < keys[*expected]))
                expected = i;
        }
        ASSERT_TRUE(got.has_value());
        // Two points can agree in both distance and key, and then either is a valid answer. So
        // these two values are compared and not the index.
        EXPECT_EQ(planarDistance(points[*got], q), planarDistance(points[*expected], q));
        EXPECT_EQ(keys[*got], keys[*expected]);
        // Removes the point the index returned, not the one the scan found, so that both continue
        // with the same set.
        index.remove(*got);
        alive[*got] = 0;
    }
    EXPECT_EQ(index.remaining(), 500u);
    index.restoreAll();
    EXPECT_EQ(index.remaining(), 3000u);
}

TEST(PathSpatialIndex, EdgeCrossingsAndInsideMatchTheScan) {
    std::mt19937 random(21);
    std::uniform_int_distribution<int> coordinate(0, 40);
    std::vector<std::vector<V>> rings;
    for (int r = 0; r < 12; ++r) {
        std::vector<V> ring;
        // Rings of 3 to 11 points with whole coordinates, often crossing themselves and each
        // other.
        for (int k = 0; k < 3 + r % 9; ++k) ring.emplace_back(coordinate(random), coordinate(random));
        rings.push_back(ring);
    }
    rings.push_back({V(1e-3, 0), V(1e-3 + 1e-9, 40)});  // a sliver
    const EdgeIndex index(rings);
    auto scanCrosses = [&](const V& a, const V& b) {
        for (const auto& ring : rings)
            for (size_t i = 0; i < ring.size(); ++i) {
                // The first edge runs from the last point to the first, which closes the ring.
                const V& e0 = ring[i == 0 ? ring.size() - 1 : i - 1];
                const V& e1 = ring[i];
                // Both segments must have their ends on opposite sides of the other, beyond a
                // margin of 1e-9. Touching an edge or running along it is not a crossing.
                const double s1 = cross(b - a, e0 - a), s2 = cross(b - a, e1 - a);
                const double t1 = cross(e1 - e0, a - e0), t2 = cross(e1 - e0, b - e0);
                if (((s1 > 1e-9 && s2 < -1e-9) || (s1 < -1e-9 && s2 > 1e-9)) &&
                    ((t1 > 1e-9 && t2 < -1e-9) || (t1 < -1e-9 && t2 > 1e-9)))
                    return true;
            }
        return false;
    };
    size_t crossings = 0, insides = 0;
    std::uniform_int_distribution<int> wide(-10, 50);
    for (int k = 0; k < 5000; ++k) {
        // Half steps in one coordinate mix queries that hit grid points exactly with others that
        // pass between them.
        const V a(wide(random) * 0.5, wide(random)), b(wide(random), wide(random) * 0.5);
        const bool crosses = scanCrosses(a, b);
        EXPECT_EQ(index.crosses(a, b), crosses) << a.x << "," << a.y << " " << b.x << "," << b.y;
        crossings += crosses;
        bool in = false;
        // A point is inside if an odd number of rings contain it. This makes an island within a
        // pocket count as outside.
        for (const auto& ring : rings) in ^= contains(ring, a);
        EXPECT_EQ(index.inside(a), in) << a.x << "," << a.y;
        insides += in;
    }
    // Makes sure that the comparison meant something: if almost all samples gave false, an index
    // that always says no could pass.
    EXPECT_GT(crossings, 1000u);
    EXPECT_GT(insides, 500u);
    EXPECT_FALSE(EdgeIndex({}).crosses(V(0, 0), V(1, 1)));
    EXPECT_FALSE(EdgeIndex({}).inside(V(0, 0)));
}

TEST(PathSpatialIndex, BoxesHoldingAPoint) {
    std::mt19937 random(4);
    std::uniform_int_distribution<int> coordinate(0, 100);
    std::vector<BoxIndex::Box> boxes;
    for (int i = 0; i < 500; ++i) {
        const double x = coordinate(random), y = coordinate(random);
        // The division is between integers, so the boxes have whole corners and sides of 0 to 25.
        // Queries often fall exactly on an edge, and a box may be a single point.
        boxes.push_back({x, y, x + coordinate(random) / 4, y + coordinate(random) / 4});
    }
    // The bounds of an empty point set are included so that the index has to treat such a box the
    // same way as the scan.
    boxes.push_back(BoxIndex::bounds({}));
    const BoxIndex index(boxes);
    for (int k = 0; k < 2000; ++k) {
        const V p(coordinate(random), coordinate(random));
        std::vector<size_t> expected;
        for (size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].minX <= p.x && p.x <= boxes[i].maxX && boxes[i].minY <= p.y && p.y <= boxes[i].maxY)
                expected.push_back(i);
        // Edges count as inside, and the indexes have to come back in ascending order, because the
        // scan collects them that way.
        EXPECT_EQ(index.holding(p), expected);
    }
}

}  // namespace
}  // namespace qv::AdvancedCAM
