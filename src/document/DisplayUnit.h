// Display units: lengths and feeds are stored in mm and mm/min and shown and typed in mm or inches.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "document/V.h"

namespace qv {

class Settings;

// The unit in which lengths are shown and typed. Stored values never change with it.
struct DisplayUnit {
    enum Value { mm, inch };
    Value value = mm;

    constexpr DisplayUnit(Value v = mm) : value(v) {}
    friend constexpr bool operator==(DisplayUnit, DisplayUnit) = default;

    // The settings key that keeps the user's choice.
    static constexpr std::string_view key = "units.display";

    // "mm" or "inch", matched exactly (case-sensitive).
    static std::optional<DisplayUnit> fromRawValue(std::string_view raw);
    std::string_view rawValue() const { return value == inch ? "inch" : "mm"; }

    double factor() const { return value == inch ? 25.4 : 1.0; }              // mm per unit
    std::string_view symbol() const { return value == inch ? "in" : "mm"; }
    std::string_view feedSymbol() const { return value == inch ? "in/min" : "mm/min"; }
    int decimals() const { return value == inch ? 4 : 3; }

    // The override when one is set, else the setting of the store that keeps the choice (exactly "inch"
    // is inches; anything else mm), else the unit last chosen in this process (mm at first). Nothing is
    // cached: every read consults the override or the store.
    static DisplayUnit current();
    // With an override set only the override changes; otherwise the choice changes and is written to the
    // store that keeps it (throws CAMError when the settings file cannot be written).
    static void setCurrent(DisplayUnit unit);
    // The settings store that keeps the user's choice across runs; none (at start) keeps it for the
    // process only. The desktop program's edit session attaches its store; the store must outlive the
    // attachment.
    static void keepIn(Settings* store);

    // Process-wide and atomic; none at start. The self-test sets it so that it never touches the
    // user's setting.
    static std::optional<DisplayUnit> testOverride();
    static void setTestOverride(std::optional<DisplayUnit> unit);
};

// How a value is shown: a length in mm, a feed in mm/min, or a plain value shown unchanged.
enum class UnitKind { length, feed, plain };

// A length in mm as text in the unit: drawing number text (decimal comma), no unit symbol.
// Decimals default to the unit's own.
std::string lengthText(double millimetres, std::optional<int> decimals = std::nullopt,
                       DisplayUnit unit = DisplayUnit::current());

// lengthText with the unit's decimals, a space and the unit's symbol.
std::string lengthLabel(double millimetres, DisplayUnit unit = DisplayUnit::current());

// A feed in mm/min as text in the unit: whole mm/min or in/min with 2 decimals; no symbol.
std::string feedText(double mmPerMinute, DisplayUnit unit = DisplayUnit::current());

// Typed length to mm. A typed unit ("mm", "cm", "inch", "in", "cal", '"', "″", any letter case)
// wins over the given unit; "," is accepted as the decimal point. Throws CAMError
// "Nieprawidłowa liczba: " + the number text when it is not a finite number.
double parseLength(std::string_view text, DisplayUnit unit = DisplayUnit::current());

// Typed feed to mm/min; the suffixes "mm/min", "in/min" and "ipm" win over the given unit.
double parseFeed(std::string_view text, DisplayUnit unit = DisplayUnit::current());

// Display text of the given kind to its stored value, in the current unit. Throws CAMError.
double parseDisplay(std::string_view text, UnitKind kind);

// The text put into the drafting tools' typed-size fields: inches with a decimal comma,
// or the document number text in mm.
std::string draftNumber(double millimetres);

// A field label for the unit; untagged lengths and feeds get " [in]" / " [in/min]" in inches.
std::string unitLabel(std::string_view label, UnitKind kind, DisplayUnit unit = DisplayUnit::current());

// A label that ends its unit as " mm:": in inches translated, with every " mm:" turned into " in:".
std::string unitColonLabel(std::string_view label, DisplayUnit unit = DisplayUnit::current());

// What a form shows for stored numbers, field by field: the text it put into each field, the exact value
// behind it and the unit it was shown in. Shown text is rounded (and converted in inches), so reading it
// back would change a value the user never touched; a field still holding the text it was given yields the
// exact value, and only an edited field is read from what was typed, converted once, in the unit the
// field was shown in. Keys are the forms' field keys.
class ShownValues {
public:
    // The text of a length (mm) in the unit, with the unit's decimals unless others are given.
    std::string length(std::string_view key, double millimetres, std::optional<int> decimals = std::nullopt,
                       DisplayUnit unit = DisplayUnit::current());
    // The text of a feed (mm/min) in the unit.
    std::string feed(std::string_view key, double mmPerMinute, DisplayUnit unit = DisplayUnit::current());
    // The drawing-number text of a value shown without a unit (mm-only fields, speeds, angles, counts).
    std::string plain(std::string_view key, double value, int decimals = 3);
    // Puts an already formatted text under the key with its exact value (mm or mm/min for a length or a
    // feed shown in the unit).
    const std::string& remember(std::string_view key, std::string text, double exact, UnitKind kind = UnitKind::plain,
                                DisplayUnit unit = DisplayUnit::current());

