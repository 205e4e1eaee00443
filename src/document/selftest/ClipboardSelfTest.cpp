// Self-test suite of copying objects to the clipboard text and pasting them back.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "document/Project.h"
#include "document/selftest/DocumentSelfTests.h"
#include "platform/CAMError.h"
#include "platform/selftest/SelfTestChecks.h"
#include "sketch/ShapeDimensions.h"

namespace qv {

// Copies a rect and a circle to XML text and pastes it twice, first into the project it came from
// with an offset, where new ids are needed, then into a blank project without one.
std::int64_t runClipboardTests() {
    SuiteChecks checks("Schowek", "Schowek: ");
    Project project = Project::blank();
    const std::string rect = project.addRect(V(5, 5), 20, 10);
    const std::string circle = project.addCircle(V(50, 50), 8);
    const std::optional<std::string> xml = project.shapesXML({rect, circle});
    if (!xml) throw CAMError("Schowek: brak XML");

    const std::vector<std::string> pasted = project.pasteShapes(*xml, 10, 10);
    // Both the count and the ids matter: a paste that reused an id would clash with the originals
    // still in the project.
    bool fresh = pasted.size() == 2;
    for (const std::string& id : pasted) fresh = fresh && id != rect && id != circle;
    checks.check(fresh && project.shapes().size() == 4, "2 obiekty wklejone z nowymi id");

    // Results are expected in the order copied, rect then circle; the size test guards the
    // indexing. Offsets give 50 + 10 = 60 and 5 + 10 = 15.
    const auto pastedCircle = pasted.size() == 2 ? shapeDims(project, pasted[1]) : std::nullopt;
    const auto pastedRect = pasted.size() == 2 ? shapeDims(project, pasted[0]) : std::nullopt;
    checks.check(pastedCircle && pastedCircle->cx && std::fabs(*pastedCircle->cx - 60) <= 1e-6 && pastedRect &&
                     std::fabs(pastedRect->x - 15) <= 1e-6,
                 "przesunięte o 10 mm");

    Project other = Project::blank();
    other.pasteShapes(*xml, 0, 0);
    checks.check(other.shapes().size() == 2, "wklejenie do innego projektu");
    return checks.passed();
}

}  // namespace qv
