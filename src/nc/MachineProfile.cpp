// The one machine G-code is written for: controller dialect, travel, limits, tool changes, templates.
#include "nc/MachineProfile.h"

#include <nlohmann/json.hpp>
#include <cmath>

#include "document/NcNumber.h"
#include "document/Utf8.h"
#include "platform/CAMError.h"
#include "platform/Loc.h"
#include "platform/Settings.h"

namespace qv {

namespace {

// Converts the machine profile to and from JSON and keeps it under one settings key. Two constant
// tables, indexed by enum value, hold the facts of the dialects and tool changes; the accessors
// read them, and fromRawValue() searches allCases() for a stored text. load() decodes with
// fromJson(), then calls validate(), and gives a default profile when either fails. store()
// encodes with toJson() but does not call validate(), so out-of-range values are only caught at
// the next load unless the caller checks first.
struct ControllerFacts {
    std::string_view raw;
    std::string_view title;
    bool pathModes;
    bool supportsM6;
    std::string_view header;
};

constexpr std::string_view kMachHeader = "{units} G90 G17 G94 G40 G49 G80\nG91.1\nG54";
constexpr std::string_view kSmallHeader = "{units} G90 G17 G94\nG54";

// Indexed by Controller::Value.
constexpr ControllerFacts kControllers[] = {
    {"mach3", "Mach3", true, true, kMachHeader},
    {"mach4", "Mach4", true, true, kMachHeader},
    {"linuxcnc", "LinuxCNC", true, true, "{units} G90 G17 G94 G40 G49 G80\nG54\nG64 P0.01"},
    {"grbl", "GRBL 1.1", false, false, kSmallHeader},
    {"fluidnc", "FluidNC", false, true, kSmallHeader},
};

// toJson() stores raw and fromJson() matches it, so changing one makes profiles already stored
// with it fail to decode. title takes no part in decoding.
struct ToolChangeFacts {
    std::string_view raw;
    std::string_view title;
};

// Indexed by ToolChangeMode::Value.
constexpr ToolChangeFacts kToolChanges[] = {
    {"m6", "Automatyczna (M6)"},
    {"manualM0", "Ręczna: M0 i komunikat"},
    {"separateFiles", "Osobny plik na każdy frez"},
};

// The pointer leads into json and holds only while that object lives unchanged. A member stored as
// JSON null gives a non-null pointer, so null here means missing, a difference callers must handle
// themselves.
const nlohmann::json* member(const nlohmann::json& json, const char* name) {
    auto it = json.find(name);
    return it == json.end() ? nullptr : &*it;
}

// Integers count as numbers too: 600 and 600.0 both give 600.0, while the text "600" gives
// nothing. The type is tested first because get() throws on a mismatch.
std::optional<double> numberMember(const nlohmann::json& json, const char* name) {
    const auto* m = member(json, name);
    if (!m || !m->is_number()) return std::nullopt;
    return m->get<double>();
}

// Only true and false pass; 0 and 1 are numbers in JSON and give nothing.
std::optional<bool> boolMember(const nlohmann::json& json, const char* name) {
    const auto* m = member(json, name);
    if (!m || !m->is_boolean()) return std::nullopt;
    return m->get<bool>();
}

std::optional<std::string> stringMember(const nlohmann::json& json, const char* name) {
    const auto* m = member(json, name);
    if (!m || !m->is_string()) return std::nullopt;
    return m->get<std::string>();
}

// An optional template: missing or null is absent; any other non-string makes the profile invalid.
bool optionalTemplate(const nlohmann::json& json, const char* name, std::optional<std::string>& out) {
    const auto* m = member(json, name);
    if (!m || m->is_null()) return true;
    if (!m->is_string()) return false;
    // Reached only for a text, so out keeps its nullopt for a missing or null member and the
    // controller's default applies.
    out = m->get<std::string>();
    return true;
}

}  // namespace

std::optional<Controller> Controller::fromRawValue(std::string_view raw) {
    for (auto c : allCases())
        if (c.rawValue() == raw) return c;
    return std::nullopt;
}

const std::array<Controller, 5>& Controller::allCases() {
    // Static storage keeps the returned reference valid after the call. A new enumerator must be
    // added here as well as to the table, or fromRawValue() never finds it.
    static constexpr std::array<Controller, 5> cases = {mach3, mach4, linuxcnc, grbl, fluidnc};
    return cases;
}

// The enum value is used as an unchecked index, so rows must stay in enumerator order: grbl is 3
// and reads the fourth row, "GRBL 1.1".
std::string_view Controller::rawValue() const { return kControllers[value_].raw; }
std::string_view Controller::title() const { return kControllers[value_].title; }
bool Controller::pathModes() const { return kControllers[value_].pathModes; }
bool Controller::supportsM6() const { return kControllers[value_].supportsM6; }
bool Controller::defaultDwellMs() const { return false; }
std::string_view Controller::header() const { return kControllers[value_].header; }
std::string_view Controller::footer() const { return kDefaultFooter; }

std::optional<ToolChangeMode> ToolChangeMode::fromRawValue(std::string_view raw) {
    for (auto m : allCases())
        if (m.rawValue() == raw) return m;
    return std::nullopt;
}

const std::array<ToolChangeMode, 3>& ToolChangeMode::allCases() {
    static constexpr std::array<ToolChangeMode, 3> cases = {m6, manualM0, separateFiles};
    return cases;
}

std::string_view ToolChangeMode::rawValue() const { return kToolChanges[value_].raw; }
std::string_view ToolChangeMode::title() const { return kToolChanges[value_].title; }

// Checks presence and type, not range: a travelX of -5 decodes here and is refused by validate()
// in load().
std::optional<MachineProfile> MachineProfile::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    auto name = stringMember(json, "name");
    auto controllerText = stringMember(json, "controller");
    auto toolChangeText = stringMember(json, "toolChange");
    auto travelX = numberMember(json, "travelX");
    auto travelY = numberMember(json, "travelY");
    auto travelZ = numberMember(json, "travelZ");
    auto maxRPM = numberMember(json, "maxRPM");
    auto maxFeed = numberMember(json, "maxFeed");
    auto safeZ = numberMember(json, "safeZ");
    auto spinUp = numberMember(json, "spinUpSeconds");
    auto dwellMs = boolMember(json, "dwellMs");
    auto inches = boolMember(json, "inches");
    if (!name || !controllerText || !toolChangeText || !travelX || !travelY || !travelZ || !maxRPM ||
        !maxFeed || !safeZ || !spinUp || !dwellMs || !inches)
        return std::nullopt;
    // An unknown text fails the whole profile instead of falling back to the default controller or
    // tool change.
    auto controller = Controller::fromRawValue(*controllerText);
    auto toolChange = ToolChangeMode::fromRawValue(*toolChangeText);
    if (!controller || !toolChange) return std::nullopt;

