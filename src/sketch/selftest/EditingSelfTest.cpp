// Self-test suite of the affine, copy, move, reference and removal edits and their refusals.
#include "sketch/selftest/SketchSelfTests.h"

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "cam/HoldingTabsEngine.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/CAMError.h"
#include "platform/selftest/SelfTestChecks.h"
#include "sketch/selftest/SketchSelfTestSupport.h"

namespace qv {

namespace {

// Shared by the suite and by the errors the helpers throw, so a missing fixture contour is
// reported in the same form as a failed check.
constexpr const char* kEditingFail = "TEST FAIL Editing: ";

// Compares each axis on its own. A NaN coordinate makes the comparison false, which is how the
// placeholder from sampledPoint fails a check.
bool editNear(const V& p, double x, double y, double tolerance) {
    return std::fabs(p.x - x) <= tolerance && std::fabs(p.y - y) <= tolerance;
}

// The sampled point at index, or a point that matches nothing.
V sampledPoint(const Project& project, const std::string& id, size_t index) {
    const Shape* shape = project.shape(id);
    const std::vector<V> points = shape ? shape->sampled() : std::vector<V>{};
    if (index >= points.size()) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return V(nan, nan);
    }
    return points[index];
}

// The first operation whose saved tabs name the contour; none when there is none.
std::optional<Operation> operationWithTabsOn(const Project& project, const std::string& id) {
    // One tab naming the contour is enough; the operation found may also hold tabs of other
    // contours.
    for (const Operation& operation : project.operations())
        for (xmlNode* tab : elements(child(operation.node(), "Tabs")))
            if (text(tab, "ParentEntityID") == id) return operation;
    return std::nullopt;
}

// The number of saved tabs of the contour that prove valid against its current geometry.
size_t validSavedTabs(const Project& project, const std::string& id) {
    // Looks up the operation and the shape anew on every call, so it can be used directly after an
    // edit without relying on objects taken before it.
    const std::optional<Operation> operation = operationWithTabsOn(project, id);
    const Shape* shape = project.shape(id);
    // Throws instead of returning 0, so that a contour missing from the fixture is not mistaken
    // for tabs that lost their validity.
    if (!operation || !shape) throw CAMError(std::string(kEditingFail) + "fixture contour " + id);
    return HoldingTabsEngine::savedPositions(*operation, *shape).size();
}

// The texts of one child of every saved tab of the operation, in order.
std::vector<std::string> tabTexts(const Operation& operation, const char* name) {
    std::vector<std::string> out;
    for (xmlNode* tab : elements(child(operation.node(), "Tabs"))) out.push_back(text(tab, name));
    return out;
}

// The edits build on each other in one project: 540 is turned and scaled, 541 is mirrored, the
// refused edit must leave both alone, and the last step starts from the saved result. Reordering
// them changes what the later checks prove.
void editingFixtureChecks(const std::filesystem::path& fixtureURL, SuiteChecks& checks) {
    Project project(Project::readFile(fixtureURL));
    // Without saved tabs the later checks would have nothing to prove, so an unsuitable fixture
    // stops the suite here.
    bool anyTabs = false;
    for (const Operation& operation : project.operations()) anyTabs = anyTabs || child(operation.node(), "Tabs");
    if (!anyTabs) throw CAMError("Brak mostków w fixture");

    project.affine({"540"}, V(17, 31), 90, 2, 2);
    checks.check(validSavedTabs(project, "540") == 20, "Vorel rotation and uniform scale preserve saved normals");

    const std::optional<Operation> on541 = operationWithTabsOn(project, "541");
    if (!on541) throw CAMError(std::string(kEditingFail) + "fixture contour 541");
    // Taken before the transform, from every tab of the operation and not only those on 541.
    // Comparing the lists as text shows that the stored fractions were not even reformatted.
    const std::vector<std::string> fractions = tabTexts(*on541, "ParametricPoint");
    const std::vector<std::string> parents = tabTexts(*on541, "ParentEntityID");
    // Scales -1 and 1 have the same size, so the shape keeps its proportions, but the mirror
    // reverses the contour's winding. A normal derived from the winding alone would then point
    // inward.
    project.affine({"541"}, V(100, 100), 37, -1, 1);
    checks.check(validSavedTabs(project, "541") == 20, "Vorel mirrored rotation preserves outward normals");
    const std::optional<Operation> after = operationWithTabsOn(project, "541");
    checks.check(after && tabTexts(*after, "ParametricPoint") == fractions, "affine retains exact fractions");
    checks.check(after && tabTexts(*after, "ParentEntityID") == parents, "affine retains tab parent IDs");

    const std::string before = project.data();
    // Unequal scales don't carry normals to normals: direction (1,1) and its normal (1,-1) become
    // (1,2) and (1,-2), which are no longer perpendicular.
    checks.rejects("nonuniform scale with saved tabs rejected",
                   [&] { project.affine({"540", "541"}, V(0, 0), 0, 1, 2); });
    checks.check(project.data() == before, "rejected nonuniform scale is atomic");

    // Built from the saved text of the contours already transformed, so the tabs must stay valid
    // through saving as well as through one more turn and a scale of 0.5.
    Project reloaded(project.data());
    reloaded.affine({"540", "541"}, V(0, 0), -17, 0.5, 0.5);
    for (const std::string id : {"540", "541"})
        checks.check(validSavedTabs(reloaded, id) == 20, "save/reload transformed tab normals " + id);
}

}  // namespace

