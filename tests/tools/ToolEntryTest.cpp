// Tool entries: the validation rules, their messages and the menu label.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>

#include "tools/ToolEntry.h"
#include "tools/ToolLibrary.h"
#include "platform/CAMError.h"
#include "TestSupport.h"

using namespace qv;
using qv::test::thrownMessage;

namespace {

using qv::test::tool12;

}  // namespace

TEST(ToolEntry, ValidationRulesAndTheirMessages) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::function<void(ToolEntry&)> change;
        const char* message;  // "" when accepted
    };
    const Case cases[] = {
        {"valid", [](ToolEntry&) {}, ""},
        {"number 0", [](ToolEntry& t) { t.number = 0; }, ""},
        {"number 9999", [](ToolEntry& t) { t.number = 9999; }, ""},
        {"number 10000", [](ToolEntry& t) { t.number = 10000; }, "Numer narzędzia: 0–9999."},
        {"number -1", [](ToolEntry& t) { t.number = -1; }, "Numer narzędzia: 0–9999."},
        {"name of 120", [](ToolEntry& t) { t.name = std::string(118, 'a') + "żł"; }, ""},
        {"name of 121", [](ToolEntry& t) { t.name = std::string(119, 'a') + "żł"; }, "Podaj nazwę narzędzia (do 120 znaków)."},
        {"name of blanks", [](ToolEntry& t) { t.name = " \t "; }, "Podaj nazwę narzędzia (do 120 znaków)."},
        {"profile case", [](ToolEntry& t) { t.profile = "endmill"; }, "Nieznany typ narzędzia endmill."},
        {"diameter 200", [](ToolEntry& t) { t.diameter = 200; }, "Średnica T12: od 0 do 200 mm."},
        {"diameter -1", [](ToolEntry& t) { t.diameter = -1; }, "Średnica T12: od 0 do 200 mm."},
        {"diameter nan", [=](ToolEntry& t) { t.diameter = nan; }, "Średnica T12: od 0 do 200 mm."},
        {"angle 1", [](ToolEntry& t) { t.vAngle = 1; }, ""},
        {"angle 179", [](ToolEntry& t) { t.vAngle = 179; }, ""},
        {"angle 0.5 on an end mill", [](ToolEntry& t) { t.vAngle = 0.5; }, "Kąt V T12: 1–179°."},
        {"flutes 13", [](ToolEntry& t) { t.flutes = 13; }, "Liczba ostrzy T12: 1–12."},
        {"flutes 0", [](ToolEntry& t) { t.flutes = 0; }, "Liczba ostrzy T12: 1–12."},
        {"feed 100000", [](ToolEntry& t) { t.feed = 100000; }, ""},
        {"feed 100001", [](ToolEntry& t) { t.feed = 100001; }, "Parametry skrawania T12 poza zakresem."},
        {"plunge 0", [](ToolEntry& t) { t.plunge = 0; }, "Parametry skrawania T12 poza zakresem."},
        {"spindle inf", [=](ToolEntry& t) { t.spindle = inf; }, "Parametry skrawania T12 poza zakresem."},
        {"depth 100", [](ToolEntry& t) { t.depthPerPass = 100; }, "Parametry skrawania T12 poza zakresem."},
        {"step-over 1", [](ToolEntry& t) { t.stepOver = 1; }, ""},
        {"step-over 0", [](ToolEntry& t) { t.stepOver = 0; }, "Parametry skrawania T12 poza zakresem."},
        // The first broken rule wins.
        {"two faults", [](ToolEntry& t) { t.flutes = 0; t.diameter = 0; }, "Średnica T12: od 0 do 200 mm."},
    };
    for (const Case& c : cases) {
        ToolEntry t = tool12();
        c.change(t);
        EXPECT_EQ(thrownMessage([&] { t.validate(); }), c.message) << c.what;
    }
}

TEST(ToolEntry, SamplesAreValidUniqueAndLabelled) {
    const auto& samples = ToolLibrary::defaults();
    ASSERT_EQ(samples.size(), 10u);
    std::set<std::int64_t> numbers;
    for (const ToolEntry& t : samples) {
        EXPECT_NO_THROW(t.validate()) << t.name;
        numbers.insert(t.number);
    }
    EXPECT_EQ(numbers.size(), samples.size());
    EXPECT_EQ(samples[4].label(), "T5 · Grawer V 90° · frez V Ø6 90°");
    EXPECT_EQ(samples[2].label(), "T3 · Frez płaski 3,175 mm (1/8\") · frez płaski Ø3,175");
    ToolEntry v = samples[0];
    v.profile = "VCutter";
    EXPECT_EQ(v.label(), "T1 · Frez płaski 3 mm · frez V Ø3 90°");
    EXPECT_EQ(ToolEntry::profileName("Drill"), "wiertło");
    EXPECT_EQ(ToolEntry::profileName("BullNose"), "BullNose");
}
