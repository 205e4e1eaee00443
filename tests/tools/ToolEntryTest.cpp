// Tool entries: the validation rules, their messages and the menu label.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <limits>
#include <set>
#include <string>

#include "tools/ToolEntry.h"
#include "tools/ToolLibrary.h"
#include "platform/CAMError.h"
#include "TestSupport.h"
#include "platform/LanguageScope.h"
#include "platform/Loc.h"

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
    auto vee = [](ToolEntry& t, double angle) {
        t.profile = "VCutter";
        t.vAngle = angle;
    };
    const Case cases[] = {
        {"valid", [](ToolEntry&) {}, ""},
        {"number 0", [](ToolEntry& t) { t.number = 0; }, ""},
        {"number 9999", [](ToolEntry& t) { t.number = 9999; }, ""},
        {"number 10000", [](ToolEntry& t) { t.number = 10000; }, "Numer narzędzia 10000: dozwolone od 0 do 9999."},
        {"number -1", [](ToolEntry& t) { t.number = -1; }, "Numer narzędzia -1: dozwolone od 0 do 9999."},
        // Built in place: GCC 12 takes the move of a long temporary for a copy out of its small buffer.
        {"name of 120", [](ToolEntry& t) { t.name.assign(118, 'a').append("żł"); }, ""},
        {"name of 121", [](ToolEntry& t) { t.name.assign(119, 'a').append("żł"); }, "Podaj nazwę narzędzia (do 120 znaków)."},
        {"name of blanks", [](ToolEntry& t) { t.name = " \t "; }, "Podaj nazwę narzędzia (do 120 znaków)."},
        {"profile case", [](ToolEntry& t) { t.profile = "endmill"; }, "Nieznany typ narzędzia endmill."},
        {"diameter 200", [](ToolEntry& t) { t.diameter = 200; },
         "Średnica T12 „Frez 4 mm Al”: 200 mm — dozwolone od 0,003 do mniej niż 200 mm."},
        {"diameter 199.99999999999", [](ToolEntry& t) { t.diameter = 199.99999999999; t.stepOver = 1; }, ""},
        {"diameter -1", [](ToolEntry& t) { t.diameter = -1; },
         "Średnica T12 „Frez 4 mm Al”: -1 mm — dozwolone od 0,003 do mniej niż 200 mm."},
        {"diameter nan", [=](ToolEntry& t) { t.diameter = nan; },
         "Średnica T12 „Frez 4 mm Al”: ? mm — dozwolone od 0,003 do mniej niż 200 mm."},
        {"angle 1", [=](ToolEntry& t) { vee(t, 1); }, ""},
        {"angle 179", [=](ToolEntry& t) { vee(t, 179); }, ""},
        {"angle 0.5", [=](ToolEntry& t) { vee(t, 0.5); }, "Kąt V T12 „Frez 4 mm Al”: 0,5° — dozwolone od 1 do 179°."},
        {"angle 179.0000001", [=](ToolEntry& t) { vee(t, 179.0000001); },
         "Kąt V T12 „Frez 4 mm Al”: 179,0000001° — dozwolone od 1 do 179°."},
        // An angle only a V cutter has: refused on any other tool, whatever its value.
        {"angle 45 on an end mill", [](ToolEntry& t) { t.vAngle = 45; },
         "Kąt V T12 „Frez 4 mm Al”: frez płaski nie ma kąta V — kąt podaje się tylko dla frezu V."},
        {"angle 0.5 on a drill", [](ToolEntry& t) { t.profile = "Drill"; t.vAngle = 0.5; },
         "Kąt V T12 „Frez 4 mm Al”: wiertło nie ma kąta V — kąt podaje się tylko dla frezu V."},
        {"flutes 13", [](ToolEntry& t) { t.flutes = 13; }, "Liczba ostrzy T12 „Frez 4 mm Al”: 13 — dozwolone od 1 do 12."},
        {"flutes 0", [](ToolEntry& t) { t.flutes = 0; }, "Liczba ostrzy T12 „Frez 4 mm Al”: 0 — dozwolone od 1 do 12."},
        {"feed 100000", [](ToolEntry& t) { t.feed = 100000; }, ""},
        {"feed 100001", [](ToolEntry& t) { t.feed = 100001; },
         "Posuw roboczy T12 „Frez 4 mm Al”: 100001 mm/min — dozwolone od 0,002 do 100000 mm/min."},
        {"plunge 0", [](ToolEntry& t) { t.plunge = 0; },
         "Posuw wgłębny T12 „Frez 4 mm Al”: 0 mm/min — dozwolone od 0,002 do 100000 mm/min."},
        {"spindle inf", [=](ToolEntry& t) { t.spindle = inf; },
         "Obroty wrzeciona T12 „Frez 4 mm Al”: ? obr/min — dozwolone od 1 do 100000 obr/min."},
        {"depth 100", [](ToolEntry& t) { t.depthPerPass = 100; },
         "Zagłębienie na przejście T12 „Frez 4 mm Al”: 100 mm — dozwolone od 0,003 do mniej niż 100 mm."},
        {"step-over 1", [](ToolEntry& t) { t.stepOver = 1; }, ""},
        {"step-over 0", [](ToolEntry& t) { t.stepOver = 0; },
         "Krok boczny T12 „Frez 4 mm Al”: 0 średnicy — dozwolone od więcej niż 0 do 1 średnicy."},
        {"step-over 1.5", [](ToolEntry& t) { t.stepOver = 1.5; },
         "Krok boczny T12 „Frez 4 mm Al”: 1,5 średnicy — dozwolone od więcej niż 0 do 1 średnicy."},
        // The floors of every operation that takes the tool's values: a spindle that turns (1 rpm), feeds
        // written as more than F0, and a depth per pass and a step written as more than no step at all;
        // a typed value just below a floor is shown with every digit it takes to see why.
        {"spindle 1", [](ToolEntry& t) { t.spindle = 1; }, ""},
        {"spindle 0.5", [](ToolEntry& t) { t.spindle = 0.5; },
         "Obroty wrzeciona T12 „Frez 4 mm Al”: 0,5 obr/min — dozwolone od 1 do 100000 obr/min."},
        {"spindle 0.99999999999", [](ToolEntry& t) { t.spindle = 0.99999999999; },
         "Obroty wrzeciona T12 „Frez 4 mm Al”: 0,99999999999 obr/min — dozwolone od 1 do 100000 obr/min."},
        {"feed 0.002", [](ToolEntry& t) { t.feed = 0.002; t.plunge = 0.002; }, ""},
        {"feed 0.0019999", [](ToolEntry& t) { t.feed = 0.0019999; },
         "Posuw roboczy T12 „Frez 4 mm Al”: 0,0019999 mm/min — dozwolone od 0,002 do 100000 mm/min."},
        {"plunge 0.001", [](ToolEntry& t) { t.plunge = 0.001; },
         "Posuw wgłębny T12 „Frez 4 mm Al”: 0,001 mm/min — dozwolone od 0,002 do 100000 mm/min."},
        {"depth 0.003", [](ToolEntry& t) { t.depthPerPass = 0.003; }, ""},
        {"depth 0.0029999", [](ToolEntry& t) { t.depthPerPass = 0.0029999; },
         "Zagłębienie na przejście T12 „Frez 4 mm Al”: 0,0029999 mm — dozwolone od 0,003 do mniej niż 100 mm."},
        {"step of 0.003 mm", [](ToolEntry& t) { t.stepOver = 0.00075; }, ""},
        {"step of 0.0028 mm", [](ToolEntry& t) { t.stepOver = 0.0007; },
         "Krok boczny T12 „Frez 4 mm Al”: 0,0007 średnicy to 0,0028 mm — dozwolone co najmniej 0,003 mm."},
        // Computed steps are shown in their short form, without the float noise of the product
        // (0.007 × 0.1 is 0.0007000000000000001, 0.003 × 0.3 is 0.00089999999999999998).
        {"step of the smallest diameter", [](ToolEntry& t) { t.diameter = 0.003; t.stepOver = 0.3; },
         "Krok boczny T12 „Frez 4 mm Al”: 0,3 średnicy to 0,0009 mm — dozwolone co najmniej 0,003 mm."},
        {"step of a tenth", [](ToolEntry& t) { t.diameter = 0.007; t.stepOver = 0.1; },
         "Krok boczny T12 „Frez 4 mm Al”: 0,1 średnicy to 0,0007 mm — dozwolone co najmniej 0,003 mm."},
        // A diameter narrower than the smallest step could take no step-over at all.
        {"diameter below the smallest step", [](ToolEntry& t) { t.diameter = 0.001; t.stepOver = 1; },
         "Średnica T12 „Frez 4 mm Al”: 0,001 mm — dozwolone od 0,003 do mniej niż 200 mm."},
        {"diameter at the smallest step", [](ToolEntry& t) { t.diameter = 0.003; t.stepOver = 1; }, ""},
        // The first broken rule wins.
        {"two faults", [](ToolEntry& t) { t.flutes = 0; t.diameter = 0; },
         "Średnica T12 „Frez 4 mm Al”: 0 mm — dozwolone od 0,003 do mniej niż 200 mm."},
    };
    for (const Case& c : cases) {
        ToolEntry t = tool12();
        c.change(t);
        EXPECT_EQ(thrownMessage([&] { t.validate(); }), c.message) << c.what;
    }
}

