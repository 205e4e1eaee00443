// Placing a mesh on the stock: orientation, down face, tilts, scale and translation.
#include "threed/MeshPlacement.h"

#include <gtest/gtest.h>

#include "threed/STLFile.h"
#include "threed/ThreeDTestSupport.h"
#include "threed/selftest/LayFlatSelfTest.h"

namespace qv {
namespace {

// Where a model point ends relative to the placed origin vertex: the mesh holds the origin and the point.
V placedPoint(const MeshPlacement& placement, V point) {
    const std::vector<Tri3> mesh = {{V(0, 0, 0), point, V(0, 0, 0)}};
    const auto placed = placement.apply(mesh);
    return placed[0].b - placed[0].a;
}

void expectNear(V actual, V expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
    EXPECT_NEAR(actual.z, expected.z, 1e-9);
}

TEST(MeshPlacement, UpAxesTurnWithoutMirroring) {
    const struct {
        const char* up;
        V expected;
    } cases[] = {{"Z", V(1, 2, 3)}, {"Y", V(3, 1, 2)}, {"X", V(2, 3, 1)}, {"-Z", V(1, -2, -3)}, {"y", V(1, 2, 3)}};
    for (const auto& c : cases) {
        MeshPlacement placement;
        placement.up = c.up;
        expectNear(placedPoint(placement, V(1, 2, 3)), c.expected);
    }
}

TEST(MeshPlacement, DownFaceAndTilts) {
    MeshPlacement placement;
    placement.down = V(0, 0, -1);
    expectNear(placedPoint(placement, V(1, 2, 3)), V(1, 2, 3));
    placement.down = V(0, 0, 1);
    expectNear(placedPoint(placement, V(1, 2, 3)), V(-1, 2, -3));
    placement.down = V(1, 0, 0);  // +X turned down: the model's -X points up
    expectNear(placedPoint(placement, V(1, 0, 0)), V(0, 0, -1));
    placement.up = "Y";  // ignored while down is set
    expectNear(placedPoint(placement, V(0, 1, 0)), V(0, 1, 0));

    MeshPlacement tilted;
    tilted.tiltX = 90;  // the side of larger y goes up
    expectNear(placedPoint(tilted, V(0, 1, 0)), V(0, 0, 1));
    tilted = MeshPlacement();
    tilted.tiltY = 90;  // the side of larger x goes down
    expectNear(placedPoint(tilted, V(1, 0, 0)), V(0, 0, -1));
    // No tilt: exactly the input, not a rotation by a rounded zero.
    const V exact(0.1, 0.2, 0.3);
    EXPECT_EQ(placedPoint(MeshPlacement(), exact), exact);
}

TEST(MeshPlacement, RotationTakesFromOntoTo) {
    const V from = V(1, 2, 2) * (1.0 / 3);
    const auto turn = MeshPlacement::rotation(from, V(0, 0, -1));
    expectNear(turn(from), V(0, 0, -1));
    expectNear(turn(V(0, 0, 0)), V(0, 0, 0));
    const V other = turn(V(2, -1, 0) * (1 / std::sqrt(5.0)));  // perpendicular stays perpendicular and unit
    EXPECT_NEAR(other.length3(), 1, 1e-12);
    EXPECT_NEAR(other.z, 0, 1e-12);
}

TEST(MeshPlacement, StepIsMovedScaledAndTurned) {
    const auto placed = MeshPlacement().apply(test::step());
    ASSERT_EQ(placed.size(), 24u);
    auto b = STLFile::bounds(placed);
    EXPECT_EQ(b.min, V(0, 0, -6));
    EXPECT_EQ(b.max, V(30, 30, 0));

    MeshPlacement big;
    big.scale = 2;
    big.up = "Y";
    big.x = 5;
    big.y = -3;
    big.top = -1;
    b = STLFile::bounds(big.apply(test::step()));
    EXPECT_DOUBLE_EQ(b.max.x - b.min.x, 12);
    EXPECT_DOUBLE_EQ(b.max.z - b.min.z, 60);
    EXPECT_DOUBLE_EQ(b.min.x, 5);
    EXPECT_DOUBLE_EQ(b.min.y, -3);
    EXPECT_DOUBLE_EQ(b.max.z, -1);
}

TEST(MeshPlacement, EqualityComparesEveryField) {
    MeshPlacement a, b;
    EXPECT_EQ(a, b);
    b.down = V(0, 0, -1);
    EXPECT_NE(a, b);
    a.down = V(0, 0, -1);
    EXPECT_EQ(a, b);
    a.tiltY = 1e-9;
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace qv