// The built-in checks use two blank projects and run without a fixture; the fixture checks are
// added only when a path is given. Each refusal is tested as a pair: the call must be rejected,
// and the serialised document must equal the text taken just before it.
std::int64_t runEditingTests(const std::optional<std::filesystem::path>& fixtureURL) {
    SuiteChecks checks("Editing", kEditingFail, kEditingFail);

    Project project = Project::blank();
    const std::string rect = project.addRect(V(10, 20), 60, 40);
    project.affine({rect}, V(10, 20), 90, 1, 1);
    checks.check(editNear(sampledPoint(project, rect, 0), 10, 20, 1e-9), "rotation fixes pivot");
    // The corner (70,20) lies (60,0) from the pivot; a turn of 90° makes that (0,60), giving
    // (10,80). A transposed matrix would turn it the other way, to (10,-40).
    checks.check(editNear(sampledPoint(project, rect, 1), 10, 80, 1e-8), "rotation uses row-vector matrix");

    const std::vector<std::string> copies = project.duplicate({rect}, 5, -7);
    const std::vector<std::string> ids = project.shapeIDs();
    // Compares the number of IDs with the number of different IDs, so a clone that kept its
    // source's ID is caught.
    checks.check(copies.size() == 1 && copies.front() != rect && ids.size() == 2 &&
                     std::set<std::string>(ids.begin(), ids.end()).size() == 2,
                 "copy creates distinct IDs");
    const std::string copy = copies.empty() ? std::string() : copies.front();
    // The first corner is the pivot of the earlier turn and still at (10,20), so the offset (5,-7)
    // puts the copy's corner at (15,13).
    checks.check(editNear(sampledPoint(project, copy, 0), 15, 13, 1e-7), "copy retains transform and translates");

    Operation operation = sketchtest::addTestOperation(project, {rect});
    std::string before = project.data();
    checks.rejects("invalid references rejected", [&] { project.setReferences(operation, {"999999"}); });
    checks.check(project.data() == before, "invalid references do not mutate document");
    checks.rejects("referenced geometry cannot be removed", [&] { project.removeShapes({rect}); });
    checks.check(project.data() == before, "failed referenced removal is atomic");
    // Nothing references the copy, so this removal must succeed where the one for the referenced
    // rectangle was refused.
    project.removeShapes({copy});
    bool refsKept = false;
    for (const Operation& op : project.operations())
        if (op.node() == operation.node()) refsKept = op.refs() == std::vector<std::string>{rect};
    checks.check(project.shapes().size() == 1 && refsKept, "unused copy removes without changing CAM");

    Project second = Project::blank();
    const std::string broken = second.addRect(V(0, 0), 10, 10);
    // Writes the matrix straight into the XML, past the project's own edit methods, so the test
    // has to mark the change and reload by itself. The text to compare with is taken after that,
    // with the broken matrix in it.
    setAttr(child(second.shape(broken)->node(), "mat"), "m", "broken-matrix");
    second.setChanged(true);
    second.reload();
    before = second.data();
    checks.rejects("copy rejects unsupported source matrix", [&] { second.duplicate({broken}, 1, 2); });
    checks.check(second.data() == before, "failed copy leaves no inserted clones");

    const std::string circle = second.addCircle(V(30, 30), 10);
    before = second.data();
    checks.rejects("nonfinite move rejected",
                   [&] { second.move({circle}, std::numeric_limits<double>::quiet_NaN(), 0); });
    checks.check(second.data() == before, "nonfinite move is atomic");

    const std::string tabbed = second.addRect(V(50, 0), 10, 10);
    Operation withTab = sketchtest::addTestOperation(second, {tabbed}, tabbed);
    before = second.data();
    // The operation's saved tab sits on the rectangle; pointing the references at the circle alone
    // would leave that tab with a parent the operation no longer uses.
    checks.rejects("reference change cannot orphan saved tabs",
                   [&] { second.setReferences(withTab, {circle}); });
    checks.check(second.data() == before, "orphaning reference change is atomic");

    // This operation has no references and names the circle only as a tab's parent, so a removal
    // guard that looked at references alone would let the circle go.
    sketchtest::addTestOperation(second, {}, circle);
    before = second.data();
    checks.rejects("tab-only parent reference prevents geometry removal", [&] { second.removeShapes({circle}); });
    checks.check(second.data() == before, "tab-only removal is atomic");

    if (fixtureURL) editingFixtureChecks(*fixtureURL, checks);
    return checks.passed();
}

}  // namespace qv
