// Which objects a group command acts on, and reading the scale and turn forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "document/DrawingNumber.h"
#include "document/ObjectBounds.h"
#include "document/Project.h"
#include "sketch/SelectionTransform.h"

namespace qv {
namespace {

// A 100 × 40 rectangle at the origin and a circle Ø40 at (150, 20): a group of 170 × 40.
struct Group {
    // The members are initialised in the order they are declared. The project has to stay first
    // because the next two add their shapes to it.
    Project project = Project::blank();
    std::string rect = project.addRect(V(0, 0), 100, 40);
    std::string circle = project.addCircle(V(150, 20), 40);
    std::set<std::string> ids() const { return {rect, circle}; }
};

TEST(TransformTargets, CanvasThenTreeRowsThenTheChosenLayer) {
    Group g;
    const xmlNode* layer = g.project.shape(g.rect)->layer();
    // The sources are tried in turn, and a later one counts only when those before it are empty.
    // The layer holds both shapes, yet it adds nothing to a selection made on the canvas or in the
    // tree.
    EXPECT_EQ(transformTargets(&g.project, {g.rect}, {g.circle}, layer), std::set<std::string>{g.rect});
    EXPECT_EQ(transformTargets(&g.project, {}, {g.circle}, layer), std::set<std::string>{g.circle});
    EXPECT_EQ(transformTargets(&g.project, {}, {}, layer), g.ids());
    EXPECT_TRUE(transformTargets(nullptr, {}, {}, layer).empty());
    EXPECT_TRUE(transformTargets(&g.project, {}, {}, nullptr).empty());
    // Only objects of that very layer element count.
    EXPECT_TRUE(transformTargets(&g.project, {}, {}, g.project.root()).empty());
}

TEST(ScaleForm, ProposesTheGroupSizeAndRefusesEmptyGroups) {
    Group g;
    const GroupForm form = scaleForm(&g.project, g.ids());
    EXPECT_EQ(form.title, "Skaluj zaznaczone (2 obiekty)");
    EXPECT_EQ(form.message, "Teraz: 170 × 40 mm. Wpisz skalę w % albo nową szerokość lub wysokość — proporcje "
                            "zostają.\nPunkt stały: 1 = środek, 2 = lewy dolny róg.");
    ASSERT_EQ(form.fields.size(), 4u);
    EXPECT_EQ(form.fields[1].label, "Szerokość [mm]");
    EXPECT_EQ(form.fields[1].proposed, "170");

    // A null project, an empty selection and an id that is not in the drawing all end in the same
    // message, so a caller needs no separate checks.
    const std::string refusal = "Zaznacz obiekty do skalowania (np. cały logotyp) albo warstwę w drzewie.";
    EXPECT_EQ(test::thrownMessage([&] { scaleForm(nullptr, g.ids()); }), refusal);
    EXPECT_EQ(test::thrownMessage([&] { scaleForm(&g.project, {}); }), refusal);
    EXPECT_EQ(test::thrownMessage([&] { scaleForm(&g.project, {"99"}); }), refusal);
    EXPECT_EQ(test::thrownMessage([&] { rotateForm(&g.project, {"99"}); }), "Zaznacz obiekty do obrócenia.");
}

TEST(ScaleForm, FactorComesFromTheFieldTheUserChanged) {
    Group g;
    const GroupForm form = scaleForm(&g.project, g.ids());
    // The answers follow the order of the form's fields: percentage, width, height, fixed point.
    const auto factor = [&](std::vector<std::string> answers) { return readScaleAnswers(form, answers).factor; };
    // Width and height still equal their proposals, so the percentage decides: 50 / 100 = 0.5.
    EXPECT_DOUBLE_EQ(factor({"50", "170", "40", "1"}), 0.5);
    EXPECT_DOUBLE_EQ(factor({"50", "340", "40", "1"}), 2);   // the width wins over the percentage
    // Only the height was changed: 10 / 40 = 0.25.
    EXPECT_DOUBLE_EQ(factor({"100", "170", "10", "1"}), 0.25);
    EXPECT_DOUBLE_EQ(factor({"100", "170,0", "40.0000001", "1"}), 1);  // within 1e-6 of the proposal
    // The changed width decides even when it is zero, so the valid 50% does not rescue the answer.
    EXPECT_EQ(test::thrownMessage([&] { factor({"50", "0", "40", "1"}); }), "Skala musi być dodatnia.");
    EXPECT_EQ(test::thrownMessage([&] { factor({"-5", "170", "40", "1"}); }), "Skala musi być dodatnia.");
    // An unreadable field is refused even though the percentage alone would be enough.
    EXPECT_EQ(test::thrownMessage([&] { factor({"50", "170", "x", "1"}); }), "Nieprawidłowa liczba: x");
}

TEST(ScaleForm, SizesWithMoreDecimalsThanProposedNeverDecide) {
    Project project = Project::blank();
    const std::string rect = project.addRect(V(0, 0), 85.1234567, 10);
    const GroupForm form = scaleForm(&project, {rect});
    EXPECT_EQ(form.fields[1].proposed, "85,123");
    // The proposals are handed back untouched. They must be compared with the rounded 85,123 shown
    // in the form: against the true width of 85.1234567 they would look edited and override the
    // 50%.
    const ScaleChoice choice = readScaleAnswers(form, {"50", form.fields[1].proposed, form.fields[2].proposed, "1"});
    EXPECT_DOUBLE_EQ(choice.factor, 0.5);

    // A flat line: a typed height cannot decide, the percentage does.
    const std::string line = project.addPolyline({V(0, 50), V(10, 50)}, false);
    const GroupForm flat = scaleForm(&project, {line});
    // The line has no height, so there is nothing to divide the typed 5 by. The width is
    // unchanged, which leaves 200 / 100 = 2.
    EXPECT_DOUBLE_EQ(readScaleAnswers(flat, {"200", "10", "5", "1"}).factor, 2);
}

// A turned circle measures its true diameter, so typing that diameter back changes nothing.
TEST(ScaleForm, TurnedCircleKeepsItsDiameter) {
    Project project = Project::blank();
    const std::string circle = project.addCircle(V(30, 30), 20);
    project.affine({circle}, V(0, 0), 37, 1, 1);
    const GroupForm form = scaleForm(&project, {circle});
    EXPECT_EQ(form.fields[1].proposed, "20");
    EXPECT_EQ(form.fields[2].proposed, "20");
    EXPECT_NE(form.message.find("Teraz: 20 × 20 mm."), std::string::npos) << form.message;
    EXPECT_DOUBLE_EQ(readScaleAnswers(form, {"100", "20", "20", "1"}).factor, 1);
}

TEST(ScaleForm, FixedPointAndStatusLine) {
    Group g;
    const GroupForm form = scaleForm(&g.project, g.ids());
    EXPECT_EQ(readScaleAnswers(form, {"50", "170", "40", "2"}).pivot, form.bounds.lo);
    // Every answer tried here other than 2 falls back to the centre, (170 / 2, 40 / 2) = (85, 20).
    // That includes 2,5, which is not rounded to 2.
    for (const char* other : {"1", "3", "0", "2,5"})
        EXPECT_EQ(readScaleAnswers(form, {"50", "170", "40", other}).pivot, V(85, 20)) << other;

    ScaleChoice corner = readScaleAnswers(form, {"50", "170", "40", "2"});
    // Halving about the lower left corner leaves that corner at the origin and brings the width
    // from 170 to 85.
    applyScale(g.project, form, corner);
    const Bounds after = bounds(g.project, g.ids());
    EXPECT_NEAR(after.lo.x, 0, 1e-9);
    EXPECT_NEAR(after.lo.y, 0, 1e-9);
    EXPECT_NEAR(after.width(), 85, 1e-3);
    // The status is worked out from the size kept in the form, as it was before scaling: 170 × 0,5
    // = 85 and 40 × 0,5 = 20. Passing a form made after the scaling would apply the factor twice.
    EXPECT_EQ(scaleStatus(form, corner.factor), "Przeskalowano × 0,5: 85 × 20 mm.");
}

TEST(ScaleForm, AFactorTheEditRefusesLeavesTheDocument) {
    Group g;
    const GroupForm form = scaleForm(&g.project, g.ids());
    // 100000000% is a factor of exactly 1000000, which already fails because the limit itself is
    // excluded. Reading the answers accepts it; the refusal comes only when the scale is applied.
    const ScaleChoice huge = readScaleAnswers(form, {"100000000", "170", "40", "1"});
    const std::string before = g.project.data();
    EXPECT_EQ(test::thrownMessage([&] { applyScale(g.project, form, huge); }),
              "Skala 1000000 przekracza granicę: jej wartość bezwzględna musi być mniejsza niż 1 000 000; podaj "
              "mniejszą skalę.");
    EXPECT_EQ(g.project.data(), before);
}

TEST(RotateForm, TurnsAboutTheCentreOfTheGroup) {
    Project project = Project::blank();
    const std::string rect = project.addRect(V(0, 0), 20, 10);
    const GroupForm form = rotateForm(&project, {rect});
    EXPECT_EQ(form.title, "Obróć zaznaczone (1 obiekt)");
    ASSERT_EQ(form.fields.size(), 1u);
    EXPECT_EQ(form.fields[0].proposed, "90");
    // The proposed 90 is fed back as the answer. The centre (10,5) stays put while 20 × 10 becomes
    // 10 × 20, so X runs from 5 to 15 and Y from -5 to 15.
    applyRotation(project, form, readRotateAnswer({form.fields[0].proposed}));
    const Bounds after = bounds(project, {rect});
    EXPECT_NEAR(after.lo.x, 5, 1e-9);
    EXPECT_NEAR(after.lo.y, -5, 1e-9);
    EXPECT_NEAR(after.hi.x, 15, 1e-9);
    EXPECT_NEAR(after.hi.y, 15, 1e-9);
    EXPECT_EQ(test::thrownMessage([] { readRotateAnswer({"pół"}); }), "Nieprawidłowa liczba: pół");
}

}  // namespace
}  // namespace qv
