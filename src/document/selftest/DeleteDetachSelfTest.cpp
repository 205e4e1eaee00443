// Self-test suite of deleting geometry that operations use: plain delete refuses, detach-and-delete
// keeps the operation with its other sources.
#include <string>
#include <vector>

#include "cam/CAMSettings.h"
#include "cam/CreateOperation.h"
#include "cam/Mach3.h"
#include "platform/selftest/SelfTestChecks.h"
#include "platform/CAMError.h"
#include "document/selftest/DocumentSelfTests.h"
#include "document/Project.h"
#include "tools/selftest/SampleTools.h"

namespace qv {

// Builds one profile operation over a rect and a circle, then tries to remove the rect in two
// ways: the plain call must throw and leave the document as it was, the detaching call must drop
// only the reference. The remaining operation is finally turned into G-code to show that it is
// still usable.
std::int64_t runDeleteDetachTests() {
    SuiteChecks checks("Delete", "Delete: ");
    Project project = Project::blank();
    const std::string rect = project.addRect(V(0, 0), 20, 10);
    const std::string circle = project.addCircle(V(40, 0), 6);
    const Operation operation = createOperation(project, "profile", {rect, circle}, CAMSettings(), false, sampleTools());
    // The node's address identifies the operation after the delete, when the list is read again.
    const xmlNode* element = operation.node();
    // Taken before the refused delete, so a partial removal would show up as a difference in the
    // text.
    const std::string before = project.data();

    bool refused = false;
    try {
        project.removeShapes({rect});
    } catch (const CAMError&) {
        refused = true;
    }
    checks.check(refused && project.data() == before, "plain delete still refuses used geometry");
    checks.check(project.operationsUsing({rect}).size() == 1, "users found");

    project.removeShapesDetaching({rect});
    const bool shapeGone = project.shape(rect) == nullptr;
    // Starts false, so an operation that vanished along with the rect fails the check too.
    bool kept = false;
    for (const Operation& op : project.operations())
        if (op.node() == element) kept = op.refs() == std::vector<std::string>{circle};
    checks.check(shapeGone && kept, "detach-and-delete keeps the operation with the rest");

    bool generates = true;
    try {
        (void)Mach3::generate(project, project.operations().front(), sampleRun());
    } catch (const CAMError&) {
        generates = false;
    }
    checks.check(generates, "operation still generates");
    return checks.passed();
}

}  // namespace qv
