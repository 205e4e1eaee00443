// The one machine G-code is written for: controller dialect, travel, limits, tool changes, templates.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace qv {

class Settings;

// The controller dialects the post-processor writes; the raw value is the stored text.
class Controller {
public:
    enum Value : std::uint8_t { mach3, mach4, linuxcnc, grbl, fluidnc };

    constexpr Controller(Value value = mach3) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // Exactly one of the five raw texts (case-sensitive), else nothing.
    static std::optional<Controller> fromRawValue(std::string_view raw);
    // In menu order: Mach3, Mach4, LinuxCNC, GRBL 1.1, FluidNC.
    static const std::array<Controller, 5>& allCases();

    std::string_view rawValue() const;
    std::string_view title() const;
    bool pathModes() const;       // accepts G61/G64
    bool supportsM6() const;      // accepts an automatic tool change
    bool defaultDwellMs() const;  // false for every dialect: G4 P in seconds
    // Whether the operator sees only comments written "(MSG,text)" (LinuxCNC); the others keep plain
    // comments.
    bool showsOnlyMessageComments() const { return value_ == linuxcnc; }
    std::string_view header() const;  // default header template, "{units}" placeholder
    std::string_view footer() const;  // default footer template, the same for every dialect

private:
    Value value_;
};

// How a change of cutter is written into the output.
class ToolChangeMode {
public:
    enum Value : std::uint8_t { m6, manualM0, separateFiles };

    constexpr ToolChangeMode(Value value = manualM0) : value_(value) {}
    constexpr operator Value() const { return value_; }

    static std::optional<ToolChangeMode> fromRawValue(std::string_view raw);
    static const std::array<ToolChangeMode, 3>& allCases();

    std::string_view rawValue() const;
    std::string_view title() const;

private:
    Value value_;
};

// The default footer template of every controller.
inline constexpr std::string_view kDefaultFooter = "M5\nG0 Z{safeZ}\nM30";

// The name of a fresh profile, "Moja frezarka" in the interface language: once stored it is the user's
// name and shown as stored.
std::string defaultMachineName();

// Lengths in mm and feeds in mm/min, also when inches is set (conversion happens on writing).
// A value type; build a changed profile with designated initialisers.
struct MachineProfile {
    std::string name = defaultMachineName();
    Controller controller = Controller::mach3;
    double travelX = 600;
    double travelY = 400;
    double travelZ = 100;
    double maxRPM = 24000;   // rev/min; a value of 0 or less clamps nothing
    double maxFeed = 5000;   // mm/min; a value of 0 or less clamps nothing
    double safeZ = 5;
    ToolChangeMode toolChange = ToolChangeMode::manualM0;
    double spinUpSeconds = 3;  // pause after each spindle start; 0 = none
    bool dwellMs = false;      // G4 P written in milliseconds
    bool inches = false;       // programs written in inches (G20)
    std::optional<std::string> header = std::nullopt;  // absent: the controller's default
    std::optional<std::string> footer = std::nullopt;  // absent: kDefaultFooter

    friend bool operator==(const MachineProfile&, const MachineProfile&) = default;

    // The settings key of the stored profile.
    static constexpr std::string_view key = "machine.profile";

    // The profile stored in the settings; the defaults when there is none. A stored value that does not
    // decode or does not pass validate() is set aside in the settings with their message
    // (Settings::setAside) and the defaults are used; a settings file that cannot be written then is left
    // as it is.
    static MachineProfile load(Settings& settings);
    // Stores the profile at once. Returns false and keeps the stored value when the profile cannot be
    // encoded (a number JSON cannot hold); throws CAMError when the settings file cannot be written.
    static bool store(Settings& settings, const MachineProfile& profile);

    // Strict decoding: every member but "header" and "footer" present with its JSON type, and the
    // controller and tool change one of their raw values; other members are ignored.
    static std::optional<MachineProfile> fromJson(const nlohmann::json& json);
    // Nothing when a number is not finite or a text is not UTF-8.
    std::optional<nlohmann::json> toJson() const;

    // The check of the profile dialog and of a stored profile: the travels above 0, the limits and the safe
    // Z above 0 as G-code writes them (a limit clamps F and S words, so it must be a feed and a spindle
    // speed that G-code carries; the safe Z is a height above the stock top) and the spin-up 0 or more.
    // Throws CAMError "Pole robocze, obroty, posuw i bezpieczne Z muszą być dodatnie.".
    void validate() const;
};

}  // namespace qv
