// Tests of the flip frame: its outline, the refusals, the target layer kept, and mirroring side B.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "document/ObjectBounds.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "generators/FlipFrame.h"
#include "platform/LanguageScope.h"
#include "sketch/ShapeDimensions.h"

namespace qv::test {
namespace {

TEST(FlipFrame, OutlinePointsAndPlainRectangles) {
    const V lo(10, 20), hi(310, 220);
    // The point count of the default toothed outline is pinned, so a change to a default or to the
    // tooth layout shows up here.
    EXPECT_EQ(flipFrameOutline(lo, hi, FlipFrameSettings()).size(), 48u);
    FlipFrameSettings plain;
    plain.divisions = 0;
    const auto rectangle = flipFrameOutline(lo, hi, plain);
    ASSERT_EQ(rectangle.size(), 4u);
    // Each side lies 3 outside the part: 10 - 3 = 7 and 20 - 3 = 17 at the low corner, 310 + 3 =
    // 313 and 220 + 3 = 223 at the high one. Indexes 0 and 2 also fix where the list starts and
    // that the opposite corner comes two points later.
    EXPECT_EQ(rectangle[0], V(7, 17));
    EXPECT_EQ(rectangle[2], V(313, 223));
    FlipFrameSettings flat;
    flat.toothDepth = 0;  // no teeth: the segment ends stay as points on the sides
    const auto sides = flipFrameOutline(lo, hi, flat);
    EXPECT_GT(sides.size(), 4u);
    for (const V& p : sides) EXPECT_TRUE(p.x == 7 || p.x == 313 || p.y == 17 || p.y == 223);
}

TEST(FlipFrame, RefusalsChangeNothing) {
    Project project = Project::blank();
    const std::string part = project.addRect(V(10, 20), 300, 200);
    // Taken once the part is in, so a leftover outline, layer or operation would make the later
    // comparisons fail.
    const std::string before = project.data();
    const std::string divisions = "Podział boku: parzysta liczba odcinków (np. 6), 0 = bez zadziorów.";
    const std::string refused = "Ramka: margines ≥ 0, frez, głębokość i szerokość zęba > 0.";
    struct Case {
        FlipFrameSettings settings;
        std::string message;
    };
    // Starts from the defaults and lets the caller change one field, so a refusal can only come
    // from that field.
    const auto with = [](auto change) {
        FlipFrameSettings s;
        change(s);
        return s;
    };
    // 1, 3 and 7 fail as odd numbers, while 102 and -2 are even and fail on range. NAN makes every
    // ordered comparison false, so a plain "margin < 0" test would miss it. A margin of 2e7 passes
    // the frame's own check and is stopped by the polyline's, hence the different message.
    const Case cases[] = {
        {with([](auto& s) { s.divisions = 1; }), divisions},   {with([](auto& s) { s.divisions = 3; }), divisions},
        {with([](auto& s) { s.divisions = 7; }), divisions},   {with([](auto& s) { s.divisions = 102; }), divisions},
        {with([](auto& s) { s.divisions = -2; }), divisions},  {with([](auto& s) { s.margin = -1; }), refused},
        {with([](auto& s) { s.margin = NAN; }), refused},      {with([](auto& s) { s.tool = 0; }), refused},
        {with([](auto& s) { s.depth = 0; }), refused},
        {with([](auto& s) { s.margin = 2e7; }), "Polilinia wymaga poprawnych punktów: min. 3 zamknięta, min. 2 otwarta."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(thrownMessage([&] { makeFlipFrame(project, {part}, c.settings, {}); }), c.message);
        // The cases share one project, so comparing after each of them ties a leftover to the case
        // that made it.
        EXPECT_EQ(project.data(), before);
    }
    // The frame cut's own refusal (far too many depth passes) comes after the outline was added.
    const std::string tooDeep = thrownMessage([&] { makeFlipFrame(project, {part}, with([](auto& s) { s.depth = 1e6; }), {}); });
    EXPECT_FALSE(tooDeep.empty()) << tooDeep;
    EXPECT_EQ(project.data(), before);
    EXPECT_FALSE(flipFrame(project));
    EXPECT_EQ(thrownMessage([&] { mirrorToOtherSide(project, {part}); }),
              "Najpierw utwórz ramkę dwustronną (Obróbka → Ramka do obróbki dwustronnej…).");
}

TEST(FlipFrame, FrameOnItsLayerWithTheLibraryCutterAndMirror) {
    Project project = Project::blank();
    // Set beforehand because the frame goes on a layer of its own; the user's target layer must be
    // back in force afterwards.
    project.targetLayer = TargetLayer{"Moja", "1,2,3"};
    const std::string part = project.addRect(V(10, 20), 300, 200);
    ToolEntry mill;
    mill.number = 42;
    mill.profile = "EndMill";
    mill.diameter = 3;
    mill.feed = 1234;
    mill.plunge = 321;
    mill.spindle = 18000;
    mill.depthPerPass = 1.5;
    // Same diameter as the mill and listed first, so picking the cutter by diameter alone would
    // give tool 7 instead of 42.
    ToolEntry drill = mill;
    drill.number = 7;
    drill.profile = "Drill";
    const auto [frame, op] = makeFlipFrame(project, {part}, FlipFrameSettings(), test::toolsOf({drill, mill}));
    ASSERT_TRUE(project.targetLayer);
    EXPECT_EQ(project.targetLayer->name, "Moja");
    const auto found = flipFrame(project);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id(), frame);
    EXPECT_EQ(attr(found->layer(), "color"), "255,40,40");
    EXPECT_EQ(text(op.node(), "Name"), "Ramka dwustronna");
    {
        // Made in English, the operation has an English name; the frame's layer keeps the name by which the
        // program finds the frame again.
        const LanguageScope english("en");
        // A fresh project is needed, since one that already has a frame refuses another. The
        // enclosing braces end the English scope before the Polish message further down is
        // compared.
        Project other = Project::blank();
        const std::string piece = other.addRect(V(0, 0), 100, 60);
        const auto [englishFrame, englishOp] = makeFlipFrame(other, {piece}, FlipFrameSettings(), test::toolsOf({drill, mill}));
        EXPECT_EQ(englishOp.name(), "Two-sided frame");
        ASSERT_TRUE(flipFrame(other));
        EXPECT_EQ(attr(flipFrame(other)->layer(), "name"), "Ramka dwustronna");
    }
    EXPECT_EQ(text(op.node(), "ToolNumber"), "42");
    EXPECT_EQ(text(op.node(), "DepthIncrement"), "1.5");

    const std::string hole = project.addCircle(V(50, 100), 10);
    // With the frame as the only selected object there is nothing to mirror. The init-capture
    // gives the lambda an ordinary reference, because not every compiler lets a lambda capture a
    // structured binding directly.
    EXPECT_EQ(thrownMessage([&, &frame = frame] { mirrorToOtherSide(project, {frame}); }), "Zaznacz obiekty strony B.");
    mirrorToOtherSide(project, {frame, hole});
    // The mirror axis is the middle of the frame, x = (10 + 310) / 2 = 160, so the hole's centre
    // moves from 50 to 2 * 160 - 50 = 270.
    EXPECT_NEAR(*shapeDims(project, hole)->cx, 270, 1e-6);
    const Bounds still = bounds(project, {frame});
    EXPECT_NEAR(still.lo.x, 4.15, 1e-6);  // the frame itself is not mirrored
    EXPECT_THROW(makeFlipFrame(project, {part}, FlipFrameSettings(), {}), CAMError);
}

}  // namespace
}  // namespace qv::test
