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

    // Set by the command that opens the dialog: refuses values that the profiles cannot take (tabs that
    // would leave a tool ring nothing to cut), so that the dialog stays open with the entries kept.
    std::function<void(const HoldingTabValues&)> verify;

    std::string title() const override { return title_; }
    void fields(DialogFields& visit) override;
    void check() const override {
        const HoldingTabValues values = apply();
        if (verify) verify(values);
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
// are then refused naming the operation (AdvancedCAM::checkHoldingTabCoverage with the tools); the
// caller's edit path undoes the writes.
void writeHoldingTabs(Project& project, const Operation& operation, const HoldingTabValues& values,
                      const ToolSnapshot& tools);

}  // namespace qv
