// The machine profile: defaults, strict decoding and its place in the user settings.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "nc/MachineProfile.h"
#include "platform/LanguageScope.h"
#include "platform/Settings.h"

namespace qv {
namespace {

// Follows a machine profile into the settings file and back: what load returns for stored, missing
// and damaged values, what store refuses, and which values validate rejects. The tests built on
// this fixture share one path, file_, which is removed before and after each test, so the first
// Settings object opened on it finds nothing stored. A second Settings object on the same path
// shows what really reached the file. The last two tests need no file and check validation and the
// named controller and tool change values directly.
class MachineProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps runs going on at the same time apart, and the test name does the
        // same for the tests within one run.
        file_ = std::filesystem::temp_directory_path() /
                ("quorvane-profile-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json");
        // A run that was cut short can leave a file behind, and an old profile in it would be
        // loaded in place of the defaults. Removing a file that does not exist is no error.
        std::filesystem::remove(file_);
    }
    void TearDown() override { std::filesystem::remove(file_); }
    std::filesystem::path file_;
};

// A complete, valid record. Tests damage a copy of it, so a refusal comes from the member they
// changed and not from something else missing.
nlohmann::json storedDefaults() { return *MachineProfile{}.toJson(); }

TEST_F(MachineProfileTest, EmptyStoreGivesTheDefaults) {
    Settings settings(file_);
    const MachineProfile p = MachineProfile::load(settings);
    // This comparison alone would hold for whatever the defaults are; the lines below pin the
    // actual values.
    EXPECT_EQ(p, MachineProfile{});
    EXPECT_EQ(p.name, "Moja frezarka");
    EXPECT_EQ(p.controller, Controller::mach3);
    EXPECT_EQ(p.toolChange, ToolChangeMode::manualM0);
    EXPECT_EQ(std::vector<double>({p.travelX, p.travelY, p.travelZ, p.maxRPM, p.maxFeed, p.safeZ, p.spinUpSeconds}),
              std::vector<double>({600, 400, 100, 24000, 5000, 5, 3}));
    // The templates are absent by default, which is not the same as being present with the default
    // text.
    EXPECT_FALSE(p.dwellMs || p.inches || p.header || p.footer);
}

// A fresh profile is named in the interface language; once stored, its name is the user's and reads back
// as stored in every language.
TEST_F(MachineProfileTest, AFreshProfileIsNamedInTheInterfaceLanguage) {
    const std::pair<const char*, const char*> cases[] = {
        {"cs", "Moje frézka"}, {"zh", "我的铣床"}, {"en", "My milling machine"}, {"uk", "Мій фрезерний верстат"}};
    for (const auto& [code, name] : cases) {
        // The language must be in force before any profile is made, because the default name is
        // chosen when a profile is constructed.
        test::LanguageScope language(code);
        // The previous turn ended with a stored "Moja frezarka"; left in place, it would be read
        // back instead of the fresh name of this language.
        std::filesystem::remove(file_);
        Settings settings(file_);
        EXPECT_EQ(MachineProfile::load(settings).name, name) << code;
        // No settings are involved here: the name comes from construction itself, not from load.
        EXPECT_EQ(MachineProfile{}.name, name) << code;
        // A stored value that does not decode is set aside: the profile used is a fresh one.
        settings.setValue(MachineProfile::key, nlohmann::json::array());
        EXPECT_EQ(MachineProfile::load(settings).name, name) << code;
        // This is also the Polish default name, so the check below shows that a stored name is not
        // translated even when it equals a default of another language.
        ASSERT_TRUE(MachineProfile::store(settings, MachineProfile{.name = "Moja frezarka"}));
        EXPECT_EQ(MachineProfile::load(settings).name, "Moja frezarka") << code;
    }
}

TEST_F(MachineProfileTest, StoresAndReadsBackAProfile) {
    {
        // The block ends this object before the file is opened again, so the values read
        // afterwards come from the file and not from memory.
        Settings settings(file_);
        MachineProfile grbl{.name = "Stół", .controller = Controller::grbl, .travelX = 800, .inches = true};
        ASSERT_TRUE(MachineProfile::store(settings, grbl));
        auto json = *settings.value(MachineProfile::key);
        EXPECT_EQ(json["controller"], "grbl");
        // An absent template writes no member at all, and the comparison after reopening shows
        // that it is still absent when read.
        EXPECT_FALSE(json.contains("header") || json.contains("footer"));
    }
    Settings reopened(file_);
    MachineProfile read = MachineProfile::load(reopened);
    EXPECT_EQ(read, (MachineProfile{.name = "Stół", .controller = Controller::grbl, .travelX = 800, .inches = true}));

    // The second pass covers the other case, with both templates present.
    read.header = "{units}";
    read.footer = "M2";
    ASSERT_TRUE(MachineProfile::store(reopened, read));
    EXPECT_EQ(MachineProfile::load(reopened), read);
}

