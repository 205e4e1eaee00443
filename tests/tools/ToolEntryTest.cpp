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
        // Built in place: GCC 12 takes the move of a long temporary for a copy out of its small buffer.
        {"name of 120", [](ToolEntry& t) { t.name.assign(118, 'a').append("żł"); }, ""},
        {"name of 121", [](ToolEntry& t) { t.name.assign(119, 'a').append("żł"); }, "Podaj nazwę narzędzia (do 120 znaków)."},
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
        {"feed 100001", [](ToolEntry& t) { t.feed = 100001; },
         "Posuw roboczy T12 „Frez 4 mm Al”: 100001 — od 0,002 do 100 000 mm/min."},
        {"plunge 0", [](ToolEntry& t) { t.plunge = 0; },
         "Posuw wgłębny T12 „Frez 4 mm Al”: 0 — od 0,002 do 100 000 mm/min."},
        {"spindle inf", [=](ToolEntry& t) { t.spindle = inf; },
         "Obroty wrzeciona T12 „Frez 4 mm Al”: ? — od 1 do 100 000 obr/min."},
        {"depth 100", [](ToolEntry& t) { t.depthPerPass = 100; },
         "Zagłębienie na przejście T12 „Frez 4 mm Al”: 100 — od 0,003 do mniej niż 100 mm."},
        {"step-over 1", [](ToolEntry& t) { t.stepOver = 1; }, ""},
        {"step-over 0", [](ToolEntry& t) { t.stepOver = 0; },
         "Krok boczny T12 „Frez 4 mm Al”: 0 średnicy (0 mm) — od 0,003 mm do całej średnicy."},
        {"step-over 1.5", [](ToolEntry& t) { t.stepOver = 1.5; },
         "Krok boczny T12 „Frez 4 mm Al”: 1,5 średnicy (6 mm) — od 0,003 mm do całej średnicy."},
        // The floors of every operation that takes the tool's values: a spindle that turns (1 rpm), feeds
        // written as more than F0, and a depth per pass and a step written as more than no step at all;
        // a value just below a floor is shown with every digit it takes to see why.
        {"spindle 1", [](ToolEntry& t) { t.spindle = 1; }, ""},
        {"spindle 0.5", [](ToolEntry& t) { t.spindle = 0.5; },
         "Obroty wrzeciona T12 „Frez 4 mm Al”: 0,5 — od 1 do 100 000 obr/min."},
        {"spindle 0.99999999", [](ToolEntry& t) { t.spindle = 0.99999999; },
         "Obroty wrzeciona T12 „Frez 4 mm Al”: 0,99999999 — od 1 do 100 000 obr/min."},
        {"feed 0.002", [](ToolEntry& t) { t.feed = 0.002; t.plunge = 0.002; }, ""},
        {"feed 0.0019999", [](ToolEntry& t) { t.feed = 0.0019999; },
         "Posuw roboczy T12 „Frez 4 mm Al”: 0,0019999 — od 0,002 do 100 000 mm/min."},
        {"plunge 0.001", [](ToolEntry& t) { t.plunge = 0.001; },
         "Posuw wgłębny T12 „Frez 4 mm Al”: 0,001 — od 0,002 do 100 000 mm/min."},
        {"depth 0.003", [](ToolEntry& t) { t.depthPerPass = 0.003; }, ""},
        {"depth 0.0029999", [](ToolEntry& t) { t.depthPerPass = 0.0029999; },
         "Zagłębienie na przejście T12 „Frez 4 mm Al”: 0,0029999 — od 0,003 do mniej niż 100 mm."},
        {"step of 0.003 mm", [](ToolEntry& t) { t.stepOver = 0.00075; }, ""},
        {"step of 0.0028 mm", [](ToolEntry& t) { t.stepOver = 0.0007; },
         "Krok boczny T12 „Frez 4 mm Al”: 0,0007 średnicy (0,0028 mm) — od 0,003 mm do całej średnicy."},
        {"diameter below the written floor", [](ToolEntry& t) { t.diameter = 0.00000009; },
         "Średnica T12: od 0 do 200 mm."},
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
