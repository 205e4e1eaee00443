// Trim, extend, join and mirror beyond the built-in checks: refusals, rule order, closing, atomicity.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "TestSupport.h"
#include "document/Project.h"
#include "sketch/SketchEdits.h"

namespace qv {
namespace {

// The message of the refusal; the document bytes must be unchanged by it.
std::string refusal(Project& project, const std::function<void()>& edit) {
    const std::string before = project.data();
    const std::string message = test::thrownMessage(edit);
    EXPECT_EQ(project.data(), before) << message;
    return message;
}

TEST(SketchEditsTest, TrimOfAClosedContourWithoutTwoCrossingsDeletesIt) {
    Project project = Project::blank();
    const std::string rect = project.addRect(V(0, 0), 10, 10);
    const auto plan = trimPlan(project, rect, V(5, 0));
    ASSERT_TRUE(plan.has_value());
    EXPECT_TRUE(plan->kept.empty());
    EXPECT_EQ(plan->removed.size(), 5u);
    EXPECT_TRUE(trim(project, rect, V(5, 0)).empty());
    EXPECT_TRUE(project.shapes().empty());
    EXPECT_FALSE(trimPlan(project, rect, V(0, 0)).has_value());
}

TEST(SketchEditsTest, TrimAndExtendRefuseWhatTheyCannotEdit) {
    Project project(R"(<?xml version="1.0" encoding="utf-8"?><CADFile><layers><layer name="a"><objects>)"
                    R"(<text id="5"><mat m="Identity"/></text></objects></layer></layers></CADFile>)");
    EXPECT_EQ(refusal(project, [&] { trim(project, "5", V(0, 0)); }),
              "Utnij: obiekt #5 to tekst — tego typu CamBam narzędzia szkicu jeszcze nie obsługują.");
    EXPECT_EQ(refusal(project, [&] { extend(project, "5", V(0, 0)); }),
              "Wydłuż: obiekt #5 to tekst — tego typu CamBam narzędzia szkicu jeszcze nie obsługują.");
    const std::string rect = project.addRect(V(0, 0), 10, 10);
    EXPECT_EQ(refusal(project, [&] { extend(project, rect, V(0, 0)); }),
              "Wydłuż działa na otwartych liniach i łukach — #" + rect + " jest zamknięty.");
    EXPECT_EQ(refusal(project, [&] { trim(project, "99", V(0, 0)); }), "Brak obiektu.");
}

TEST(SketchEditsTest, ExtendedArcNeverClosesOnItself) {
    Project project = Project::blank();
    // Three quarters of a circle; the only other object crosses the circle inside the arc itself.
    const std::string arc = project.addPolyline({V(10, 0, 0, std::tan(3 * std::numbers::pi / 8)), V(0, -10)}, false);
    project.addPolyline({V(-20, 5), V(-5, 5)}, false);
    EXPECT_EQ(refusal(project, [&] { extend(project, arc, V(0, -10)); }),
              "Na przedłużeniu tego końca nie ma innego obiektu.");
}

TEST(SketchEditsTest, JoinFollowsTheRulesInOrderAndReversesBulges) {
    Project project = Project::blank();
    // Lowest id first: 1 runs (0,0)-(10,0); 2 ends at 1's end, so it joins reversed with its arc turned.
    const std::string a = project.addPolyline({V(0, 0), V(10, 0)}, false);
    const std::string b = project.addPolyline({V(20, 0, 0, 0.5), V(10, 0.0005)}, false);
    const std::string c = project.addPolyline({V(-5, 0), V(0, 0)}, false);
    const std::string joined = join(project, {a, b, c});
    EXPECT_EQ(joined, a);
    const std::vector<V> v = project.shape(a)->vertices();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].x, -5);
    EXPECT_EQ(v[1].x, 0);
    // Where ends meet, the vertex that starts the next segment keeps its coordinates.
    EXPECT_EQ(v[2].y, 0.0005);
    EXPECT_NEAR(v[2].bulge, -0.5, 1e-12);
    EXPECT_EQ(v[3].x, 20);
    EXPECT_EQ(v[3].bulge, 0);
    EXPECT_EQ(project.shapes().size(), 1u);
    EXPECT_FALSE(project.shape(a)->closed());
}

TEST(SketchEditsTest, JoinRefusesClosedObjectsByIdOrderAndNamesTheTolerance) {
    Project project = Project::blank();
    const std::string open = project.addPolyline({V(0, 0), V(1, 0)}, false);
    const std::string rect = project.addRect(V(5, 5), 1, 1);
    const std::string other = project.addRect(V(9, 9), 1, 1);
    EXPECT_EQ(refusal(project, [&] { join(project, {other, rect, open}); }),
              "Połącz działa na otwartych liniach i łukach (#" + rect + " jest zamknięty lub nieobsługiwany).");
    EXPECT_EQ(refusal(project, [&] { join(project, {open, "404"}); }),
              "Zaznacz co najmniej dwa otwarte obiekty do połączenia.");
    const std::string far = project.addPolyline({V(3, 0), V(4, 0)}, false);
    EXPECT_EQ(refusal(project, [&] { join(project, {open, far}); }),
              "Końce zaznaczonych obiektów się nie stykają (tolerancja 0,001 mm). Użyj Wydłuż albo przyciągania do "
              "punktów.");
    EXPECT_EQ(refusal(project, [&] { join(project, {open, far}, 0.5); }),
              "Końce zaznaczonych obiektów się nie stykają (tolerancja 0,5 mm). Użyj Wydłuż albo przyciągania do "
              "punktów.");
    EXPECT_EQ(join(project, {open, far}, 2), open);
}

TEST(SketchEditsTest, MirrorLeavesTheDocumentWhenACopyCannotBeTurned) {
    // Turning this matrix by the axis' 45° overflows doubles; the copies must not stay behind.
    Project project(R"(<?xml version="1.0" encoding="utf-8"?><CADFile><layers><layer name="a"><objects>)"
                    R"(<pline id="1" Closed="false"><mat m="1.5e308 1.5e308 0 0 0 1 0 0 0 0 1 0 0 0 0 1"/>)"
                    R"(<pts><p>0,0,0</p><p>1,0,0</p></pts></pline></objects></layer></layers></CADFile>)");
    const double angle = std::numbers::pi / 8;
    EXPECT_EQ(refusal(project, [&] { mirror(project, {"1"}, V(0, 0), V(std::cos(angle), std::sin(angle))); }),
              "Transformacja przekracza zakres liczbowy.");
    EXPECT_EQ(project.shapes().size(), 1u);
    EXPECT_EQ(refusal(project, [&] { mirror(project, {"1"}, V(1, 1), V(1, 1 + 1e-10)); }),
              "Oś odbicia wymaga dwóch różnych punktów.");
}

}  // namespace
}  // namespace qv
