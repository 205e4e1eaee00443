// V-carve settings: defaults, range checks with their messages, cone depth.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "TestSupport.h"
#include "camsetup/VCarveSettings.h"

namespace qv {
namespace {

using test::thrownMessage;

// The brace list sets the fields by position, in the order tool, angle, diameter, maxDepth,
// stepDown, step, feed, plunge, spindle, clearance, so reordering the struct's fields breaks this
// comparison. An empty string from thrownMessage means that validate() threw nothing.
TEST(VCarveSettings, DefaultsAreValid) {
    const VCarveSettings s;
    EXPECT_EQ(s, (VCarveSettings{5, 90, 6, 0, 0, 0.1, 500, 100, 24000, 5}));
    EXPECT_EQ(thrownMessage([&] { s.validate(); }), "");
}

// Each case expects one whole message, and some break two rules at once to pin which is reported:
// an infinite feed with a 5° angle gives the number message, a step of 2.0001 with tool -1 the
// size message, and a zero clearance with a spindle of 1e9 the "must be positive" message.
TEST(VCarveSettings, ValidationNamesTheFirstFailingRule) {
    const std::string numbers = "Parametry V-carvingu muszą być liczbami.";
    const std::string angle = "Kąt freza V: od 10° do 170°.";
    const std::string sizes = "Średnica > 0, głębokość i zejście ≥ 0, krok od 0,01 do 2 mm.";
    const std::string feeds = "Posuwy, obroty i wysokość bezpieczna muszą być dodatnie.";
    const std::string large = "Średnica, głębokość i zejście muszą być mniejsze niż 100 mm.";
    const std::string fast = "Posuwy i obroty najwyżej 100 000, wysokość bezpieczna mniejsza niż 500 mm.";
    const std::string tool = "Numer narzędzia: liczba całkowita od 0 do 9999.";
    // Ordered comparisons with NaN are false, so a check written as "refuse if below or above"
    // would let it through; non-finite values therefore have a rule of their own.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::function<void(VCarveSettings&)> edit;
        std::string message;
    };
    // The limits differ in kind: angles of exactly 10 and 170 and a feed of exactly 100000 pass,
    // while a diameter or depth of exactly 100 and a clearance of exactly 500 are refused.
    const Case cases[] = {
        {[&](auto& s) { s.clearance = nan; }, numbers},
        {[&](auto& s) { s.feed = inf; s.angle = 5; }, numbers},
        {[](auto& s) { s.angle = 5; }, angle},
        {[](auto& s) { s.angle = 170.0001; s.step = 9; }, angle},
        {[](auto& s) { s.angle = 10; }, ""},
        {[](auto& s) { s.angle = 170; }, ""},
        {[](auto& s) { s.diameter = 0; }, sizes},
        {[](auto& s) { s.diameter = 100; }, large},
        {[](auto& s) { s.diameter = 1e-300; }, sizes},
        {[](auto& s) { s.diameter = 0.00000004; }, sizes},
        {[](auto& s) { s.diameter = 0.0000001; }, ""},
        {[](auto& s) { s.maxDepth = -0.001; }, sizes},
        {[](auto& s) { s.maxDepth = 100; }, large},
        {[](auto& s) { s.stepDown = 150; }, large},
        {[](auto& s) { s.stepDown = -1; }, sizes},
        {[](auto& s) { s.step = 0.0099; }, sizes},
        {[](auto& s) { s.step = 2.0001; s.tool = -1; }, sizes},
        {[](auto& s) { s.step = 0.01; s.maxDepth = 99.9; s.stepDown = 99.9; }, ""},
        {[](auto& s) { s.feed = 0; }, feeds},
        {[](auto& s) { s.plunge = 100000.5; }, fast},
        {[](auto& s) { s.feed = 1e-9; }, feeds},
        {[](auto& s) { s.plunge = 0.001; }, feeds},  // posted in inches as F0
        {[](auto& s) { s.plunge = 1e-300; }, feeds},
        {[](auto& s) { s.spindle = 1e-9; }, feeds},
        {[](auto& s) { s.spindle = 1e9; }, fast},
        {[](auto& s) { s.spindle = -1; }, feeds},
        {[](auto& s) { s.clearance = 500; }, fast},
        {[](auto& s) { s.clearance = 0; s.spindle = 1e9; }, feeds},
        {[](auto& s) { s.tool = 10000; }, tool},
        {[](auto& s) { s.tool = 1000000000000; }, tool},
        {[](auto& s) { s.tool = -1; }, tool},
        {[](auto& s) { s.tool = 0; s.feed = 100000; s.clearance = 499.9; }, ""},
        // Values judged as G-code writes them: a clearance written as Z0 (above the stock top at 0), a
        // spindle that turns no spindle, a depth limit or step-down written as no step.
        {[](auto& s) { s.clearance = 1e-310; }, feeds},
        {[](auto& s) { s.clearance = 0.002; }, feeds},
        {[](auto& s) { s.clearance = 0.003; }, ""},
        {[](auto& s) { s.spindle = 1e-7; }, feeds},
        {[](auto& s) { s.spindle = 0.4; }, feeds},
        {[](auto& s) { s.spindle = 1; }, ""},
        {[](auto& s) { s.maxDepth = 1e-300; }, sizes},
        {[](auto& s) { s.stepDown = 0.001; }, sizes},
        {[](auto& s) { s.maxDepth = s.stepDown = 0.003; }, ""},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        // Fresh defaults for every case keep an earlier edit from causing a later refusal.
        VCarveSettings s;
        cases[k].edit(s);
        EXPECT_EQ(thrownMessage([&] { s.validate(); }), cases[k].message) << "case " << k;
    }
}

TEST(VCarveSettings, DepthLimitIsTheConeOrTheMaximumDepth) {
    VCarveSettings s;
    s.diameter = 3;
    // The default angle is 90°, so the half angle is 45° and its tangent 1: the cone is as deep as
    // its radius, 3 / 2 = 1.5.
    EXPECT_NEAR(s.halfTan(), 1, 1e-12);
    EXPECT_NEAR(s.depthLimit(), 1.5, 1e-9);
    s.maxDepth = 1;
    EXPECT_DOUBLE_EQ(s.depthLimit(), 1);
    // A maximum deeper than the cone does not extend it: the smaller of 2 and 1.5 wins.
    s.maxDepth = 2;
    EXPECT_NEAR(s.depthLimit(), 1.5, 1e-9);
    // The reset returns maxDepth to 0, which sets no limit; a leftover 2 would cap the result
    // below.
    s = VCarveSettings{};
    s.angle = 60;
    s.diameter = 12;
    // Radius 6 over the tangent of 30°, half of the 60° angle, is about 10.39.
    EXPECT_NEAR(s.depthLimit(), 6 / std::tan(M_PI / 6), 1e-9);
}

}  // namespace
}  // namespace qv