    // The field's value: the exact value while the text is the one shown under the key, else the typed
    // text read as parseLength / parseFeed or finiteNumber, in the unit given, else in the unit the field
    // was shown in (the current one for a key never shown). Throws CAMError like those.
    double readLength(std::string_view key, std::string_view text, std::optional<DisplayUnit> unit = std::nullopt) const;
    double readFeed(std::string_view key, std::string_view text, std::optional<DisplayUnit> unit = std::nullopt) const;
    double readPlain(std::string_view key, std::string_view text) const;
    double read(std::string_view key, std::string_view text, UnitKind kind,
                std::optional<DisplayUnit> unit = std::nullopt) const;
    // The exact value when the text is still the one shown under the key.
    std::optional<double> unchanged(std::string_view key, std::string_view text) const;

    // The field's text in another unit, for a window that stays open while the unit changes: a field still
    // holding its shown text shows its exact value in that unit; a typed one is read in the unit it was
    // shown in and shown in the new one, remembered as shown so that going back gives the typed value
    // again. A plain field, an unknown key and text that does not read stay as they are (the field is read
    // in the new unit from then on).
    std::string follow(std::string_view key, std::string_view text, DisplayUnit to);

private:
    struct Shown {
        std::string text;
        double exact = 0;
        UnitKind kind = UnitKind::plain;
        DisplayUnit unit;
        std::optional<int> decimals;  // of a length; none: the unit's own
    };
    const std::string& keep(std::string_view key, Shown shown);
    std::map<std::string, Shown, std::less<>> shown_;
};

namespace DisplayUnits {

// Input-form field labels that are lengths although they carry no unit tag.
const std::unordered_set<std::string>& lengthLabels();
// CamBam operation parameters and shape-dimension keys that are lengths.
const std::unordered_set<std::string>& lengthKeys();
// CamBam operation parameters that are feeds.
const std::unordered_set<std::string>& feedKeys();

// The kind of a dialog field by its label.
UnitKind kindOfLabel(std::string_view label);
// The kind of a CamBam parameter by its key path ("LeadInMove/TangentRadius"): its last piece decides.
UnitKind kindOfKey(std::string_view key);

// A dialog field label for the unit: unchanged in mm; in inches "mm/min" becomes "in/min", else
// "[mm]" becomes "[in]", else known length labels get " [in]".
std::string label(std::string_view label, DisplayUnit unit = DisplayUnit::current());

// A stored value text (mm or mm/min, decimal point) as shown in the current unit; plain values,
// values in mm and text that is not a number pass unchanged. Never throws.
std::string show(std::string_view stored, UnitKind kind);

// Display text back to the stored text (mm, document number text) in the current unit; text that
// cannot be read passes unchanged for the caller's own check. Never throws.
std::string toMillimetres(std::string_view display, UnitKind kind);

// A point's stored coordinates ("x,y" or "x,y,z" in mm, decimal points) as the inspector shows them: the
// stored text itself in mm; in inches every coordinate divided by 25.4 with 5 decimals and a decimal
// point (the comma separates the coordinates). Text that does not read as coordinates passes unchanged.
std::string pointText(std::string_view stored, DisplayUnit unit = DisplayUnit::current());

// The point typed into a row that showed `stored` as `shown`: two or three comma-separated numbers in the
// unit; a coordinate still as shown keeps its stored value. None when the text is no such point.
std::optional<V> storedPoint(std::string_view typed, std::string_view shown, std::string_view stored,
                             DisplayUnit unit = DisplayUnit::current());
// The same point as the document stores it, "x,y,z": a coordinate still as shown keeps its stored text,
// every other one is read in the unit and written with number(), as every typed value is stored.
std::optional<std::string> storedPointText(std::string_view typed, std::string_view shown, std::string_view stored,
                                           DisplayUnit unit = DisplayUnit::current());

// The text to store for a field that showed `stored` as `shown`: the stored text itself while the typed
// text is still the shown one and the stored text is a finite number, else the typed text read in the
// current unit and written with number(). Throws CAMError for typed text that is not a number.
std::string storedText(std::string_view typed, std::string_view shown, std::string_view stored, UnitKind kind);

}  // namespace DisplayUnits

}  // namespace qv

template <>
struct std::hash<qv::DisplayUnit> {
    size_t operator()(qv::DisplayUnit unit) const noexcept { return std::hash<int>()(unit.value); }
};
