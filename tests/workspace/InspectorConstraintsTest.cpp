// Points and sizes typed into the inspector for contours with sketch constraints: the typed point is held
// while the constraints are solved, as a dragged vertex is, or the edit is refused naming the constraint
// that cannot hold; no constraint stays stored that the shape breaks, also after the file is read again.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "TestSupport.h"
#include "constraints/ConstraintEdits.h"
#include "constraints/LinkConstraints.h"
#include "constraints/SketchSolver.h"
#include "document/DimensionMarker.h"
#include "document/DisplayUnit.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "sketch/ShapeDimensions.h"
#include "workspace/InspectorTestSupport.h"

namespace qv::test {

namespace {

// A 100 × 50 rectangle drawn as the rectangle tool draws it (#1: horizontal and vertical edges held),
// with markers stored after those (and before them).
std::string constrainedRectangle(const std::vector<std::string>& after = {},
                                 const std::vector<std::string>& before = {}) {
    Project project = Project::blank();
    const std::string id = project.addRect(V(0, 0), 100, 50);
    std::vector<std::string> keys = before;
    for (const char* key : {"ch:0", "cv:1", "ch:2", "cv:3"}) keys.push_back(key);
    keys.insert(keys.end(), after.begin(), after.end());
    // Dimension markers are stored as the dimension commands store them.
    for (const std::string& key : keys) appendComment(project.shape(id)->node(), DimensionMarker(key, std::nullopt).comment());
    project.reload();
    EXPECT_EQ(id, "1");
    return project.data();
}

std::string pointsText(Project& project, const std::string& id) {
    return serializeNode(child(project.shape(id)->node(), "pts"));
}

// The alert of the last refusal; "" when none was shown.
std::string lastRefusal(const InspectorDesk& desk) {
    return desk.platform.alerts.shown.empty() ? "" : desk.platform.alerts.shown.back().informative;
}

}  // namespace

// "90,45,0;0" in mm and "0.7,0.3,0;0" in inches typed for the first corner: the corner stands where it was
// typed and the rectangle stays a rectangle (its neighbours follow, the opposite corner stays), as when
// the corner is dragged there; the points are stored short and the saved file reads back with every
// constraint holding.
TEST(InspectorConstraints, ATypedCornerKeepsTheRectangleRectangular) {
    struct Case {
        DisplayUnit unit;
        std::string typed;
        std::string points;
    };
    const Case cases[] = {
        {DisplayUnit::mm, "90,45,0;0", "<pts><p>90,45,0</p><p>100,45,0</p><p>100,50,0</p><p>90,50,0</p></pts>"},
        {DisplayUnit::inch, "0.7,0.3,0;0",
         "<pts><p>17.78,7.62,0</p><p>100,7.62,0</p><p>100,50,0</p><p>17.78,50,0</p></pts>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        DisplayIn unit(c.unit);
        InspectorDesk desk(constrainedRectangle());
        const Project before(desk.project().data());
        desk.select(*desk.object("1"));
        ASSERT_TRUE(desk.inspector.commit(desk.index("p:0"), c.typed)) << lastRefusal(desk);
        EXPECT_EQ(pointsText(desk.project(), "1"), c.points);
        EXPECT_EQ(constraintMarkers(desk.project(), "1"), (std::vector<std::string>{"ch:0", "cv:1", "ch:2", "cv:3"}));
        // The same place reached by dragging the corner gives the same rectangle.
        Project dragged(before.data());
        dragConstrained(dragged, "1", 0, desk.project().shape("1")->vertices().at(0));
        const std::vector<V> typed = desk.project().shape("1")->vertices(), drawn = dragged.shape("1")->vertices();
        ASSERT_EQ(typed.size(), drawn.size());
        for (size_t i = 0; i < typed.size(); ++i) EXPECT_LT((typed[i] - drawn[i]).length(), 1e-9) << i;
        // Saved and read again: no constraint the shape breaks.
        const Project reread(desk.project().data());
        EXPECT_EQ(brokenConstraint(before, reread, "1"), std::nullopt);
        EXPECT_EQ(pointsText(const_cast<Project&>(reread), "1"), c.points);
    }
}

// A point that no solve can reach with the contour's constraints is refused naming the constraint, and
// the document stays byte-identical: a locked corner, a locked corner typed elsewhere, a bulge that would
// bend a horizontal edge, and a shown dimension that the point would change.
TEST(InspectorConstraints, APointTheConstraintsCannotReachIsRefusedNamingThem) {
    struct Case {
        std::vector<std::string> after, before;
        std::string key, typed, refusal;
    };
    const std::string unchanged = " nie mogą się utrzymać przy tej zmianie. Geometria nie została zmieniona.";
    // Of the markers that conflict, the one stored last is named.
    const Case cases[] = {
        // Corner 2 was locked at (100, 0) first: the bottom edge cannot stay horizontal with corner 1 at y 45.
        {{}, {"cfix:1"}, "p:0", "90,45,0;0", "Więzy „poziomo” odcinka 1" + unchanged},
        // The locked corner itself typed elsewhere.
        {{"cfix:1"}, {}, "p:1", "90,45,0;0", "Więzy „zablokuj punkt” punktu 2" + unchanged},
        // A bulge on the first point bends the bottom edge, which must stay a straight horizontal one.
        {{}, {}, "p:0", "0,0,0;0.5", "Poziomo/pionowo dotyczy prostego odcinka."},
        // The bottom edge's length shown as a dimension, the opposite corner locked.
        {{"cfix:2", "edge:0"}, {}, "p:0", "10,0,0;0",
         "Wymiar odcinka 1 nie może się utrzymać przy tej zmianie. Geometria nie została zmieniona."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " = " + c.typed);
        DisplayIn unit(DisplayUnit::mm);
        InspectorDesk desk(constrainedRectangle(c.after, c.before));
        const std::string before = desk.project().data();
        desk.select(*desk.object("1"));
        EXPECT_FALSE(desk.inspector.commit(desk.index(c.key), c.typed));
        EXPECT_EQ(lastRefusal(desk), c.refusal);
        EXPECT_EQ(desk.project().data(), before);
    }
}

// A typed width stretches the contour; a constraint the stretch would break refuses it by name, and one it
// keeps lets it through.
TEST(InspectorConstraints, ATypedSizeKeepsTheConstraintsOrIsRefused) {
    DisplayIn unit(DisplayUnit::mm);
    {
        InspectorDesk desk(constrainedRectangle());
        desk.select(*desk.object("1"));
        ASSERT_TRUE(desk.inspector.commit(desk.index("geo:w"), "120")) << lastRefusal(desk);
        EXPECT_EQ(pointsText(desk.project(), "1"), "<pts><p>0,0,0</p><p>120,0,0</p><p>120,50,0</p><p>0,50,0</p></pts>");
    }
    // Two sides held parallel, one across the middle of the width and one right of it: the stretch moves the
    // points right of the middle, turning the first and only shifting the second.
    Project project = Project::blank();
    const std::string id = project.addPolyline({V(0, 0), V(80, 40), V(100, 40), V(60, 20), V(60, 0)}, true);
    addConstraintMarkers(project, id, {"cpar:0:2"});
    InspectorDesk desk(project.data());
    const std::string before = desk.project().data();
    desk.select(*desk.object(id));
    EXPECT_FALSE(desk.inspector.commit(desk.index("geo:w"), "150"));
    EXPECT_EQ(lastRefusal(desk),
              "Więzy „równoległe” odcinków 1 i 3 nie mogą się utrzymać przy tej zmianie. Geometria nie została zmieniona.");
    EXPECT_EQ(desk.project().data(), before);
    // A locked point that the stretch would move.
    Project locked(constrainedRectangle({"cfix:2"}));
    InspectorDesk lockedDesk(locked.data());
    lockedDesk.select(*lockedDesk.object("1"));
    EXPECT_FALSE(lockedDesk.inspector.commit(lockedDesk.index("geo:h"), "80"));
    EXPECT_EQ(lastRefusal(lockedDesk),
              "Więzy „zablokuj punkt” punktu 3 nie mogą się utrzymać przy tej zmianie. Geometria nie została zmieniona.");
}

// A centre, a point or a position typed for an object that links hold to another object would be moved
// back by the links: refused naming the object it depends on, nothing changed. The object it depends on
// takes the typed centre and the linked one follows.
TEST(InspectorConstraints, ATypedValueTheLinksWouldUndoIsRefused) {
    Project project = Project::blank();
    const std::string anchor = project.addCircle(V(10, 10), 6);
    const std::string ring = project.addCircle(V(10, 10), 12);
    const std::string plate = project.addRect(V(30, 0), 20, 10);
    addLinkConstraint(project, ring, "lconc:" + anchor + ":c:c");
    addLinkConstraint(project, plate, "lcoin:" + anchor + ":c:v0");
    DisplayIn unit(DisplayUnit::mm);
    const std::string refusal = " (więzy między obiektami) i wraca na swoje miejsce: wpisanej wartości nie da się "
                                "utrzymać. Geometria nie została zmieniona.";
    for (const auto& [id, key, typed] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {ring, "geo:cx", "40"}, {plate, "p:0", "5,5,0;0"}, {plate, "geo:x", "70"}}) {
        SCOPED_TRACE(key + " = " + typed);
        InspectorDesk desk(project.data());
        const std::string before = desk.project().data();
        desk.select(*desk.object(id));
        EXPECT_FALSE(desk.inspector.commit(desk.index(key), typed));
        EXPECT_EQ(lastRefusal(desk), "Obiekt #" + id + " zależy od obiektu #" + anchor + refusal);
        EXPECT_EQ(desk.project().data(), before);
    }
    InspectorDesk desk(project.data());
    desk.select(*desk.object(anchor));
    ASSERT_TRUE(desk.inspector.commit(desk.index("geo:cx"), "40")) << lastRefusal(desk);
    EXPECT_NEAR(shapeDims(desk.project(), ring)->cx.value_or(0), 40, 1e-9);
}

}  // namespace qv::test