    MachineProfile p;
    p.name = *name;
    p.controller = *controller;
    p.travelX = *travelX;
    p.travelY = *travelY;
    p.travelZ = *travelZ;
    p.maxRPM = *maxRPM;
    p.maxFeed = *maxFeed;
    p.safeZ = *safeZ;
    p.toolChange = *toolChange;
    p.spinUpSeconds = *spinUp;
    p.dwellMs = *dwellMs;
    p.inches = *inches;
    if (!optionalTemplate(json, "header", p.header) || !optionalTemplate(json, "footer", p.footer))
        return std::nullopt;
    return p;
}

std::optional<nlohmann::json> MachineProfile::toJson() const {
    // JSON has no NaN or infinity; the library would write them as null, which numberMember()
    // refuses on the next load.
    for (double v : {travelX, travelY, travelZ, maxRPM, maxFeed, safeZ, spinUpSeconds})
        if (!std::isfinite(v)) return std::nullopt;
    // The JSON library throws by default when it serialises text that is not UTF-8, so bad text is
    // refused here. Null pointers stand for absent templates and are skipped.
    for (const std::string* text : {&name, header ? &*header : nullptr, footer ? &*footer : nullptr})
        if (text && !isValidUtf8(*text)) return std::nullopt;
    nlohmann::json j = nlohmann::json::object();
    j["name"] = name;
    j["controller"] = std::string(controller.rawValue());
    j["travelX"] = travelX;
    j["travelY"] = travelY;
    j["travelZ"] = travelZ;
    j["maxRPM"] = maxRPM;
    j["maxFeed"] = maxFeed;
    j["safeZ"] = safeZ;
    j["toolChange"] = std::string(toolChange.rawValue());
    j["spinUpSeconds"] = spinUpSeconds;
    j["dwellMs"] = dwellMs;
    j["inches"] = inches;
    // An absent template is left out rather than written as its default text, so it decodes as
    // absent again and keeps following the controller's default.
    if (header) j["header"] = *header;
    if (footer) j["footer"] = *footer;
    return j;
}

void MachineProfile::validate() const {
    const bool travels = travelX > 0 && travelY > 0 && travelZ > 0;
    // The profile has one feed limit, so it fills both feed arguments.
    const bool limits = cuttingRatesAboveZero(maxFeed, maxFeed, maxRPM) && writtenAbove(safeZ);
    // The conditions are joined first and then negated so that NaN is refused: comparisons with it
    // are false, whereas a test such as spinUpSeconds < 0 would let it through.
    if (!(travels && limits && spinUpSeconds >= 0))
        throw CAMError("Pole robocze, obroty, posuw i bezpieczne Z muszą być dodatnie.");
}

std::string defaultMachineName() { return Loc::t("Moja frezarka"); }

MachineProfile MachineProfile::load(Settings& settings) {
    const std::optional<nlohmann::json> stored = settings.value(key);
    // Nothing stored is not a fault, so the defaults are returned without setting anything aside.
    if (!stored) return MachineProfile{};
    std::string problem;
    if (const std::optional<MachineProfile> profile = fromJson(*stored)) {
        try {
            // The exception stops here; its message becomes the reason passed to setAside().
            profile->validate();
            return *profile;
        } catch (const CAMError& error) {
            problem = error.message();
        }
    } else {
        problem = "Zapis profilu maszyny jest niekompletny lub ma nieznane wartości.";
    }
    try {
        settings.setAside(key, problem);
    } catch (const CAMError&) {
        // The settings file cannot be written now: the value is set aside in memory and reported all the same.
    }
    // The defaults are returned but not stored by this method.
    return MachineProfile{};
}

bool MachineProfile::store(Settings& settings, const MachineProfile& profile) {
    auto json = profile.toJson();
    // Encoding comes before setValue(), so a profile that cannot be encoded never touches the
    // settings.
    if (!json) return false;
    settings.setValue(key, std::move(*json));
    return true;
}

}  // namespace qv
