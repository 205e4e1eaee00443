// The new-operation form: the kind of machining, the side, entry and finishing choices, the tool data
// (typed or picked from the library) and the checks that turn the entries into CAMSettings.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cam/CAMSettings.h"
#include "document/DisplayUnit.h"
#include "camsetup/ToolNumbers.h"
#include "platform/DialogModel.h"
#include "tools/ToolEntry.h"

namespace qv {

// What the form hands to the creation command.
struct CAMSetupResult {
    std::string kind;    // "profile", "pocket", "drill" or "engrave"
    std::string method;  // drilling method: "CannedCycle" or "SpiralMill_CW"
    bool inside = false;
    CAMSettings settings;
    std::string name;  // trimmed, possibly empty

    friend bool operator==(const CAMSetupResult&, const CAMSetupResult&) = default;
};

class CAMSetupForm final : public DialogModel {
public:
    struct Kind {
        std::string_view title, kind, method;
    };
    // The kinds in the order of the pop-up; a preset is an index into it.
    static const std::array<Kind, 5>& kinds();
    // The keys of the eight numeric fields: depth, depth per pass, diameter, feed, plunge, spindle,
    // clearance and tool number.
    static const std::array<std::string_view, 8>& numberKeys();
    static const std::array<std::string_view, 8>& numberLabels();
    static constexpr std::string_view retry = "\nPopraw wartości. Dotychczasowe wpisy zostały zachowane.";

    // Every field at its default in the display unit, the kind of the preset (clamped to the list), the
    // library's tools in library order after "— wpiszę ręcznie —". uses: the cutters the project already
    // gives its tool numbers (projectToolUses); a number one of them gives another diameter is refused.
    CAMSetupForm(int preset, std::vector<ToolEntry> tools, std::vector<ToolUse> uses = {});

    std::string name;
    Choice kind;
    Choice tool;
    Choice side{{"Na zewnątrz konturu", "Wewnątrz konturu"}, 0};
    std::string peck = "0";
    Choice lead{{"Pionowo (bez wejścia)", "Rampa / spirala", "Styczne (łuk)"}, 0};
    std::string leadValue = "10";  // a ramp angle in degrees or a tangent radius in the display unit
    std::string width = "0";
    std::string finish = "0";
    Choice dogbone{{"Zaokrąglone (frez)", "Wybrania dogbone"}, 0};
    std::string tabs = "0";
    std::string tabWidth = "6";
    std::array<std::string, 8> numbers;
    // The profile of the picked library tool; "EndMill" while the values are typed.
    std::string toolProfile = "EndMill";

    // "Nowa operacja: " and the kind's title.
    std::string title() const override;
    // The units line shown above the fields.
    static std::string information();
    void fields(DialogFields& visit) override;
    bool enabled(std::string_view key) const override;
    // The message of apply() followed by the retry sentence.
    void check() const override;
    // verify's check of the values check() passed; none without verify.
    std::optional<LongCheck> longCheck() const override;

    // Set by the command that opens the form: makes, on the main thread, the check of the values against
    // the drawing (the new operation's test generation). Its work grows with the contours: it is the
    // form's long check.
    std::function<LongCheck(const CAMSetupResult&)> verify;

    // Follows the choices changed since the last call: the kind (enabling, a tangent entry that only a
    // profile takes), the entry type (its default value) and the tool pick (its data into the fields).
    // The dialog calls it after each edit; setting a field by its key calls it too.
    void react();

    // Reads and checks every entry; throws CAMError with the first problem.
    CAMSetupResult apply() const;

private:
    void updateKind();
    void updateLead();
    void pickTool();
    bool profile() const;
    bool pocket() const;

    std::vector<ToolEntry> tools_;
    std::vector<ToolUse> uses_;
    // The exact values behind the numbers the form put into its fields.
    ShownValues shown_;
    int seenKind_ = -1, seenLead_ = 0, seenTool_ = 0;
};

}  // namespace qv
