// Display units: lengths and feeds are stored in mm and mm/min and shown and typed in mm or inches.
#include "document/DisplayUnit.h"

#include <nlohmann/json.hpp>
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
std::atomic<int> chosenUnit{DisplayUnit::mm};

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
    for (const Suffix& s : suffixes) {
        if (text.size() >= s.text.size() && text.ends_with(s.text)) {
            numberText = std::string(trimWhitespace(std::string_view(text).substr(0, text.size() - s.text.size())));
            factor = s.factor;
            break;
        }
    }
    double result = finiteNumber(numberText) * factor;
    // A huge number times 25.4 may leave the finite range; it is refused like any other bad number.
    if (!std::isfinite(result)) throw CAMError("Nieprawidłowa liczba: " + numberText);
    return result;
}

}  // namespace

std::optional<DisplayUnit> DisplayUnit::fromRawValue(std::string_view raw) {
    if (raw == "mm") return DisplayUnit(mm);
    if (raw == "inch") return DisplayUnit(inch);
    return std::nullopt;
}

DisplayUnit DisplayUnit::current() {
    if (auto unit = testOverride()) return *unit;
    const Settings* store = keepingStore.load();
    if (!store) return DisplayUnit(static_cast<Value>(chosenUnit.load()));
    auto stored = store->string(key);
    if (!stored) return mm;
    return fromRawValue(*stored).value_or(mm);
}

void DisplayUnit::setCurrent(DisplayUnit unit) {
    int state = overrideUnit.load();
    while (state >= 0) {
        if (overrideUnit.compare_exchange_weak(state, unit.value)) return;
    }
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
    overrideUnit.store(unit ? static_cast<int>(unit->value) : -1);
}

std::string lengthText(double millimetres, std::optional<int> decimals, DisplayUnit unit) {
    return drawingNumber(millimetres / unit.factor(), decimals.value_or(unit.decimals()));
}

std::string lengthLabel(double millimetres, DisplayUnit unit) {
    return lengthText(millimetres, std::nullopt, unit) + " " + std::string(unit.symbol());
}

std::string feedText(double mmPerMinute, DisplayUnit unit) {
    return drawingNumber(mmPerMinute / unit.factor(), unit == DisplayUnit::inch ? 2 : 0);
}

double parseLength(std::string_view text, DisplayUnit unit) {
    return parseWithSuffixes(text, kLengthSuffixes, unit.factor());
}

double parseFeed(std::string_view text, DisplayUnit unit) {
    return parseWithSuffixes(text, kFeedSuffixes, unit.factor());
}

double parseDisplay(std::string_view text, UnitKind kind) {
    switch (kind) {
    case UnitKind::length: return parseLength(text, DisplayUnit::current());
    case UnitKind::feed: return parseFeed(text, DisplayUnit::current());
    case UnitKind::plain: break;
    }
    return finiteNumber(text);
}

std::string draftNumber(double millimetres) {
    DisplayUnit unit = DisplayUnit::current();
    if (unit == DisplayUnit::inch) return lengthText(millimetres, std::nullopt, unit);
    return number(millimetres);
}

std::string unitLabel(std::string_view label, UnitKind kind, DisplayUnit unit) {
    if (unit == DisplayUnit::inch && kind != UnitKind::plain && !contains(label, "["))
        return Loc::t(label) + (kind == UnitKind::length ? " [in]" : " [in/min]");
    return DisplayUnits::label(label, unit);
}

std::string unitColonLabel(std::string_view label, DisplayUnit unit) {
    if (unit != DisplayUnit::inch) return std::string(label);
    std::string translated = Loc::t(label);
    replaceAll(translated, " mm:", " in:");
    return translated;
}

std::string ShownValues::length(std::string_view key, double millimetres, std::optional<int> decimals,
                                DisplayUnit unit) {
    return remember(key, lengthText(millimetres, decimals, unit), millimetres);
}

std::string ShownValues::feed(std::string_view key, double mmPerMinute, DisplayUnit unit) {
    return remember(key, feedText(mmPerMinute, unit), mmPerMinute);
}

std::string ShownValues::plain(std::string_view key, double value, int decimals) {
    return remember(key, drawingNumber(value, decimals), value);
}

const std::string& ShownValues::remember(std::string_view key, std::string text, double exact) {
    auto found = shown_.find(key);
    if (found == shown_.end()) found = shown_.emplace(std::string(key), Shown{}).first;
    found->second = {std::move(text), exact};
    return found->second.text;
}

std::optional<double> ShownValues::unchanged(std::string_view key, std::string_view text) const {
    const auto found = shown_.find(key);
    // A value that is not finite is never handed back: its text is read and refused like a typed one.
    if (found == shown_.end() || found->second.text != text || !std::isfinite(found->second.exact)) return std::nullopt;
    return found->second.exact;
}

double ShownValues::readLength(std::string_view key, std::string_view text, DisplayUnit unit) const {
    return read(key, text, UnitKind::length, unit);
}

double ShownValues::readFeed(std::string_view key, std::string_view text, DisplayUnit unit) const {
    return read(key, text, UnitKind::feed, unit);
}

double ShownValues::readPlain(std::string_view key, std::string_view text) const {
    return read(key, text, UnitKind::plain);
}

double ShownValues::read(std::string_view key, std::string_view text, UnitKind kind, DisplayUnit unit) const {
    if (const std::optional<double> exact = unchanged(key, text)) return *exact;
    switch (kind) {
    case UnitKind::length: return parseLength(text, unit);
    case UnitKind::feed: return parseFeed(text, unit);
    case UnitKind::plain: break;
    }
    return finiteNumber(text);
}

namespace DisplayUnits {

const std::unordered_set<std::string>& lengthLabels() {
    static const std::unordered_set<std::string> labels = {
        "X", "Y", "Szerokość", "Wysokość", "Średnica", "Promień", "Środek X", "Środek Y", "Przesunięcie X",
        "Przesunięcie Y", "Punkt odniesienia X", "Punkt odniesienia Y", "Odsunięcie", "X (lewy dolny róg)",
        "Y (lewy dolny róg)",
    };
    return labels;
}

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
    std::string translated = Loc::t(label);
    if (contains(translated, "mm/min")) {
        replaceAll(translated, "mm/min", "in/min");
        return translated;
    }
    if (contains(translated, "[mm]")) {
        replaceAll(translated, "[mm]", "[in]");
        return translated;
    }
    if (lengthLabels().contains(std::string(label))) return translated + " [in]";
    return std::string(label);
}

std::string show(std::string_view stored, UnitKind kind) {
    if (kind == UnitKind::plain) return std::string(stored);
    DisplayUnit unit = DisplayUnit::current();
    if (unit == DisplayUnit::mm) return std::string(stored);
    std::string text(trimWhitespace(stored));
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
        return number(kind == UnitKind::feed ? parseFeed(display, unit) : parseLength(display, unit));
    } catch (const CAMError&) {
        return std::string(display);
    }
}

std::string storedText(std::string_view typed, std::string_view shown, std::string_view stored, UnitKind kind) {
    // Only a stored number is kept: an empty or unreadable one is refused through the typed text as before.
    if (typed == shown) {
        const std::optional<double> value = parseDouble(trimWhitespace(stored));
        if (value && std::isfinite(*value)) return std::string(stored);
    }
    return number(parseDisplay(typed, kind));
}

}  // namespace DisplayUnits

}  // namespace qv
