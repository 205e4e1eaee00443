// Shape edits: polylines, affine transforms with saved tab normals, copies, source lists and deletion.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "EditTestSupport.h"
#include "document/Matrix.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/Xml.h"

namespace qv {
namespace {

using test::drawingWith;
using test::expectRefused;
using test::shapeNode;

// Edits shapes in small drawings and checks the matrices, ids, tabs and source lists that result.
// A test builds a project from shape and operation markup, runs an edit, and reads the tree back
// through views or serialised elements. Transforms change an object's mat and turn the normals of
// tabs saved on it. Removal and new source lists have to keep operations consistent with the
// shapes they name. Refusals are checked by their exact message, and several pair a valid shape
// with an invalid one, since an edit applies wholly or not at all.
const std::string kSquare =
    "<pline id=\"1\" Closed=\"true\"><pts><p>0,0,0</p><p>10,0,0</p><p>10,10,0</p><p>0,10,0</p></pts></pline>";

// A circle object beside the square (centre (20, 0), diameter 2) with the id and child elements.
std::string circleBeside(const std::string& id, const std::string& extra = "") {
    // extra goes in as raw markup, so it can hold a deliberately broken mat.
    return "<circle id=\"" + id + "\" c=\"20,0,0\" d=\"2\">" + extra + "</circle>";
}

// A profile over the given sources, with saved tabs on the given contours (normal X, Y).
std::string profile(const std::string& name, const std::vector<std::string>& refs,
                    const std::vector<std::pair<std::string, std::string>>& tabs = {}) {
    // With no tabs given, the Tabs element is left out altogether. The normal is inserted as it
    // comes, so a test can pass an empty or malformed one.
    std::string out = "<profile><Name>" + name + "</Name><primitive>";
    for (const std::string& ref : refs) out += "<prim>" + ref + "</prim>";
    out += "</primitive>";
    if (!tabs.empty()) {
        out += "<Tabs>";
        for (const auto& [parent, normal] : tabs)
            out += "<HoldingTab><ParentEntityID>" + parent + "</ParentEntityID><ParametricPoint>0.25</ParametricPoint>" +
                   "<Normal>" + normal + "</Normal><NormalInverted>false</NormalInverted></HoldingTab>";
        out += "</Tabs>";
    }
    return out + "</profile>";
}

// Reads the first tab of the first operation. The parse results are dereferenced unchecked, so
// call it only where that tab has numeric X and Y.
std::pair<double, double> firstNormal(const Project& project) {
    xmlNode* normal = child(child(child(project.operations()[0].node(), "Tabs"), "HoldingTab"), "Normal");
    return {*parseDouble(text(normal, "X")), *parseDouble(text(normal, "Y"))};
}

TEST(ShapeEdits, AddPolylineWritesPointsAndBulges) {
    Project project = Project::blank();
    const std::string id = project.addPolyline({V(0, 0, 0, 0.5), V(10, 0), V(10, 5, 1)}, false);
    // The b attribute appears only on the point with a non-zero bulge, while Closed is written out
    // even when false.
    EXPECT_EQ(serializeNode(shapeNode(project, id)),
              "<pline id=\"1\" Closed=\"false\"><mat m=\"Identity\"/><pts><p b=\"0.5\">0,0,0</p><p>10,0,0</p>"
              "<p>10,5,1</p></pts></pline>");
    // 100,000 points is the largest count accepted; the refusals below use 100,001.
    std::vector<V> many(100'000);
    for (size_t i = 0; i < many.size(); ++i) many[i] = V(static_cast<double>(i), static_cast<double>(i % 2));
    EXPECT_NO_THROW(project.addPolyline(many, true));
}

TEST(ShapeEdits, AddPolylineRefusals) {
    Project project = Project::blank();
    const std::string message = "Polilinia wymaga poprawnych punktów: min. 3 zamknięta, min. 2 otwarta.";
    // In order: too few points for a closed and for an open polyline, one point too many, a
    // coordinate at the 1e7 limit, a z that is not a number, and a bulge of 1e6. A single bad
    // point refuses the whole polyline.
    const std::vector<std::pair<std::vector<V>, bool>> cases = {
        {{V(0, 0), V(1, 0)}, true},
        {{V(0, 0)}, false},
        {std::vector<V>(100'001, V(0, 0)), false},
        {{V(0, 0), V(1e7, 0)}, false},
        {{V(0, 0), V(1, 0, std::nan(""))}, false},
        {{V(0, 0, 0, 1e6), V(1, 0)}, false},
    };
    for (const auto& [points, closed] : cases)
        expectRefused(project, [&, &points = points, &closed = closed] { project.addPolyline(points, closed); }, message);
}

TEST(ShapeEdits, AffineRotatesAfterTheOwnMatrix) {
    Project project = drawingWith("<pline id=\"1\"><pts><p>10,0,0</p><p>11,0,0</p></pts>"
                                  "<mat m=\"1 0 0 0 0 1 0 0 0 0 1 0 10 0 0 1\"/></pline>");
    // The turn applies after the object's own matrix: (10, 0) is first moved to (20, 0), then
    // turned about (10, 0) to (10, 10). In the reverse order it would end at (20, 0).
    project.affine({"1"}, V(10, 0), 90, 1, 1);
    const V moved = project.shapes()[0].sampled()[0];  // object point (10, 0) sits at (20, 0) before
    EXPECT_NEAR(moved.x, 10, 1e-12);
    EXPECT_NEAR(moved.y, 10, 1e-12);
    EXPECT_TRUE(project.changed());
}

// A turn by any number of whole turns and a part is the turn by that part: 1e17° is 280° (1e17 is 0 modulo
// 8 and 10 modulo 45), 360 · 2^40 + 90 is 90°, however far the degrees run from zero.
TEST(ShapeEdits, ATurnOfManyWholeTurnsIsItsRemainder) {
    // The remainder keeps the sign of the input: -450 is one whole turn back and then -90.
    const struct {
        double degrees, same;
    } cases[] = {{1e17, 280}, {-1e17, -280}, {360 * 1099511627776.0 + 90, 90}, {720, 0}, {-450, -90}};
    for (const auto& one : cases) {
        SCOPED_TRACE(one.degrees);
        // A centre off the origin brings the translation part of the matrix into the comparison as
        // well.
        const Matrix turned = turnAndScale(V(3, 4), one.degrees, 1, 1), expected = turnAndScale(V(3, 4), one.same, 1, 1);
        for (size_t i = 0; i < turned.size(); ++i) EXPECT_NEAR(turned[i], expected[i], 1e-12) << i;
    }
}

// Every edit that places objects writes their matrices in the document's number form: a move by 0.2 from
// 0.1 stores 0.3, not the sum's binary tail 0.30000000000000004, and a turn stores its cosine with the
// digits every other document number has.
TEST(ShapeEdits, PlacedMatricesAreWrittenInTheDocumentsNumberForm) {
    // 0.1 and 0.7 have no exact binary form, so sums and products with them easily show long tails
    // when written in full.
    const std::string placed = "<mat m=\"1 0 0 0 0 1 0 0 0 0 1 0 0.1 0.7 0 1\"/>";
    struct Case {
        std::string name;
        std::function<std::vector<std::string>(Project&)> edit;  // the ids it placed
        V drawn;  // where the circle's centre (20, 0) lands
    };
    // The expected centres follow from (20.1, 0.7), where this matrix puts the circle. Moving by
    // (0.2, -7.66) gives (20.3, -6.96); scaling by 1.1 about (0.3, 0) gives 0.3 + 19.8 · 1.1 and
    // 0.77; mirroring about x = 0.35 gives 0.7 - 20.1 = -19.4. The turn is about (0.1, 0.7), the
    // matrix's own translation, so only the offset (20, 0) turns.
    const std::vector<Case> cases = {
        {"move", [](Project& p) { p.move({"1"}, 0.2, -7.66); return std::vector<std::string>{"1"}; }, V(20.3, -6.96)},
        {"one shape moved", [](Project& p) { p.translateShape("1", 0.2, -7.66); return std::vector<std::string>{"1"}; },
         V(20.3, -6.96)},
        {"turn", [](Project& p) { p.affine({"1"}, V(0.1, 0.7), 30, 1, 1); return std::vector<std::string>{"1"}; },
         V(0.1 + 20 * std::cos(std::numbers::pi / 6), 0.7 + 20 * std::sin(std::numbers::pi / 6))},
        {"scale", [](Project& p) { p.affine({"1"}, V(0.3, 0), 0, 1.1, 1.1); return std::vector<std::string>{"1"}; },
         V(0.3 + 19.8 * 1.1, 0.77)},
        {"mirror", [](Project& p) { p.affine({"1"}, V(0.35, 0), 0, -1, 1); return std::vector<std::string>{"1"}; },
         V(-19.4, 0.7)},
        {"copy", [](Project& p) { return p.duplicate({"1"}, 0.2, -7.66); }, V(20.3, -6.96)},
        {"paste", [](Project& p) { return p.pasteShapes(*p.shapesXML({"1"}), 0.2, -7.66); }, V(20.3, -6.96)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project project = drawingWith(circleBeside("1", placed));
        // Copy and paste report a new id and the other edits the old one, so the placed element is
        // looked up by what the edit returned.
        for (const std::string& id : c.edit(project)) {
            const xmlNode* element = shapeNode(project, id);
            ASSERT_NE(element, nullptr);
            EXPECT_EQ(test::numbersNotInDocumentForm(serializeNode(element)), std::vector<std::string>{})
                << serializeNode(element);
            // Shorter numbers must not shift the object noticeably, hence the check of where the
            // stored matrix puts the centre.
            const V centre = transform(V(20, 0), *matrix(element));
            EXPECT_NEAR(centre.x, c.drawn.x, 1e-9);
            EXPECT_NEAR(centre.y, c.drawn.y, 1e-9);
        }
    }
}

TEST(ShapeEdits, AffineTurnsSavedTabNormals) {
    const std::string normalUp = "<X>0</X><Y>1</Y>";
    const std::string normalRight = "<X>1</X><Y>0</Y>";
    {
        // Mirroring in X leaves a normal along Y as it is; a result of -0 would still compare
        // equal to 0.
        Project project = drawingWith(kSquare, profile("A", {"1"}, {{"1", normalUp}}));
        project.affine({"1"}, V(0, 0), 0, -1, 1);
        EXPECT_EQ(firstNormal(project), std::make_pair(0.0, 1.0));
    }
    {
        Project project = drawingWith(kSquare, profile("A", {"1"}, {{"1", normalRight}}));
        // A normal is a direction, so the centre (5, 5) has no effect on it: (1, 0) becomes (-1,
        // 0).
        project.affine({"1"}, V(5, 5), 0, -1, 1);
        EXPECT_EQ(firstNormal(project), std::make_pair(-1.0, 0.0));
        // The other children of the tab stay as they were.
        EXPECT_EQ(text(child(child(project.operations()[0].node(), "Tabs"), "HoldingTab"), "ParametricPoint"), "0.25");
    }
    {
        Project project = drawingWith(kSquare, profile("A", {"1"}, {{"1", normalRight}}));
        // The scale of 2 must not reach the normal, which turns by 30° and stays a unit vector.
        project.affine({"1"}, V(0, 0), 30, 2, 2);
        const auto [x, y] = firstNormal(project);
        EXPECT_NEAR(x, std::cos(std::numbers::pi / 6), 1e-15);
        EXPECT_NEAR(y, std::sin(std::numbers::pi / 6), 1e-15);
        EXPECT_NEAR(std::hypot(x, y), 1, 1e-15);
    }
}

TEST(ShapeEdits, AffineRefusals) {
    // Shape 3 has an unreadable matrix, shape 4 a tab normal with a decimal comma, and shape 5 a
    // translation close to the largest double. Shapes 1 and 2 are valid partners for them.
    Project project = drawingWith(kSquare + circleBeside("2") + circleBeside("3", "<mat m=\"x\"/>") + circleBeside("4") +
                                      circleBeside("5", "<mat m=\"1 0 0 0 0 1 0 0 0 0 1 0 1e308 0 0 1\"/>"),
                                  profile("A", {"1", "4"}, {{"1", "<X>1</X><Y>0</Y>"}, {"4", "<X>1,5</X><Y>0</Y>"}}));
    const std::string scale = "Zaznacz geometrię i podaj niezerową skalę.";
    const double nan = std::nan("");
    // A scale of 1e-10 counts as zero, and 1e6 itself is already too large. Contours with tabs
    // need equal scales only in size, not in sign: the mirror by -1 and 1 in the test above is
    // accepted, 2 and 1 is not. For shape 5, 1e308 · 1e5 overflows a double. With shapes 1 and 4
    // together, the bad normal of 4 stops the turn of 1 too.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { project.affine({}, V(0, 0), 0, 1, 1); }, scale},
        {[&] { project.affine({"2"}, V(0, 0), 0, 0, 1); }, scale},
        {[&] { project.affine({"2"}, V(0, 0), 0, 1e-10, 1); }, scale},
        {[&] { project.affine({"2"}, V(0, 0), 0, 1, 1e6); },
         "Skala 1000000 przekracza granicę: jej wartość bezwzględna musi być mniejsza niż 1 000 000; podaj mniejszą skalę."},
        {[&] { project.affine({"2"}, V(0, 0), 0, -2e6, 1); },
         "Skala -2000000 przekracza granicę: jej wartość bezwzględna musi być mniejsza niż 1 000 000; podaj mniejszą skalę."},
        {[&] { project.affine({"2"}, V(0, 0), nan, 1, 1); }, scale},
        {[&] { project.affine({"1"}, V(0, 0), 0, 2, 1); },
         "Kontury z zapisanymi mostkami wymagają jednakowej skali X i Y; inaczej zmieniłaby się parametryzacja ich "
         "pozycji."},
        {[&] { project.affine({"2", "3"}, V(0, 0), 0, 2, 2); }, "Nieprawidłowa macierz #3."},
        {[&] { project.affine({"2", "5"}, V(0, 0), 0, 1e5, 1e5); }, "Transformacja przekracza zakres liczbowy."},
        {[&] { project.affine({"1", "4"}, V(0, 0), 45, 1, 1); }, "Nieprawidłowa normalna mostka."},
    };
    for (const auto& [edit, message] : cases) expectRefused(project, edit, message);
}

TEST(ShapeEdits, DuplicateTakesFreeIdsAndKeepsOperationsApart) {
    Project project = drawingWith(
        "<pline id=\"1\" Closed=\"true\"><!--VorelCAM.Dimension.v1:width--><pts><p>0,0,0</p><p>1,0,0</p>"
        "<p>1,1,0</p></pts><mat m=\"Identity\"/></pline>" +
            circleBeside("2", "<mat m=\"1 0 0 0 0 1 0 0 0 0 1 0 5 6 0 1\"/>") + circleBeside("4"),
        profile("A", {"1", "2"}, {{"1", "<X>1</X><Y>0</Y>"}}));
    // Kept to show that copying leaves the operation byte for byte as it was.
    const std::string operationBefore = serializeNode(project.operations()[0].node());
    // Ids are given in document order, not in the order asked for: 3 is the copy of 1 and 5 the
    // copy of 2, since 4 is taken.
    const std::vector<std::string> ids = project.duplicate({"2", "1"}, 3, -1);
    EXPECT_EQ(ids, (std::vector<std::string>{"3", "5"}));
    ASSERT_EQ(project.shapes().size(), 5u);
    // Copies go to the drawing layer, not the layer of their source.
    EXPECT_EQ(attr(shapeNode(project, "3")->parent->parent, "name"), "VorelCAM");
    // Identity becomes an explicit matrix holding the shift (3, -1), and the marker comment inside
    // the shape is copied along.
    EXPECT_EQ(serializeNode(shapeNode(project, "3")),
              "<pline id=\"3\" Closed=\"true\"><!--VorelCAM.Dimension.v1:width--><pts><p>0,0,0</p><p>1,0,0</p>"
              "<p>1,1,0</p></pts><mat m=\"1 0 0 0 0 1 0 0 0 0 1 0 3 -1 0 1\"/></pline>");
    // The source translation (5, 6) plus the shift (3, -1).
    EXPECT_EQ(attr(child(shapeNode(project, "5"), "mat"), "m"), "1 0 0 0 0 1 0 0 0 0 1 0 8 5 0 1");
    // The sources are untouched and no operation refers to the copies.
    EXPECT_EQ(attr(child(shapeNode(project, "2"), "mat"), "m"), "1 0 0 0 0 1 0 0 0 0 1 0 5 6 0 1");
    EXPECT_EQ(serializeNode(project.operations()[0].node()), operationBefore);
    EXPECT_TRUE(project.operationsUsing({"3", "5"}).empty());
}

TEST(ShapeEdits, DuplicateRefusals) {
    // Shape 2 has 1 as the twelfth number of its matrix, where an affine matrix needs 0.
    Project project = drawingWith(circleBeside("1") + circleBeside("2", "<mat m=\"1 0 0 0 0 1 0 0 0 0 1 1 0 0 0 1\"/>"));
    // An unknown id counts as an empty selection. In the last case shape 1 alone could be copied,
    // but the matrix of shape 2 refuses both.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { project.duplicate({"9"}, 0, 0); }, "Zaznacz geometrię do skopiowania."},
        {[&] { project.duplicate({"1"}, 1e7, 0); }, "Nieprawidłowe przesunięcie kopii."},
        {[&] { project.duplicate({"1", "2"}, 1, 1); }, "Nieprawidłowa macierz #2."},
    };
    for (const auto& [edit, message] : cases) expectRefused(project, edit, message);
}

// Moves, copies, turns, scales, mirrors and pastes keep every object within the drawing's bounds, as
// adding it does: one that would reach 10,000,000 mm is refused at the edit, the document untouched,
// however small the step (translations add up over several moves).
TEST(ShapeEdits, TransformsKeepObjectsWithinTheDrawingsBounds) {
    Project project = Project::blank();
    const std::string rect = project.addRect(V(9'000'000, 0), 10, 10);   // x 9,000,000 … 9,000,010
    const std::string circle = project.addCircle(V(-9'999'990, 0), 10);  // x −9,999,995 … −9,999,985
    project.move({rect}, 999'980, 0);                                      // x up to 9,999,990: within
    // Taken after the move, so a pasted rectangle starts out at x 9,999,980 … 9,999,990.
    const std::string clipboard = *project.shapesXML({rect});
    using Edit = std::function<void(Project&)>;
    // A shift of 9.5 brings the right edge to 9,999,999.5. The copy's top edge reaches 9,999,989 +
    // 10 = 9,999,999. Turning the circle by 180° about the origin puts its outer edge at
    // 9,999,995.
    const std::vector<Edit> within = {
        [&](Project& p) { p.move({rect}, 9.5, 0); },
        [&](Project& p) { p.translateShape(rect, 9.5, 0); },
        [&](Project& p) { p.duplicate({rect}, 0, 9'999'989); },
        [&](Project& p) { p.affine({rect}, V(0, 0), 90, 1, 1); },
        [&](Project& p) { p.affine({circle}, V(0, 0), 180, 1, 1); },
        [&](Project& p) { p.pasteShapes(clipboard, 9.5, 0); },
    };
    for (size_t i = 0; i < within.size(); ++i) {
        // A fresh copy for each edit keeps the shifts from adding up.
        Project copy(project.data());
        EXPECT_EQ(test::thrownMessage([&] { within[i](copy); }), "") << i;
    }
    // The limit itself is out of bounds: a shift of 10 puts the right edge at exactly 10,000,000.
    // Mirroring about x = 9,999,990 takes the left edge from 9,999,980 to 10,000,000 as well, and
    // turning the circle about (5, 0) takes its outer edge to 10,000,005. Scaling by 1.01 gives
    // about 10,099,990.
    const std::vector<Edit> beyond = {
        [&](Project& p) { p.move({rect}, 10, 0); },
        [&](Project& p) { p.move({circle}, -5, 0); },
        [&](Project& p) { p.translateShape(rect, 10, 0); },
        [&](Project& p) { p.duplicate({rect}, 0, 9'999'995); },
        [&](Project& p) { p.affine({rect}, V(0, 0), 0, 1.01, 1.01); },
        [&](Project& p) { p.affine({rect}, V(9'999'990, 0), 0, -1, 1); },
        [&](Project& p) { p.affine({circle}, V(5, 0), 180, 1, 1); },
        [&](Project& p) { p.pasteShapes(clipboard, 10, 0); },
    };
    for (const Edit& edit : beyond)
        expectRefused(project, [&] { edit(project); }, "Współrzędne i wymiary muszą być mniejsze niż 10 000 000 mm.");
}

TEST(ShapeEdits, OperationsUsingSourcesAndTabs) {
    // B lists no source and is tied to shape 2 only through a saved tab, which counts as use.
    Project project = drawingWith(kSquare + circleBeside("2") + circleBeside("3"),
                                  profile("A", {"1"}) + profile("B", {}, {{"2", ""}}) + profile("C", {"1", "3"}));
    auto names = [](const std::vector<Operation>& operations) {
        std::vector<std::string> out;
        for (const Operation& operation : operations) out.push_back(operation.name());
        return out;
    };
    EXPECT_EQ(names(project.operationsUsing({"1"})), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(names(project.operationsUsing({"2"})), (std::vector<std::string>{"B"}));
    // The second argument leaves operations out by their node: A uses shape 1 but is excluded, so
    // B and C remain.
    EXPECT_EQ(names(project.operationsUsing({"1", "2"}, {project.operations()[0].node()})),
              (std::vector<std::string>{"B", "C"}));
    EXPECT_TRUE(project.operationsUsing({"9"}).empty());
}

TEST(ShapeEdits, SetReferences) {
    // A has a saved tab on shape 1, so 1 has to stay in its list. B mixes prim with a ref element,
    // and such a list is not rewritten.
    Project project = drawingWith(kSquare + circleBeside("2") + circleBeside("3"),
                                  profile("A", {"1"}, {{"1", ""}}) +
                                      "<pocket><Name>B</Name><primitive><prim>1</prim><ref>2</ref></primitive></pocket>");
    const std::string repeated = "Lista zawiera powtórzone lub nieistniejące identyfikatory.";
    // Checked in turn: an id given twice, an id without a shape, and a list that would drop the
    // contour carrying the tab.
    expectRefused(project, [&] { project.setReferences(project.operations()[0], {"1", "1"}); }, repeated);
    expectRefused(project, [&] { project.setReferences(project.operations()[0], {"1", "9"}); }, repeated);
    expectRefused(project, [&] { project.setReferences(project.operations()[0], {"2"}); },
                  "Zapisane mostki odwołują się do odpinanego konturu. Najpierw usuń jego pozycje mostków.");
    expectRefused(project, [&] { project.setReferences(project.operations()[1], {"2"}); },
                  "Nieznana struktura odwołań — zachowano oryginał.");

    // The new list keeps the order given, 3 before 1, and 1 is still there for its tab.
    project.setReferences(project.operations()[0], {"3", "1"});
    EXPECT_EQ(project.operations()[0].refs(), (std::vector<std::string>{"3", "1"}));
    EXPECT_EQ(serializeNode(child(project.operations()[0].node(), "primitive")),
              "<primitive><prim>3</prim><prim>1</prim></primitive>");
    EXPECT_TRUE(project.changed());
}

TEST(ShapeEdits, RemoveShapesRefusesShapesInUse) {
    // Kontur has shape 1 as a source, Mostki holds shape 2 through a tab alone, and shape 3 is
    // free.
    Project project = drawingWith(kSquare + circleBeside("2") + circleBeside("3"),
                                  profile("Kontur", {"1"}) + profile("Mostki", {}, {{"2", ""}}));
    const std::string tail = ". Najpierw zmień pole Obiekty źródłowe w tych operacjach albo usuń operacje.";
    // One shape in use blocks the whole request, so the free shape 3 is not removed on its own.
    // The message names only the operations that are in the way.
    expectRefused(project, [&] { project.removeShapes({"1", "3"}); }, "Geometria jest używana przez: Kontur" + tail);
    expectRefused(project, [&] { project.removeShapes({"2"}); }, "Geometria jest używana przez: Mostki" + tail);
    expectRefused(project, [&] { project.removeShapes({"1", "2"}); },
                  "Geometria jest używana przez: Kontur, Mostki" + tail);

    // No shape 9 exists; it is ignored, and shapes 1 and 2 remain.
    project.removeShapes({"3", "9"});
    EXPECT_EQ(project.shapes().size(), 2u);
    EXPECT_EQ(shapeNode(project, "3"), nullptr);
    EXPECT_TRUE(project.changed());
}

TEST(ShapeEdits, RemoveShapesDetachingKeepsTheOperations) {
    Project project = drawingWith(kSquare + circleBeside("2"),
                                  profile("A", {"1", "2"}, {{"1", "<X>1</X><Y>0</Y>"}, {"2", "<X>1</X><Y>0</Y>"}}) +
                                      profile("B", {"1"}));
    // Unlike removeShapes, this takes the shape out of the source lists and drops the tabs saved
    // on it, while tabs on other contours stay.
    project.removeShapesDetaching({"1"});
    ASSERT_EQ(project.shapes().size(), 1u);
    ASSERT_EQ(project.operations().size(), 2u);
    EXPECT_EQ(project.operations()[0].refs(), (std::vector<std::string>{"2"}));
    const auto tabs = elements(child(project.operations()[0].node(), "Tabs"));
    ASSERT_EQ(tabs.size(), 1u);
    EXPECT_EQ(text(tabs[0], "ParentEntityID"), "2");
    // B loses its only source but is kept, with its primitive element still in place.
    EXPECT_TRUE(project.operations()[1].refs().empty());
    EXPECT_NE(child(project.operations()[1].node(), "primitive"), nullptr);
}

TEST(ShapeEdits, RemoveShapesDetachingIsAllOrNothing) {
    // The second user also lists a shape that no longer exists, so its list cannot be rewritten: the
    // first user must not be changed either.
    Project project = drawingWith(kSquare + circleBeside("2"), profile("A", {"1", "2"}) + profile("B", {"1", "7"}));
    // B's list would shrink to 7, which names no shape, so it is refused. Each list has to be
    // checked before the first one is rewritten, or A would already have lost its source.
    expectRefused(project, [&] { project.removeShapesDetaching({"1"}); },
                  "Lista zawiera powtórzone lub nieistniejące identyfikatory.");
    EXPECT_EQ(project.operations()[0].refs(), (std::vector<std::string>{"1", "2"}));

    // An unknown element in a source list has the same effect: the x entry in B stops the removal
    // although A alone could be changed.
    Project foreign = drawingWith(kSquare, profile("A", {"1"}) +
                                               "<pocket><Name>B</Name><primitive><prim>1</prim><x>1</x></primitive></pocket>");
    expectRefused(foreign, [&] { foreign.removeShapesDetaching({"1"}); },
                  "Nieznana struktura odwołań — zachowano oryginał.");
}

}  // namespace
}  // namespace qv
