// The machine profile: defaults, strict decoding and its place in the user settings.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <limits>

#include "nc/MachineProfile.h"
#include "platform/Settings.h"

namespace qv {
namespace {

class MachineProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = std::filesystem::temp_directory_path() /
                ("quorvane-profile-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json");
        std::filesystem::remove(file_);
    }
    void TearDown() override { std::filesystem::remove(file_); }
    std::filesystem::path file_;
};

nlohmann::json storedDefaults() { return *MachineProfile{}.toJson(); }

TEST_F(MachineProfileTest, EmptyStoreGivesTheDefaults) {
    Settings settings(file_);
    const MachineProfile p = MachineProfile::load(settings);
    EXPECT_EQ(p, MachineProfile{});
    EXPECT_EQ(p.name, "Moja frezarka");
    EXPECT_EQ(p.controller, Controller::mach3);
    EXPECT_EQ(p.toolChange, ToolChangeMode::manualM0);
    EXPECT_EQ(std::vector<double>({p.travelX, p.travelY, p.travelZ, p.maxRPM, p.maxFeed, p.safeZ, p.spinUpSeconds}),
              std::vector<double>({600, 400, 100, 24000, 5000, 5, 3}));
    EXPECT_FALSE(p.dwellMs || p.inches || p.header || p.footer);
}

TEST_F(MachineProfileTest, StoresAndReadsBackAProfile) {
    {
        Settings settings(file_);
        MachineProfile grbl{.name = "Stół", .controller = Controller::grbl, .travelX = -1, .inches = true};
        ASSERT_TRUE(MachineProfile::store(settings, grbl));
        auto json = *settings.value(MachineProfile::key);
        EXPECT_EQ(json["controller"], "grbl");
        EXPECT_FALSE(json.contains("header") || json.contains("footer"));
    }
    Settings reopened(file_);
    MachineProfile read = MachineProfile::load(reopened);
    EXPECT_EQ(read, (MachineProfile{.name = "Stół", .controller = Controller::grbl, .travelX = -1, .inches = true}));

    read.header = "{units}";
    read.footer = "M2";
    ASSERT_TRUE(MachineProfile::store(reopened, read));
    EXPECT_EQ(MachineProfile::load(reopened), read);
}

TEST_F(MachineProfileTest, AnyBadMemberGivesTheWholeDefaultProfile) {
    Settings settings(file_);
    auto variant = [](auto change) {
        nlohmann::json j = storedDefaults();
        j["name"] = "Inna";
        change(j);
        return j;
    };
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
    for (const auto& j : bad) {
        SCOPED_TRACE(j.dump());
        settings.setValue(MachineProfile::key, j);
        EXPECT_EQ(MachineProfile::load(settings), MachineProfile{});
        EXPECT_EQ(*settings.value(MachineProfile::key), j);  // left as stored
    }
    // Unknown members are ignored; missing or null templates are absent.
    nlohmann::json extra = variant([](auto& j) {
        j["unknown"] = true;
        j["footer"] = nullptr;
    });
    settings.setValue(MachineProfile::key, extra);
    EXPECT_EQ(MachineProfile::load(settings), (MachineProfile{.name = "Inna"}));
}

TEST_F(MachineProfileTest, UnencodableProfileKeepsTheStoredOne) {
    Settings settings(file_);
    const MachineProfile saved{.name = "Zapisana"};
    ASSERT_TRUE(MachineProfile::store(settings, saved));
    EXPECT_FALSE(MachineProfile::store(settings, MachineProfile{.maxFeed = std::numeric_limits<double>::infinity()}));
    EXPECT_FALSE(MachineProfile::store(settings, MachineProfile{.safeZ = std::nan("")}));
    EXPECT_FALSE(MachineProfile::store(settings, MachineProfile{.name = "\xFF"}));
    EXPECT_EQ(MachineProfile::load(settings), saved);
}

TEST_F(MachineProfileTest, LivesUnderItsKeyInTheSettings) {
    Settings settings(file_);
    const MachineProfile p{.controller = Controller::fluidnc, .toolChange = ToolChangeMode::separateFiles};
    ASSERT_TRUE(MachineProfile::store(settings, p));
    EXPECT_EQ(MachineProfile::load(Settings(file_)), p);
    EXPECT_EQ((*settings.value("machine.profile"))["toolChange"], "separateFiles");
    settings.remove("machine.profile");
    EXPECT_EQ(MachineProfile::load(settings), MachineProfile{});
}

TEST(ControllerTest, RawValuesTitlesAndEquality) {
    EXPECT_FALSE(Controller::fromRawValue("Mach3"));
    EXPECT_FALSE(ToolChangeMode::fromRawValue("M6"));
    std::vector<std::string_view> titles;
    for (auto c : Controller::allCases()) {
        EXPECT_EQ(Controller::fromRawValue(c.rawValue()), c);
        titles.push_back(c.title());
    }
    EXPECT_EQ(titles, (std::vector<std::string_view>{"Mach3", "Mach4", "LinuxCNC", "GRBL 1.1", "FluidNC"}));
    EXPECT_FALSE(Controller(Controller::grbl).supportsM6());
    EXPECT_TRUE(Controller(Controller::fluidnc).supportsM6());
    for (auto m : ToolChangeMode::allCases()) EXPECT_EQ(ToolChangeMode::fromRawValue(m.rawValue()), m);

    MachineProfile written;
    written.footer = std::string(kDefaultFooter);
    EXPECT_NE(written, MachineProfile{});
}

}  // namespace
}  // namespace qv
