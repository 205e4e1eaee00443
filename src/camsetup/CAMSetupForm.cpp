// The new-operation form's defaults, enabling rules, tool pick and checks.
#include "camsetup/CAMSetupForm.h"

#include <algorithm>

#include "cam/Mach3.h"
#include "cam/ToolProfiles.h"
#include "camsetup/ApplyTool.h"
#include "camsetup/LibraryCutter.h"
#include "camsetup/ToolNumbers.h"
#include "document/DisplayUnit.h"
#include "document/DrawingNumber.h"
#include "document/NumberText.h"
#include "document/Utf8.h"
#include "platform/CAMError.h"
#include "tools/ToolLibrary.h"

namespace qv {

namespace {

// These defaults, the field kinds below, numberKeys(), numberLabels(), the numbers array and the
// values in apply() share one index order, so a field moved in one must be moved in all. Index 3,
// for instance, is the feed everywhere, 300 by default.
constexpr std::array<std::string_view, 8> kDefaults = {"-3", "1", "3", "300", "100", "24000", "5", "3"};
constexpr std::array<UnitKind, 8> kFieldKinds = {UnitKind::length, UnitKind::length, UnitKind::length, UnitKind::feed,
                                                 UnitKind::feed,   UnitKind::plain,  UnitKind::length, UnitKind::plain};
// Indexed by lead.index, so the order must match the items of the lead choice, and kTangent must
// stay the position of "Tangent".
constexpr std::array<std::string_view, 3> kLeadTypes = {"None", "Spiral", "Tangent"};
constexpr int kTangent = 2;

// Lengths of the tool data: one decimal more than the display unit's own.
int toolDecimals() { return DisplayUnit::current().decimals() + 1; }

}  // namespace

// The position in this table is the value of kind.index and of the constructor's preset. Two
// entries share the kind "drill" and differ only in their method, so code that must tell them
// apart has to look at the method. A new entry also needs the clamp in the constructor widened.
const std::array<CAMSetupForm::Kind, 5>& CAMSetupForm::kinds() {
    static const std::array<Kind, 5> all = {{
        {"Profil konturu", "profile", ""},
        {"Kieszeń z wyspami", "pocket", ""},
        {"Wiercenie (środki okręgów, odwierty)", "drill", "CannedCycle"},
        {"Otwór spiralny (frezowanie otworu)", "drill", "SpiralMill_CW"},
        {"Grawerowanie po linii", "engrave", ""},
    }};
    return all;
}

const std::array<std::string_view, 8>& CAMSetupForm::numberKeys() {
    static const std::array<std::string_view, 8> keys = {"depth", "increment", "diameter",  "feed",
                                                         "plunge", "spindle",  "clearance", "toolNumber"};
    return keys;
}

const std::array<std::string_view, 8>& CAMSetupForm::numberLabels() {
    static const std::array<std::string_view, 8> labels = {
        "Docelowe Z [mm]",        "Zagłębienie na przejście [mm]", "Średnica frezu [mm]", "Posuw roboczy [mm/min]",
        "Posuw wgłębny [mm/min]", "Wrzeciono [obr/min]",           "Bezpieczne Z [mm]",   "Numer narzędzia"};
    return labels;
}

// The order matters: the choices and default texts come first, then the default cutter and the
// preset, then react() to settle what depends on them, and the engraving values last.
CAMSetupForm::CAMSetupForm(int preset, std::vector<ToolEntry> tools, std::vector<ToolUse> uses)
    : tools_(std::move(tools)), uses_(std::move(uses)) {
    for (const Kind& k : kinds()) kind.options.emplace_back(k.title);
    // Item 0 means typed by hand, so the library tool at position i of tools_ is item i + 1.
    tool.options.emplace_back("— wpiszę ręcznie —");
    for (const ToolEntry& entry : tools_) {
        tool.options.push_back(entry.label());
        tool.names.push_back(entry.name);
    }
    for (size_t i = 0; i < numbers.size(); ++i) {
        const double value = finiteNumber(kDefaults[i]);
        // Lengths and feeds go through the display unit, while spindle speed and tool number are
        // plain numbers. apply() reads each field back with the same key and kind, so the two must
        // agree.
        switch (kFieldKinds[i]) {
        case UnitKind::length: numbers[i] = shown_.length(numberKeys()[i], value); break;
        case UnitKind::feed: numbers[i] = shown_.feed(numberKeys()[i], value); break;
        case UnitKind::plain: numbers[i] = shown_.plain(numberKeys()[i], value); break;
        }
    }
    peck = shown_.length("peck", 0);
    width = shown_.length("width", 0);
    finish = shown_.length("finish", 0);
    tabs = shown_.length("tabs", 0);
    tabWidth = shown_.length("tabWidth", 6);
    // The default cutter is the library's end mill of the default diameter, chosen, so that what is accepted
    // unchanged agrees with the library; without one the typed defaults stand under a number that names no
    // other library tool.
    const std::optional<ToolEntry> cutter = toolLike(tools_, CAMSettings().diameter);
    if (cutter)
        tool.index = static_cast<int>(std::find(tools_.begin(), tools_.end(), *cutter) - tools_.begin()) + 1;
    else
        numbers[7] = shown_.plain(numberKeys()[7], static_cast<double>(unusedToolNumber(tools_, 3)));
    // A preset out of range takes the nearest kind: -1 becomes 0 and 9 becomes 4.
    kind.index = std::clamp(preset, 0, 4);
    react();
    // Must follow react(): picking the default tool there writes the tool's depth per pass into
    // numbers[1], which would replace the 0.3 set here.
    if (kinds()[static_cast<size_t>(kind.index)].kind == "engrave") {
        numbers[0] = shown_.length(numberKeys()[0], -0.3);
        numbers[1] = shown_.length(numberKeys()[1], 0.3);
        // A fine tip is typed; a chosen library tool keeps its own diameter.
        if (!cutter) numbers[2] = shown_.length(numberKeys()[2], 0.2);
    }
}

std::string CAMSetupForm::title() const {
    return "Nowa operacja: " + std::string(kinds()[static_cast<size_t>(kind.index)].title);
}

std::string CAMSetupForm::information() {
    return "Jednostki: " + std::string(DisplayUnit::current().symbol()) +
           ". Góra materiału: Z = 0. Wrzeciono: zgodnie z ruchem wskazówek zegara. Parametry dobierz do materiału "
           "i maszyny.";
}

void CAMSetupForm::fields(DialogFields& visit) {
    visit.text("name", name);
    visit.choice("kind", kind);
    visit.choice("tool", tool);
    visit.choice("side", side);
    visit.text("peck", peck);
    visit.choice("lead", lead);
    visit.text("leadValue", leadValue);
    visit.text("width", width);
    visit.text("finish", finish);
    visit.choice("dogbone", dogbone);
    visit.text("tabs", tabs);
    visit.text("tabWidth", tabWidth);
    for (size_t i = 0; i < numbers.size(); ++i) visit.text(numberKeys()[i], numbers[i]);
    // Runs once all fields have been visited, so a change of kind, lead and tool in one visit is
    // settled together, and a newly picked tool's data replaces number texts from the same visit.
    react();
}

bool CAMSetupForm::profile() const { return kinds()[static_cast<size_t>(kind.index)].kind == "profile"; }
bool CAMSetupForm::pocket() const { return kinds()[static_cast<size_t>(kind.index)].kind == "pocket"; }

// Keys not named here, such as the name, the two choices and the numbers, are enabled for each
// kind. The peck needs the canned cycle, so the spiral hole leaves it disabled although it is a
// "drill" too. apply() asks this for "lead" as well, so a change here also changes what is
// written.
bool CAMSetupForm::enabled(std::string_view key) const {
    if (key == "side" || key == "width" || key == "dogbone" || key == "tabs" || key == "tabWidth") return profile();
    if (key == "peck") return kinds()[static_cast<size_t>(kind.index)].method == "CannedCycle";
    if (key == "lead" || key == "finish") return profile() || pocket();
    if (key == "leadValue") return (profile() || pocket()) && lead.index > 0;
    return true;
}

// Compares each choice with the value last seen and acts only on a difference, so a repeated call
// leaves typed texts alone. The kind goes first because it can change the lead.
void CAMSetupForm::react() {
    if (kind.index != seenKind_) {
        seenKind_ = kind.index;
        updateKind();
    }
    // Only a profile takes a tangent entry: its item cannot be chosen for another kind.
    if (!profile() && lead.index == kTangent) lead.index = seenLead_ == kTangent ? 1 : seenLead_;
    // A tangent entry just turned back to the previous lead equals seenLead_ again, so the value
    // text is not reset. In a pocket with lead 0, choosing Tangent ends at 0 with the text
    // untouched.
    if (lead.index != seenLead_) {
        seenLead_ = lead.index;
        updateLead();
    }
    if (tool.index != seenTool_) {
        seenTool_ = tool.index;
        pickTool();
    }
}

void CAMSetupForm::updateKind() {
    // The entry falls back to a ramp without a new default, so the field keeps its text.
    if (!profile() && lead.index == kTangent) {
        lead.index = 1;
        // Marking the ramp as already seen keeps react() from calling updateLead() for it.
        seenLead_ = 1;
    }
}

// Each change of lead seen by react() replaces the typed value with a default: 2 for a tangent
// radius, otherwise 10, even for "None", where the field is disabled.
void CAMSetupForm::updateLead() {
    // The radius and the angle are remembered apart: a radius text kept for a ramp is read as an angle.
    leadValue = lead.index == kTangent ? shown_.length("leadRadius", 2) : shown_.plain("leadAngle", 10);
}

void CAMSetupForm::pickTool() {
    // Returning to manual entry keeps the number texts of the last tool and resets only the
    // profile, which has no field of its own.
    if (tool.index < 1 || static_cast<size_t>(tool.index) > tools_.size()) {
        toolProfile = "EndMill";
        return;
    }
    const ToolEntry& entry = tools_[static_cast<size_t>(tool.index - 1)];
    // The target Z and the clearance belong to the job and not to the tool, so numbers[0] and
    // numbers[6] stay as typed.
    numbers[1] = shown_.length(numberKeys()[1], entry.depthPerPass, toolDecimals());
    numbers[2] = shown_.length(numberKeys()[2], entry.diameter, toolDecimals());
    numbers[3] = shown_.feed(numberKeys()[3], entry.feed);
    numbers[4] = shown_.feed(numberKeys()[4], entry.plunge);
    numbers[5] = shown_.plain(numberKeys()[5], entry.spindle);
    numbers[7] = shown_.remember(numberKeys()[7], std::to_string(entry.number), static_cast<double>(entry.number));
    toolProfile = entry.profile;
}

// Builds the full result and drops it, so the form is checked by the very rules that produce the
// settings. The retry text is added only here; apply() called directly, as in longCheck(), throws
// the bare message.
void CAMSetupForm::check() const {
    try {
        (void)apply();
    } catch (const CAMError& error) {
        throw CAMError(error.message() + std::string(retry));
    }
}

std::optional<LongCheck> CAMSetupForm::longCheck() const {
    // Without a verify function there is nothing to run, and the fields are not even read.
    if (!verify) return std::nullopt;
    return verify(apply());
}

// Reads the texts and stops at the first rule broken, leaving the form unchanged. The order is
// numbers, tool against kind, tool against library, tool against project, then the fields of the
// chosen kind.
CAMSetupResult CAMSetupForm::apply() const {
    std::array<double, 8> values{};
    for (size_t i = 0; i < numbers.size(); ++i) values[i] = shown_.read(numberKeys()[i], numbers[i], kFieldKinds[i]);
    CAMSettings settings;
    settings.depth = values[0];
    settings.increment = values[1];
    settings.diameter = values[2];
    settings.feed = values[3];
    settings.plunge = values[4];
    settings.spindle = values[5];
    settings.clearance = values[6];
    settings.tool = values[7];
    // Runs before the tool number is cast to an integer below. Peck, lead, finish, tabs, cut width
    // and profile are not yet filled in, so their limits have to be checked separately further
    // down.
    Mach3::validateSettings(settings);

    const Kind& chosen = kinds()[static_cast<size_t>(kind.index)];
    // The method is passed along because the two drill kinds take different cutters: the spiral
    // hole is milled and accepts no drill bit.
    if (!acceptsToolProfile(chosen.kind, chosen.method, toolProfile))
        throw CAMError(capitalizedWords(ToolEntry::profileName(toolProfile)) +
                       " nie pasuje do tej obróbki. Wybierz inne narzędzie.");
    // A number of the library names its cutter: the typed diameter and the picked kind of cutter are its.
    const GivenCutter given{static_cast<std::int64_t>(settings.tool), toolProfile, settings.diameter};
    if (const std::optional<CutterMismatch> mismatch =
            libraryCutterMismatch(given, ToolSnapshot(std::make_shared<const std::vector<ToolEntry>>(tools_))))
        throw CAMError("Numer narzędzia " + std::to_string(given.number) + ": " +
                       cutterMismatchReason(*mismatch, given, [](double x) { return drawingNumber(x); }));
    // One number names one cutter in the whole project.
    const ToolUse cutter{given.number, given.diameter, given.profile, given.angle};
    // The library was asked first; this compares the same cutter with the uses handed to the
    // constructor, so it also covers numbers the library does not hold.
    if (const std::optional<ToolUse> clash = toolClash(uses_, cutter))
        throw CAMError("Numer narzędzia " + std::to_string(given.number) + ": " +
                       toolClashReason(*clash, cutter, [](double x) { return drawingNumber(x); }));
    settings.peck = shown_.readLength("peck", peck);
    // Written as a negated comparison, here and below, so that a NaN is refused too.
    if (!(settings.peck >= 0)) throw CAMError("Odwiert nie może być ujemny.");
    // For drilling and engraving the lead stays at the CAMSettings defaults, whatever the disabled
    // fields still show. With "None" the type is written but the value text is not read.
    if (enabled("lead")) {
        settings.leadType = kLeadTypes[static_cast<size_t>(lead.index)];
        if (lead.index == kTangent) settings.leadValue = shown_.readLength("leadRadius", leadValue);
        else if (lead.index == 1) settings.leadValue = shown_.readPlain("leadAngle", leadValue);
    }
    if (profile() || pocket()) {
        const double allowance = shown_.readLength("finish", finish);
        // The upper limit is excluded: with a 3 mm cutter 2.9 is accepted and 3 is refused.
        if (!(allowance >= 0 && allowance < settings.diameter))
            throw CAMError("Naddatek na wykańczanie: od 0 do mniej niż średnica frezu.");
        settings.finish = allowance;
    }
    // Only a profile reads these fields, so tabs or a cut width typed before the kind was changed
    // do not reach another operation.
    if (profile()) {
        settings.dogbone = dogbone.index == 1;
        settings.tabHeight = shown_.readLength("tabs", tabs);
        settings.tabWidth = shown_.readLength("tabWidth", tabWidth);
        if (!(settings.tabHeight >= 0)) throw CAMError("Wysokość mostków ≥ 0 (0 = bez mostków).");
        settings.cutWidth = shown_.readLength("width", width);
        // With a 3 mm cutter 0, 3 and 5 are accepted and 2 is refused, as a slot cannot be
        // narrower than its cutter.
        if (!(settings.cutWidth == 0 || settings.cutWidth >= settings.diameter))
            throw CAMError("Szerokość cięcia: 0 albo co najmniej średnica frezu.");
    }
    // Trimmed before counting, so surrounding spaces do not use up the 200 characters. An empty
    // name is allowed and handed on empty.
    const std::string trimmed(trimWhitespace(name));
    if (characterCount(trimmed) > 200) throw CAMError("Nazwa może mieć najwyżej 200 znaków.");
    settings.toolProfile = toolProfile;
    // Kinds without a method of their own, the profile, pocket and engraving, still hand on
    // "SpiralMill_CW", so the method in the result is never empty.
    return {std::string(chosen.kind), chosen.method.empty() ? "SpiralMill_CW" : std::string(chosen.method),
            side.index == 1, settings, trimmed};
}

}  // namespace qv
