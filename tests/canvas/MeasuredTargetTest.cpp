// The measured offset that typed distances and ΔX/ΔY ask for.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "canvas/MeasuredTarget.h"

namespace qv {
namespace {

TEST(MeasuredTarget, ChangedDeltasWinOverTheDistance) {
    // A negative distance is ignored when ΔX changed.
    EXPECT_EQ(measuredTarget(V(30, 40), -5, 31, 40), V(31, 40));
    EXPECT_EQ(measuredTarget(V(0, 0), 10, 10, 0), V(10, 0));
}

TEST(MeasuredTarget, ImpossibleDistancesAreRefused) {
    EXPECT_EQ(test::thrownMessage([] { measuredTarget(V(30, 40), -5, 30, 40); }), "Odległość nie może być ujemna.");
    EXPECT_EQ(test::thrownMessage([] { measuredTarget(V(0, 0), 10, 0, 0); }),
              "Punkty pokrywają się — wpisz ΔX i ΔY zamiast odległości.");
}

}  // namespace
}  // namespace qv
