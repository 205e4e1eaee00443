// Self-test suite of scaling a group of objects together about the centre of its bounds.
#include <cmath>

#include "document/ObjectBounds.h"
#include "document/Project.h"
#include "platform/selftest/SelfTestChecks.h"
#include "sketch/ShapeDimensions.h"
#include "sketch/selftest/SketchSelfTests.h"

namespace qv {

// Halves a rectangle and a circle in one affine call about the centre of their common bounds, then
// measures the pair and the circle alone. The first failed check throws, so the returned count
// means that all passed.
std::int64_t runScaleSetTests() {
    SuiteChecks checks("Skalowanie kompletu", "Skalowanie kompletu: ");
    Project project = Project::blank();
    const std::string rect = project.addRect(V(0, 0), 100, 40);
    const std::string circle = project.addCircle(V(150, 20), 40);
    const std::set<std::string> group = {rect, circle};
    // The rectangle spans x 0 to 100 and the circle 130 to 170, so the joint bounds are 170 × 40
    // with centre (85, 20), the point that must stay put.
    project.affine(group, bounds(project, group).centre(), 0, 0.5, 0.5);

    const Bounds after = bounds(project, group);
    checks.check(std::fabs(after.width() - 85) <= 0.001 && std::fabs(after.height() - 20) <= 0.001,
                 "170 × 40 → 85 × 20");
    checks.check(std::fabs(after.centre().x - 85) <= 0.001 && std::fabs(after.centre().y - 20) <= 0.001,
                 "środek zostaje na miejscu");
    const std::optional<ShapeDims> dims = shapeDims(project, circle);
    checks.check(dims && dims->diameter && std::fabs(*dims->diameter - 20) <= 1e-6, "okrąg Ø40 → Ø20");
    return checks.passed();
}

}  // namespace qv
