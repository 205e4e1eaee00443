// The machine profile dialog's model: every field of the profile as text or a choice, the numbers checked
// when it is applied, the header box that follows a change of controller while it holds a default.
#pragma once

#include <string>
#include <string_view>

#include "document/DisplayUnit.h"
#include "nc/MachineProfile.h"
#include "platform/DialogModel.h"

namespace qv {

class DocumentSession;

class MachineProfileModel final : public DialogModel {
public:
    static constexpr std::string_view information =
        "G-kod jest tłumaczony dla wybranego sterownika przy zapisie. GRBL: bez M6 i bez G61/G64; G4 P w sekundach "
        "(GRBL, FluidNC, LinuxCNC). Mach3/Mach4: jednostka G4 zależy od ustawienia sterownika. {units} i {safeZ} w "
        "nagłówku i stopce są podstawiane.";

    // The fields filled from the profile: numbers in the drawing format, absent templates as their defaults.
    explicit MachineProfileModel(const MachineProfile& profile);

    std::string name;
    Choice controller;
    std::string travelX, travelY, travelZ;
    std::string maxRPM, maxFeed;
    std::string safeZ;
    Choice toolChange;
    std::string spinUp;
    Choice dwellUnit{{"sekundy", "milisekundy"}, 0};
    Choice units{{"mm (G21)", "cale (G20)"}, 0};
    std::string header;
    std::string footer;

    std::string title() const override { return "Maszyna i postprocesor"; }
    void fields(DialogFields& visit) override;
    void check() const override { (void)apply(); }

    // After the controller changed: a header box still holding the previous controller's default takes the
    // new controller's default. True when the box changed.
    bool followController();
    // "Domyślny nagłówek": both boxes hold the defaults of the chosen controller, so the profile stores none.
    void resetTemplates();
    // The profile the fields give. Throws CAMError "Nieprawidłowa liczba: …" for the first number that does
    // not read, or the positivity message.
    MachineProfile apply() const;

    // The status line after a save: "Maszyna: " + name, controller, units and tool change joined by " · ",
    // the name as stored in every language.
    static void showStatus(DocumentSession& session, const MachineProfile& profile);

private:
    // The exact values behind the numbers shown.
    ShownValues shown_;
    int headerController_ = 0;  // the controller whose default the header box was filled with
};

// "Maszyna i postprocesor…": the dialog over the stored profile; a save stores the new profile at once and
// names it in the status line. Cancelling changes nothing.
void editMachineProfile(DocumentSession& session);

}  // namespace qv