// A stored profile that does not decode is set aside under the next free key, so nothing overwrites it.
TEST_F(MachineProfileTest, AnyBadMemberGivesTheWholeDefaultProfile) {
    Settings settings(file_);
    auto variant = [](auto change) {
        nlohmann::json j = storedDefaults();
        // The name differs from the default, so a load that kept the good members and replaced
        // only the bad one would fail the comparison with the default profile.
        j["name"] = "Inna";
        change(j);
        return j;
    };
    // Each entry breaks one rule: a title or unknown word where a raw value belongs, a missing
    // member, a number as text, a number for a flag, a number for a template, and two records that
    // are not objects.
    const nlohmann::json bad[] = {
        variant([](auto& j) { j["controller"] = "Mach3"; }),
        variant([](auto& j) { j["toolChange"] = "M6"; }),
        variant([](auto& j) { j.erase("spinUpSeconds"); }),
        variant([](auto& j) { j["travelX"] = "600"; }),
        variant([](auto& j) { j["inches"] = 1; }),
        variant([](auto& j) { j["header"] = 5; }),
        nlohmann::json::array(),
        "tekst",
    };
    for (size_t k = 0; k < std::size(bad); ++k) {
        const nlohmann::json& j = bad[k];
        SCOPED_TRACE(j.dump());
        settings.setValue(MachineProfile::key, j);
        EXPECT_EQ(MachineProfile::load(settings), MachineProfile{});
        EXPECT_FALSE(settings.contains(MachineProfile::key));
        // One Settings object serves the whole loop, so the values set aside earlier still hold
        // their keys: k = 0 gives the plain key, k = 1 ends in "-2" and k = 7 in "-8".
        const std::string aside = "machine.profile.uszkodzony" + (k > 0 ? "-" + std::to_string(k + 1) : "");
        EXPECT_EQ(settings.value(aside), j);
        EXPECT_EQ(settings.takeLoadProblem(),
                  "Ustawienie machine.profile w pliku ustawień " + file_.string() +
                      " jest nieprawidłowe (Zapis profilu maszyny jest niekompletny lub ma nieznane wartości). "
                      "Zachowano je jako " + aside + "; używane są ustawienia domyślne.");
    }
    // Unknown members are ignored; missing or null templates are absent.
    nlohmann::json extra = variant([](auto& j) {
        j["unknown"] = true;
        j["footer"] = nullptr;
    });
    settings.setValue(MachineProfile::key, extra);
    // The name "Inna" proves that the record was decoded; falling back to the defaults would have
    // lost it.
    EXPECT_EQ(MachineProfile::load(settings), (MachineProfile{.name = "Inna"}));
}

TEST_F(MachineProfileTest, UnencodableProfileKeepsTheStoredOne) {
    Settings settings(file_);
    const MachineProfile saved{.name = "Zapisana"};
    ASSERT_TRUE(MachineProfile::store(settings, saved));
    // JSON has no infinity or NaN, and its text must be valid UTF-8, which a lone 0xFF byte is
    // not. Store reports each of these by returning false and leaves the earlier profile as it
    // was.
    EXPECT_FALSE(MachineProfile::store(settings, MachineProfile{.maxFeed = std::numeric_limits<double>::infinity()}));
    EXPECT_FALSE(MachineProfile::store(settings, MachineProfile{.safeZ = std::nan("")}));
    EXPECT_FALSE(MachineProfile::store(settings, MachineProfile{.name = "\xFF"}));
    EXPECT_EQ(MachineProfile::load(settings), saved);
}

TEST_F(MachineProfileTest, LivesUnderItsKeyInTheSettings) {
    Settings settings(file_);
    const MachineProfile p{.controller = Controller::fluidnc, .toolChange = ToolChangeMode::separateFiles};
    ASSERT_TRUE(MachineProfile::store(settings, p));
    // The first Settings object is still alive, so this passes only if store has already written
    // the file by the time it returns.
    Settings reopened(file_);
    EXPECT_EQ(MachineProfile::load(reopened), p);
    // The key and the value are spelled out because they are the file format: renaming either
    // would lose the profiles users have stored.
    EXPECT_EQ((*settings.value("machine.profile"))["toolChange"], "separateFiles");
    settings.remove("machine.profile");
    EXPECT_EQ(MachineProfile::load(settings), MachineProfile{});
}

