// Self-test suite of moving single polyline points by handles and typed coordinates.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "document/Project.h"
#include "document/Xml.h"
#include "platform/CAMError.h"
#include "platform/selftest/SelfTestChecks.h"
#include "sketch/VertexEditing.h"
#include "sketch/selftest/SketchSelfTestSupport.h"
#include "sketch/selftest/SketchSelfTests.h"

namespace qv {

namespace {

// Moves single polyline points in local and in world coordinates and checks both the new geometry
// and what must survive in the XML: ids, matrix, bulge text, unknown data and comments. One
// transformed polyline carries most of the suite, so its checks depend on the edits before them,
// while separate projects cover rectangle elements and closing duplicates. Refusals compare the
// serialized document and the changed flag before and after. Given a sample project, the suite
// repeats the main guarantees on real data.
constexpr const char* kVertexFail = "Vertex editing test failed: ";

// Returns the node inside the project's own document, so writes through it change the project even
// though it is passed as const.
xmlNode* objectNode(const Project& project, const std::string& id) {
    const Shape* shape = project.shape(id);
    if (!shape) throw CAMError(std::string(kVertexFail) + "object #" + id);
    return shape->node();
}

// Counts child elements only, so comments or whitespace between points do not shift the index.
xmlNode* pointNode(const Project& project, const std::string& id, size_t index) {
    const std::vector<xmlNode*> points = elements(child(objectNode(project, id), "pts"));
    if (index >= points.size()) throw CAMError(std::string(kVertexFail) + "point " + std::to_string(index));
    return points[index];
}

// Reads the parsed shape rather than the XML, so after direct node edits it needs a reload to be
// up to date. A missing object gives an empty list and is reported as a missing vertex.
V storedVertex(const Project& project, const std::string& id, size_t index) {
    const std::vector<V> vertices = project.shape(id) ? project.shape(id)->vertices() : std::vector<V>{};
    if (index >= vertices.size()) throw CAMError(std::string(kVertexFail) + "vertex " + std::to_string(index));
    return vertices[index];
}

// Sets the object's matrix text in place (the checks that follow must refuse the object).
void setMatrixText(Project& project, const std::string& id, const std::string& m) {
    setAttr(ensure(objectNode(project, id), "mat"), "m", m);
    project.reload();
}

// An edit that must be refused without touching the document or its changed flag.
void refusedAtomically(SuiteChecks& checks, Project& project, const std::string& name, const std::function<void()>& edit) {
    // The whole document is compared as text, so even a change to an unrelated attribute is
    // noticed.
    const std::string before = serializeXml(project.xml());
    const bool changed = project.changed();
    try {
        edit();
    } catch (const CAMError&) {
        // Only a CAMError counts as a refusal; other exceptions pass through and end the suite.
        checks.check(serializeXml(project.xml()) == before && project.changed() == changed, name + " is atomic");
        return;
    }
    // This line is reached only when the edit returned normally, which is itself the failure.
    throw CAMError("Vertex editing unexpectedly accepted: " + name);
}

// The closed polyline with a bulge, unknown attributes and children, a comment inside point 1 and a
// turned, scaled and shifted matrix.
std::string addBasePolyline(Project& project) {
    const std::string id =
        project.addPolyline({V(0, 0), V(10, 0, 0, 0.41421356237309503), V(10, 10), V(0, 10)}, true);
    xmlNode* node = objectNode(project, id);
    setAttr(node, "vendorFlag", "keep");
    setText(appendElement(node, "VendorData"), "unchanged");
    xmlNode* point = pointNode(project, id, 1);
    setAttr(point, "vendorVertex", "keep");
    xmlAddChild(point, xmlNewDocComment(project.xml(), reinterpret_cast<const xmlChar*>("retain coordinate comment")));
    // The matrix is stored column by column and maps (x, y) to (2y + 10, 30 − 2x). Point 1 at (10,
    // 0) therefore appears at (10, 10), and swapped or unscaled axes would show up in the checks.
    setAttr(child(node, "mat"), "m", "0 -2 0 0 2 0 0 0 0 0 1 0 10 30 0 1");
    project.reload();
    return id;
}

// Gathers the bulges as written text, so a rewritten literal is detected even if its numeric value
// stays the same.
std::vector<std::string> bulgeTexts(const Project& project, const std::string& id) {
    std::vector<std::string> out;
    for (xmlNode* point : elements(child(objectNode(project, id), "pts"))) out.push_back(attr(point, "b").value_or(""));
    return out;
}

void vertexFixtureChecks(const std::filesystem::path& fixtureURL, SuiteChecks& checks) {
    Project project(Project::readFile(fixtureURL));
    refusedAtomically(checks, project, "Vorel saved tabs contour 540",
                      [&] { setVertexLocal(project, "540", 0, V(1, 2), std::nullopt); });
    refusedAtomically(checks, project, "Vorel saved tabs contour 541",
                      [&] { previewVertexWorld(project, "541", 0, V(1, 2)); });

    std::set<std::string> tabParents;
    // A contour with a saved tab must not be edited, so the ids named by tabs are gathered first
    // and skipped in the search below.
    for (const Operation& operation : project.operations())
        for (xmlNode* tab : elements(child(operation.node(), "Tabs"))) tabParents.insert(text(tab, "ParentEntityID"));
    std::optional<std::string> editable;
    for (const Shape& shape : project.shapes()) {
        if (shape.kind() != "pline" || tabParents.contains(shape.id())) continue;
        try {
            // Called only to see whether it throws. The first polyline that yields handles is
            // taken as editable.
            vertexHandles(project, shape.id());
        } catch (const CAMError&) {
            continue;
        }
        editable = shape.id();
        break;
    }
    if (!editable) throw CAMError("No editable Vorel contour");

    const std::vector<std::string> ids = project.shapeIDs();
    const std::vector<std::string> bulges = bulgeTexts(project, *editable);
    const V first = storedVertex(project, *editable, 0);
    // The old z is passed on because a move out of the plane would be refused. Leaving out the
    // bulge means that it stays as it is.
    setVertexLocal(project, *editable, 0, V(first.x + 0.25, first.y + 0.125, first.z), std::nullopt);
    Project reloaded(project.data());
    // The 30 operations here and the 40 tabs below are properties of the sample project, so both
    // numbers must follow if that sample is replaced.
    checks.check(reloaded.shapeIDs() == ids && reloaded.operations().size() == 30,
                 "Vorel vertex edit retains all IDs and CAM operations");
    checks.check(bulgeTexts(reloaded, *editable) == bulges && countElementsNamed(reloaded.root(), "HoldingTab") == 40,
                 "Vorel bulges and all saved tabs retained");
}

}  // namespace

std::int64_t runVertexEditingTests(const std::optional<std::filesystem::path>& fixtureURL) {
    SuiteChecks checks("VertexEditing", kVertexFail);
    Project project = Project::blank();
    const std::string id = addBasePolyline(project);

    const std::vector<VertexHandle> handles = vertexHandles(project, id);
    checks.check(handles.size() == 4 && handles[1].index == 1, "handles address source vertices");
    checks.check(std::fabs(handles[1].world.x - 10) <= 1e-10 && std::fabs(handles[1].world.y - 10) <= 1e-10,
                 "handles include affine world transform");

    const std::string tree = serializeXml(project.xml());
    const bool changed = project.changed();
    // Inverting the matrix for the world point (18, 6) gives y = (18 − 10) / 2 = 4 and x = (30 −
    // 6) / 2 = 12. The same target is used for the real edit below.
    const VertexPreview preview = previewVertexWorld(project, id, 1, V(18, 6));
    checks.check(serializeXml(project.xml()) == tree && project.changed() == changed, "preview never mutates project");
    const std::vector<V> previewed = preview.shape().vertices();
    checks.check(previewed.size() == 4 && std::fabs(previewed[1].x - 12) <= 1e-10 &&
                     std::fabs(previewed[1].y - 4) <= 1e-10,
                 "preview uses inverse affine XY");

    // The texts are taken before the edit because the bulge has more digits than a reformatted
    // number might keep, and an edit of x and y alone must not rewrite it.
    const std::string bulgeText = attr(pointNode(project, id, 1), "b").value_or("");
    const std::string matText = serializeNode(child(objectNode(project, id), "mat"));
    setVertexWorld(project, id, 1, V(18, 6));
    const V moved = storedVertex(project, id, 1);
    checks.check(moved.x == 12 && moved.y == 4 && moved.z == 0, "world vertex edit inverts transformed coordinates");
    checks.check(attr(pointNode(project, id, 1), "b") == bulgeText, "world edit preserves original bulge literal");
    xmlNode* node = objectNode(project, id);
    checks.check(attr(node, "id") == id && serializeNode(child(node, "mat")) == matText, "ID and matrix unchanged");
    checks.check(attr(node, "vendorFlag") == "keep" && text(node, "VendorData") == "unchanged" &&
                     attr(pointNode(project, id, 1), "vendorVertex") == "keep",
                 "unknown fields and attributes retained");
    checks.check(serializeNode(pointNode(project, id, 1)).find("retain coordinate comment") != std::string::npos,
                 "coordinate comments retained");
    checks.check(storedVertex(project, id, 0).x == 0 && storedVertex(project, id, 2).x == 10 &&
                     storedVertex(project, id, 3).x == 0,
                 "unrelated coordinates unchanged");

    // A given bulge replaces the stored one. Point 1 is left at (11, 2) with bulge 0.25, the state
    // on which the refusals below run.
    setVertexLocal(project, id, 1, V(11, 2), 0.25);
    checks.check(storedVertex(project, id, 1).bulge == 0.25, "explicit local bulge edit supported");
    {
        Project reloaded(project.data());
        const Shape* shape = reloaded.shape(id);
        checks.check(shape && storedVertex(reloaded, id, 1).x == 11 && attr(shape->node(), "vendorFlag") == "keep",
                     "edited geometry survives XML roundtrip");
    }

    const double nan = std::numeric_limits<double>::quiet_NaN();
    refusedAtomically(checks, project, "invalid index", [&] { setVertexWorld(project, id, 99, V(18, 6)); });
    refusedAtomically(checks, project, "nonfinite world position", [&] { setVertexWorld(project, id, 1, V(nan, 2)); });
    refusedAtomically(checks, project, "nonplanar target", [&] { setVertexWorld(project, id, 1, V(1, 2, 1)); });
    // Point 0 is at (0, 0), so moving point 1 there would leave an edge of zero length.
    refusedAtomically(checks, project, "collapsed adjacent edge",
                      [&] { setVertexLocal(project, id, 1, V(0, 0), std::nullopt); });
    refusedAtomically(checks, project, "invalid bulge", [&] {
        setVertexLocal(project, id, 1, V(11, 2), std::numeric_limits<double>::infinity());
    });

    // A CamBam rectangle element becomes a plain polyline when one of its points moves.
    Project rectProject = Project::blank();
    const std::string rect = rectProject.addRect(V(0, 0), 10, 10);
    xmlNode* rectNode = objectNode(rectProject, rect);
    // The blank project's rectangle is turned by hand into a rect element with a width attribute,
    // and the reload makes the project parse it as such.
    xmlNodeSetName(rectNode, reinterpret_cast<const xmlChar*>("rect"));
    setAttr(rectNode, "w", "10");
    rectProject.reload();
    setVertexLocal(rectProject, rect, 0, V(1, 1), std::nullopt);
    const Shape* converted = rectProject.shape(rect);
    // The width attribute must go too, since it has no meaning on a polyline. This test throws by
    // itself and is not part of the passed count.
    if (!converted || converted->kind() != "pline" || attr(converted->node(), "w"))
        throw CAMError("Vertex editing: CamBam rect not converted to pline");

    // The second column is all zeros, so y has no influence on the result and a world position
    // cannot be mapped back to a single local point.
    setMatrixText(rectProject, rect, "1 0 0 0 0 0 0 0 0 0 1 0 0 0 0 1");
    refusedAtomically(checks, rectProject, "singular matrix", [&] { setVertexWorld(rectProject, rect, 0, V(1, 1)); });
    // The 0.1 makes z grow with x, so the shape is tilted out of the drawing plane although the
    // matrix can still be inverted.
    setMatrixText(rectProject, rect, "1 0 0.1 0 0 1 0 0 0 0 1 0 0 0 0 1");
    refusedAtomically(checks, rectProject, "tilted matrix", [&] { setVertexWorld(rectProject, rect, 0, V(1, 1)); });
    // The matrix is made harmless again so that the next two refusals can come only from the point
    // data.
    setMatrixText(rectProject, rect, "Identity");
    // The raised point is number 2 while the edit targets point 0, so the whole contour has to be
    // examined and not just the moved vertex.
    setText(pointNode(rectProject, rect, 2), "10,10,1");
    rectProject.reload();
    refusedAtomically(checks, rectProject, "nonplanar source",
                      [&] { setVertexLocal(rectProject, rect, 0, V(1, 1), std::nullopt); });
    setText(pointNode(rectProject, rect, 2), "10,bad,0");
    rectProject.reload();
    refusedAtomically(checks, rectProject, "malformed source coordinate",
                      [&] { setVertexLocal(rectProject, rect, 0, V(1, 1), std::nullopt); });

    Project closedProject = Project::blank();
    // The fifth point repeats the first. It gets no handle of its own, because dragging it
    // separately would tear the contour open.
    const std::string closed =
        closedProject.addPolyline({V(0, 0), V(10, 0), V(10, 10), V(0, 10), V(0, 0)}, true);
    checks.check(vertexHandles(closedProject, closed).size() == 4, "explicit closing duplicate has one handle");
    setVertexLocal(closedProject, closed, 0, V(-1, 0), std::nullopt);
    // Moving point 0 to (−1, 0) must move its duplicate at index 4 as well.
    checks.check(storedVertex(closedProject, closed, 0) == storedVertex(closedProject, closed, 4),
                 "explicit closing coordinate remains synchronized");

    // The operation's source list is empty, so the tab is the only reference to the polyline. This
    // comes last for this project because the same world edit, accepted earlier, is refused from
    // here on.
    sketchtest::addTestOperation(project, {}, id);
    refusedAtomically(checks, project, "saved tab reference even without primitive ref",
                      [&] { setVertexWorld(project, id, 1, V(18, 6)); });

    if (fixtureURL) vertexFixtureChecks(*fixtureURL, checks);
    return checks.passed();
}

}  // namespace qv
