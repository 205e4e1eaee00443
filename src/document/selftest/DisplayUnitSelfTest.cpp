// Self-test suite of display units: typed and shown lengths and feeds, dialog labels, stored values
// shown in inches and typed back in mm, and dimension labels.
#include <cmath>
#include <optional>
#include <string>

#include "document/CADDimension.h"
#include "document/DisplayUnit.h"
#include "document/selftest/DocumentSelfTests.h"
#include "platform/selftest/SelfTestChecks.h"

namespace qv {

namespace {

// Checks conversion between millimetres, the stored unit, and the unit shown to the user, in both
// directions. The first checks pass the unit as an argument; the later ones call functions that
// take no unit, so they run under an override object that sets the process-wide unit and restores
// it on destruction. Numeric results are compared within a tolerance, texts exactly, including the
// decimal comma of shown values and the decimal point of stored ones.
bool unitNear(double value, double expected, double tolerance) { return std::fabs(value - expected) <= tolerance; }

// Sets the process-wide unit override (never the user's setting) and puts the previous one back
// however the suite ends.
class UnitOverride {
public:
    UnitOverride() : saved_(DisplayUnit::testOverride()) {}
    ~UnitOverride() { DisplayUnit::setTestOverride(saved_); }
    UnitOverride(const UnitOverride&) = delete;
    UnitOverride& operator=(const UnitOverride&) = delete;
    // May be called repeatedly: the value to restore was taken at construction and does not
    // change.
    void set(DisplayUnit unit) { DisplayUnit::setTestOverride(unit); }

private:
    // Empty when no override was in force, so restoring it also brings back that state.
    std::optional<DisplayUnit> saved_;
};

}  // namespace

std::int64_t runDisplayUnitTests() {
    SuiteChecks checks("Jednostki", "Jednostki: ");
    const DisplayUnit mm = DisplayUnit::mm;
    const DisplayUnit inch = DisplayUnit::inch;

    checks.check(unitNear(parseLength("1", inch), 25.4, 1e-12) && unitNear(parseLength("2,5", mm), 2.5, 1e-12),
                 "plain number in the display unit");
    // The suffix beats the unit argument: 25mm stays 25 although inches are passed, and 1 in
    // becomes 25.4 although millimetres are.
    checks.check(unitNear(parseLength("25mm", inch), 25, 1e-12) && unitNear(parseLength("1\"", mm), 25.4, 1e-12) &&
                     unitNear(parseLength("1 in", mm), 25.4, 1e-12) && unitNear(parseLength("2,5cm", inch), 25, 1e-12),
                 "a typed unit wins (25mm, 1\", 1 in, 2,5cm)");
    // 3.175 / 25.4 = 0.125, written with a comma and no trailing zeros.
    checks.check(lengthText(25.4, std::nullopt, inch) == "1" && lengthText(3.175, std::nullopt, inch) == "0,125" &&
                     lengthText(12.7, std::nullopt, mm) == "12,7",
                 "lengths shown in mm / in");
    // Feeds scale like lengths, 254 / 25.4 = 10, and a typed mm/min again overrides the unit.
    checks.check(feedText(254, inch) == "10" && unitNear(parseFeed("10", inch), 254, 1e-9) &&
                     unitNear(parseFeed("300 mm/min", inch), 300, 1e-9),
                 "feeds: in/min ↔ mm/min");
    // A label without a bracketed unit gains one in inches if it names a length, while the angle
    // label stays bare; in millimetres nothing is added.
    checks.check(DisplayUnits::label("Odsunięcie [mm]", inch) == "Odsunięcie [in]" &&
                     DisplayUnits::label("Posuw roboczy [mm/min]", inch) == "Posuw roboczy [in/min]" &&
                     DisplayUnits::label("Szerokość", inch) == "Szerokość [in]" &&
                     DisplayUnits::label("Kąt", inch) == "Kąt" && DisplayUnits::label("Szerokość", mm) == "Szerokość",
                 "dialog labels follow the unit");
    checks.check(DisplayUnits::kindOfKey("LeadInMove/TangentRadius") == UnitKind::length &&
                     DisplayUnits::kindOfKey("CutFeedrate") == UnitKind::feed &&
                     DisplayUnits::kindOfKey("SpindleSpeed") == UnitKind::plain &&
                     DisplayUnits::kindOfKey("StepOver") == UnitKind::plain,
                 "operation parameters: lengths, feeds, others unchanged");
    checks.check(unitColonLabel("Grubość mm:", inch) == "Grubość in:" && unitColonLabel("Grubość mm:", mm) == "Grubość mm:",
                 "\"… mm:\" labels");

    // Needed from here on, as show, toMillimetres and label() are called without a unit.
    UnitOverride unit;
    unit.set(inch);
    // -3 / 25.4 = -0.11811, shown to four decimals. Text that is not a number and values of plain
    // kind come back unchanged.
    checks.check(DisplayUnits::show("25.4", UnitKind::length) == "1" &&
                     DisplayUnits::show("-3", UnitKind::length) == "-0,1181" &&
                     DisplayUnits::show("abc", UnitKind::length) == "abc" &&
                     DisplayUnits::show("24000", UnitKind::plain) == "24000",
                 "stored mm shown in inches");
    // The opposite direction, with a decimal point in the result: a feed of 12 gives 12 * 25.4 =
    // 304.8, and unreadable input is handed back as typed.
    checks.check(DisplayUnits::toMillimetres("1", UnitKind::length) == "25.4" &&
                     DisplayUnits::toMillimetres("10mm", UnitKind::length) == "10" &&
                     DisplayUnits::toMillimetres("12", UnitKind::feed) == "304.8" &&
                     DisplayUnits::toMillimetres("x", UnitKind::length) == "x",
                 "dialog answers go back to the caller in mm");
    CADDimension diameter;
    diameter.key = "diameter";
    diameter.kind = DimensionKind::diameter;
    diameter.value = 6.35;
    checks.check(diameter.label() == "Ø0,25", "dimension label in inches (Ø6,35 mm → Ø0,25)");
    unit.set(mm);
    // The same object gives a new label after the switch, so the text must not be cached. In
    // millimetres show returns the stored text as it is, point included.
    checks.check(diameter.label() == "Ø6,35" && DisplayUnits::show("25.4", UnitKind::length) == "25.4",
                 "millimetres unchanged");
    return checks.passed();
}

}  // namespace qv
