// Settings checks, circle reading and convex offsets of the generator's small services.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "cam/CreateOperation.h"
#include "cam/Mach3.h"
#include "document/Matrix.h"
#include "document/Project.h"
#include "cam/GenerateFixture.h"

namespace qv {
namespace {

// One message covers every refused setting, so the label printed with a failure is the only sign
// of which case broke. The two literals join into a single string.
const std::string kSettingsMessage =
    "Sprawdź parametry: głębokość < 0; pozostałe wartości > 0; numer narzędzia całkowity. Maksymalnie 10 000 "
    "przejść.";

using test::thrownMessage;

TEST(Mach3, ValidateSettingsRanges) {
    struct Case {
        const char* label;
        // A plain function pointer is enough because the lambdas capture nothing; an edit that
        // captured a variable would not compile here.
        void (*edit)(CAMSettings&);
        bool accepted;
    };
    // Most limits come in pairs, with the last accepted value beside the first refused one: tool
    // 9999 and 10000, or depth -10000 and -10001 with increment 1, which need 10000 and 10001
    // passes. The small values are about output in inches: a clearance of 0.001 mm is about
    // 0.00004 in and rounds to 0.0000 at four decimals, while 0.003 mm is about 0.00012 in and
    // gives 0.0001. An increment of 0.002 mm is refused because it is less than one 0.0001 in
    // step.
    const std::vector<Case> cases = {
        {"defaults", [](CAMSettings&) {}, true},
        {"depth 0", [](CAMSettings& s) { s.depth = 0; }, false},
        {"increment 0", [](CAMSettings& s) { s.increment = 0; }, false},
        {"tool 2.5", [](CAMSettings& s) { s.tool = 2.5; }, false},
        {"tool 10000", [](CAMSettings& s) { s.tool = 10000; }, false},
        {"tool 0", [](CAMSettings& s) { s.tool = 0; }, true},
        {"tool 9999", [](CAMSettings& s) { s.tool = 9999; }, true},
        {"spindle 100001", [](CAMSettings& s) { s.spindle = 100001; }, false},
        {"feed 100001", [](CAMSettings& s) { s.feed = 100001; }, false},
        {"feed posted as F0 in inches", [](CAMSettings& s) { s.plunge = 0.001; }, false},
        {"spindle posted as S0", [](CAMSettings& s) { s.spindle = 1e-9; }, false},
        {"spindle written as S0.00001", [](CAMSettings& s) { s.spindle = 0.00001; }, false},
        {"spindle below 1 rpm", [](CAMSettings& s) { s.spindle = 0.4; }, false},
        {"slowest spindle", [](CAMSettings& s) { s.spindle = 1; }, true},
        {"smallest feeds posted", [](CAMSettings& s) { s.feed = s.plunge = 0.002; }, true},
        {"clearance 0", [](CAMSettings& s) { s.clearance = 0; }, false},
        // Heights and steps that G-code writes as Z0 or as no step (0.0001 in is 0.00254 mm).
        {"clearance written as Z0", [](CAMSettings& s) { s.clearance = 1e-310; }, false},
        {"clearance written as Z0 in inches", [](CAMSettings& s) { s.clearance = 0.001; }, false},
        {"lowest clearance written", [](CAMSettings& s) { s.clearance = 0.003; }, true},
        {"depth written as Z0", [](CAMSettings& s) { s.depth = -1e-300; }, false},
        {"increment written as no step", [](CAMSettings& s) { s.depth = -1, s.increment = 0.002; }, false},
        {"smallest depth and increment written", [](CAMSettings& s) { s.depth = -0.003, s.increment = 0.003; }, true},
        {"diameter NaN", [](CAMSettings& s) { s.diameter = NAN; }, false},
        {"10000 passes", [](CAMSettings& s) { s.depth = -10000, s.increment = 1; }, true},
        {"10001 passes", [](CAMSettings& s) { s.depth = -10001, s.increment = 1; }, false},
    };
    for (const Case& c : cases) {
        // Fresh settings for each case keep one edit from leaking into the next. The untouched
        // defaults must themselves be accepted, as the first case checks, or the refusals would
        // prove nothing about the edited field.
        CAMSettings s;
        c.edit(s);
        EXPECT_EQ(thrownMessage([&] { Mach3::validateSettings(s); }), c.accepted ? "" : kSettingsMessage) << c.label;
    }
}

Project drawing(const std::string& objects) {
    return Project("<CADFile units=\"Millimeters\"><layers><layer name=\"L\"><objects>" + objects +
                   "</objects></layer></layers></CADFile>");
}

// The matrix is sixteen numbers in row order with the translation in the last row, applied to a
// circle with centre (1, 2) and radius 4.
std::string withMatrix(const std::string& id, const std::string& m) {
    return "<circle id=\"" + id + "\" c=\"1,2,0\" d=\"8\"><mat m=\"" + m + "\"/></circle>";
}

// Ids run one ahead of the indexes used below. In order, the shapes are moved, scaled evenly,
// turned and doubled, stretched in X only, sheared, lifted to Z=2, tilted out of the plane, of
// zero diameter, and not a circle at all.
TEST(Mach3, TranslatedCircleAcceptsSimilaritiesOnly) {
    Project project = drawing(withMatrix("1", "1 0 0 0 0 1 0 0 0 0 1 0 5 5 0 1") +
                              withMatrix("2", "25.4 0 0 0 0 25.4 0 0 0 0 25.4 0 0 0 0 1") +
                              withMatrix("3", "0 2 0 0 -2 0 0 0 0 0 1 0 0 0 0 1") +
                              withMatrix("4", "2 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1") +
                              withMatrix("5", "1 0 0 0 0.5 1 0 0 0 0 1 0 0 0 0 1") +
                              withMatrix("6", "1 0 0 0 0 1 0 0 0 0 1 0 0 0 2 1") +
                              withMatrix("7", "1 0 0.5 0 0 1 0 0 0 0 1 0 0 0 0 1") +
                              "<circle id=\"8\" c=\"0,0,0\" d=\"0\"/>" + test::rect("9", 0, 0, 1, 1));
    const auto& shapes = project.shapes();
    auto [c1, r1] = Mach3::translatedCircle(shapes[0]);
    EXPECT_EQ(c1, V(6, 7, 0));
    EXPECT_EQ(r1, 4);
    auto [c2, r2] = Mach3::translatedCircle(shapes[1]);  // a drawing converted from inches
    EXPECT_NEAR(c2.x, 25.4, 1e-12);
    EXPECT_NEAR(c2.y, 50.8, 1e-12);
    EXPECT_NEAR(r2, 101.6, 1e-12);
    // With row vectors, x = 1*0 + 2*(-2) = -4 and y = 1*2 + 2*0 = 2, and the radius 4 doubles to
    // 8. Z keeps scale 1 here, so only the XY part has to scale evenly.
    auto [c3, r3] = Mach3::translatedCircle(shapes[2]);  // turned a quarter and doubled
    EXPECT_NEAR(c3.x, -4, 1e-12);
    EXPECT_NEAR(c3.y, 2, 1e-12);
    EXPECT_EQ(r3, 8);
    const std::string refused = "Operacja wymaga okręgów bez skalowania i obrotu.";
    // Index 6 would also put the centre at Z = 1*0.5 = 0.5, yet it expects this message, so the
    // refusal of the matrix takes precedence over the height error.
    for (size_t i : {3, 4, 6, 7, 8})
        EXPECT_EQ(thrownMessage([&] { Mach3::translatedCircle(shapes[i]); }), refused) << i;
    EXPECT_EQ(thrownMessage([&] { Mach3::translatedCircle(shapes[5]); }), "Geometria musi leżeć na Z=0.");
}

TEST(Mach3, OffsetConvexSquare) {
    Project project = drawing(test::rect("1", 0, 0, 10, 10) +
                              test::pline("2", {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}));
    // The vectors are compared element by element, so the starting corner and direction count too:
    // outside runs counter-clockwise from the lower left, inside runs clockwise from the upper
    // left.
    const std::vector<V> outside = {V(-1.5, -1.5), V(11.5, -1.5), V(11.5, 11.5), V(-1.5, 11.5)};
    const std::vector<V> inside = {V(1.5, 8.5), V(8.5, 8.5), V(8.5, 1.5), V(1.5, 1.5)};
    EXPECT_EQ(Mach3::offsetConvex(project.shapes()[0], 1.5, false), outside);
    EXPECT_EQ(Mach3::offsetConvex(project.shapes()[0], 1.5, true), inside);
    // Clockwise, with the first point repeated: same outside corners, from the start the orientation gives.
    const auto turned = Mach3::offsetConvex(project.shapes()[1], 1.5, false);
    // Five points go in and four corners must come out, so the repeated closing point may not
    // produce a corner of its own.
    ASSERT_EQ(turned.size(), 4u);
    for (const V& corner : outside) EXPECT_NE(std::find(turned.begin(), turned.end(), corner), turned.end());
    // The shoelace sum is positive for a counter-clockwise loop. For this 13 by 13 square it is
    // 2*169 = 338, so the outside path keeps its direction even though the input runs clockwise.
    double twiceArea = 0;
    for (size_t i = 0; i < 4; ++i) twiceArea += cross(turned[i], turned[(i + 1) % 4]);
    EXPECT_GT(twiceArea, 0);
    // Moving each side of a 10 mm square inwards by 30 would leave a width of 10 - 60 = -50, so
    // there is no inside path to return.
    EXPECT_EQ(thrownMessage([&] { Mach3::offsetConvex(project.shapes()[0], 30, true); }),
              "Narzędzie nie mieści się wewnątrz konturu.");
}

TEST(Mach3, OffsetConvexRefusals) {
    // Each shape has one defect, in the order of the messages below: a concave L, an arc segment
    // from a bulge of 0.5, an open line, three points on one line, a needle-like corner and an
    // unreadable point. In the fifth, the angle at (100, 0) is about 0.3 degrees, so a 1 mm offset
    // would throw that corner roughly 400 mm out.
    Project project = drawing(
        test::pline("1", {{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}}) +
        "<pline id=\"2\" Closed=\"true\"><pts><p>0,0,0</p><p b=\"0.5\">10,0,0</p><p>10,10,0</p></pts></pline>" +
        test::pline("3", {{0, 0}, {10, 0}, {10, 10}}, false) + test::pline("4", {{0, 0}, {5, 0}, {10, 0}}) +
        test::pline("5", {{0, 0}, {100, 0}, {0, 0.5}}) +
        "<pline id=\"6\" Closed=\"true\"><pts><p>0,0,0</p><p>x</p><p>1,1,0</p></pts></pline>");
    const std::vector<std::string> messages = {
        "Wklęsłe lub przecinające się kontury nie są jeszcze obsługiwane przez generator.",
        "Ten generator profilu obsługuje okręgi i wypukłe wielokąty z odcinków. Kontury z łukami pozostają do "
        "edycji w .cb.",
        "Profil wymaga zamkniętego konturu.",
        "Kontur ma zerowe pole.",
        "Zbyt ostry narożnik konturu.",
        "Nieprawidłowe wierzchołki lub macierz konturu.",
    };
    for (size_t i = 0; i < messages.size(); ++i)
        EXPECT_EQ(thrownMessage([&] { Mach3::offsetConvex(project.shapes()[i], 1, false); }), messages[i]) << i + 1;
}

TEST(Mach3, GenerateGivesTheSameProgramAfterSaveAndReload) {
    Project project = Project::blank();
    const std::string a = project.addRect(V(0, 0), 30, 20);
    CAMSettings settings;
    settings.finish = 0.5;
    settings.dogbone = true;
    settings.leadType = "Spiral";
    settings.leadValue = 5;
    // The operation is stored in the project as well as returned, which is why the reloaded copy
    // can find it as its last operation.
    const Operation op = createOperation(project, "profile", {a}, settings, true, sampleTools());
    const std::string first = Mach3::generate(project, op, sampleRun()).text;
    Project reloaded(project.data());
    // Generating from the reloaded operation, not from op, makes the finish, dogbone and spiral
    // lead values depend on what was saved. Any setting that is lost or rounded on the way and
    // affects the output shows up as a text difference.
    EXPECT_EQ(Mach3::generate(reloaded, reloaded.operations().back(), sampleRun()).text, first);
}

}  // namespace
}  // namespace qv
