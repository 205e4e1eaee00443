// The holding-tabs dialog of profile operations: its fields read from the first profile, the checks of
// the typed values, the elements written into every profile and the status line that follows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "document/DisplayUnit.h"
#include "document/XmlTypes.h"
#include "platform/DialogModel.h"

namespace qv {

class CAMCancellation;
class Operation;
class Project;
class ToolSnapshot;

// Checked values of the dialog: lengths in mm.
struct HoldingTabValues {
    std::string method;  // "None", "Automatic" or "Manual"
    std::string style;   // "Square" or "Triangle"
    double width = 0, height = 0;
    int minimum = 0, maximum = 0;
    double distance = 0;
    bool clearSaved = false;  // drop the tab positions stored in the file

    // "Mostki wyłączone." or the sizes, counts and spacing with the preview hint.
    std::string status() const;

    friend bool operator==(const HoldingTabValues&, const HoldingTabValues&) = default;
};

class HoldingTabsForm final : public DialogModel {
public:
    static constexpr std::string_view information =
        "Mostki trzymają wycinany element w materiale. Wysokość liczona od dna cięcia (np. 2 mm przy desce 6 mm). "
        "Automatyczne: odstęp wyznacza liczbę mostków w granicach min–maks.";

    // Filled from the HoldingTabs element of the first profile (none: automatic tabs at the defaults);
    // the title names the one profile or counts them.
    HoldingTabsForm(const xmlNode* firstProfile, const std::string& firstName, size_t profiles);

    Choice method{{"Brak mostków", "Automatyczne (równo na obwodzie)", "Z pliku (pozycje zapisane w CamBam)"}, 1};
    Choice style{{"Prostokątny", "Trójkątny (łagodne wejście)"}, 0};
    std::string width = "6", height = "2", minimum = "4", maximum = "8", distance = "80";
    bool clearSaved = false;

    // Set by the command that opens the dialog: makes, on the main thread, the check of checked values
    // against the profiles (tabs that would leave a tool ring nothing to cut), so that the dialog stays
    // open with the entries kept. Its work grows with the profiles: it is the dialog's long check.
    std::function<LongCheck(const HoldingTabValues&)> verify;
    // The line the dialog shows while the profiles are checked.
    static constexpr std::string_view checkingTabs = "Sprawdzanie mostków na profilach…";

    std::string title() const override { return title_; }
    void fields(DialogFields& visit) override;
    void check() const override { (void)apply(); }
    std::optional<LongCheck> longCheck() const override {
        if (!verify) return std::nullopt;
        return verify(apply());
    }
    // Throws CAMError "Nieprawidłowa liczba: …" or the range message.
    HoldingTabValues apply() const;

private:
    std::string title_;
    // The exact stored values behind the numbers shown.
    ShownValues shown_;
};

// Writes the values into the operation's HoldingTabs element (made explicit) and, when asked, drops its
// saved Tabs element. Tabs that would leave a tool ring of the profile nothing to cut at the full depth
// are then refused naming the operation (checkHoldingTabs); the caller's edit path undoes the writes.
void writeHoldingTabs(Project& project, const Operation& operation, const HoldingTabValues& values,
                      const ToolSnapshot& tools);
// The writing alone, for values that passed the check on this same document.
void writeCheckedHoldingTabs(Project& project, const Operation& operation, const HoldingTabValues& values);
// Refuses, naming the operation, tabs of the operation that would leave a tool ring nothing to cut at the
// full depth (AdvancedCAM::checkHoldingTabCoverage with the tools); tabs switched off pass. Its work grows
// with the profile: it lays out the profile's tool rings, asking the cancellation when one is given.
void checkHoldingTabs(const Project& project, const Operation& operation, const ToolSnapshot& tools,
                      const CAMCancellation* cancellation = nullptr);

}  // namespace qv
