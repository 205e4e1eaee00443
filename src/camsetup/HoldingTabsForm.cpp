// The holding-tabs dialog's fields, checks and the elements it writes.
#include "camsetup/HoldingTabsForm.h"

#include <array>
#include <cmath>

#include "cam/HoldingTabCoverage.h"
#include "document/DrawingNumber.h"
#include "document/NamedErrors.h"
#include "document/NumberText.h"
#include "document/Operation.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/CAMError.h"
#include "platform/LocPlural.h"

namespace qv {

namespace {

// Carries holding tab settings from a profile's XML into dialog fields and back. The constructor
// loads the fields, apply() turns them into checked values, and the write functions store those
// values in an operation. The shown_ member links loading and applying: a field must be read under
// the key it was shown with. The order of this array is that of the method choice's options,
// because the choice index selects from it in both directions.
constexpr std::array<std::string_view, 3> kMethods = {"None", "Automatic", "Manual"};

// A stored number as the dialog shows it, remembered under the field's key: unreadable text counts as 0;
// an empty child keeps the default.
void show(ShownValues& shown, const xmlNode* tabs, std::string_view name, std::string_view key, std::string& field) {
    // A null element gives an empty string too, so a profile without tabs leaves the field at its
    // initial text and records nothing under the key.
    const std::string stored = tabs ? text(tabs, name) : std::string();
    if (stored.empty()) return;
    field = shown.plain(key, parseDouble(stored).value_or(0), 3);
}

// NaN compares unequal to itself and so does not count as whole.
bool whole(double value) { return std::floor(value) == value; }

}  // namespace

std::string HoldingTabValues::status() const {
    if (method == "None") return "Mostki wyłączone.";
    return "Mostki: " + drawingNumber(width, 3) + " × " + drawingNumber(height, 3) + " mm, " + std::to_string(minimum) +
           "–" + std::to_string(maximum) + " szt., co " + drawingNumber(distance, 3) +
           " mm. Podgląd: Generuj ścieżki (Ctrl+G) albo symulacja (Ctrl+3).";
}

HoldingTabsForm::HoldingTabsForm(const xmlNode* firstProfile, const std::string& firstName, size_t profiles) {
    const xmlNode* tabs = firstProfile ? child(firstProfile, "HoldingTabs") : nullptr;
    const std::string stored = tabs ? text(tabs, "TabMethod") : std::string();
    // A stored method that is none of the three leaves index 0, no tabs; a missing element or a
    // stored "None" is then moved to index 1.
    method.index = 0;
    for (size_t i = 0; i < kMethods.size(); ++i)
        if (stored == kMethods[i]) method.index = static_cast<int>(i);
    // A profile without tabs is offered automatic ones.
    if (!tabs || stored == "None") method.index = 1;
    // Anything but "Triangle", a missing element included, shows as the square style.
    style.index = tabs && text(tabs, "TabStyle") == "Triangle" ? 1 : 0;
    show(shown_, tabs, "Width", "width", width);
    show(shown_, tabs, "Height", "height", height);
    show(shown_, tabs, "MinimumTabs", "minimum", minimum);
    show(shown_, tabs, "MaximumTabs", "maximum", maximum);
    show(shown_, tabs, "TabDistance", "distance", distance);
    // Both forms are written out whole, so that each translates as one text with its own quotation marks.
    title_ = profiles == 1 ? "Mostki mocujące: „" + firstName + "”"
                           : Loc::counted("Mostki mocujące: {%@ profil|%@ profile|%@ profili|%@ profilu}", {std::to_string(profiles)});
}

// The visited names match the keys used with shown_ for the five numbers.
void HoldingTabsForm::fields(DialogFields& visit) {
    visit.choice("method", method);
    visit.choice("style", style);
    visit.text("width", width);
    visit.text("height", height);
    visit.text("minimum", minimum);
    visit.text("maximum", maximum);
    visit.text("distance", distance);
    visit.toggle("clearSaved", clearSaved);
}

// Throws instead of returning partial values, so check() can call it for the validation alone and
// longCheck() passes on values that already hold the limits.
HoldingTabValues HoldingTabsForm::apply() const {
    const double w = shown_.readPlain("width", width), h = shown_.readPlain("height", height),
                 lo = shown_.readPlain("minimum", minimum), hi = shown_.readPlain("maximum", maximum),
                 d = shown_.readPlain("distance", distance);
    // The conditions are written positively and negated as a whole, so that a NaN fails them.
    // Minimum 4 with maximum 8 passes, 4.5 fails whole(), and 9 with 8 fails the ordering. The
    // bounds 0 to 1000 also keep the two counts within int for the casts below.
    if (!(w > 0 && h > 0 && lo >= 0 && lo <= hi && hi <= 1000 && whole(lo) && whole(hi) && d >= 0))
        throw CAMError("Szerokość i wysokość > 0, liczby mostków całkowite (min ≤ maks), odstęp ≥ 0.");
    // The braces fill HoldingTabValues by position, so the order here must follow its field
    // declarations.
    return {std::string(kMethods[static_cast<size_t>(method.index)]), style.index == 1 ? "Triangle" : "Square",
            w, h, static_cast<int>(lo), static_cast<int>(hi), d, clearSaved};
}

void writeHoldingTabs(Project& project, const Operation& profile, const HoldingTabValues& values,
                      const ToolSnapshot& tools) {
    // The write comes first because the check reads the tabs from the operation's stored element,
    // not from the values. When the check throws, the new elements are still in the document.
    writeCheckedHoldingTabs(project, profile, values);
    checkHoldingTabs(project, profile, tools);
}

void writeCheckedHoldingTabs(Project& project, const Operation& profile, const HoldingTabValues& values) {
    xmlNode* operation = profile.node();
    xmlNode* tabs = ensure(operation, "HoldingTabs");
    setAttr(tabs, "state", "Value");
    put(tabs, "TabMethod", values.method);
    put(tabs, "Width", number(values.width));
    put(tabs, "Height", number(values.height));
    put(tabs, "MinimumTabs", std::to_string(values.minimum));
    put(tabs, "MaximumTabs", std::to_string(values.maximum));
    put(tabs, "TabDistance", number(values.distance));
    put(tabs, "TabStyle", values.style);
    // The dialog has no field for this element or the next; both are set to the same constants on
    // each write, replacing what was stored.
    put(tabs, "SizeThreshold", "0");
    put(tabs, "UseLeadIns", "False");
    // "Tabs" is a separate child of the operation beside "HoldingTabs", so detaching it leaves the
    // settings just written in place.
    if (values.clearSaved)
        if (xmlNode* saved = child(operation, "Tabs")) project.detach(saved);
}

void checkHoldingTabs(const Project& project, const Operation& profile, const ToolSnapshot& tools,
                      const CAMCancellation* cancellation) {
    const xmlNode* tabs = child(profile.node(), "HoldingTabs");
    // Leaves before the run context is captured, so switched-off tabs cost no layout work.
    if (!tabs || text(tabs, "TabMethod") == "None") return;
    try {
        AdvancedCAM::checkHoldingTabCoverage(project, profile, CAMRunContext::capture(tools, cancellation));
    } catch (const CAMError& error) {
        // The error is rethrown with the profile's name in both the message and the names it
        // carries, so a caller checking several profiles can tell which one failed.
        throw CAMError(operationMessage(error.what(), profile.name()), namesWith({profile.name()}, error));
    }
}

}  // namespace qv
