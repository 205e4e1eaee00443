// The drafting engine's typed sizes, live sizes, ghost outlines and size texts for every drawing tool
// (the click rules and refusals are the drafting self-test suite's).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "canvas/DraftEngine.h"
#include "document/DisplayUnit.h"
#include "platform/CAMError.h"
#include "platform/LanguageScope.h"
#include "platform/Loc.h"

namespace qv {
namespace {

// Tests the drafting engine without a session: a tool is chosen, points are clicked, the cursor is
// set, and the live sizes, ghost outline, size text or typed commit are read back. Clicked points
// collect in anchors, and preview and dimensions combine them with the cursor and any typedSizes.
// A finishing click or a typed commit ends the figure and clears the typed sizes. Coordinates are
// in millimetres, and the display unit is fixed for each test because the texts depend on it.
struct DraftFixture : ::testing::Test {
    void SetUp() override { DisplayUnit::setTestOverride(DisplayUnit::mm); }
    void TearDown() override { DisplayUnit::setTestOverride(std::nullopt); }

    // The engine in the tool with one clicked point and the cursor at c.
    static DraftEngine staged(DraftMode mode, V first, std::optional<V> c) {
        DraftEngine engine(mode);
        // The click comes first and the cursor is assigned afterwards, so the figure has one
        // anchor and exactly the given cursor, whatever the click did to it.
        engine.click(first);
        engine.cursor = c;
        return engine;
    }
};

// For computed coordinates, where rounding is expected; points that should pass through unchanged
// are compared exactly instead.
void expectNear(const V& p, double x, double y) {
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
}

TEST_F(DraftFixture, LiveSizesFollowTheCursor) {
    // From (1, 1) to (4, 5) is 3 across, 4 up and 5 in a straight line. A rectangle from its
    // centre doubles both sides to 6 and 8, a circle from its centre takes 5 as its radius, and
    // the two-point circle takes it as its diameter. A hexagon's side equals its radius.
    const struct {
        DraftMode mode;
        std::vector<double> live;
        std::string text;
    } cases[] = {
        {DraftMode::rectangle, {3, 4}, "Szerokość: 3  •  Wysokość: 4"},
        {DraftMode::centreRectangle, {6, 8}, "Szerokość: 6  •  Wysokość: 8"},
        {DraftMode::circle, {10}, "Średnica: 10  •  Promień: 5"},
        {DraftMode::circle2, {5}, "Średnica: 5"},
        {DraftMode::polygon, {5}, "6 boków  •  promień: 5  •  bok: 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode.rawValue());
        const DraftEngine engine = staged(c.mode, V(1, 1), V(4, 5));
        ASSERT_TRUE(engine.typedLive());
        // The sizes must agree in number before the loop indexes both lists.
        ASSERT_EQ(engine.typedLive()->size(), c.live.size());
        for (size_t i = 0; i < c.live.size(); ++i) EXPECT_NEAR((*engine.typedLive())[i], c.live[i], 1e-12);
        EXPECT_EQ(engine.dimensions(), c.text);
    }
    // Moving has no size to type, and without a cursor there is nothing to measure, so the text is
    // empty as well.
    EXPECT_FALSE(staged(DraftMode::move, V(1, 1), V(4, 5)).typedLive());
    EXPECT_FALSE(staged(DraftMode::rectangle, V(1, 1), std::nullopt).typedLive());
    EXPECT_EQ(staged(DraftMode::rectangle, V(1, 1), std::nullopt).dimensions(), "");
}

// The polygon's live text counts its sides in the form the interface language gives the number.
TEST_F(DraftFixture, PolygonSidesTakeThePluralFormOfTheLanguage) {
    // The form does not follow from size alone: in Polish 22 takes the same form as 3, while 21
    // goes with 5. Czech and Ukrainian also need separate forms for small and larger counts.
    const struct {
        const char* code;
        int sides;
        const char* count;  // the text before the first separator
        const char* radius;
    } cases[] = {
        {"pl", 3, "3 boki", "promień: 10"},   {"pl", 5, "5 boków", "promień: 10"},
        {"pl", 22, "22 boki", "promień: 10"}, {"pl", 21, "21 boków", "promień: 10"},
        {"en", 3, "3 sides", "radius: 10"},   {"de", 5, "5 Seiten", "Radius: 10"},
        {"cs", 3, "3 strany", "poloměr: 10"}, {"cs", 5, "5 stran", "poloměr: 10"},
        {"uk", 22, "22 сторони", "радіус: 10"}, {"uk", 5, "5 сторін", "радіус: 10"},
        {"fr", 3, "3 côtés", "rayon : 10"},  {"zh", 22, "22 条边", "半径：10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.sides));
        // The cursor is 10 from the centre, so the radius reads 10 whatever the number of sides.
        DraftEngine engine = staged(DraftMode::polygon, V(0, 0), V(0, 10));
        engine.polygonSides = c.sides;
        const test::LanguageScope language(c.code);
        // The engine composes its text with the numbers already in it, and Loc::t translates the
        // finished string, so the translation must cope with varying counts. The language scope
        // has to be alive at this point.
        const std::string shown = Loc::t(engine.dimensions());
        EXPECT_EQ(shown.substr(0, shown.find("  •  ")), c.count) << shown;
        // Looking for the radius between two separators checks the whole entry, so a longer number
        // that starts with 10 would not pass.
        EXPECT_NE(shown.find(std::string("  •  ") + c.radius + "  •  "), std::string::npos) << shown;
    }
}

TEST_F(DraftFixture, SizeTextsOfTheOtherTools) {
    // A displacement keeps its sign: from x 1 to x -2 is -3. The chord and the measured distance
    // below are plain lengths, 5 for steps of 3 and 4.
    EXPECT_EQ(staged(DraftMode::move, V(1, 1), V(-2, 5)).dimensions(), "Przesunięcie X: -3  •  Y: 4");
    EXPECT_EQ(staged(DraftMode::arc3, V(1, 1), V(4, 5)).dimensions(), "Cięciwa: 5");
    EXPECT_EQ(staged(DraftMode::measure, V(1, 1), V(4, 5)).dimensions(),
              "Odległość XY: 5  •  ΔX: 3  •  ΔY: 4  •  Kąt: 53.13010235°");
    DraftEngine line(DraftMode::polyline);
    line.click(V(0, 0));
    line.click(V(3, 0));
    line.cursor = V(3, 4);
    // The count covers clicked points and leaves out the cursor, while the segment runs from the
    // last clicked point (3, 0) to the cursor at (3, 4).
    EXPECT_EQ(line.dimensions(), "Punkty: 2  •  Odcinek: 4");
    DraftEngine arc(DraftMode::arc3);
    arc.click(V(0, 0));
    arc.click(V(10, 0));
    arc.cursor = V(5, 5);
    // With both ends clicked the chord is fixed, so the text names the next step instead of a
    // size.
    EXPECT_EQ(arc.dimensions(), "Łuk przez wskazany punkt");
    EXPECT_EQ(staged(DraftMode::circle, V(0, 0), V(3, 4)).dimensions(), "Średnica: 10  •  Promień: 5");
    DisplayUnit::setTestOverride(DisplayUnit::inch);
    // Geometry stays in millimetres and just the text is converted: 25.4 mm reads as 1.
    EXPECT_EQ(staged(DraftMode::circle2, V(0, 0), V(25.4, 0)).dimensions(), "Średnica: 1");
}

TEST_F(DraftFixture, GhostOutlines) {
    // The cursor is 3 across and 2 down from the centre (10, 10), so the box runs from (7, 8) to
    // (13, 12). Five points, because a closed outline repeats its first one.
    const auto centred = staged(DraftMode::centreRectangle, V(10, 10), V(13, 8)).preview();
    ASSERT_EQ(centred.size(), 5u);
    expectNear(centred[0], 7, 8);
    expectNear(centred[2], 13, 12);
    EXPECT_EQ(centred[4], centred[0]);

    const auto twoPoint = staged(DraftMode::circle2, V(0, 0), V(10, 0)).preview();
    // The circle is drawn in 96 steps plus the closing point. Its centre is (5, 0), so index 0
    // lies at (10, 0) and index 48, half a turn on, at (0, 0).
    ASSERT_EQ(twoPoint.size(), 97u);
    expectNear(twoPoint[0], 10, 0);
    expectNear(twoPoint[48], 0, 0);

    const auto hexagon = staged(DraftMode::polygon, V(0, 0), V(0, 10)).preview();
    ASSERT_EQ(hexagon.size(), 7u);
    // The first corner points at the cursor, so the cursor sets both the size and the rotation.
    expectNear(hexagon[0], 0, 10);
    EXPECT_EQ(hexagon[6], hexagon[0]);

    EXPECT_EQ(staged(DraftMode::move, V(1, 1), V(2, 2)).preview(), (std::vector<V>{V(1, 1), V(2, 2)}));

    DraftEngine arc(DraftMode::arc3);
    arc.click(V(0, 0));
    arc.cursor = V(5, 5);
    // With one end clicked there is no arc yet, so the ghost is a straight line to the cursor.
    EXPECT_EQ(arc.preview().size(), 2u);
    arc.click(V(10, 0));
    // Set again after the second click, so that the preview bends through this point whatever the
    // click left in cursor.
    arc.cursor = V(5, 5);
    const auto bow = arc.preview();
    ASSERT_GT(bow.size(), 3u);
    expectNear(bow.front(), 0, 0);
    expectNear(bow.back(), 10, 0);
    double top = 0;
    for (const V& p : bow) {
        EXPECT_NEAR(std::hypot(p.x - 5, p.y), 5, 1e-9);  // on the half circle through (5, 5)
        top = std::max(top, p.y);
    }
    // The samples lie on the circle but need not include its highest point, hence the wider
    // tolerance than for the radius.
    EXPECT_NEAR(top, 5, 0.01);
    arc.cursor = V(20, 0);  // collinear: the chord
    EXPECT_EQ(arc.preview(), (std::vector<V>{V(0, 0), V(10, 0)}));

    DraftEngine line(DraftMode::polyline);
    line.click(V(0, 0));
    line.click(V(5, 0));
    line.cursor = V(5, 5);
    EXPECT_EQ(line.preview(), (std::vector<V>{V(0, 0), V(5, 0), V(5, 5)}));
    line.cursor.reset();
    // Without a cursor the ghost stops at the last clicked point.
    EXPECT_EQ(line.preview(), (std::vector<V>{V(0, 0), V(5, 0)}));
}

TEST_F(DraftFixture, TypedSizesBuildFiguresFromTheFirstPoint) {
    {
        DraftEngine engine = staged(DraftMode::centreRectangle, V(10, 10), V(50, 50));
        // The third value has no size to fill and is ignored. Half of 6 and half of 4 are taken
        // from the centre (10, 10), giving the origin (7, 8); the cursor at (50, 50) has no
        // influence on the size.
        const auto command = engine.commitTyped({6, 4, 99});
        ASSERT_TRUE(command && command->as<DraftCommand::Rectangle>());
        expectNear(command->as<DraftCommand::Rectangle>()->origin, 7, 8);
        // A typed commit finishes the figure, so the next click starts a new one.
        EXPECT_TRUE(engine.anchors.empty());
        EXPECT_EQ(engine.cursor, V(50, 50)) << "the cursor stays";
    }
    {
        DraftEngine engine = staged(DraftMode::circle, V(10, 10), V(50, 50));
        const auto command = engine.commitTyped({8});
        ASSERT_TRUE(command && command->as<DraftCommand::Circle>());
        EXPECT_EQ(command->as<DraftCommand::Circle>()->center, V(10, 10));
        EXPECT_EQ(command->as<DraftCommand::Circle>()->diameter, 8);
    }
    {
        // The first point is one end of the diameter, the other towards the cursor.
        DraftEngine engine = staged(DraftMode::circle2, V(10, 10), V(10, 0));
        const auto command = engine.commitTyped({8});
        ASSERT_TRUE(command && command->as<DraftCommand::Circle>());
        // The cursor lies straight below the first point, so the centre is half the diameter down:
        // 10 - 4 = 6.
        expectNear(command->as<DraftCommand::Circle>()->center, 10, 6);
        // A cursor on the first point gives no direction, and the circle then extends along +x,
        // with its centre at 10 + 4 = 14.
        DraftEngine still = staged(DraftMode::circle2, V(10, 10), V(10, 10));
        expectNear(still.commitTyped({8})->as<DraftCommand::Circle>()->center, 14, 10);
    }
    {
        DraftEngine engine = staged(DraftMode::polygon, V(0, 0), std::nullopt);
        engine.polygonSides = 4;
        const auto command = engine.commitTyped({10});
        ASSERT_TRUE(command && command->as<DraftCommand::Polyline>());
        const auto& square = *command->as<DraftCommand::Polyline>();
        EXPECT_TRUE(square.closed);
        ASSERT_EQ(square.points.size(), 4u);
        // The typed 10 is the distance from centre to corner, so along the diagonal each
        // coordinate is 10 / √2, about 7.07.
        expectNear(square.points[0], 10 / std::sqrt(2.0), 10 / std::sqrt(2.0));  // towards (1, 1) without a cursor
    }
    {
        DraftEngine engine = staged(DraftMode::rectangle, V(0, 0), V(5, 0));
        const auto command = engine.commitTyped({3, 2});
        // A cursor level with the corner counts as the positive side.
        expectNear(command->as<DraftCommand::Rectangle>()->origin, 0, 0);
    }
    {
        DraftEngine engine = staged(DraftMode::move, V(0, 0), V(5, 5));
        // A move takes no typed sizes, so nothing is built and the clicked point is kept for the
        // user to go on with.
        EXPECT_FALSE(engine.commitTyped({3}));
        EXPECT_EQ(engine.anchors.size(), 1u);
    }
}

// The smallest box around points.
std::array<double, 4> box(const std::vector<V>& points) {
    // The limits start inverted so that the first point replaces them; an empty list would return
    // them as they are.
    std::array<double, 4> b{1e300, 1e300, -1e300, -1e300};
    for (const V& p : points) b = {std::min(b[0], p.x), std::min(b[1], p.y), std::max(b[2], p.x), std::max(b[3], p.y)};
    return b;
}

// The box around the figure a command makes.
std::array<double, 4> box(const DraftCommand& command) {
    if (const auto* r = command.as<DraftCommand::Rectangle>())
        return {r->origin.x, r->origin.y, r->origin.x + r->width, r->origin.y + r->height};
    // A command stores the centre and the full diameter, so half of it goes to each side.
    if (const auto* c = command.as<DraftCommand::Circle>())
        return {c->center.x - c->diameter / 2, c->center.y - c->diameter / 2, c->center.x + c->diameter / 2,
                c->center.y + c->diameter / 2};
    // Whatever is neither a rectangle nor a circle is taken to be a polyline without a check, so
    // other kinds of command must not be passed in.
    return box(command.as<DraftCommand::Polyline>()->points);
}

TEST_F(DraftFixture, TypedSizesReplaceThePointersInTheGhostAndTheTexts) {
    const std::optional<double> none;
    // Typed numbers give the length and the cursor still gives the side: with the cursor at (-4,
    // -5), 100 and 60 reach from 1 down to -99 and -59. An empty or zero size leaves the live one,
    // so width 0 still shows 3. From the centre (10, 10), 30 by 10 spreads 15 and 5 each way.
    const struct {
        DraftMode mode;
        V first, cursor;
        std::array<std::optional<double>, 2> typed;
        std::string text;
        std::array<double, 4> ghost;  // the ghost outline's box
    } cases[] = {
        {DraftMode::rectangle, V(1, 1), V(4, 5), {100, none}, "Szerokość: 100  •  Wysokość: 4", {1, 1, 101, 5}},
        {DraftMode::rectangle, V(1, 1), V(-4, -5), {100, 60}, "Szerokość: 100  •  Wysokość: 60", {-99, -59, 1, 1}},
        {DraftMode::rectangle, V(1, 1), V(4, 5), {none, 60}, "Szerokość: 3  •  Wysokość: 60", {1, 1, 4, 61}},
        {DraftMode::rectangle, V(1, 1), V(4, 5), {0, none}, "Szerokość: 3  •  Wysokość: 4", {1, 1, 4, 5}},
        {DraftMode::centreRectangle, V(10, 10), V(13, 8), {30, 10}, "Szerokość: 30  •  Wysokość: 10", {-5, 5, 25, 15}},
        {DraftMode::circle, V(0, 0), V(3, 4), {40, none}, "Średnica: 40  •  Promień: 20", {-20, -20, 20, 20}},
        {DraftMode::circle2, V(0, 0), V(0, 5), {40, none}, "Średnica: 40", {-20, 0, 20, 40}},
        {DraftMode::polygon, V(0, 0), V(0, 5), {10, none}, "6 boków  •  promień: 10  •  bok: 10",
         {-10 * std::sqrt(3.0) / 2, -10, 10 * std::sqrt(3.0) / 2, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DraftEngine engine = staged(c.mode, c.first, c.cursor);
        // Set after the figure has its first point, as when the user types into the fields during
        // drawing.
        engine.typedSizes = c.typed;
        EXPECT_EQ(engine.dimensions(), c.text);
        const std::array<double, 4> ghost = box(engine.preview());
        // Circles pass this tolerance although they are sampled, because 96 even steps include the
        // four outermost points.
        for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(ghost[i], c.ghost[i], 1e-9) << i;
        // What the ghost shows is what Enter makes from the fields: typed sizes, the others live.
        std::vector<double> values = *engine.typedLive();
        // Builds the list that the fields would hand over: a typed size above zero wins, and
        // otherwise the live one stays, so the made figure can be compared with the same box as
        // the ghost.
        for (size_t i = 0; i < values.size(); ++i)
            if (c.typed[i] && *c.typed[i] > 0) values[i] = *c.typed[i];
        const auto command = engine.commitTyped(values);
        ASSERT_TRUE(command);
        const std::array<double, 4> made = box(*command);
        for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(made[i], c.ghost[i], 1e-9) << i;
        EXPECT_EQ(engine.typedSizes, (std::array<std::optional<double>, 2>{})) << "the figure is done";
    }
}

TEST_F(DraftFixture, TypedSizesLastOneFigure) {
    // The default-constructed array holds two empty sizes, the state expected whenever a figure
    // ends.
    const std::array<std::optional<double>, 2> typed{40, 20}, cleared{};
    DraftEngine engine = staged(DraftMode::rectangle, V(0, 0), V(5, 5));
    engine.typedSizes = typed;
    engine.click(V(7, 9));  // the clicked corner finishes the figure
    EXPECT_EQ(engine.typedSizes, cleared);
    // Starts a second figure, since the click before it closed the first.
    engine.click(V(0, 0));
    engine.typedSizes = typed;
    // The corner (0, 5) has the same x as the first point, so the rectangle would have no width.
    // The refusal must leave the typed sizes alone, so that they still apply to the next attempt.
    EXPECT_THROW(engine.click(V(0, 5)), CAMError);  // refused: nothing changes
    EXPECT_EQ(engine.typedSizes, typed);
    engine.begin(DraftMode::rectangle);
    // Choosing a tool clears the sizes even when it is the same tool again.
    EXPECT_EQ(engine.typedSizes, cleared);
}

TEST_F(DraftFixture, ToolTablesAndTypedLabels) {
    // Adding a tool means raising this number; the loop then also requires a raw value that
    // converts back to the same mode, a title and an instruction.
    EXPECT_EQ(DraftMode::allCases().size(), 18u);
    for (DraftMode mode : DraftMode::allCases()) {
        EXPECT_EQ(DraftMode::fromRawValue(mode.rawValue()), mode);
        EXPECT_FALSE(mode.title().empty());
        EXPECT_FALSE(mode.instruction().empty());
    }
    // The labels depend on the tool alone and are available before the first click. An empty list
    // means that the tool has no sizes to type.
    EXPECT_EQ(DraftEngine(DraftMode::rectangle).typedLabels(), (std::vector<std::string>{"Szerokość", "Wysokość"}));
    EXPECT_EQ(DraftEngine(DraftMode::circleTangent).typedLabels(), (std::vector<std::string>{"Promień"}));
    EXPECT_TRUE(DraftEngine(DraftMode::polyline).typedLabels().empty());
    DraftEngine engine(DraftMode::polygon);
    // Nine differs from the starting count of six, so the check below cannot pass on a reset
    // value.
    engine.polygonSides = 9;
    engine.begin(DraftMode::circle);
    EXPECT_EQ(engine.polygonSides, 9) << "a new tool keeps the side count";
}

}  // namespace
}  // namespace qv
