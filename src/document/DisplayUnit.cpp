// Display units: lengths and feeds are stored in mm and mm/min and shown and typed in mm or inches.
#include "document/DisplayUnit.h"

#include <nlohmann/json.hpp>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include "document/DrawingNumber.h"
#include "platform/CAMError.h"
#include "document/NumberText.h"
#include "document/TextList.h"
#include "document/Utf8.h"
#include "platform/Settings.h"
#include "platform/Loc.h"

namespace qv {

namespace {

// -1 = no override, otherwise the DisplayUnit::Value.
std::atomic<int> overrideUnit{-1};
// The store that keeps the choice, and the choice of this process while there is none.
std::atomic<Settings*> keepingStore{nullptr};
// setCurrent writes this even while a store is attached, so after the store is detached current()
// still returns the last choice made in this process.
std::atomic<int> chosenUnit{DisplayUnit::mm};

// The text has to be lower case, since it is compared with lower-cased input. The factor is the
// number of mm, or mm/min, in one of the typed unit.
struct Suffix {
    std::string_view text;
    double factor;
};

// Tested in order on the lower-cased text: "inch" before "in".
constexpr Suffix kLengthSuffixes[] = {
    {"mm", 1.0}, {"cm", 10.0}, {"inch", 25.4}, {"in", 25.4}, {"cal", 25.4}, {"\"", 25.4}, {"\u2033", 25.4},
};
constexpr Suffix kFeedSuffixes[] = {{"mm/min", 1.0}, {"in/min", 25.4}, {"ipm", 25.4}};

// Typed text to a stored value: a typed suffix wins, else the unit's factor applies.
template <size_t N>
double parseWithSuffixes(std::string_view typed, const Suffix (&suffixes)[N], double unitFactor) {
    std::string text = asciiLowercase(trimWhitespace(typed));
    std::string numberText = text;
    double factor = unitFactor;
    // The first match ends the search and only one suffix is cut off. "2.5 cm" typed while inches
    // are shown leaves "2.5" with factor 10, which gives 25 mm; the factor of the shown unit plays
    // no part.
    for (const Suffix& s : suffixes) {
        if (text.size() >= s.text.size() && text.ends_with(s.text)) {
            numberText = std::string(trimWhitespace(std::string_view(text).substr(0, text.size() - s.text.size())));
            factor = s.factor;
            break;
        }
    }
    const double value = finiteNumber(numberText);
    // With factor 1 the parsed value is already the stored one, so it skips the round trip through
    // number() that tidies up a product.
    if (factor == 1.0) return value;
    const double result = value * factor;
    // A huge number times 25.4 may leave the finite range; it is refused like any other bad number.
    if (!std::isfinite(result)) throw CAMError("Nieprawidłowa liczba: " + numberText);
    // The value the document stores for it: 2.6 in is 66.04 mm, not the product's binary tail
    // (66.039999999999992), so that it reads back as typed.
    return parseDouble(number(result)).value_or(result);
}

// A label with its unit written for inches, in the interface language: the translation of its inch form,
// which the language tables hold for every label with a unit, so that a language that writes the unit
// its own way ("mm :", "mm：") gets its own inch form; else the translated label with the unit replaced.
std::string inchLabel(std::string_view label, std::string_view mm, std::string_view in) {
    // The inch form serves as a lookup key of its own: " mm:" in the label becomes " in:" and that
    // whole text is sent to Loc::t.
    std::string inchForm(label);
    replaceAll(inchForm, mm, in);
    if (inchForm != label) {
        std::string translated = Loc::t(inchForm);
        // Getting the key back unchanged means there was no translation for the inch form. That is
        // still the right answer when the plain label is not translated either; otherwise the
        // translated plain label is rewritten below, so that the user does not see an untranslated
        // text.
        if (translated != inchForm || Loc::t(label) == label) return translated;
    }
    std::string translated = Loc::t(label);
    replaceAll(translated, mm, in);
    return translated;
}

}  // namespace

std::optional<DisplayUnit> DisplayUnit::fromRawValue(std::string_view raw) {
    if (raw == "mm") return DisplayUnit(mm);
    if (raw == "inch") return DisplayUnit(inch);
    return std::nullopt;
}

DisplayUnit DisplayUnit::current() {
    if (auto unit = testOverride()) return *unit;
    // The pointer is loaded once and used from the local copy, so a keepIn(nullptr) on another
    // thread cannot turn it null between the test and the call.
    const Settings* store = keepingStore.load();
    if (!store) return DisplayUnit(static_cast<Value>(chosenUnit.load()));
    auto stored = store->string(key);
    if (!stored) return mm;
    return fromRawValue(*stored).value_or(mm);
}

void DisplayUnit::setCurrent(DisplayUnit unit) {
    int state = overrideUnit.load();
    // The override is replaced only while one is still set. A failed exchange, which the weak form
    // allows even without a real change, reloads state; if another thread has cleared the override
    // meanwhile, the loop ends and the user's choice is changed instead.
    while (state >= 0) {
        if (overrideUnit.compare_exchange_weak(state, unit.value)) return;
    }
    // The process choice is set before the store is written, so it is already in place if setValue
    // throws.
    chosenUnit.store(unit.value);
    if (Settings* store = keepingStore.load()) store->setValue(key, std::string(unit.rawValue()));
}

void DisplayUnit::keepIn(Settings* store) { keepingStore.store(store); }

std::optional<DisplayUnit> DisplayUnit::testOverride() {
    int state = overrideUnit.load();
    if (state < 0) return std::nullopt;
    return DisplayUnit(static_cast<Value>(state));
}

void DisplayUnit::setTestOverride(std::optional<DisplayUnit> unit) {
    // -1 lies below both enum values, so readers need only the sign to tell whether an override is
    // set, and the cast back to Value is then valid.
    overrideUnit.store(unit ? static_cast<int>(unit->value) : -1);
}

std::string lengthText(double millimetres, std::optional<int> decimals, DisplayUnit unit) {
    return drawingNumber(millimetres / unit.factor(), decimals.value_or(unit.decimals()));
}

std::string lengthLabel(double millimetres, DisplayUnit unit) {
    return lengthText(millimetres, std::nullopt, unit) + " " + std::string(unit.symbol());
}

std::string feedText(double mmPerMinute, DisplayUnit unit) {
    // 1000 mm/min divided by 25.4 is 39.3700..., shown with the digits 39.37; in mm/min the
    // fraction is rounded away.
    return drawingNumber(mmPerMinute / unit.factor(), unit == DisplayUnit::inch ? 2 : 0);
}

double parseLength(std::string_view text, DisplayUnit unit) {
    return parseWithSuffixes(text, kLengthSuffixes, unit.factor());
}

double parseFeed(std::string_view text, DisplayUnit unit) {
    return parseWithSuffixes(text, kFeedSuffixes, unit.factor());
}

// A plain value leaves the switch and is read by finiteNumber alone, so no unit suffix is stripped
// from it and no factor is applied.
double parseDisplay(std::string_view text, UnitKind kind) {
    switch (kind) {
    case UnitKind::length: return parseLength(text, DisplayUnit::current());
    case UnitKind::feed: return parseFeed(text, DisplayUnit::current());
    case UnitKind::plain: break;
    }
    return finiteNumber(text);
}

// In mm the value goes through number() and not lengthText, which would round it to three
// decimals.
std::string draftNumber(double millimetres) {
    DisplayUnit unit = DisplayUnit::current();
    if (unit == DisplayUnit::inch) return lengthText(millimetres, std::nullopt, unit);
    return number(millimetres);
}

std::string unitLabel(std::string_view label, UnitKind kind, DisplayUnit unit) {
    // A "[" means the label already carries a unit tag. Such a label goes to DisplayUnits::label,
    // which swaps the tag, where this branch would add a second one.
    if (unit == DisplayUnit::inch && kind != UnitKind::plain && !contains(label, "["))
        return Loc::t(label) + (kind == UnitKind::length ? " [in]" : " [in/min]");
    return DisplayUnits::label(label, unit);
}

std::string unitColonLabel(std::string_view label, DisplayUnit unit) {
    // In mm the caller gets the label back untranslated, but in inches the text has already been
    // through Loc::t.
    if (unit != DisplayUnit::inch) return std::string(label);
    return inchLabel(label, " mm:", " in:");
}

std::string ShownValues::length(std::string_view key, double millimetres, std::optional<int> decimals,
                                DisplayUnit unit) {
    // The decimals are kept as the caller gave them, not resolved to a number, so that follow can
    // apply the same explicit count in another unit or fall back to that unit's own.
    return keep(key, {lengthText(millimetres, decimals, unit), millimetres, UnitKind::length, unit, decimals});
}

std::string ShownValues::feed(std::string_view key, double mmPerMinute, DisplayUnit unit) {
    return keep(key, {feedText(mmPerMinute, unit), mmPerMinute, UnitKind::feed, unit, std::nullopt});
}

std::string ShownValues::plain(std::string_view key, double value, int decimals) {
    return remember(key, drawingNumber(value, decimals), value);
}

const std::string& ShownValues::remember(std::string_view key, std::string text, double exact, UnitKind kind,
                                         DisplayUnit unit) {
    // No decimals are recorded here. When follow later converts a length remembered this way, it
    // uses the new unit's own decimals, whatever precision the given text had.
    return keep(key, {std::move(text), exact, kind, unit, std::nullopt});
}

// The transparent comparator lets the map be searched without building a string; one is made only
// for a new key. The returned reference points into the map: adding other keys does not move it,
// but showing the same key again changes the text behind it.
const std::string& ShownValues::keep(std::string_view key, Shown shown) {
    auto found = shown_.find(key);
    if (found == shown_.end()) found = shown_.emplace(std::string(key), Shown{}).first;
    found->second = std::move(shown);
    return found->second.text;
}

// The texts are compared character by character, so an added space already counts as an edit. A
// length of 10.12345 mm shown as "10,123" gives back 10.12345 while untouched, but 10.123 once it
// has to be read.
std::optional<double> ShownValues::unchanged(std::string_view key, std::string_view text) const {
    const auto found = shown_.find(key);
    // A value that is not finite is never handed back: its text is read and refused like a typed one.
    if (found == shown_.end() || found->second.text != text || !std::isfinite(found->second.exact)) return std::nullopt;
    return found->second.exact;
}

double ShownValues::readLength(std::string_view key, std::string_view text, std::optional<DisplayUnit> unit) const {
    return read(key, text, UnitKind::length, unit);
}

double ShownValues::readFeed(std::string_view key, std::string_view text, std::optional<DisplayUnit> unit) const {
    return read(key, text, UnitKind::feed, unit);
}

double ShownValues::readPlain(std::string_view key, std::string_view text) const {
    return read(key, text, UnitKind::plain);
}

double ShownValues::read(std::string_view key, std::string_view text, UnitKind kind,
                         std::optional<DisplayUnit> unit) const {
    // The exact value is already in mm or mm/min, so this test comes first and ignores both kind
    // and unit. Only edited text is converted.
    if (const std::optional<double> exact = unchanged(key, text)) return *exact;
    if (!unit) {
        const auto found = shown_.find(key);
        unit = found == shown_.end() ? DisplayUnit::current() : found->second.unit;
    }
    switch (kind) {
    case UnitKind::length: return parseLength(text, *unit);
    case UnitKind::feed: return parseFeed(text, *unit);
    case UnitKind::plain: break;
    }
    return finiteNumber(text);
}

std::string ShownValues::follow(std::string_view key, std::string_view text, DisplayUnit to) {
    const auto found = shown_.find(key);
    if (found == shown_.end() || found->second.kind == UnitKind::plain) return std::string(text);
    Shown& shown = found->second;
    std::optional<double> value;
    try {
        // This has to run before shown.unit changes, because read takes the unit recorded there.
        // "2" typed into a field shown in inches reads as 50.8, which is then shown in mm.
        value = read(key, text, shown.kind);
    } catch (const CAMError&) {
        // Text that does not read stays, and what the user types next is read in the new unit.
    }
    // When the text did not read, the old exact value stays and is still reformatted in the new
    // unit. The caller gets the typed text back, and the entry's new unit is what later edits are
    // read in.
    shown.exact = value.value_or(shown.exact);
    shown.text = shown.kind == UnitKind::feed ? feedText(shown.exact, to) : lengthText(shown.exact, shown.decimals, to);
    shown.unit = to;
    return value ? shown.text : std::string(text);
}

namespace DisplayUnits {

// These are compared with the untranslated label, letter for letter. The set is built on the first
// call, which the language makes thread-safe, and the reference stays good for the rest of the
// run.
const std::unordered_set<std::string>& lengthLabels() {
    static const std::unordered_set<std::string> labels = {
        "X", "Y", "Szerokość", "Wysokość", "Średnica", "Promień", "Środek X", "Środek Y", "Przesunięcie X",
        "Przesunięcie Y", "Punkt odniesienia X", "Punkt odniesienia Y", "Odsunięcie", "X (lewy dolny róg)",
        "Y (lewy dolny róg)",
    };
    return labels;
}

// kindOfKey compares only the last piece of a path with these names, so an entry must not contain
// "/". The "geo:" prefix is part of the name.
const std::unordered_set<std::string>& lengthKeys() {
    static const std::unordered_set<std::string> keys = {
        "TargetDepth", "DepthIncrement", "FinalDepthIncrement", "ToolDiameter", "ClearancePlane", "StockSurface",
        "RoughingClearance", "CutWidth", "PeckDistance", "RetractHeight", "LeadOutLength", "FinishStepover",
        "TangentRadius", "geo:cx", "geo:cy", "geo:d", "geo:r", "geo:x", "geo:y", "geo:w", "geo:h",
    };
    return keys;
}

const std::unordered_set<std::string>& feedKeys() {
    static const std::unordered_set<std::string> keys = {
        "CutFeedrate", "PlungeFeedrate", "LeadInFeedrate", "StepoverFeedrate",
    };
    return keys;
}

// A unit written in the label decides before the list of known names does. A "[mm/min]" tag does
// not contain "[mm]", so the two tests cannot both claim the same tag.
UnitKind kindOfLabel(std::string_view label) {
    if (contains(label, "mm/min")) return UnitKind::feed;
    if (contains(label, "[mm]")) return UnitKind::length;
    if (lengthLabels().contains(std::string(label))) return UnitKind::length;
    return UnitKind::plain;
}

UnitKind kindOfKey(std::string_view key) {
    std::string piece(lastNonEmptyPiece(key, '/'));
    if (lengthKeys().contains(piece)) return UnitKind::length;
    if (feedKeys().contains(piece)) return UnitKind::feed;
    return UnitKind::plain;
}

std::string label(std::string_view label, DisplayUnit unit) {
    if (unit != DisplayUnit::inch) return std::string(label);
    // The tag is looked for in the translated text, but inchLabel is given the original label
    // because it needs that as a lookup key. A label with no known unit is returned untranslated,
    // unlike those handled by the branches above the last line.
    std::string translated = Loc::t(label);
    if (contains(translated, "mm/min")) return inchLabel(label, "mm/min", "in/min");
    if (contains(translated, "[mm]")) return inchLabel(label, "[mm]", "[in]");
    if (lengthLabels().contains(std::string(label))) return translated + " [in]";
    return std::string(label);
}

std::string show(std::string_view stored, UnitKind kind) {
    if (kind == UnitKind::plain) return std::string(stored);
    DisplayUnit unit = DisplayUnit::current();
    // In mm the stored text is returned before any parsing, so its digits and spacing stay exactly
    // as they are in the document.
    if (unit == DisplayUnit::mm) return std::string(stored);
    std::string text(trimWhitespace(stored));
    // A stored decimal comma is accepted too: "12,7" is parsed as 12.7 and shown in inches as 0.5.
    for (char& c : text)
        if (c == ',') c = '.';
    auto value = parseDouble(text);
    if (!value) return std::string(stored);
    return kind == UnitKind::feed ? feedText(*value, unit) : lengthText(*value, std::nullopt, unit);
}

std::string toMillimetres(std::string_view display, UnitKind kind) {
    if (kind == UnitKind::plain) return std::string(display);
    DisplayUnit unit = DisplayUnit::current();
    try {
        // The text is parsed even when the current unit is mm, because a typed suffix may still
        // call for conversion: "2 in" becomes 50.8.
        return number(kind == UnitKind::feed ? parseFeed(display, unit) : parseLength(display, unit));
    } catch (const CAMError&) {
        return std::string(display);
    }
}

std::string pointText(std::string_view stored, DisplayUnit unit) {
    if (unit == DisplayUnit::mm) return std::string(stored);
    const std::vector<std::string_view> pieces = splitKeepingEmpty(stored, ',');
    if (pieces.size() != 2 && pieces.size() != 3) return std::string(stored);
    std::string text;
    for (std::string_view piece : pieces) {
        const std::optional<double> value = parseDouble(trimWhitespace(piece));
        // One coordinate that does not read returns the whole stored text, so the result never
        // mixes converted and unconverted numbers.
        if (!value || !std::isfinite(*value)) return std::string(stored);
        // The comma separates the coordinates, so the decimal separator is a point here.
        std::string shown = drawingNumber(*value / unit.factor(), 5);
        std::replace(shown.begin(), shown.end(), ',', '.');
        text += (text.empty() ? "" : ",") + shown;
    }
    return text;
}

std::optional<std::string> storedPointText(std::string_view typed, std::string_view shown, std::string_view stored,
                                           DisplayUnit unit) {
    // V::parse decides whether the typed text is a point at all and supplies the numbers for
    // edited coordinates. The split pieces below serve to find out which coordinates were left
    // alone.
    const std::optional<V> point = V::parse(typed);
    if (!point) return std::nullopt;
    const std::vector<std::string_view> typedPieces = splitKeepingEmpty(typed, ',');
    const std::vector<std::string_view> shownPieces = splitKeepingEmpty(shown, ',');
    const std::vector<std::string_view> storedPieces = splitKeepingEmpty(stored, ',');
    const double coordinates[3] = {point->x, point->y, point->z};
    std::string text;
    for (size_t i = 0; i < 3; ++i) {
        std::string piece;
        if (i < typedPieces.size()) {
            // Shown and stored must have the same number of pieces, so that index i means the same
            // coordinate in both and storedPieces[i] exists. With "10.123456,5" shown as
            // "0.39856,0.19685", editing only y keeps the text "10.123456" for x, where reading
            // 0.39856 back would alter it.
            const bool asShown = i < shownPieces.size() && shownPieces.size() == storedPieces.size() &&
                                 trimWhitespace(typedPieces[i]) == trimWhitespace(shownPieces[i]);
            const std::optional<double> kept = asShown ? parseDouble(trimWhitespace(storedPieces[i])) : std::nullopt;
            if (kept && std::isfinite(*kept)) {
                piece = std::string(trimWhitespace(storedPieces[i]));
            } else {
                const double millimetres = coordinates[i] * unit.factor();
                // A huge typed number times 25.4 may leave the finite range: no such point.
                if (!std::isfinite(millimetres)) return std::nullopt;
                piece = number(millimetres);
            }
        } else {
            // Two typed numbers are completed with a z of 0, so the result has three pieces.
            // Typing only x and y over a stored three-number point therefore sets its z to 0.
            piece = "0";
        }
        text += (i ? "," : "") + piece;
    }
    return text;
}

// The point is parsed from the text that would be stored, so it has the same coordinates as the
// document will hold, kept ones included.
std::optional<V> storedPoint(std::string_view typed, std::string_view shown, std::string_view stored, DisplayUnit unit) {
    const std::optional<std::string> text = storedPointText(typed, shown, stored, unit);
    return text ? V::parse(*text) : std::nullopt;
}

std::string storedText(std::string_view typed, std::string_view shown, std::string_view stored, UnitKind kind) {
    // Only a stored number is kept: an empty or unreadable one is refused through the typed text as before.
    if (typed == shown) {
        const std::optional<double> value = parseDouble(trimWhitespace(stored));
        // Trimming is for the test only. The stored text is returned untouched, so saving a field
        // nobody edited does not rewrite the document's number.
        if (value && std::isfinite(*value)) return std::string(stored);
    }
    // parseDisplay takes the unit current at this moment, so `shown` should come from the same
    // unit setting. Unlike ShownValues, nothing here remembers the unit in which the field was
    // filled.
    return number(parseDisplay(typed, kind));
}

}  // namespace DisplayUnits

}  // namespace qv
