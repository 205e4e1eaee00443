// Storing, checking and removing sketch constraints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "constraints/ConstraintEdits.h"
#include "constraints/DimensionOptions.h"
#include "constraints/DrivingDimensions.h"
#include "document/DimensionMarker.h"
#include "document/Project.h"
#include "sketch/Fillet.h"

namespace qv {
namespace {

using test::thrownMessage;

// Lists each marker on the shape's element, dimensions and links included, so a test also sees
// keys that constraintMarkers would leave out. The id must exist, because the result of shape() is
// used unchecked.
std::vector<std::string> allKeys(const Project& project, const std::string& id) {
    std::vector<std::string> keys;
    for (const MarkerNode& m : markerNodes(project.shape(id)->node())) keys.push_back(m.marker.key);
    return keys;
}

TEST(ConstraintEdits, UncheckedAddStoresOnlyConstraintKeysThatReadBack) {
    Project project = Project::blank();
    const std::string id = project.addRect(V(0, 0), 40, 20);
    // Two of the five keys are kept: width is a dimension, lcoin is a link between objects, and
    // cv:1-2 does not read back as a key. The others are dropped without an exception.
    addConstraintMarkers(project, id, {"ch:0", "width", "lcoin:2:v0:v1", "cv:1-2", "cfix:3"});
    EXPECT_EQ(allKeys(project, id), (std::vector<std::string>{"ch:0", "cfix:3"}));
    EXPECT_EQ(constraintMarkers(project, id), (std::vector<std::string>{"ch:0", "cfix:3"}));
    // Missing shapes change nothing.
    const std::string before = project.data();
    addConstraintMarkers(project, "99", {"ch:0"});
    clearConstraints(project, "99");
    EXPECT_EQ(project.data(), before);
    EXPECT_TRUE(constraintMarkers(project, "99").empty());
}

TEST(ConstraintEdits, ClearingRemovesConstraintsAndLinksButKeepsDimensions) {
    Project project = Project::blank();
    const std::string other = project.addCircle(V(100, 0), 4);
    const std::string id = project.addRect(V(0, 0), 40, 20);
    setDimension(project, id, "width", 50);
    addConstraintMarkers(project, id, {"ch:0", "cv:1"});
    // The unchecked add stores no link keys, as the test above shows with lcoin, so this one is
    // written straight to the element.
    writeMarker(project, project.shape(id)->node(), "lhor:" + other + ":c:c", std::nullopt, std::nullopt);
    clearConstraints(project, id);
    EXPECT_EQ(allKeys(project, id), (std::vector<std::string>{"width"}));
    // And the other way round: hiding dimensions keeps the constraints.
    addConstraintMarkers(project, id, {"ch:0"});
    // The element holds width and ch:0 at this point, so each of the two clearing calls has
    // something to remove and something to leave.
    clearDimensions(project, id);
    EXPECT_EQ(allKeys(project, id), (std::vector<std::string>{"ch:0"}));
}

TEST(ConstraintEdits, CheckedAddRefusesKeysThatDoNotFitTheContour) {
    Project project = Project::blank();
    const std::string id = project.addRect(V(0, 0), 40, 20);
    filletCorner(project, id, 2, 5);  // segment 2 is now an arc
    // The fillet stores its own tangency. Left in place, it would make the later add of ctan:2
    // fail as a duplicate.
    clearConstraints(project, id);
    const std::string before = project.data();
    // The first three are not readable constraint keys. The rest read well but do not fit: segment
    // 2 is an arc, segment 0 is straight, and the fillet turned four vertices into five, so index
    // 5 is one past the end.
    const struct {
        std::string key;
        std::string message;
    } cases[] = {
        {"ch 0", "Nieznane więzy."},
        {"ch:-1x", "Nieznane więzy."},
        {"width", "Nieznane więzy."},
        {"ch:2", "Poziomo/pionowo dotyczy prostego odcinka."},
        {"cv:5", "Poziomo/pionowo dotyczy prostego odcinka."},
        {"cv", "Poziomo/pionowo dotyczy prostego odcinka."},
        {"cpar:1:1", "Wybierz dwa różne proste odcinki tego samego konturu."},
        {"cperp:0:2", "Wybierz dwa różne proste odcinki tego samego konturu."},
        {"ceq:0:2", "Równe: dwa odcinki albo dwa łuki tego samego konturu."},
        {"ctan:0", "Styczność: kliknij łuk konturu (np. po zaokrągleniu)."},
        {"cfix:5", "Nieprawidłowy wierzchołek."},
    };
    // All cases share one project, so a refused key that was stored after all would still be there
    // for the cases that follow.
    for (const auto& c : cases) EXPECT_EQ(thrownMessage([&] { addConstraint(project, id, c.key); }), c.message) << c.key;
    addConstraint(project, id, "ctan:2");
    const std::string withTangency = project.data();
    EXPECT_EQ(thrownMessage([&] { addConstraint(project, id, "ctan:2"); }), "Te więzy już istnieją.");
    EXPECT_EQ(project.data(), withTangency);
    EXPECT_NE(before, withTangency);
}

TEST(ConstraintEdits, ConstraintsSurviveTheCamBamRoundTrip) {
    Project project = Project::blank();
    // Segments 0 and 1 run along (30, 2) and (3, 18). Their dot product is 126, not 0, so
    // cperp:0:1 has to move vertices and the round trip carries solved coordinates.
    const std::string id = project.addPolyline({V(0, 0), V(30, 2), V(33, 20), V(-2, 18)}, true);
    addConstraint(project, id, "cperp:0:1");
    addConstraint(project, id, "cfix:0");
    Project back(project.data());
    EXPECT_EQ(constraintMarkers(back, id), constraintMarkers(project, id));
    // Compared without a tolerance: the coordinates written as text must read back as the same
    // doubles.
    EXPECT_EQ(back.shape(id)->vertices(), project.shape(id)->vertices());
}

}  // namespace
}  // namespace qv
