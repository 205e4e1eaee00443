// The text drawn on a CAD dimension, in both display units.
#include "document/CADDimension.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "document/DisplayUnit.h"

namespace qv {
namespace {

// Sets a display unit, fills in a dimension's kind and value and compares its label. Lengths are
// held in millimetres and divided by 25.4 for inches, so 6.35 gives "Ø0,25", while angles read the
// same in both units. A value that rounds to zero must lose its minus sign.
TEST(CADDimension, LabelByKindAndUnit) {
    struct Case {
        DimensionKind kind;
        double value;
        DisplayUnit unit;
        std::string label;
    };
    const std::vector<Case> cases = {
        {DimensionKind::angle, 45.678, DisplayUnit::mm, "45,68°"},
        {DimensionKind::angle, 90, DisplayUnit::inch, "90°"},
        {DimensionKind::radius, 10, DisplayUnit::mm, "R10"},
        {DimensionKind::diameter, 20, DisplayUnit::mm, "Ø20"},
        {DimensionKind::diameter, 6.35, DisplayUnit::inch, "Ø0,25"},
        {DimensionKind::aligned, 12.5, DisplayUnit::mm, "12,5"},
        {DimensionKind::horizontal, 25.4, DisplayUnit::inch, "1"},
        {DimensionKind::vertical, -0.0004, DisplayUnit::mm, "0"},
    };
    // The override outlives the test, so the earlier value is kept here and put back after the
    // loop.
    const std::optional<DisplayUnit> saved = DisplayUnit::testOverride();
    for (const Case& c : cases) {
        DisplayUnit::setTestOverride(c.unit);
        CADDimension dimension;
        dimension.kind = c.kind;
        dimension.value = c.value;
        EXPECT_EQ(dimension.label(), c.label) << c.value;
    }
    DisplayUnit::setTestOverride(saved);
}

}  // namespace
}  // namespace qv