// Every number field of the code's list takes its bounds as the refusal states them: a bound said to be
// taken is taken, one said to be left out is refused, and one step past either end is refused with a
// message that states the range; one step inside is taken. The stated range is translated too.
TEST(ToolEntry, EveryFieldTakesExactlyTheBoundsItsRefusalStates) {
    const std::map<std::string_view, std::function<void(ToolEntry&, double)>> setters = {
        {"number", [](ToolEntry& t, double v) { t.number = static_cast<std::int64_t>(v); }},
        {"diameter", [](ToolEntry& t, double v) { t.diameter = v; }},
        {"vAngle", [](ToolEntry& t, double v) { t.vAngle = v; }},
        {"flutes", [](ToolEntry& t, double v) { t.flutes = static_cast<std::int64_t>(v); }},
        {"feed", [](ToolEntry& t, double v) { t.feed = v; }},
        {"plunge", [](ToolEntry& t, double v) { t.plunge = v; }},
        {"spindle", [](ToolEntry& t, double v) { t.spindle = v; }},
        {"depthPerPass", [](ToolEntry& t, double v) { t.depthPerPass = v; }},
        {"stepOver", [](ToolEntry& t, double v) { t.stepOver = v; }},
    };
    ASSERT_EQ(setters.size(), ToolEntry::ranges().size());
    // A V cutter large enough that every step-over of its range comes to more than the smallest step.
    ToolEntry base = tool12();
    base.profile = "VCutter";
    base.vAngle = 60;
    base.diameter = 100;
    base.stepOver = 1;
    for (const ToolFieldRange& range : ToolEntry::ranges()) {
        SCOPED_TRACE(std::string(range.key));
        ASSERT_TRUE(setters.contains(range.key));
        const bool whole = range.key == "number" || range.key == "flutes";
        const double step = whole ? 1 : 1e-4;
        auto check = [&](double value) {
            ToolEntry t = base;
            setters.at(range.key)(t, value);
            return thrownMessage([&] { t.validate(); });
        };
        EXPECT_EQ(check(range.low).empty(), range.lowIncluded) << range.low;
        EXPECT_EQ(check(range.high).empty(), range.highIncluded) << range.high;
        EXPECT_EQ(check(range.low + step), "") << range.low + step;
        EXPECT_EQ(check(range.high - step), "") << range.high - step;
        for (double outside : {range.low - step, range.high + step}) {
            const std::string message = check(outside);
            EXPECT_NE(message.find("dozwolone " + range.text()), std::string::npos) << message;
            const test::LanguageScope english("en");
            EXPECT_EQ(Loc::t(message).find("dozwolone"), std::string::npos) << Loc::t(message);
            EXPECT_NE(Loc::t(message).find("allowed from "), std::string::npos) << Loc::t(message);
        }
    }
    EXPECT_EQ(ToolEntry::range("diameter").text(), "od 0,003 do mniej niż 200");
    EXPECT_EQ(ToolEntry::range("number").text(), "od 0 do 9999");
    EXPECT_EQ(ToolEntry::range("stepOver").text(), "od więcej niż 0 do 1");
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
