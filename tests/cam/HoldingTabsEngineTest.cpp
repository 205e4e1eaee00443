// Holding tabs: automatic and saved positions, mapping onto tool rings, lifted passes and refusals.
#include "cam/HoldingTabsEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "../document/EditTestSupport.h"
#include "TestSupport.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/Xml.h"

namespace qv {
namespace {

using test::drawingWith;
using test::thrownMessage;

// The tab settings in the fixed order the program writes them.
struct TabSettingsText {
    // The settings are kept as text rather than numbers, so a test can write values the reader
    // must refuse, such as "3mm", "inf" or "2.5". On the 200 mm rectangle these defaults ask for
    // 200 / 20 = 10 tabs, between the minimum of 4 and the maximum of 20, so neither limit acts.
    std::string method = "Automatic";
    std::string style = "Triangle";
    std::string width = "3";
    std::string height = "3";
    std::string minimum = "4";
    std::string maximum = "20";
    std::string distance = "20";
    // Compared with the length of the contour: the 200 mm rectangle gets no automatic tabs when
    // this is 200.0001.
    std::string threshold = "2";
    std::string leadIns = "True";

    // Settings are read only when the state is "Value"; "Default", or no state at all, is refused
    // as inherited, which SettingsRefusals checks.
    std::string xml(const std::string& state = "Value") const {
        return "<HoldingTabs state=\"" + state + "\"><TabMethod>" + method + "</TabMethod><TabStyle>" + style +
               "</TabStyle><Width>" + width + "</Width><Height>" + height + "</Height><MinimumTabs>" + minimum +
               "</MinimumTabs><MaximumTabs>" + maximum + "</MaximumTabs><TabDistance>" + distance +
               "</TabDistance><SizeThreshold>" + threshold + "</SizeThreshold><UseLeadIns>" + leadIns +
               "</UseLeadIns></HoldingTabs>";
    }
};

// A saved tab on a contour at a fraction with a stored normal.
std::string savedTab(const std::string& parent, double fraction, double nx, double ny,
                     const std::string& inverted = "<NormalInverted>false</NormalInverted>") {
    // Seventeen significant digits let a double survive the trip through text unchanged, so tests
    // can compare a fraction read back with exact equality. The inverted argument is the whole
    // element, so an empty string leaves the element out altogether.
    return "<HoldingTab><ParentEntityID>" + parent + "</ParentEntityID><ParametricPoint>" +
           formatGeneral(fraction, 17) + "</ParametricPoint><Normal><X>" + formatGeneral(nx, 17) + "</X><Y>" +
           formatGeneral(ny, 17) + "</Y></Normal>" + inverted + "</HoldingTab>";
}

// An outside profile of shape "1" (3 mm tool) with the given tab elements and other children.
std::string profile(const std::string& tabs, const std::string& extra = "") {
    // The zero clearance puts the tool ring exactly half a tool diameter from the contour,
    // matching the 1.5 mm offset of the hand-written rings. The tab settings come first and the
    // saved tabs or lead-in move go in the second argument.
    return "<profile><Name>P</Name><primitive><prim>1</prim></primitive><InsideOutside "
           "state=\"Value\">Outside</InsideOutside><RoughingClearance state=\"Value\">0</RoughingClearance>" +
           tabs + extra + "</profile>";
}

// The 60 × 40 rectangle from (0, 0), counter-clockwise, as shape "1" (with an optional matrix).
std::string rectangle(const std::string& matrix = "") {
    // Tab fractions run along this outline of 60 + 40 + 60 + 40 = 200 mm, so the corners after the
    // first lie at 0.3, 0.5 and 0.8. Fraction 0.55, for example, is 110 mm along, which is 10 mm
    // back from (60, 40), at (50, 40).
    return "<pline id=\"1\" Closed=\"true\"><pts><p>0,0,0</p><p>60,0,0</p><p>60,40,0</p><p>0,40,0</p></pts>" + matrix +
           "</pline>";
}

// The ring of a 3 mm cutter outside that rectangle.
const std::vector<V> kRing = {V(-1.5, -1.5), V(61.5, -1.5), V(61.5, 41.5), V(-1.5, 41.5)};

// Keeps the project together with short ways to its single operation and shape. Both are looked up
// again on every call, so a test that changes the project sees the changed shape afterwards.
struct Drawing {
    Project project;
    const Operation& operation() const { return project.operations().at(0); }
    const Shape& shape() const { return project.shapes().at(0); }
    // Dereferences the result of the read without a check, so it may be called only when the
    // operation has a HoldingTabs element; without one the read returns an empty result.
    HoldingTabSettings settings() const { return *HoldingTabSettings::read(operation()); }
};

Drawing drawing(const std::string& objects, const std::string& operation) {
    return Drawing{drawingWith(objects, operation)};
}

// Compares Z as well as X and Y, so a tab or pass at the wrong height fails too. A tolerance of 0
// asks for exact equality.
void expectNear(const V& actual, const V& expected, double tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// The ten tabs sit at the middles of ten equal stretches, and the distance runs on around the
// corners: tab 3 is at 0.35 × 200 = 70 mm, which is 60 mm of the lower side and 10 mm up the next,
// giving (60, 10).
TEST(HoldingTabs, AutomaticTabsOnARectangleSitMidStretchWithOutwardNormals) {
    const Drawing d = drawing(rectangle(), profile(TabSettingsText().xml()));
    const auto tabs = HoldingTabsEngine::automaticPositions(d.shape(), d.settings());
    // Perimeter 200, spacing 20: ten tabs 20 mm apart starting 10 mm along the first side.
    const std::vector<std::pair<V, V>> expected = {
        {V(10, 0), V(0, -1)},  {V(30, 0), V(0, -1)},  {V(50, 0), V(0, -1)}, {V(60, 10), V(1, 0)},
        {V(60, 30), V(1, 0)},  {V(50, 40), V(0, 1)},  {V(30, 40), V(0, 1)}, {V(10, 40), V(0, 1)},
        {V(0, 30), V(-1, 0)},  {V(0, 10), V(-1, 0)}};
    // Stops the test on a wrong count, since the loop below indexes the expected list by the tab
    // number.
    ASSERT_EQ(tabs.size(), expected.size());
    for (size_t i = 0; i < tabs.size(); ++i) {
        EXPECT_EQ(tabs[i].parentID, "1");
        EXPECT_NEAR(tabs[i].fraction, (i + 0.5) / 10, 1e-15);
        expectNear(tabs[i].sourcePoint, expected[i].first, 1e-12, "point " + std::to_string(i));
        expectNear(tabs[i].normal, expected[i].second, 1e-15, "normal " + std::to_string(i));
    }

    // The mapping takes the ring and the tool diameter, finds where each tab meets the ring, and
    // reports both that point and its distance from the ring's first point.
    const auto mapped = HoldingTabsEngine::mappedPositions(d.operation(), d.shape(), kRing, 3, d.settings());
    ASSERT_EQ(mapped.size(), 10u);
    for (size_t i = 0; i < mapped.size(); ++i) {
        // Each tab lands half a tool diameter out along its normal, at its arc length along the ring.
        const V expectedTool = expected[i].first + expected[i].second * 1.5;
        expectNear(mapped[i].toolPoint, expectedTool, 1e-12, "tool point " + std::to_string(i));
        // Exact equality shows that no tab was moved along the contour to find the ring; a shift
        // would change the fraction.
        EXPECT_EQ(mapped[i].position.fraction, tabs[i].fraction);
    }
    // Distances are measured on the ring, whose sides are 63 and 43 mm, and not on the contour.
    // The first tab at x = 10 is 10 - (-1.5) = 11.5 mm from the ring's start.
    EXPECT_NEAR(mapped[0].pathDistance, 11.5, 1e-12);
    EXPECT_NEAR(mapped[3].pathDistance, 63 + 11.5, 1e-12);
    // The last tab lies on the closing side, which runs down from y = 41.5 to the tab at y = 10,
    // hence the final 31.5 mm after three whole sides.
    EXPECT_NEAR(mapped[9].pathDistance, 63 + 43 + 63 + 31.5, 1e-12);
}

// The count is the contour length over the distance, rounded, then held between the minimum and
// the maximum. A distance of 0 gives the minimum itself, so 0 with a minimum of 0 gives no tabs.
TEST(HoldingTabs, AutomaticCountFollowsMinimumMaximumAndThreshold) {
    struct Case {
        std::string distance, minimum, maximum, threshold;
        std::vector<double> fractions;
    };
    // The expected fractions are the middles of equal stretches: three tabs give 1/6, 3/6 and 5/6.
    // At a distance of 150 the quotient 1.33 rounds to 1 and the minimum lifts it to 3.
    const std::vector<Case> cases = {
        {"0", "3", "20", "0", {1.0 / 6, 0.5, 5.0 / 6}},                // exactly the minimum
        {"1", "0", "2", "0", {0.25, 0.75}},                           // capped by the maximum
        {"150", "3", "20", "0", {1.0 / 6, 0.5, 5.0 / 6}},             // raised to the minimum
        {"80", "0", "20", "0", {1.0 / 6, 0.5, 5.0 / 6}},              // 200 / 80 = 2.5 rounds up
        {"20", "4", "20", "200.0001", {}},                             // shorter than the threshold
        {"0", "0", "20", "0", {}},
    };
    for (const Case& c : cases) {
        TabSettingsText text;
        text.distance = c.distance;
        text.minimum = c.minimum;
        text.maximum = c.maximum;
        text.threshold = c.threshold;
        const Drawing d = drawing(rectangle(), profile(text.xml()));
        const auto tabs = HoldingTabsEngine::automaticPositions(d.shape(), d.settings());
        ASSERT_EQ(tabs.size(), c.fractions.size()) << c.distance << " " << c.threshold;
        for (size_t i = 0; i < tabs.size(); ++i) EXPECT_NEAR(tabs[i].fraction, c.fractions[i], 1e-15);
        if (c.fractions.empty()) {
            // No tabs: the pass is the plain ring at the cutting depth, closed on its first point.
            const auto pass = HoldingTabsEngine::apply(d.operation(), d.shape(), kRing, -10, -10, 3);
            // Four corners and the first one again; the index modulo 4 below turns the fifth point
            // back into the first corner.
            ASSERT_EQ(pass.size(), 5u);
            for (size_t i = 0; i < pass.size(); ++i) expectNear(pass[i], V(kRing[i % 4].x, kRing[i % 4].y, -10), 0, "flat");
        }
    }
}

// With a distance of 0 and a minimum of 4 the circle gets exactly four tabs. Its centre is away
// from the origin, so a normal wrongly taken from the origin would show.
TEST(HoldingTabs, CircleStartsAtItsRightmostPointCounterClockwise) {
    TabSettingsText four;
    four.distance = "0";
    four.minimum = "4";
    const Drawing e = drawing("<circle id=\"1\" c=\"5,7,0\" d=\"20\"/>", profile(four.xml()));
    const auto tabs = HoldingTabsEngine::automaticPositions(e.shape(), e.settings());
    ASSERT_EQ(tabs.size(), 4u);
    // Fractions 1/8, 3/8, ...: 45°, 135°, ... from the rightmost point.
    for (size_t i = 0; i < 4; ++i) {
        // The middle of quarter i is (i + 0.5) / 4 of a full turn, which is 45° × (2i + 1): 45°,
        // 135°, 225° and 315°.
        const double angle = std::numbers::pi / 4 * (2 * i + 1);
        expectNear(tabs[i].sourcePoint, V(5 + 10 * std::cos(angle), 7 + 10 * std::sin(angle)), 1e-12, "circle point");
        expectNear(tabs[i].normal, V(std::cos(angle), std::sin(angle)), 1e-12, "circle normal");
    }
    // Saved tabs at fraction 0 (rightmost) and 0.25 (top) with their exact normals are accepted as they are.
    const Drawing saved = drawing("<circle id=\"1\" c=\"5,7,0\" d=\"20\"/>",
                                  profile(TabSettingsText().xml() + "<Tabs>" + savedTab("1", 0, 1, 0) +
                                          savedTab("1", 0.25, 0, 1) + "</Tabs>"));
    // Reading saved tabs recomputes the point from the fraction and checks the stored normal
    // against the geometry there, so a normal that did not match would throw here.
    const auto positions = HoldingTabsEngine::savedPositions(saved.operation(), saved.shape());
    ASSERT_EQ(positions.size(), 2u);
    expectNear(positions[0].sourcePoint, V(15, 7), 1e-12, "fraction 0");
    expectNear(positions[1].sourcePoint, V(5, 17), 1e-12, "fraction 0.25");
}

// A mirror reverses the turning direction of the outline, so an outward normal cannot be taken
// from one fixed side of the direction of travel. The tool offset stays 1.5 mm even where the
// contour is scaled by 2.
TEST(HoldingTabs, MirroredRotatedAndScaledContoursKeepOutwardNormals) {
    // Mirrored in X about x = 0 (the outline turns clockwise in the drawing), and rotated 90° with scale 2.
    struct Case {
        std::string matrix;
        std::vector<V> ring;  // the outside tool ring of the transformed rectangle
        V firstPoint, firstNormal;
    };
    // Lengths are measured after the matrix. In the second case the perimeter is 400 mm, giving 20
    // tabs, and the first sits at 1/40 of it, 10 mm along a first side that now points up, at (0,
    // 10).
    const std::vector<Case> cases = {
        {"<mat m=\"-1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\"/>",
         {V(1.5, -1.5), V(-61.5, -1.5), V(-61.5, 41.5), V(1.5, 41.5)}, V(-10, 0), V(0, -1)},
        {"<mat m=\"0 2 0 0 -2 0 0 0 0 0 1 0 0 0 0 1\"/>",
         {V(1.5, -1.5), V(1.5, 121.5), V(-81.5, 121.5), V(-81.5, -1.5)}, V(0, 10), V(1, 0)},
    };
    for (const Case& c : cases) {
        const Drawing d = drawing(rectangle(c.matrix), profile(TabSettingsText().xml()));
        const auto tabs = HoldingTabsEngine::automaticPositions(d.shape(), d.settings());
        ASSERT_FALSE(tabs.empty()) << c.matrix;
        expectNear(tabs[0].sourcePoint, c.firstPoint, 1e-12, c.matrix);
        expectNear(tabs[0].normal, c.firstNormal, 1e-12, c.matrix);
        // The rings are written out by hand for the transformed rectangle, so this checks that
        // contour, normals and tool path all agree in drawing coordinates.
        const auto mapped = HoldingTabsEngine::mappedPositions(d.operation(), d.shape(), c.ring, 3, d.settings());
        ASSERT_EQ(mapped.size(), tabs.size()) << c.matrix;
        for (size_t i = 0; i < mapped.size(); ++i)
            expectNear(mapped[i].toolPoint, tabs[i].sourcePoint + tabs[i].normal * 1.5, 1e-12, c.matrix);
    }
}

// Saved fractions count along the contour as automatic ones do: 0.1 × 200 = 20 mm gives (20, 0),
// and its outward normal carries the tool point to (20, -1.5).
TEST(HoldingTabs, SavedTabsMapWithTheirFractionsAndSurviveARotation) {
    const std::string tabs = "<Tabs>" + savedTab("1", 0.1, 0, -1) + savedTab("1", 0.55, 0, 1) + "</Tabs>";
    // Not const, because the contour is turned and scaled in place further down.
    Drawing d = drawing(rectangle(), profile(TabSettingsText().xml(), tabs));
    const auto mapped = HoldingTabsEngine::mappedPositions(d.operation(), d.shape(), kRing, 3, d.settings());
    ASSERT_EQ(mapped.size(), 2u);  // saved tabs replace the automatic ones
    EXPECT_EQ(mapped[0].position.fraction, 0.1);
    EXPECT_EQ(mapped[1].position.fraction, 0.55);
    expectNear(mapped[0].toolPoint, V(20, -1.5), 1e-12, "first");
    expectNear(mapped[1].toolPoint, V(50, 41.5), 1e-12, "second");

    // Turning the contour turns the saved normals with it, so the tabs still prove against the geometry.
    d.project.affine({"1"}, V(17, 31), 90, 2, 2);
    // The turn takes the stored normal (0, -1) to (1, 0). Had only the geometry turned, the old
    // normal would no longer match and this call would throw; equal scaling by 2 changes neither
    // fractions nor directions.
    const auto turned = HoldingTabsEngine::savedPositions(d.operation(), d.shape());
    ASSERT_EQ(turned.size(), 2u);
    expectNear(turned[0].normal, V(1, 0), 1e-12, "turned normal");
}

// An automatic tab may give way along the contour, because its place was only computed, while a
// saved position is kept or refused. Here the tool point (10, -1.5) misses the ring, which runs at
// y = -5 below it.
TEST(HoldingTabs, AutomaticTabsShiftPastANotchSavedTabsDoNot) {
    // The ring dips to y = -5 between x = 8 and 12, under the first automatic tab (x = 10).
    const std::vector<V> notched = {V(-1.5, -1.5), V(8, -1.5),  V(8, -5),      V(12, -5),
                                    V(12, -1.5),   V(61.5, -1.5), V(61.5, 41.5), V(-1.5, 41.5)};
    // The notched ring is handed straight to the mapping and does not come from the operation, so
    // the contour and its automatic fractions remain those of the plain rectangle.
    const Drawing d = drawing(rectangle(), profile(TabSettingsText().xml()));
    const auto mapped = HoldingTabsEngine::mappedPositions(d.operation(), d.shape(), notched, 3, d.settings());
    ASSERT_EQ(mapped.size(), 10u);
    // Shifts tried: 0 (x = 10), +0.005 (11), -0.005 (9), +0.01 (12): the first that meets the ring wins.
    EXPECT_NEAR(mapped[0].position.fraction, 0.06, 1e-15);
    expectNear(mapped[0].position.sourcePoint, V(12, 0), 1e-12, "shifted source");
    expectNear(mapped[0].toolPoint, V(12, -1.5), 1e-12, "shifted tool point");
    // Shifting is decided tab by tab: the second tab at x = 30 meets the ring where it is and
    // keeps its fraction exactly.
    EXPECT_EQ(mapped[1].position.fraction, 0.15);

    // The saved tab has the same fraction, 0.05, that the first automatic tab started from, so the
    // two results differ only by where the tab came from.
    const Drawing saved =
        drawing(rectangle(), profile(TabSettingsText().xml(), "<Tabs>" + savedTab("1", 0.05, 0, -1) + "</Tabs>"));
    EXPECT_EQ(thrownMessage([&] {
                  HoldingTabsEngine::mappedPositions(saved.operation(), saved.shape(), notched, 3, saved.settings());
              }),
              "Mostek #1, t=0.05 nie przecina właściwej ścieżki narzędzia.");
}

TEST(HoldingTabs, SavedTabRefusals) {
    struct Case {
        std::string tab;
        std::string message;
    };
    // At fraction 0.1, on the lower side, the outward normal is (0, -1); a stored (0, 1) is a
    // valid unit vector but contradicts the geometry.
    const std::string mismatch = "Parametryzacja mostka #1 nie zgadza się z geometrią. Wymagana kontrola pozycji w CamBam.";
    // Only an explicit false counts as confirmed: both a true value and a missing element are
    // refused.
    const std::string unconfirmed = "NormalInverted mostka nie zostało potwierdzone; pozycja pozostaje zachowana w XML.";
    // Valid fractions are at least 0 and less than 1, since 1 would be the starting point again. A
    // blank before the number is refused, not trimmed. A normal of length 1.5 has its own message,
    // but one that is not a number is reported as a bad position.
    const std::vector<Case> cases = {
        {savedTab("1", 0.1, 0, 1), mismatch},  // pointing into the part
        {savedTab("1", 0.1, 0, -1, "<NormalInverted>true</NormalInverted>"), unconfirmed},
        {savedTab("1", 0.1, 0, -1, ""), unconfirmed},
        {savedTab("1", 1, 0, -1), "Nieprawidłowa pozycja zapisanego mostka."},
        {savedTab("1", -0.1, 0, -1), "Nieprawidłowa pozycja zapisanego mostka."},
        {"<HoldingTab><ParentEntityID>1</ParentEntityID><ParametricPoint> 0.1</ParametricPoint><Normal><X>0</X>"
         "<Y>-1</Y></Normal><NormalInverted>FALSE</NormalInverted></HoldingTab>",
         "Nieprawidłowa pozycja zapisanego mostka."},
        {savedTab("1", 0.1, 0, -1.5), "Nieprawidłowa normalna zapisanego mostka."},
        {savedTab("1", 0.1, 0, std::nan("")), "Nieprawidłowa pozycja zapisanego mostka."},
    };
    for (const Case& c : cases) {
        // A good tab first: the bad one still fails the whole call.
        const Drawing d = drawing(rectangle(), profile(TabSettingsText().xml(), "<Tabs>" + savedTab("1", 0.2, 0, -1) +
                                                                              c.tab + "</Tabs>"));
        EXPECT_EQ(thrownMessage([&] { HoldingTabsEngine::savedPositions(d.operation(), d.shape()); }), c.message)
            << c.tab;
    }
    // Tabs of other contours are not examined; the manual method needs saved tabs of this contour.
    TabSettingsText manual;
    // With the manual method there are no automatic tabs to fall back on.
    manual.method = "Manual";
    // The tab names contour 9 and its normal points into the part, so it would be refused if it
    // were checked against contour 1.
    const Drawing other = drawing(rectangle(), profile(manual.xml(), "<Tabs>" + savedTab("9", 0.1, 0, 1) + "</Tabs>"));
    EXPECT_TRUE(HoldingTabsEngine::savedPositions(other.operation(), other.shape()).empty());
    // Reading the positions merely returns an empty list; the refusal comes from the mapping,
    // which needs at least one position when the method is manual.
    EXPECT_EQ(thrownMessage([&] {
                  HoldingTabsEngine::mappedPositions(other.operation(), other.shape(), kRing, 3, other.settings());
              }),
              "Brakuje ręcznych pozycji mostków dla obiektu #1.");
}

// The first tab of the rectangle sits at ring distance 11.5 on the lower side (y = -1.5, x = 10).
TEST(HoldingTabs, TriangleTabsRampUpToTheirTopsAndCloseThePass) {
    // Here r is the tool radius and w is half the tab width, both 1.5 mm. The slope therefore
    // climbs the full 3 mm of height over 1.5 mm of travel on either side.
    const Drawing d = drawing(rectangle(), profile(TabSettingsText().xml()));
    // The two depths are the final depth and the depth of this pass. Tab tops are measured from
    // the final depth, -10 + 3 = -7, so passes above it share the same tops.
    const auto pass = HoldingTabsEngine::apply(d.operation(), d.shape(), kRing, -10, -10, 3);
    // Slope feet at ±(r + w) = ±3 and full height while the tab is under the tool (±r = ±1.5).
    const std::vector<V> firstTab = {V(7, -1.5, -10), V(8.5, -1.5, -7), V(11.5, -1.5, -7), V(13, -1.5, -10)};
    // The opposite side of the ring also has a tab at x = 10 with a foot at x = 7; the test for y
    // < 0 picks the lower side.
    auto it = std::find_if(pass.begin(), pass.end(), [](const V& p) { return std::fabs(p.x - 7) < 1e-9 && p.y < 0; });
    ASSERT_NE(it, pass.end());
    // Guards the four reads that follow from running past the end of the pass.
    ASSERT_GE(pass.end() - it, 4);
    for (size_t i = 0; i < firstTab.size(); ++i) expectNear(it[i], firstTab[i], 1e-9, "first tab " + std::to_string(i));
    // The last point must equal the first in Z too, or the closed pass would end at another height
    // than it began.
    EXPECT_EQ(pass.front(), pass.back());
    // Every corner of the ring is kept.
    for (const V& corner : kRing)
        EXPECT_TRUE(std::any_of(pass.begin(), pass.end(), [&](const V& p) { return p.x == corner.x && p.y == corner.y; }));
    // A pass at or above the tab tops stays flat.
    for (const V& p : HoldingTabsEngine::apply(d.operation(), d.shape(), kRing, -10, -7, 3)) EXPECT_EQ(p.z, -7);
}

// A square tab is at full height over the whole width plus the tool diameter, 3 + 3 = 6 mm, so the
// tool rises at x = 7 and drops at x = 13 without a slope.
TEST(HoldingTabs, SquareTabsStepVertically) {
    TabSettingsText square;
    square.style = "Square";
    const Drawing d = drawing(rectangle(), profile(square.xml()));
    const auto pass = HoldingTabsEngine::apply(d.operation(), d.shape(), kRing, -10, -10, 3);
    const std::vector<V> firstTab = {V(7, -1.5, -10), V(7, -1.5, -7), V(13, -1.5, -7), V(13, -1.5, -10)};
    auto it = std::find_if(pass.begin(), pass.end(), [](const V& p) { return std::fabs(p.x - 7) < 1e-9 && p.y < 0; });
    // Also fails when the point was not found, because the distance from the end is then 0.
    ASSERT_GE(pass.end() - it, 4);
    for (size_t i = 0; i < firstTab.size(); ++i) expectNear(it[i], firstTab[i], 1e-9, "square " + std::to_string(i));
    // Two neighbouring points with the same X and Y and a height difference of exactly 3 make one
    // vertical step. The length used here must leave Z out, or both conditions could not hold
    // together.
    int steps = 0;
    for (size_t i = 1; i < pass.size(); ++i)
        if ((pass[i] - pass[i - 1]).length() == 0 && std::fabs(pass[i].z - pass[i - 1].z) == 3) ++steps;
    EXPECT_EQ(steps, 20);  // up and down at each of the ten tabs
    EXPECT_EQ(pass.front(), pass.back());
}

// The distance of 0 with a minimum of 2 puts tabs at fractions 0.25 and 0.75. The first reaches 50
// + 1.5 mm to each side of 51.5, from 0 to 103, and the second covers 106 to 209, so the tabs stay
// apart and within the 212 mm ring.
TEST(HoldingTabs, SquareTabEdgeOnTheRingStartStillClosesThePass) {
    // Two tabs at ring distances 51.5 and 157.5 (ring length 212); width 100 puts the first tab's
    // leading edge exactly on the ring's first point.
    TabSettingsText square;
    square.style = "Square";
    square.distance = "0";
    square.minimum = "2";
    square.width = "100";
    const Drawing d = drawing(rectangle(), profile(square.xml()));
    const auto pass = HoldingTabsEngine::apply(d.operation(), d.shape(), kRing, -10, -10, 3);
    ASSERT_GE(pass.size(), 2u);
    EXPECT_EQ(pass.front(), pass.back());
    // The pass starts at the cutting depth even though a tab begins at that very point, so that
    // the closing point can match it.
    EXPECT_EQ(pass.front(), V(-1.5, -1.5, -10));
    EXPECT_EQ(pass[1], V(-1.5, -1.5, -7));  // the step up is written once, at the start
}

// Each case changes one thing from settings that would be accepted, so the message can be tied to
// that change.
TEST(HoldingTabs, SettingsRefusals) {
    struct Case {
        std::string operationXML;
        std::string message;
    };
    // Starts from the default settings, lets the caller alter one or more fields and wraps the
    // result in a profile.
    auto with = [](auto change) {
        TabSettingsText t;
        change(t);
        return profile(t.xml());
    };
    // A missing state is refused even with the method None, because inheritance is settled before
    // the method matters. A minimum of 30 above a maximum of 20 names both settings, as neither is
    // wrong alone; a count of 2.5 is refused, not rounded.
    const std::vector<Case> cases = {
        {profile("", "<Tabs/>"), "Pozycje mostków istnieją bez ustawień HoldingTabs."},
        {profile(TabSettingsText().xml("Default")),
         "Ustawienia mostków są dziedziczone. Najpierw rozwiąż styl HoldingTabs."},
        {profile("<HoldingTabs><TabMethod>None</TabMethod></HoldingTabs>"),
         "Ustawienia mostków są dziedziczone. Najpierw rozwiąż styl HoldingTabs."},
        {with([](auto& t) { t.method = "Auto"; }), "Nieobsługiwana metoda mostków (HoldingTabs/TabMethod): Auto."},
        {with([](auto& t) { t.width = "3mm"; }), "Nieprawidłowy parametr mostków Width."},
        {with([](auto& t) { t.maximum = "inf"; }), "Nieprawidłowy parametr mostków MaximumTabs."},
        // The rule of the sizes and counts names the setting given out of its range.
        {with([](auto& t) { t.height = "0"; }), "Nieprawidłowe wymiary lub liczba mostków. Powód: HoldingTabs/Height = 0."},
        {with([](auto& t) { t.minimum = "2.5"; }),
         "Nieprawidłowe wymiary lub liczba mostków. Powód: HoldingTabs/MinimumTabs = 2.5."},
        {with([](auto& t) { t.minimum = "30"; }),
         "Nieprawidłowe wymiary lub liczba mostków. Powód: HoldingTabs/MinimumTabs = 30, HoldingTabs/MaximumTabs = 20."},
        {with([](auto& t) { t.maximum = "1001"; }),
         "Nieprawidłowe wymiary lub liczba mostków. Powód: HoldingTabs/MaximumTabs = 1001."},
        {with([](auto& t) { t.style = "Round"; }),
         "Mostki Round (HoldingTabs/TabStyle) nie są obsługiwane. Obsługiwane: Triangle i Square."},
        {with([](auto& t) { t.leadIns = "yes"; }), "Nieokreślone UseLeadIns mostków."},
        {profile([] {
             // The lambda is called on the spot, so the altered settings can be built inside the
             // list. The style alone is changed: UseLeadIns stays True, and that together with the
             // spiral lead-in causes the refusal.
             TabSettingsText t;
             t.style = "Square";
             return t.xml();
         }(), "<LeadInMove><LeadInType>Spiral</LeadInType></LeadInMove>"),
         "Wejścia specjalne po mostkach kwadratowych nie są obsługiwane."},
    };
    for (const Case& c : cases) {
        const Drawing d = drawing(rectangle(), c.operationXML);
        // The result of the read is dropped, since only the message counts here.
        EXPECT_EQ(thrownMessage([&] { HoldingTabSettings::read(d.operation()); }), c.message) << c.operationXML;
        // The pass is refused for the same reason.
        EXPECT_EQ(thrownMessage([&] { HoldingTabsEngine::apply(d.operation(), d.shape(), kRing, -10, -10, 3); }),
                  c.message);
    }

    // Accepted: the same spiral lead-in with triangles, or with square tabs without lead-ins; method None.
    const std::string spiral = "<LeadInMove><LeadInType>Spiral</LeadInType></LeadInMove>";
    // Turning the lead-ins off is what makes square tabs acceptable beside a spiral lead-in move.
    TabSettingsText squareNoLeads;
    squareNoLeads.style = "Square";
    squareNoLeads.leadIns = "false";
    // The last operation has a width of "x", which is accepted because the sizes are not examined
    // while the method is None.
    for (const std::string& op :
         {profile(TabSettingsText().xml(), spiral), profile(squareNoLeads.xml(), spiral),
          profile("<HoldingTabs state=\"Value\"><TabMethod>None</TabMethod><Width>x</Width></HoldingTabs>")}) {
        const Drawing d = drawing(rectangle(), op);
        EXPECT_EQ(thrownMessage([&] { HoldingTabSettings::read(d.operation()); }), "") << op;
    }
    // No settings at all and settings switched off are different results: the first reads as
    // empty, the second as settings whose method is None.
    const Drawing none = drawing(rectangle(), profile(""));
    EXPECT_FALSE(HoldingTabSettings::read(none.operation()));
    const Drawing off = drawing(rectangle(), profile("<HoldingTabs state=\"Value\"><TabMethod>None</TabMethod></HoldingTabs>"));
    EXPECT_EQ(HoldingTabSettings::read(off.operation())->method, "None");
}

TEST(HoldingTabs, GeometryAndPassRefusals) {
    const std::string tabs = profile(TabSettingsText().xml());
    // Reaching exactly half of the ring to each side is already refused, since the tab would then
    // close around the whole ring and leave nothing to cut at full depth.
    TabSettingsText halfRing;  // r + w = 1.5 + 104.5: half of the 212 mm ring
    halfRing.width = "209";
    // An empty operation stands for the default triangle tabs; only the case with the wide tab
    // supplies its own.
    struct Case {
        std::string objects;
        std::vector<V> ring;
        double finalDepth, cuttingDepth, tool;
        std::string message;
        std::string operation = "";
    };
    const std::string rect = rectangle();
    // The cases go from contour to ring, depths and tab size. Repeating the first point does not
    // count as a third ring point, and points 1e-11 mm apart count as one, which leaves too few. A
    // pass at -10.1 lies below the final depth of -10. In the last case the shifted fraction 0.05
    // - 0.1 wraps round to 0.95.
    const std::vector<Case> cases = {
        {"<pline id=\"1\"><pts><p>0,0,0</p><p>60,0,0</p><p>60,40,0</p></pts></pline>", kRing, -10, -10, 3,
         "Mostki wymagają zamkniętego płaskiego konturu #1."},
        {rectangle("<mat m=\"1 0 0 0 0.5 1 0 0 0 0 1 0 0 0 0 1\"/>"), kRing, -10, -10, 3,
         "Mostki nie obsługują niejednorodnej skali ani pochylenia geometrii #1."},
        {rectangle("<mat m=\"2 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\"/>"), kRing, -10, -10, 3,
         "Mostki nie obsługują niejednorodnej skali ani pochylenia geometrii #1."},
        {"<pline id=\"1\" Closed=\"true\"><pts><p>0,0,0</p><p>60,0,1</p><p>60,40,0</p></pts></pline>", kRing, -10,
         -10, 3, "Kontur mostków musi leżeć na Z=0 #1."},
        {"<pline id=\"1\" Closed=\"true\"><pts><p>0,0,0</p><p>60,0,0</p><p>30,0,0</p></pts></pline>", kRing, -10,
         -10, 3, "Kontur mostków ma zerowe pole #1."},
        {rect, {V(0, 0), V(1, 0)}, -10, -10, 3, "Nieprawidłowy kontur ścieżki dla mostków."},
        {rect, {V(0, 0), V(1, 0), V(0, 0)}, -10, -10, 3, "Nieprawidłowy kontur ścieżki dla mostków."},
        {rect, {V(0, 0), V(1, 0), V(1, 0), V(1, 1e-11)}, -10, -10, 3, "Ścieżka mostków ma za mało punktów."},
        {rect, kRing, -10, -10.1, 3, "Nieprawidłowa głębokość mostków."},
        {rect, kRing, -10, -10, 0, "Nieprawidłowa głębokość mostków."},
        {rect, kRing, std::nan(""), -10, 3, "Nieprawidłowa głębokość mostków."},
        {rect, kRing, -10, -10, 3, "Mostek jest za szeroki względem konturu. Powód: HoldingTabs/Width = 209.",
         profile(halfRing.xml())},
        // A ring far from the contour: no shift brings the first tab onto it; the last trial (0.05 - 0.1) is named.
        {rect, {V(-50, -50), V(-40, -50), V(-40, -40)}, -10, -10, 3,
         "Mostek #1, t=0.95 nie przecina właściwej ścieżki narzędzia."},
    };
    for (const Case& c : cases) {
        const Drawing d = drawing(c.objects, c.operation.empty() ? tabs : c.operation);
        // Everything goes through the whole pass, so these refusals reach the caller before any
        // points are returned.
        EXPECT_EQ(thrownMessage([&] {
                      HoldingTabsEngine::apply(d.operation(), d.shape(), c.ring, c.finalDepth, c.cuttingDepth, c.tool);
                  }),
                  c.message)
            << c.objects << " " << c.tool;
    }
}

}  // namespace
}  // namespace qv
