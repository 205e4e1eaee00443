// Link constraints: references, refusals, contradictions that put everything back, inert links and long
// dependency chains.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "constraints/ConstraintEdits.h"
#include "constraints/DrivingDimensions.h"
#include "constraints/LinkConstraints.h"
#include "document/DimensionMarker.h"
#include "document/Project.h"
#include "document/Xml.h"

namespace qv {
namespace {

using test::thrownMessage;

// Writes the key without the checks of addLinkConstraint and without moving anything, so tests can
// set up contradictory or dangling links and then call propagateLinks themselves.
void storeLink(Project& project, const std::string& id, const std::string& key) {
    writeMarker(project, project.shape(id)->node(), key, std::nullopt, std::nullopt);
    project.setChanged(true);
    project.reload();
}

// The contour is marked closed and also repeats its first point as a fifth one. The repeat must
// not count as a vertex, which leaves v0 to v3 and four segments.
constexpr const char* kClosedRect = R"(<?xml version="1.0" encoding="utf-8"?>
<CADFile Version="0.9.8.0" Name="t" units="Millimeters">
  <layers><layer name="L" color="255,0,0"><objects>
    <pline id="1" Closed="true"><pts><p>0,0,0</p><p>10,0,0</p><p>10,5,0</p><p>0,5,0</p><p>0,0,0</p></pts><mat m="Identity"/></pline>
  </objects></layer></layers>
  <parts/>
</CADFile>
)";

TEST(LinkConstraints, PointReferences) {
    Project project{std::string(kClosedRect)};
    EXPECT_EQ(pointRef(project, "1", "v3"), V(0, 5));
    // Averaging all five listed points would give (4, 2), so this also shows that the repeated
    // point is left out.
    EXPECT_EQ(pointRef(project, "1", "c"), V(5, 2.5));
    // v4 would be the repeated closing point. Signs are refused even where a number parser would
    // accept them, as in v+1, and so are a missing index and characters after c.
    for (const char* reference : {"v4", "a0", "v", "x1", "v-1", "v+1", "", "c0"})
        EXPECT_FALSE(pointRef(project, "1", reference)) << reference;
    EXPECT_FALSE(pointRef(project, "2", "v0"));
    // Segment 3 is the closing side from (0, 5) back to (0, 0). Segment 4 would start at the
    // repeated point and have no length.
    EXPECT_TRUE(segmentLine(project, "1", 3));
    EXPECT_FALSE(segmentLine(project, "1", 4));
}

TEST(LinkConstraints, AddRefusals) {
    Project project = Project::blank();
    const std::string a = project.addCircle(V(0, 0), 2);
    const std::string b = project.addCircle(V(10, 0), 2);
    EXPECT_EQ(thrownMessage([&] { addLinkConstraint(project, b, "lconc:" + b + ":c:c"); }), "Wybierz dwa różne obiekty.");
    // The other circle is a valid partner here, but link is a dimension key and not a link
    // constraint, so it gets the same message as a bad pair.
    EXPECT_EQ(thrownMessage([&] { addLinkConstraint(project, b, "link:" + a); }), "Wybierz dwa różne obiekty.");
    EXPECT_EQ(thrownMessage([&] { addLinkConstraint(project, b, "lconc:77:c:c"); }), "Wybierz dwa różne obiekty.");
    EXPECT_EQ(thrownMessage([&] { addLinkConstraint(project, b, "lconc:" + a + ":c:c-"); }), "Nieprawidłowe więzy.");
    // The link is stored on b, which follows, and its key names the anchor a. So b moves from (10,
    // 0) to (0, 0) and a stays.
    addLinkConstraint(project, b, "lconc:" + a + ":c:c");
    const std::string before = project.data();
    EXPECT_EQ(thrownMessage([&] { addLinkConstraint(project, b, "lconc:" + a + ":c:c"); }), "Te więzy już istnieją.");
    // Two different points for one centre cannot both hold: refused, nothing changes.
    const std::string c = project.addCircle(V(50, 50), 2);
    // Taken again because adding circle c has itself changed the document. The refusals below are
    // measured against this state.
    const std::string withC = project.data();
    // b already has to sit on a at (0, 0), and c is at (50, 50). The message names b, the object
    // that holds both links.
    EXPECT_EQ(thrownMessage([&] { addLinkConstraint(project, b, "lconc:" + c + ":c:c"); }),
              "Więzy między obiektami #" + b + " są sprzeczne (np. dwa różne punkty mają się pokryć z jednym). Zmiana została cofnięta.");
    EXPECT_EQ(project.data(), withC);
    EXPECT_NE(before, withC);
    // A cycle is refused before anything moves.
    EXPECT_EQ(thrownMessage([&] { addLinkConstraint(project, a, "lhor:" + b + ":c:c"); }), linkCycleMessage);
    EXPECT_EQ(project.data(), withC);
}

TEST(LinkConstraints, FailedPropagationPutsBackWhatItMoved) {
    Project project = Project::blank();
    const std::string a = project.addCircle(V(0, 0), 2);
    const std::string b = project.addCircle(V(10, 0), 2);  // follows a
    const std::string c = project.addCircle(V(40, 0), 2);  // asked to sit on two points at once
    const std::string d = project.addCircle(V(60, 9), 2);
    // b starts 10 away from its anchor, so propagation has a real move to undo when c fails. c is
    // asked to be at (0, 0) and (60, 9) at once.
    storeLink(project, b, "lconc:" + a + ":c:c");
    storeLink(project, c, "lconc:" + a + ":c:c");
    storeLink(project, c, "lconc:" + d + ":c:c");
    const std::string before = project.data();
    EXPECT_EQ(thrownMessage([&] { propagateLinks(project); }),
              "Więzy między obiektami #" + c + " są sprzeczne (np. dwa różne punkty mają się pokryć z jednym). Zmiana została cofnięta.");
    // Equal bytes mean that b is back at its old place too, not just the object that failed.
    EXPECT_EQ(project.data(), before);

    // Objects stored without a placement get none back.
    Project bare{std::string(R"(<?xml version="1.0" encoding="utf-8"?>
<CADFile Version="0.9.8.0" Name="t" units="Millimeters"><layers><layer name="L" color="255,0,0"><objects>
<circle id="1" c="0,0,0" d="2"/>
<circle id="2" c="5,0,0" d="2"><!--VorelCAM.Dimension.v1:lconc:1:c:c--></circle>
<circle id="3" c="9,0,0" d="2"><mat/><!--VorelCAM.Dimension.v1:lconc:2:c:c--></circle>
<circle id="4" c="9,9,0" d="2"><!--VorelCAM.Dimension.v1:lconc:1:c:c--><!--VorelCAM.Dimension.v1:lconc:9:c:c--></circle>
<circle id="9" c="30,0,0" d="2"/>
</objects></layer></layers><parts/></CADFile>
)")};
    // Circles 2 and 4 have no mat element and circle 3 has an empty one. Putting things back must
    // keep that difference, so a placement written on the way has to be removed and not reset to
    // identity. Circle 4 causes the failure, with anchors at x = 0 and x = 30.
    const std::string bareBefore = bare.data();
    EXPECT_NE(thrownMessage([&] { propagateLinks(bare); }), "");
    EXPECT_EQ(bare.data(), bareBefore);
}

TEST(LinkConstraints, LinksToMissingObjectsAreInert) {
    Project project = Project::blank();
    const std::string a = project.addCircle(V(0, 0), 2);
    storeLink(project, a, "lcoin:404:v0:c");
    storeLink(project, a, "lonl:404:0:c");
    storeLink(project, a, "lhor:404:c");  // three pieces: no row
    const std::string before = project.data();
    // A link whose anchor does not exist is skipped and its marker stays in the file, so the
    // document does not change.
    EXPECT_NO_THROW(propagateLinks(project));
    EXPECT_EQ(project.data(), before);
}

TEST(LinkConstraints, DrivenCentreDistanceMovesAlongTheCentreLine) {
    Project project = Project::blank();
    const std::string a = project.addCircle(V(0, 0), 2);
    const std::string b = project.addCircle(V(30, 40), 2);
    // The centres are 50 apart in the direction (0.6, 0.8). Driving the distance to 100 keeps a in
    // place and puts b at (60, 80).
    setDimension(project, b, "link:" + a, 100);
    const std::optional<V> placed = pointRef(project, b, "c");
    ASSERT_TRUE(placed);
    EXPECT_NEAR(placed->x, 60, 1e-9);
    EXPECT_NEAR(placed->y, 80, 1e-9);
    bool valued = false;
    // The marker must hold the number as well as the key, since propagation later needs the 100 to
    // restore the distance.
    for (const MarkerNode& m : markerNodes(project.shape(b)->node()))
        valued = valued || (m.marker.key == "link:" + a && m.marker.value == std::optional<double>(100));
    EXPECT_TRUE(valued);
    // With a at (3, 4) and b still at (60, 80) the distance would be 95, so propagation has to
    // push b outwards again.
    project.move({a}, 3, 4);
    propagateLinks(project);
    const std::optional<V> centre = pointRef(project, b, "c");
    ASSERT_TRUE(centre);
    EXPECT_NEAR(std::hypot(centre->x - 3, centre->y - 4), 100, 1e-9);
}

// Ids that a marker cannot hold are refused as anchors instead of writing a malformed comment.
TEST(LinkConstraints, CentreDistanceToAnIdAMarkerCannotHoldIsRefused) {
    // Both circles exist and 20 is within range, so the refusal comes from the id x-y.
    Project project{std::string(R"(<?xml version="1.0" encoding="utf-8"?>
<CADFile Version="0.9.8.0" Name="t" units="Millimeters">
  <layers><layer name="L" color="255,0,0"><objects>
    <circle id="1" c="0,0,0" d="2"><mat m="Identity"/></circle>
    <circle id="x-y" c="10,0,0" d="2"><mat m="Identity"/></circle>
  </objects></layer></layers>
  <parts/>
</CADFile>
)")};
    const std::string before = project.data();
    EXPECT_EQ(thrownMessage([&] { setDimension(project, "1", "link:x-y", 20); }), "Nieobsługiwany wymiar.");
    EXPECT_EQ(project.data(), before);
}

// A long chain settles in dependency order without deep recursion.
TEST(LinkConstraints, LongChainPropagates) {
    // Following the links with one nested call each would go 19999 calls deep.
    constexpr int count = 20000;
    std::string xml = R"(<?xml version="1.0" encoding="utf-8"?><CADFile Version="0.9.8.0" Name="t" units="Millimeters"><layers><layer name="L" color="255,0,0"><objects>)";
    for (int i = 1; i <= count; ++i) {
        xml += "<circle id=\"" + std::to_string(i) + "\" c=\"0,0,0\" d=\"2\"><mat m=\"Identity\"/>";
        // Each circle follows the next one in the file, so dependency order is the reverse of
        // document order. The last circle has no link and is the free end that the others depend
        // on.
        if (i < count) xml += "<!--VorelCAM.Dimension.v1:lconc:" + std::to_string(i + 1) + ":c:c-->";
        xml += "</circle>";
    }
    xml += "</objects></layer></layers><parts/></CADFile>";
    Project project{xml};
    const std::string before = project.data();
    EXPECT_NO_THROW(propagateLinks(project));
    // All centres are at the origin, so each link holds from the start and propagation must not
    // rewrite anything.
    EXPECT_EQ(project.data(), before);
    // Closing the chain into a cycle is found however deep it is.
    writeMarker(project, project.shape(std::to_string(count))->node(), "lconc:1:c:c", std::nullopt, std::nullopt);
    // The marker was written straight to the node, so the project is reloaded before propagation
    // looks for the cycle.
    project.reload();
    EXPECT_EQ(thrownMessage([&] { propagateLinks(project); }), linkCycleMessage);
}

TEST(LinkConstraints, ChainFollowsItsLastAnchorInOrder) {
    Project project = Project::blank();
    std::vector<std::string> ids;
    for (int i = 0; i < 5; ++i) ids.push_back(project.addCircle(V(10.0 * i, 0), 2));
    // Each circle sits 10 mm right of the next one's centre: a chain 0 → 1 → 2 → 3 → 4.
    for (int i = 0; i < 4; ++i) storeLink(project, ids[static_cast<size_t>(i)], "lhor:" + ids[static_cast<size_t>(i + 1)] + ":c:c");
    // Just the free end moves, up by 7. Circle 0 gets there through four links, so settling it
    // before circle 1 would copy the old height 0.
    project.move({ids[4]}, 0, 7);
    propagateLinks(project);
    for (const std::string& id : ids) {
        const std::optional<V> c = pointRef(project, id, "c");
        ASSERT_TRUE(c);
        // The check covers y alone, because lhor lines centres up at one height and says nothing
        // about x.
        EXPECT_NEAR(c->y, 7, 1e-12) << id;
    }
}

}  // namespace
}  // namespace qv
