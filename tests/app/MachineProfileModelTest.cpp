// The machine profile dialog's model: fields from a profile, the numbers it refuses, the header that
// follows the controller, and the command that stores the profile and names it in the status line.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/MachineProfileModel.h"
#include "app/SessionTestSupport.h"
#include "platform/CAMError.h"
#include "platform/LanguageScope.h"

namespace qv::test {
namespace {

TEST(MachineProfileModel, UnchangedFieldsGiveTheProfileBack) {
    MachineProfile custom;
    custom.name = "  ";
    custom.controller = Controller::linuxcnc;
    custom.travelX = 812.125;
    custom.safeZ = 5.5;
    custom.inches = true;
    custom.dwellMs = true;
    custom.toolChange = ToolChangeMode::separateFiles;
    custom.footer = "M30";
    MachineProfile defaultAsCustom;
    defaultAsCustom.header = std::string(defaultAsCustom.controller.header());
    for (const MachineProfile& profile : {MachineProfile{}, custom}) {
        const MachineProfileModel model(profile);
        EXPECT_EQ(model.apply(), profile);
    }
    // A custom header equal to the controller's default is stored as none.
    EXPECT_EQ(MachineProfileModel(defaultAsCustom).apply(), MachineProfile{});
    EXPECT_EQ(MachineProfileModel(custom).travelX, "812,125");
}

TEST(MachineProfileModel, NumbersAreReadOrRefused) {
    struct Case {
        std::string key, text;
        std::optional<std::string> error;  // none: accepted
    };
    const Case cases[] = {
        {"safeZ", " 5,5 ", std::nullopt},
        {"spinUp", "0", std::nullopt},
        {"travelY", "abc", "Nieprawidłowa liczba: abc"},
        {"maxFeed", "0", "Pole robocze, obroty, posuw i bezpieczne Z muszą być dodatnie."},
        {"spinUp", "-1", "Pole robocze, obroty, posuw i bezpieczne Z muszą być dodatnie."},
        {"safeZ", "inf", "Nieprawidłowa liczba: inf"},
        // Judged as G-code writes them: Z0 in inches, a spindle limit that clamps S to nothing that turns.
        {"safeZ", "0,001", "Pole robocze, obroty, posuw i bezpieczne Z muszą być dodatnie."},
        {"maxRPM", "0,4", "Pole robocze, obroty, posuw i bezpieczne Z muszą być dodatnie."},
        {"maxFeed", "0,001", "Pole robocze, obroty, posuw i bezpieczne Z muszą być dodatnie."},
    };
    for (const Case& c : cases) {
        MachineProfileModel model{MachineProfile{}};
        setFieldText(model, c.key, c.text);
        try {
            const MachineProfile profile = model.apply();
            EXPECT_FALSE(c.error) << c.key << "=" << c.text;
            if (c.key == "safeZ") {
                EXPECT_EQ(profile.safeZ, 5.5);
            }
        } catch (const CAMError& error) {
            EXPECT_EQ(std::optional<std::string>(error.what()), c.error) << c.key << "=" << c.text;
        }
    }
    MachineProfileModel unnamed{MachineProfile{}};
    unnamed.name = "";
    EXPECT_EQ(unnamed.apply().name, "Moja frezarka");
}

// A header box that still holds the old controller's default takes the new one's; a typed header stays.
TEST(MachineProfileModel, HeaderFollowsTheControllerWhileItHoldsADefault) {
    MachineProfileModel model{MachineProfile{}};
    setFieldText(model, "controller", "GRBL 1.1");
    EXPECT_EQ(model.apply().header, std::nullopt);
    EXPECT_TRUE(model.followController());
    EXPECT_EQ(model.header, Controller(Controller::grbl).header());
    setFieldText(model, "header", "G21");
    setFieldText(model, "controller", "Mach3");
    EXPECT_FALSE(model.followController());
    EXPECT_EQ(model.apply().header, "G21");
    model.resetTemplates();
    EXPECT_EQ(model.apply().header, std::nullopt);
    setFieldText(model, "header", "");
    EXPECT_EQ(model.apply().header, "");
}

// A stored profile the dialog would refuse is set aside as the dialog opens: the settings message is shown
// and the dialog offers the defaults.
TEST(MachineProfileModel, CommandSetsAsideAStoredProfileItWouldRefuse) {
    SessionFixture f;
    nlohmann::json stored = *MachineProfile{.name = "Stara"}.toJson();
    stored["safeZ"] = -50;
    f.settings.setValue(MachineProfile::key, stored);
    f.platform.dialogs.answers = {std::nullopt};
    editMachineProfile(f.session);
    ASSERT_EQ(f.alertTexts().size(), 1u);
    EXPECT_NE(f.alertTexts()[0].find("Zachowano je jako machine.profile.uszkodzony"), std::string::npos)
        << f.alertTexts()[0];
    EXPECT_EQ(f.settings.value("machine.profile.uszkodzony"), stored);
    EXPECT_FALSE(f.settings.contains(MachineProfile::key));
}

TEST(MachineProfileModel, CommandStoresAndNamesTheProfile) {
    SessionFixture f;
    f.platform.dialogs.answers = {
        ModelDialogAnswer{{"maxFeed", "0"}},
        ModelDialogAnswer{{"maxFeed", "3000"}, {"controller", "GRBL 1.1"}, {"units", "cale (G20)"},
                          {"toolChange", "Ręczna: M0 i komunikat"}}};
    editMachineProfile(f.session);
    EXPECT_EQ(f.platform.dialogs.refusals,
              std::vector<std::string>{"Pole robocze, obroty, posuw i bezpieczne Z muszą być dodatnie."});
    const MachineProfile stored = MachineProfile::load(f.settings);
    EXPECT_EQ(stored.controller, Controller::grbl);
    EXPECT_EQ(stored.maxFeed, 3000);
    EXPECT_EQ(stored.header, std::nullopt);
    EXPECT_EQ(f.session.status(), "Maszyna: Moja frezarka · GRBL 1.1 · cale · Ręczna: M0 i komunikat");
    // Cancelled: nothing stored.
    f.platform.dialogs.answers = {ModelDialogAnswer{{"maxFeed", "abc"}}};
    editMachineProfile(f.session);
    EXPECT_EQ(MachineProfile::load(f.settings), stored);
    EXPECT_EQ(f.platform.dialogs.refusals.back(), "Nieprawidłowa liczba: abc");
}

// The stored name is what the G-code header carries, so the dialog and the status line show it as stored in
// every language, also when it is a text the tables translate; the status line's own words translate.
TEST(MachineProfileModel, TheStoredNameShowsAsStoredInEveryLanguage) {
    for (const std::string code : {"en", "de"}) {
        SCOPED_TRACE(code);
        LanguageScope language(code);
        for (const std::string name : {"Moja frezarka", "Płyta klawiatury", "Kieszeń"}) {
            ASSERT_NE(Loc::t(name), name);
            SessionFixture f;
            MachineProfile stored;
            stored.name = name;
            stored.inches = true;
            ASSERT_TRUE(MachineProfile::store(f.settings, stored));
            EXPECT_EQ(MachineProfileModel(MachineProfile::load(f.settings)).name, name);
            f.platform.dialogs.answers = {ModelDialogAnswer{}};
            editMachineProfile(f.session);
            EXPECT_EQ(MachineProfile::load(f.settings).name, name);
            EXPECT_EQ(f.session.shownStatus(), Loc::format("Maszyna: %@ · %@ · %@ · %@",
                                                           {name, Loc::t(stored.controller.title()), Loc::t("cale"),
                                                            Loc::t(stored.toolChange.title())}));
            EXPECT_NE(f.session.shownStatus().find(" · " + Loc::t("cale") + " · "), std::string::npos);
            EXPECT_EQ(f.session.shownStatus().find(Loc::t(name)), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace qv::test
