// Geometry: flattening and reading kernel records, offsets, pockets and Booleans as CAMError-throwing
// calls, cancellation, and an independent check of offsets against GEOS (python3-shapely).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/CAMError.h"
#include "document/NumberText.h"
#include "geometry/Geometry.h"
#include "geometry/GeometryTestSupport.h"
#include "geometry/ShapelyOracle.h"

namespace qv::test {
namespace {

using Geometry::Rings;

// The kernel's limits reach the user naming the limit and what brings the work under it: too many rings in
// one input, a result of too many rings, a pocket of too many passes.
TEST(Geometry, KernelLimitsNameTheirLimit) {
    // The triangles have legs of 1 and start 2 apart, so none touch and each stays a ring of its
    // own. With 100,001 of them the input is one ring over the kernel's limit of 100,000.
    Rings triangles;
    for (int i = 0; i < 100001; ++i) triangles.push_back({V(i * 2.0, 0), V(i * 2.0 + 1, 0), V(i * 2.0, 1)});
    EXPECT_EQ(thrownMessage([&] { Geometry::offset(triangles, -0.01); }), std::string(Geometry::inputLimitMessage));
    // Two sets of 60,000 apart: their union holds 120,000 rings.
    Rings first(triangles.begin(), triangles.begin() + 60000), second;
    // Each copy moves up by 2 while a triangle is only 1 high, so the two sets cannot merge.
    // Either set alone is within the ring limit, so the refusal has to come from the result.
    for (const auto& ring : first) second.push_back({ring[0] + V(0, 2), ring[1] + V(0, 2), ring[2] + V(0, 2)});
    EXPECT_EQ(thrownMessage([&] { Geometry::boolean(first, second); }), std::string(Geometry::resultLimitMessage));
    // The square has an inradius of 5, so steps of 0.0004 would need about 5 / 0.0004 = 12,500
    // passes, more than the 10,000 the kernel accepts as a pass limit.
    EXPECT_EQ(thrownMessage([] { Geometry::pocket({square(0, 0, 10)}, 0.0004, 0.0004, {}); }),
              std::string(Geometry::pocketPassLimitMessage));
}

TEST(Geometry, AreaIsSignedShoelace) {
    EXPECT_DOUBLE_EQ(Geometry::area(square(0, 0, 3)), 9);
    EXPECT_DOUBLE_EQ(Geometry::area(square(0, 0, 3, true)), -9);
    // Two points enclose nothing and give exactly zero rather than an error.
    EXPECT_EQ(Geometry::area({V(0, 0), V(5, 5)}), 0);
    GeometryRing ring{square(1, 1, 2, true), -1, 0, -1};
    EXPECT_DOUBLE_EQ(ring.area(), -4);
}

TEST(Geometry, InputFlattensAndChecksRings) {
    std::vector<V> closed = square(0, 0, 10);
    closed.push_back(V(1e-10, 0));  // repeats the first point within 1e-9
    const GeometryInput in = Geometry::input({closed, square(20, 0, 5)});
    // The offsets hold one entry more than there are rings. The fifth point of the first ring is
    // dropped, so the second ring starts at 4 and not at 5.
    EXPECT_EQ(in.offsets, (std::vector<int32_t>{0, 4, 8}));
    ASSERT_EQ(in.points.size(), 8u);
    EXPECT_EQ(in.points[4].x, 20);
    EXPECT_EQ(Geometry::input({}).offsets, std::vector<int32_t>{0});
    EXPECT_TRUE(Geometry::input({}).points.empty());

    const std::string open = "Nieprawidłowy lub otwarty kontur geometrii.";
    // Without its closing point this ring has only two points left.
    EXPECT_EQ(thrownMessage([] { Geometry::input({{V(0, 0), V(1, 0), V(0, 0)}}); }), open);
    // Ten million itself is refused here, although the C interface accepts a coordinate of exactly
    // that size.
    EXPECT_EQ(thrownMessage([] { Geometry::input({{V(0, 0), V(10000000, 0), V(0, 1)}}); }), open);
    EXPECT_EQ(thrownMessage([] { Geometry::input({{V(0, 0), V(1, 0), V(0, NAN)}}); }), open);
    // One such ring fits the limit of 2,000,000 points; given twice it makes 2,000,002.
    std::vector<V> big = circle(0, 0, 100, 1000001);
    EXPECT_EQ(thrownMessage([&] { Geometry::input({big, big}); }), std::string(Geometry::inputLimitMessage));
    // The check comes first: an oversized request never reaches the kernel.
    EXPECT_EQ(thrownMessage([&] { Geometry::offset({big, big}, 1); }), std::string(Geometry::inputLimitMessage));
}

// A record as the interface would allocate it, for the reader's own checks.
RCGeometryResult* record(std::vector<RCPoint> points, std::vector<int32_t> offsets, std::vector<int32_t> parents) {
    // Zeroed memory leaves failed at 0 and message null, so the record reads as a success unless a
    // test changes it. The arrays are not checked against each other, which lets tests build
    // inconsistent records. Geometry::read takes over ownership.
    auto* r = static_cast<RCGeometryResult*>(std::calloc(1, sizeof(RCGeometryResult)));
    // Each array gets its own malloc block, which is what lets a test below release levels by
    // itself.
    const auto copy = [](const auto& v) {
        using T = std::decay_t<decltype(v[0])>;
        auto* block = static_cast<T*>(std::malloc(v.size() * sizeof(T)));
        std::memcpy(block, v.data(), v.size() * sizeof(T));
        return block;
    };
    r->points = copy(points);
    r->offsets = copy(offsets);
    r->parents = copy(parents);
    r->depths = copy(std::vector<int32_t>(parents.size(), 0));
    // Level 3 differs from both zero and the -1 of plain offsets, so a reader that failed to copy
    // levels would be noticed.
    r->levels = copy(std::vector<int32_t>(parents.size(), 3));
    r->point_count = static_cast<int32_t>(points.size());
    r->path_count = static_cast<int32_t>(parents.size());
    return r;
}

TEST(Geometry, ReadTurnsRecordsIntoRingsAndFreesThem) {
    const std::vector<RCPoint> tri{{0, 0}, {1, 0}, {0, 1}, {5, 5}, {6, 5}, {5, 6}};
    const auto rings = Geometry::read(record(tri, {0, 3, 6}, {-1, 0}));
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(rings[1].points, (std::vector<V>{V(5, 5), V(6, 5), V(5, 6)}));
    EXPECT_EQ(rings[1].parent, 0);
    EXPECT_EQ(rings[1].level, 3);

    const std::string incomplete = "Niekompletny wynik silnika geometrii.";
    EXPECT_EQ(thrownMessage([] { Geometry::read(nullptr); }), "Brak pamięci dla wyniku geometrii.");
    // The offsets rise to 4, fall back to 3 and so end short of the six points.
    EXPECT_EQ(thrownMessage([&] { Geometry::read(record(tri, {0, 4, 3}, {-1, 0})); }), incomplete);
    // Ring 1 names itself as its parent, but a parent has to come earlier in the list.
    EXPECT_EQ(thrownMessage([&] { Geometry::read(record(tri, {0, 3, 6}, {-1, 1})); }), incomplete);
    EXPECT_EQ(thrownMessage([&] {
                  RCGeometryResult* r = record(tri, {0, 3, 6}, {-1, 0});
                  std::free(r->levels);
                  // The pointer must be cleared after the free, or the reader would see a dangling
                  // array instead of a missing one.
                  r->levels = nullptr;
                  Geometry::read(r);
              }),
              incomplete);
    EXPECT_EQ(thrownMessage([] {
                  auto* r = static_cast<RCGeometryResult*>(std::calloc(1, sizeof(RCGeometryResult)));
                  // A failure that carries no message still gets a general text.
                  r->failed = 1;
                  Geometry::read(r);
              }),
              "Błąd silnika geometrii.");
    // The null arrays are acceptable because path_count is 0, unlike in the two-ring record above
    // that lost its levels.
    auto* empty = static_cast<RCGeometryResult*>(std::calloc(1, sizeof(RCGeometryResult)));
    EXPECT_TRUE(Geometry::read(empty).empty());
}

TEST(Geometry, KernelFailuresBecomeCAMErrors) {
    EXPECT_EQ(thrownMessage([] { Geometry::pocket({square(0, 0, 10)}, 1, 2); }),
              "Krok kieszeni musi byc dodatni i nie wiekszy od promienia frezu.");
    EXPECT_EQ(thrownMessage([] { Geometry::boolean({square(0, 0, 10)}, {}, 7); }), "Nieznana operacja geometryczna.");
    EXPECT_EQ(thrownMessage([] { Geometry::offset({square(0, 0, 10)}, 200000); }),
              "Nieprawidlowe odsuniecie (maksymalnie 100000 mm).");
    // The last two points are 0.000001 apart: too far to count as repeated within 1e-9, yet both
    // snap to the same point of the 0.00001 grid, which leaves only two distinct points.
    EXPECT_EQ(thrownMessage([] { Geometry::offset({{V(0, 0), V(1, 0), V(1, 0.000001)}}, 1); }),
              "Kontur zapada sie na siatce 0.00001 mm.");
}

TEST(Geometry, PocketOfASquare) {
    const auto rings = Geometry::pocket({square(0, 0, 10)}, 1.5, 1.5);
    ASSERT_EQ(rings.size(), 3u);
    // The passes lie 1.5, 3 and 4.5 inside the outline, so the sides are 10 - 2 * 1.5 = 7, then 4
    // and 1. The next pass, at 6, would lie beyond the centre and is empty.
    const double sides[] = {7, 4, 1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rings[i].level, i);
        EXPECT_EQ(rings[i].depth, 0);
        EXPECT_NEAR(std::fabs(rings[i].area()), sides[i] * sides[i], 1e-9);
        for (const V& p : rings[i].points) {
            // The larger of the two axis distances from the centre is constant along a square's
            // boundary, so a vertex anywhere on a side passes, not just a corner.
            EXPECT_NEAR(std::max(std::fabs(p.x - 5), std::fabs(p.y - 5)), sides[i] / 2, 1e-9);
            EXPECT_EQ(p.z, 0);
        }
    }
}

TEST(Geometry, NestedContoursAreIslands) {
    // However the two contours are oriented, the inner one is an island of the pocket.
    for (bool cw : {false, true}) {
        const auto rings = Geometry::pocket({square(0, 0, 30), square(10, 10, 10, cw)}, 1, 1);
        ASSERT_GE(rings.size(), 2u);
        EXPECT_EQ(rings[0].depth, 0);
        EXPECT_EQ(rings[1].depth, 1);
        EXPECT_EQ(rings[1].parent, 0);
        // The first pass moves each side in by the radius: 30 - 2 * 1 = 28.
        EXPECT_NEAR(std::fabs(rings[0].area()), 28 * 28, 1e-9);
    }
    const auto united = Geometry::boolean({square(0, 0, 30), square(10, 10, 10)});
    ASSERT_EQ(united.size(), 2u);
    EXPECT_EQ(united[1].depth, 1);
    EXPECT_EQ(united[1].level, -1);
    // The inner square counts as a hole although both run counter-clockwise: 900 - 100 = 800.
    EXPECT_NEAR(std::fabs(united[0].area()) - std::fabs(united[1].area()), 800, 1e-9);
}

TEST(Geometry, CancellationStopsThePocketWithItsOwnError) {
    CAMCancellation cancelled;
    // Cancelling before the call keeps the outcome independent of timing. The run holds only a
    // pointer, so the token has to outlive it.
    cancelled.cancel();
    RunControl run;
    run.cancellation = &cancelled;
    EXPECT_EQ(thrownMessage([&] { Geometry::pocket({square(0, 0, 2000)}, 1, 1, run); }),
              "Obliczenia zostały anulowane.");
    // A token that is never cancelled must leave the result alone.
    const CAMCancellation quiet;
    EXPECT_EQ(Geometry::offset({square(0, 0, 10)}, -1, &quiet).size(), 1u);
}

// GEOS's buffer of the same region is the reference: area and boundary distance agree within the arc
// tolerance plus the input thinning.
TEST(GeometryOracle, OffsetsAgreeWithShapely) {
    // An L-shaped outline with a notch, a round hole and a slanted square island in it.
    Rings input{{V(0, 0), V(60, 0), V(60, 25), V(35, 25), V(35, 30), V(30, 30), V(30, 45), V(0, 45)},
                circle(15, 15, 7, 720),
                {V(15, 11), V(19, 15), V(15, 19), V(11, 15)}};
    // The deltas change the shape in different ways. At 2.5 the hole shrinks to a radius of 4.5
    // while the island's sides reach 2.83 + 2.5 = 5.33, so the hole closes. At -1.25 the island
    // survives, and at -4 it is gone.
    for (double delta : {2.5, -1.25, -4.0}) {
        const auto rings = Geometry::offset(input, delta);
        Rings ours;
        std::string depths = "[";
        for (const auto& r : rings) {
            ours.push_back(r.points);
            depths += std::to_string(r.depth) + ",";
        }
        depths += "]";
        // The script rebuilds our region in list order, adding rings of even depth and subtracting
        // odd ones, so a parent must precede its children. The reference uses 256 segments per
        // quarter circle, which keeps its own arc error small.
        const std::string script =
            "from shapely.geometry import Polygon\n"
            "from shapely.ops import unary_union\n"
            "def region(rings, depths):\n"
            "    r = None\n"
            "    for ring, d in zip(rings, depths):\n"
            "        p = Polygon(ring)\n"
            "        r = p if r is None else (r.difference(p) if d % 2 else r.union(p))\n"
            "    return r\n"
            "src = " + pythonRings(input) + "\n" +
            "base = Polygon(src[0]).difference(Polygon(src[1])).union(Polygon(src[2]))\n"
            "ref = base.buffer(" + formatGeneral(delta, 17) + ", 256)\n"
            "ours = region(" + pythonRings(ours) + ", " + depths + ")\n" +
            "print(ref.area, ours.area, ref.boundary.hausdorff_distance(ours.boundary), ref.length)\n";
        const std::optional<std::string> out = shapely(script);
        if (!out) GTEST_SKIP() << "GEOS oracle missing: /usr/bin/python3 cannot import shapely (python3-shapely)";
        double refArea = 0, ourArea = 0, distance = 1, perimeter = 0;
        ASSERT_EQ(std::sscanf(out->c_str(), "%lf %lf %lf %lf", &refArea, &ourArea, &distance, &perimeter), 4) << *out;
        // The tolerance gets a quarter more for thinning, and 0.00002 adds two grid steps for
        // rounding.
        const double allowed = Geometry::tolerance * 1.25 + 0.00002;
        EXPECT_LE(distance, allowed) << delta;
        // Shifting a boundary by at most a small distance changes the area by roughly its length
        // times that distance, so the area limit scales with the perimeter.
        EXPECT_NEAR(ourArea, refArea, perimeter * allowed) << delta;
    }
}

}  // namespace
}  // namespace qv::test
