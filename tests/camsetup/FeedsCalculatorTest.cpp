// Tests of the feeds and speeds formula.
#include <gtest/gtest.h>

#include "camsetup/FeedsCalculator.h"

namespace qv::test {
namespace {

TEST(FeedsCalculator, SoftwoodChipTable) {
    // The ends level off: 0.5 gives the same chip as 1, and 20 the same as 16. In between, 7 gives
    // 0.135, just under 0.02 per unit of diameter.
    const std::pair<double, double> cases[] = {{0.5, 0.02}, {1, 0.02}, {2, 0.04}, {5, 0.10},
                                               {7, 0.135}, {16, 0.25}, {20, 0.25}};
    for (const auto& [diameter, chip] : cases) EXPECT_NEAR(FeedsCalculator::softwoodChip(diameter), chip, 1e-12) << diameter;
}

TEST(FeedsCalculator, FeedAndTheLimitedSpeed) {
    // 24000 × 2 × 0.12 = 5760 stays below the 10000 limit, so the requested speed is kept; plunge
    // is a third of the feed.
    const FeedsResult free = FeedsCalculator::compute(6, 2, WoodMaterial::softwood, 24000, 10000);
    EXPECT_EQ(free.feed, 5760);
    EXPECT_EQ(free.rpm, 24000);
    EXPECT_EQ(free.plunge, 1920);
    EXPECT_EQ(free.depth, 6);
    EXPECT_FALSE(free.limited);

    // Keeping the 0.12 chip under a limit of 3000 lowers the speed to 3000 / (2 × 0.12) = 12500.
    const FeedsResult limited = FeedsCalculator::compute(6, 2, WoodMaterial::softwood, 24000, 3000);
    EXPECT_EQ(limited.rpm, 12500);
    EXPECT_LE(limited.feed, 3000);
    EXPECT_TRUE(limited.limited);

    // Keeping the chip would need about 417 rpm, but the speed stops at 8000, so the feed alone
    // drops to 100.
    const FeedsResult floor = FeedsCalculator::compute(6, 2, WoodMaterial::softwood, 24000, 100);
    EXPECT_EQ(floor.rpm, 8000);
    EXPECT_EQ(floor.feed, 100);
    EXPECT_TRUE(floor.limited);
}

TEST(FeedsCalculator, MaterialsAndDepthPerPass) {
    EXPECT_EQ(FeedsCalculator::compute(0.1, 2, WoodMaterial::aluminium, 24000, 3000).depth, 0.1);
    // Hardwood takes 0.8 of softwood's 0.12 chip.
    EXPECT_NEAR(FeedsCalculator::compute(6, 2, WoodMaterial::hardwood, 10000, 1e6).chip, 0.096, 1e-12);
    EXPECT_EQ(FeedsCalculator::compute(6, 2, WoodMaterial::plywood, 10000, 1e6).depth, 4.5);
    EXPECT_FALSE(woodMaterial(0));
    EXPECT_FALSE(woodMaterial(7));
    EXPECT_EQ(woodMaterial(3), WoodMaterial::mdf);
    EXPECT_EQ(materialName(WoodMaterial::acrylic), "pleksi / plastik");
    EXPECT_EQ(allWoodMaterials().back(), WoodMaterial::aluminium);
}

}  // namespace
}  // namespace qv::test
