// Slot-together parts: refusals and their messages, the ring text, and placing pieces with their operation.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "TestSupport.h"
#include "document/ObjectBounds.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "generators/SlotTogether.h"
#include "platform/LanguageScope.h"
#include "tools/ToolEntry.h"

namespace qv {
namespace {

using test::LanguageScope;
using test::thrownMessage;

// Corners run counter-clockwise and the first one is not repeated at the end. The width of 100
// matters later: two copies with a gap of 10 give the 210 mm box expected in the placement test.
const SlotTogether::Ring kRect = {V(0, 0), V(100, 0), V(100, 60), V(0, 60)};

// Settings are filled by position: material thickness, clearance, cutter diameter, then three more
// values. Slot width is thickness plus clearance, so 4 and 0.15 give 4.15 mm, and a clearance of
// -4 gives 0. Whole messages are compared, decimal commas included, so a changed wording or
// rounding fails here.
TEST(SlotTogether, ValidationMessagesInOrder) {
    const struct {
        SlotSettings s;
        std::string message;
    } cases[] = {
        {{4, 0.15, NAN, 0.5, 0.5, 0.3}, "Wpusty: podaj liczby."},
        {{4, 0.15, 3, -0.1, 0.5, 0.3}, "Wpusty: grubość materiału i średnica frezu muszą być większe od 0."},
        {{4, -4, 3, 0.5, 0.5, 0.3}, "Wpusty: luz jest zbyt ujemny, wpust miałby szerokość 0."},
        // The cutter must stay more than 0.02 mm narrower than the slot.
        {{4, 0.15, 4.14, 0.5, 0.5, 0.3},
         "Frez Ø4,14 mm nie wejdzie we wpust szerokości 4,15 mm. Użyj frezu węższego niż wpust (np. Ø3 mm)."},
        // Three quarters of 3.3 is 2.475: to the nearest half millimetre, 2.5.
        {{3, 0.3, 3.29, 0.5, 0.5, 0.3},
         "Frez Ø3,29 mm nie wejdzie we wpust szerokości 3,3 mm. Użyj frezu węższego niż wpust (np. Ø2,5 mm)."},
        {{0.4, 0.1, 0.6, 0.5, 0.5, 0.3},
         "Frez Ø0,6 mm nie wejdzie we wpust szerokości 0,5 mm. Użyj frezu węższego niż wpust (np. Ø0,5 mm)."},
    };
    for (const auto& c : cases) EXPECT_EQ(thrownMessage([&] { SlotTogether::validate(c.s); }), c.message);
    // 4.15 less 4.12 leaves 0.03 mm, just over the 0.02 mm margin; the 4.14 cutter above leaves
    // 0.01 and is refused.
    EXPECT_NO_THROW(SlotTogether::validate(SlotSettings{4, 0.15, 4.12, 0.5, 0.5, 0.3}));
}

TEST(SlotTogether, CrossPairRefusalsNameTheirCause) {
    const SlotSettings s{4, 0.15, 3, 0, 0.5, 0.3};
    EXPECT_EQ(thrownMessage([&] { SlotTogether::crossPair({V(0, 0), V(1, 1)}, std::nullopt, s); }),
              "Zaznacz jeden zamknięty kontur.");
    // kRect spans x from 0 to 100, so an upright axis at x = 200 misses it.
    EXPECT_EQ(thrownMessage([&] { SlotTogether::crossPair(kRect, 200.0, s); }), "Oś wpustu nie przecina kształtu.");
    EXPECT_EQ(thrownMessage([&] { SlotTogether::crossPair({V(0, 0), V(100, 0), V(100, 1.5), V(0, 1.5)}, std::nullopt, s); }),
              "Kształt jest za niski na osi na wpusty.");
    // The spine is 10 mm wide on the left, with arms at y 0 to 10 and 50 to 60. An axis at x = 50
    // crosses the arms but not the spine, so a slot through an arm cuts its outer end off from the
    // rest: the 2 pieces the message counts.
    const SlotTogether::Ring cShape = {V(0, 0),   V(100, 0),  V(100, 10), V(10, 10),
                                       V(10, 50), V(100, 50), V(100, 60), V(0, 60)};
    EXPECT_EQ(thrownMessage([&] { SlotTogether::crossPair(cShape, 50.0, s); }),
              "Część A: wpust przeciął kształt na 2 części. Kształt jest za wąski na osi wpustu albo oś leży poza nim.");
}

TEST(SlotTogether, TreeAndCombRefusals) {
    EXPECT_EQ(thrownMessage([] { SlotTogether::treeOutline(300, 200, 13, 30, 25); }),
              "Choinka: wysokość, szerokość, pień > 0, piętra od 1 do 12.");
    // The first argument is the tree's height and the last the trunk's: 60 is not below half of
    // 100. The trunk's width of 30 fits within 200, so the height alone causes this refusal.
    EXPECT_EQ(thrownMessage([] { SlotTogether::treeOutline(100, 200, 3, 30, 60); }),
              "Choinka: pień musi być niższy niż połowa wysokości i węższy niż choinka.");
    EXPECT_EQ(SlotTogether::treeOutline(300, 200, 3, 30, 25).size(), 15u);
    const SlotSettings s{4, 0.15, 3, 0.5, 0.5, 0.3};
    // Validation comes before the count, so an empty list with a valid own clearance names the count.
    EXPECT_EQ(thrownMessage([&] { SlotTogether::comb(s, {}); }), "Grzebień: od 1 do 12 luzów.");
    // Thirteen clearances are one more than the limit.
    EXPECT_EQ(thrownMessage([&] { SlotTogether::comb(s, std::vector<double>(13, 0.1)); }), "Grzebień: od 1 do 12 luzów.");
    // These settings pass on their own, as a slot of 3 + 0.15 leaves 0.15 mm beside the 3 mm
    // cutter. The refusal comes from the list: its smallest clearance, 0, makes a 3 mm slot, so
    // the comb must check its narrowest slot too.
    EXPECT_EQ(thrownMessage([] { SlotTogether::comb(SlotSettings{3, 0.15, 3, 0.5, 0.5, 0.3}, {0, 0.1}); }),
              "Grzebień: najwęższy wpust 3 mm jest za wąski na frez Ø3 mm. Zmniejsz frez albo zacznij od większego luzu.");
}

// The stored ring comes back point for point; a point that does not read refuses the ring (the part would
// come out another shape without it), with the key's name.
TEST(SlotTogether, RingTextRoundTripsAndRefusesPointsThatDoNotRead) {
    EXPECT_EQ(encodeRing(kRect), "0,0 100,0 100,60 0,60");
    EXPECT_EQ(decodeRing(encodeRing(kRect)), std::optional<SlotTogether::Ring>(kRect));
    // The seven decimals would be lost at the six significant digits that streams print by
    // default.
    const SlotTogether::Ring fine = {V(-0.1234567, 2.5), V(1e-9, -3), V(7, 8)};
    EXPECT_EQ(decodeRing(encodeRing(fine))->at(0), V(-0.1234567, 2.5));
    EXPECT_EQ(decodeRing("0,0 100,0 100,60")->size(), 3u);
    EXPECT_EQ(decodeRing("  0,0   1,0  1,1 ")->size(), 3u);
    // Fewer than three readable points give an empty result, not an exception. Callers therefore
    // have two outcomes to handle: no ring, and a refusal that names the bad point.
    EXPECT_FALSE(decodeRing("0,0 100,0"));
    EXPECT_FALSE(decodeRing(""));
    // The message quotes the whole space-separated piece, not just the bad number. Hexadecimal,
    // infinite, NaN and overflowing values are refused, as is 1e7. A bad piece throws even when
    // fewer than three good points remain, as in "0,0 1,0 1", so it takes precedence over the
    // empty result for short rings.
    const struct {
        const char* text;
        const char* piece;
    } refused[] = {{"0,0 x,1 100,0 100,60", "x,1"},     {"1,2,3 0,0 1,0 1,1", "1,2,3"},
                   {"inf,0 0,0 1,0 1,1", "inf,0"},      {"0,0 nan,1 1,0 1,1", "nan,1"},
                   {"0x10,2 0,0 1,0 1,1", "0x10,2"},    {"1e400,0 0,0 1,0 1,1", "1e400,0"},
                   {"0,0 1,0 1e7,1", "1e7,1"},           {"0,,0 1,0 1,1", "0,,0"},
                   {",0, 1,0 1,1", ",0,"},               {"0,0 1,0 1", "1"}};
    for (const auto& c : refused)
        EXPECT_EQ(thrownMessage([&] { decodeRing(c.text); }), "Nieprawidłowa liczba ring: " + std::string(c.piece) + ".")
            << c.text;
}

// Qt later sets the process locale from the user's; the ring text keeps its decimal points.
TEST(SlotTogether, RingTextIgnoresThePolishLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // A later setlocale call may overwrite the string behind the returned pointer, so the name is
    // copied before the locale changes.
    const std::string saved = previous ? previous : "C";
    // A failed setlocale leaves the locale as it was, so skipping here needs no restore.
    if (!std::setlocale(LC_ALL, "pl_PL.UTF-8")) GTEST_SKIP() << "pl_PL.UTF-8 locale is not installed";
    const SlotTogether::Ring ring = {V(0.5, -1.25), V(10, 0), V(3.125, 7)};
    const std::string text = encodeRing(ring);
    const auto back = decodeRing(text);
    // The locale goes back before the checks, so that it stays Polish only for the two
    // conversions.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(text, "0.5,-1.25 10,0 3.125,7");
    EXPECT_EQ(back, std::optional<SlotTogether::Ring>(ring));
}

TEST(SlotTogether, PlacedPiecesTakeTheMatchingEndMill) {
    // The cut depth is the thickness plus the last value: 6 + 0.3 = 6.3 mm. The mill's 9 mm per
    // pass exceeds it, which is what makes the cap visible.
    const SlotSettings s{6, 0.15, 3, 0, 0.5, 0.3};
    const auto pair = SlotTogether::crossPair(kRect, std::nullopt, s);
    ToolEntry mill;
    mill.number = 7;
    mill.profile = "EndMill";
    mill.diameter = 3;
    mill.feed = 900;
    mill.plunge = 250;
    mill.spindle = 18000;
    mill.depthPerPass = 9;
    // The copy keeps the 3 mm diameter and is listed first below, so only the profile can lead to
    // tool 7 instead of 5.
    ToolEntry ball = mill;
    ball.number = 5;
    ball.profile = "BallNose";
    Project project = Project::blank();
    // The empty ring in the middle yields no shape and no extra gap: two ids come back, and the
    // box is 100 + 10 + 100 wide.
    const SlotPieces placed =
        addSlotPieces(project, {pair.a, {}, pair.b}, V(10, 20), 10, s, "Składanka (profil)", test::toolsOf({ball, mill}));
    ASSERT_EQ(placed.ids.size(), 2u);
    // The node belongs to the first project and is read again at the end of the test, so that
    // project must stay alive until then.
    const xmlNode* op = placed.op.node();
    EXPECT_EQ(placed.op.name(), "Składanka (profil)");
    EXPECT_EQ(attr(project.shape(placed.ids[0])->layer(), "name"), "Składanka na wpusty");
    {
        // Made in English, the layer and the operation have English names.
        const LanguageScope english("en");
        Project other = Project::blank();
        const SlotPieces made =
            addSlotPieces(other, {pair.a, {}, pair.b}, V(10, 20), 10, s, "Składanka (profil)", test::toolsOf({ball, mill}));
        // The caller passed the Polish name here as well; the translation happens inside
        // addSlotPieces.
        EXPECT_EQ(made.op.name(), "Slot-together part (profile)");
        EXPECT_EQ(attr(other.shape(made.ids[0])->layer(), "name"), "Slot-together part");
    }
    EXPECT_EQ(text(op, "ToolNumber"), "7");
    EXPECT_EQ(text(op, "CutFeedrate"), "900");
    EXPECT_EQ(text(op, "DepthIncrement"), "6.3");  // capped at the cut depth
    const Bounds box = bounds(project, {placed.ids.begin(), placed.ids.end()});
    EXPECT_NEAR(box.lo.x, 10, 1e-9);
    EXPECT_NEAR(box.lo.y, 20, 1e-9);
    EXPECT_NEAR(box.width(), 210, 1e-9);
    EXPECT_FALSE(project.targetLayer);

    // A thin board gets no holding tabs.
    Project thin = Project::blank();
    // The 1.5 mm board gets no tabs while the 6 mm one above does. The empty tool list shows that
    // an operation is still made when no tool matches.
    const SlotSettings board{1.5, 0.3, 1, 0, 0.5, 0.3};
    const SlotPieces flat = addSlotPieces(thin, {SlotTogether::crossPair(kRect, std::nullopt, board).a}, V(0, 0), 10,
                                          board, "x", {});
    EXPECT_EQ(text(child(flat.op.node(), "HoldingTabs"), "TabMethod"), "None");
    EXPECT_EQ(text(child(op, "HoldingTabs"), "TabMethod"), "Automatic");
    EXPECT_EQ(text(child(op, "HoldingTabs"), "Height"), "2");
}

}  // namespace
}  // namespace qv