// A safe Z under the stock top and limits that clamp nothing: the stored profile is read through the
// dialog's check, set aside with the settings message (in the file too) and the defaults are used.
TEST_F(MachineProfileTest, InvalidStoredProfileIsSetAsideWithTheSettingsMessage) {
    // Every member is present and has the right type, so decoding succeeds and the refusal comes
    // from the value check, with its own reason in the message.
    nlohmann::json stored = storedDefaults();
    stored["safeZ"] = -50;
    stored["maxRPM"] = 0;
    stored["maxFeed"] = 0;
    {
        Settings settings(file_);
        settings.setValue(MachineProfile::key, stored);
        EXPECT_EQ(MachineProfile::load(settings), MachineProfile{});
        EXPECT_EQ(settings.takeLoadProblem(),
                  "Ustawienie machine.profile w pliku ustawień " + file_.string() +
                      " jest nieprawidłowe (Pole robocze, obroty, posuw i bezpieczne Z muszą być dodatnie). "
                      "Zachowano je jako machine.profile.uszkodzony; używane są ustawienia domyślne.");
        // The message is handed out once; taking it clears it.
        EXPECT_EQ(settings.takeLoadProblem(), std::nullopt);
    }
    Settings reopened(file_);
    EXPECT_FALSE(reopened.contains(MachineProfile::key));
    EXPECT_EQ(reopened.value("machine.profile.uszkodzony"), stored);
    EXPECT_EQ(MachineProfile::load(reopened), MachineProfile{});
    // A missing profile is no problem to report, so the message does not return at the next start.
    EXPECT_EQ(reopened.takeLoadProblem(), std::nullopt);
}

// The dialog's check, judged as G-code writes the values: the safe Z as a height above the stock top, the
// limits as the F and S words they clamp.
TEST(MachineProfileValidation, RefusesWhatTheDialogRefuses) {
    const std::string message = "Pole robocze, obroty, posuw i bezpieczne Z muszą być dodatnie.";
    // Values just above and below a limit stand in pairs, such as a feed of 0.001 refused and
    // 0.002 accepted. Being above zero is not enough. The inch cases are refused although these
    // profiles are in millimetres, so switching units later cannot turn a valid limit into zero.
    // The spin-up time may be zero but not negative.
    const std::pair<MachineProfile, std::string> cases[] = {
        {MachineProfile{}, ""},
        {MachineProfile{.safeZ = -50}, message},
        {MachineProfile{.safeZ = 1e-310}, message},
        {MachineProfile{.safeZ = 0.002}, message},  // Z0 in inches
        {MachineProfile{.safeZ = 0.003}, ""},
        {MachineProfile{.maxRPM = 0}, message},
        {MachineProfile{.maxRPM = 0.4}, message},
        {MachineProfile{.maxRPM = 1}, ""},
        {MachineProfile{.maxFeed = 0}, message},
        {MachineProfile{.maxFeed = 0.001}, message},  // F0 in inches
        {MachineProfile{.maxFeed = 0.002}, ""},
        {MachineProfile{.travelZ = 0}, message},
        {MachineProfile{.travelY = -1}, message},
        {MachineProfile{.spinUpSeconds = -1}, message},
        {MachineProfile{.spinUpSeconds = 0}, ""},
    };
    for (const auto& [profile, expected] : cases) {
        // Stays empty when validate returns normally, so one comparison covers both accepted and
        // refused profiles.
        std::string thrown;
        try {
            profile.validate();
        } catch (const std::exception& error) {
            thrown = error.what();
        }
        EXPECT_EQ(thrown, expected) << profile.safeZ << " " << profile.maxRPM << " " << profile.maxFeed;
    }
}

TEST(ControllerTest, RawValuesTitlesAndEquality) {
    EXPECT_FALSE(Controller::fromRawValue("Mach3"));
    EXPECT_FALSE(ToolChangeMode::fromRawValue("M6"));
    std::vector<std::string_view> titles;
    for (auto c : Controller::allCases()) {
        EXPECT_EQ(Controller::fromRawValue(c.rawValue()), c);
        // The views outlive c, which is a copy for one turn, so title must return text that the
        // Controller object does not own.
        titles.push_back(c.title());
    }
    EXPECT_EQ(titles, (std::vector<std::string_view>{"Mach3", "Mach4", "LinuxCNC", "GRBL 1.1", "FluidNC"}));
    EXPECT_FALSE(Controller(Controller::grbl).supportsM6());
    EXPECT_TRUE(Controller(Controller::fluidnc).supportsM6());
    for (auto m : ToolChangeMode::allCases()) EXPECT_EQ(ToolChangeMode::fromRawValue(m.rawValue()), m);

    MachineProfile written;
    written.footer = std::string(kDefaultFooter);
    // Equality looks at whether a template is present, not only at its text: writing out the
    // default footer makes a different profile.
    EXPECT_NE(written, MachineProfile{});
}

}  // namespace
}  // namespace qv
