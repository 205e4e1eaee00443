// The machine profile dialog's fields, their reading and the header that follows the controller.
#include "app/MachineProfileModel.h"

#include "app/DocumentSession.h"
#include "document/DrawingNumber.h"
#include "document/NumberText.h"
#include "platform/Alerts.h"
#include "platform/Loc.h"
#include "platform/ModelDialogs.h"
#include "platform/Settings.h"

namespace qv {

namespace {

// Turns a stored machine profile into dialog fields and back. The constructor fills texts and
// choices from the profile, fields() hands them to the dialog under fixed keys, and apply() builds
// a new profile from them. Choice indexes are positions in allCases(), so filling and reading must
// use the same order. editMachineProfile runs the whole path: load, ask, apply, store, then the
// status line.
Choice controllers(Controller chosen) {
    Choice choice;
    for (size_t i = 0; i < Controller::allCases().size(); ++i) {
        choice.options.emplace_back(Controller::allCases()[i].title());
        if (Controller::allCases()[i] == chosen) choice.index = static_cast<int>(i);
    }
    return choice;
}

// Options stand in allCases() order because apply() uses the chosen index directly as a position
// in that list.
Choice toolChanges(ToolChangeMode chosen) {
    Choice choice;
    for (size_t i = 0; i < ToolChangeMode::allCases().size(); ++i) {
        choice.options.emplace_back(ToolChangeMode::allCases()[i].title());
        if (ToolChangeMode::allCases()[i] == chosen) choice.index = static_cast<int>(i);
    }
    return choice;
}

// The index must lie within allCases(): a negative one would become a huge size_t and read outside
// the list.
std::string defaultHeader(int controller) {
    return std::string(Controller::allCases()[static_cast<size_t>(controller)].header());
}

}  // namespace

// An absent header or footer is shown as its default text. headerController_ can copy
// controller.index here because controller is declared earlier and is therefore already
// initialised.
MachineProfileModel::MachineProfileModel(const MachineProfile& profile)
    // The stored name as stored: it is the one the G-code header carries.
    : name(profile.name),
      controller(controllers(profile.controller)),
      toolChange(toolChanges(profile.toolChange)),
      header(profile.header.value_or(std::string(profile.controller.header()))),
      footer(profile.footer.value_or(std::string(kDefaultFooter))),
      headerController_(controller.index) {
    // These are filled in the body because shown_ is declared after the text members and does not
    // exist yet while they are initialised. Each key must match the one apply() passes to
    // readPlain.
    travelX = shown_.plain("travelX", profile.travelX);
    travelY = shown_.plain("travelY", profile.travelY);
    travelZ = shown_.plain("travelZ", profile.travelZ);
    maxRPM = shown_.plain("maxRPM", profile.maxRPM);
    maxFeed = shown_.plain("maxFeed", profile.maxFeed);
    safeZ = shown_.plain("safeZ", profile.safeZ);
    spinUp = shown_.plain("spinUp", profile.spinUpSeconds);
    // Index 1 is the second option, milliseconds here and inches below; apply() tests for the same
    // 1.
    dwellUnit.index = profile.dwellMs ? 1 : 0;
    units.index = profile.inches ? 1 : 0;
}

void MachineProfileModel::fields(DialogFields& visit) {
    visit.text("name", name);
    visit.choice("controller", controller);
    visit.text("travelX", travelX);
    visit.text("travelY", travelY);
    visit.text("travelZ", travelZ);
    visit.text("maxRPM", maxRPM);
    visit.text("maxFeed", maxFeed);
    visit.text("safeZ", safeZ);
    visit.choice("toolChange", toolChange);
    visit.text("spinUp", spinUp);
    visit.choice("dwellUnit", dwellUnit);
    visit.choice("units", units);
    visit.text("header", header);
    visit.text("footer", footer);
}

// A header counts as untouched when it equals the previous controller's default exactly; one
// changed character keeps it as typed.
bool MachineProfileModel::followController() {
    if (headerController_ == controller.index) return false;
    const bool held = header == defaultHeader(headerController_);
    if (held) header = defaultHeader(controller.index);
    // Updated even when the typed header stays. After a move from controller 0 to 2 with a custom
    // header, the next change compares the box with the default of 2, not of 0.
    headerController_ = controller.index;
    return held;
}

// Recording the controller here makes a following followController() return false until the choice
// changes again.
void MachineProfileModel::resetTemplates() {
    header = defaultHeader(controller.index);
    footer = std::string(kDefaultFooter);
    headerController_ = controller.index;
}

// Works on a copy because the method is const: a controller change the header box has not followed
// yet still yields the new default, while the dialog's own text stays untouched.
MachineProfile MachineProfileModel::apply() const {
    MachineProfileModel followed = *this;
    followed.followController();
    MachineProfile profile;
    profile.controller = Controller::allCases()[static_cast<size_t>(controller.index)];
    profile.name = name.empty() ? defaultMachineName() : name;
    profile.travelX = shown_.readPlain("travelX", travelX);
    profile.travelY = shown_.readPlain("travelY", travelY);
    profile.travelZ = shown_.readPlain("travelZ", travelZ);
    profile.maxRPM = shown_.readPlain("maxRPM", maxRPM);
    profile.maxFeed = shown_.readPlain("maxFeed", maxFeed);
    profile.safeZ = shown_.readPlain("safeZ", safeZ);
    profile.spinUpSeconds = shown_.readPlain("spinUp", spinUp);
    // Runs once the numbers are read; tool change, units and templates still hold their initial
    // values at this point.
    profile.validate();
    profile.toolChange = ToolChangeMode::allCases()[static_cast<size_t>(toolChange.index)];
    profile.dwellMs = dwellUnit.index == 1;
    profile.inches = units.index == 1;
    // A template equal to its default is left unset, so the constructor fills in the default again
    // next time, and for the header that is the one of the profile's controller.
    if (followed.header != profile.controller.header()) profile.header = followed.header;
    if (footer != kDefaultFooter) profile.footer = footer;
    return profile;
}

void MachineProfileModel::showStatus(DocumentSession& session, const MachineProfile& profile) {
    session.setStatus("Maszyna: %@ · %@ · %@ · %@", {{profile.name, true},
                                                     {std::string(profile.controller.title()), false},
                                                     {profile.inches ? "cale" : "mm", false},
                                                     {std::string(profile.toolChange.title()), false}});
}

void editMachineProfile(DocumentSession& session) {
    const MachineProfile stored = MachineProfile::load(session.settings());
    // A stored profile that was set aside as it was read: the dialog opens with the defaults.
    if (std::optional<std::string> problem = session.settings().takeLoadProblem())
        session.services().alerts.run({AlertStyle::warning, "Uszkodzony plik ustawień", *problem, {"Rozumiem"}});
    const std::optional<MachineProfileModel> edited = ask(session.services().dialogs, MachineProfileModel(stored));
    if (!edited) return;
    const MachineProfile profile = edited->apply();
    try {
        // Storing can fail by returning false or by throwing; both end in an error message and
        // skip the status line.
        if (!MachineProfile::store(session.settings(), profile)) {
            session.showError("Nie można zapisać profilu maszyny.");
            return;
        }
    } catch (const std::exception& error) {
        session.showError(error);
        return;
    }
    MachineProfileModel::showStatus(session, profile);
}

}  // namespace qv
