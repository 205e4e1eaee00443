// 3D machining settings: the check and its message order, equality, and the per-model settings comment.
#include "threed/Machining3DSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "document/Model3DMarker.h"
#include "document/StoredRecordTestSupport.h"
#include "document/NcNumber.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "document/XmlAllocationFailure.h"
#include "threed/StockSetup.h"
#include "threed/ThreeDTestSupport.h"

namespace qv {
namespace {

using test::thrownMessage;

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

const std::string kNumbers = "Parametry obróbki 3D muszą być liczbami.";
const std::string kRamp = "Kąt rampy: 0 (pionowo) albo od 0,5° do 45°.";
const std::string kNoPass = "Włącz obróbkę zgrubną lub wykańczającą.";
const std::string kTooLarge = "Współrzędne i wymiary muszą być mniejsze niż 10 000 000 mm.";

// The rules name the pass and the field, the value as given and the values allowed.
std::string lengthRule(const std::string& field, const std::string& value, const std::string& floor,
                       const std::string& limit) {
    return field + ": " + value + " mm — dozwolone od " + floor + " mm do mniej niż " + limit + " mm.";
}
std::string clearanceRule(const std::string& value) {
    return lengthRule("Obróbka 3D, wysokość bezpieczna", value, "0,003", "500");
}
std::string stepOverRule(const std::string& pass, const std::string& value, const std::string& diameter) {
    return pass + ", krok boczny: " + value + " mm — dozwolone od 0,003 mm do średnicy frezu (" + diameter + " mm).";
}
std::string feedRule(const std::string& field, const std::string& value) {
    return field + ": " + value + " mm/min — dozwolone od 0,002 mm/min.";
}
std::string spindleRule(const std::string& pass, const std::string& value) {
    return pass + ", obroty: " + value + " obr/min — dozwolone od 1 obr/min.";
}
std::string toolRule(const std::string& pass, const std::string& value) {
    return pass + ", numer narzędzia: „" + value + "” — dozwolone: liczba całkowita od 0 do 9999.";
}
std::string restLayerRule(const std::string& value) {
    return "Resztki, zejście na warstwę: " + value +
           " mm — dozwolone 0 (jedna warstwa) albo od 0,003 mm do mniej niż 100 mm.";
}
std::string directionRule(const std::string& value) {
    return "Wykańczająca, kierunek: „" + value + "” — dozwolone: X, Y, XY.";
}

std::string check(const Machining3DSettings& s) {
    return thrownMessage([&] { s.validate(); });
}

using test::rootComments;

using test::appendRootComment;

TEST(Machining3DSettings, DefaultsAreValidAndEqualTheEmptyInitialiser) {
    const Machining3DSettings s;
    EXPECT_EQ(check(s), "");
    EXPECT_EQ(s, Machining3DSettings{});
    EXPECT_EQ(s.direction, "X");
    EXPECT_EQ(s.restTool, 10);
}

// One change from the defaults and the message it gives ("" = valid).
TEST(Machining3DSettings, EachTestGivesItsMessage) {
    using S = Machining3DSettings;
    struct Case {
        const char* what;
        std::function<void(S&)> change;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no pass", [](S& s) { s.roughing = s.finishing = false, s.rest = true; }, kNoPass},
        {"clearance 500", [](S& s) { s.clearance = 500; }, clearanceRule("500")},
        {"clearance 499.9", [](S& s) { s.clearance = 499.9; }, ""},
        {"clearance 0 finishing only", [](S& s) { s.roughing = false, s.clearance = 0; }, clearanceRule("0")},
        {"ramp 0", [](S& s) { s.rampAngle = 0; }, ""},
        {"ramp 0.4", [](S& s) { s.rampAngle = 0.4; }, kRamp},
        {"ramp 60", [](S& s) { s.rampAngle = 60; }, kRamp},
        {"ramp NaN", [](S& s) { s.rampAngle = kNotANumber; }, kNumbers},
        {"ramp 0.5", [](S& s) { s.rampAngle = 0.5; }, ""},
        {"ramp 45", [](S& s) { s.rampAngle = 45; }, ""},
        {"ramp 60 roughing off", [](S& s) { s.roughing = false, s.rampAngle = 60; }, ""},
        {"ramp before diameter", [](S& s) { s.rampAngle = 60, s.roughDiameter = 0; }, kRamp},
        {"step-over = diameter", [](S& s) { s.roughStepOver = 6; }, ""},
        {"step-over above diameter", [](S& s) { s.roughStepOver = std::nextafter(6.0, 7.0); },
         stepOverRule("Zgrubna", "6,000000000000001", "6")},
        // A step-over worked out from a library tool (0.007 × 0.1) is shown short, not 0,0007000000000000001.
        {"step-over from a tool", [](S& s) { s.roughDiameter = 0.007, s.roughStepOver = 0.007 * 0.1; },
         stepOverRule("Zgrubna", "0,0007", "0,007")},
        {"allowance 0", [](S& s) { s.allowance = 0; }, ""},
        {"allowance 20", [](S& s) { s.allowance = 20; }, lengthRule("Zgrubna, naddatek", "20", "0", "20")},
        {"rough tool -1", [](S& s) { s.roughTool = -1; }, toolRule("Zgrubna", "-1")},
        {"rough tool 10000", [](S& s) { s.roughTool = 10000; }, toolRule("Zgrubna", "10000")},
        {"rough tool 0", [](S& s) { s.roughTool = 0; }, ""},
        {"rough tool 9999", [](S& s) { s.roughTool = 9999; }, ""},
        {"rough values unchecked when off", [](S& s) { s.roughing = false, s.roughDiameter = -1; }, ""},
        {"finish tool 10000", [](S& s) { s.finishTool = 10000; }, toolRule("Wykańczająca", "10000")},
        {"finish tool 9999", [](S& s) { s.finishTool = 9999; }, ""},
        {"rest tool 10000", [](S& s) { s.rest = true, s.restTool = 10000; }, toolRule("Resztki", "10000")},
        {"rest tool 0", [](S& s) { s.rest = true, s.restTool = 0; }, ""},
        {"rest equal to finisher", [](S& s) { s.rest = true, s.restDiameter = 3; },
         "Frez do resztek musi być mniejszy niż poprzedni (Ø3 mm)."},
        {"rest 2.9 after 3", [](S& s) { s.rest = true, s.restDiameter = 2.9; }, ""},
        {"rest against 3.175 finisher", [](S& s) { s.rest = true, s.finishDiameter = 3.175, s.restDiameter = 3.175; },
         "Frez do resztek musi być mniejszy niż poprzedni (Ø3.175 mm)."},
        {"rest against the rougher", [](S& s) { s.finishing = false, s.rest = true, s.restDiameter = 5; }, ""},
        {"rest equal to the rougher", [](S& s) { s.finishing = false, s.rest = true, s.restDiameter = 6; },
         "Frez do resztek musi być mniejszy niż poprzedni (Ø6 mm)."},
        // A finisher of no size is refused as itself, not as a rest cutter that is not smaller than it.
        {"finisher of -5 before the rest cutter", [](S& s) { s.rest = true, s.finishDiameter = -5; },
         lengthRule("Wykańczająca, średnica frezu", "-5", "0,003", "100")},
        {"threshold 0.004", [](S& s) { s.rest = true, s.restThreshold = 0.004; },
         lengthRule("Resztki, próg", "0,004", "0,005", "5")},
        {"threshold 0.005", [](S& s) { s.rest = true, s.restThreshold = 0.005; }, ""},
        {"rest step-down 0", [](S& s) { s.rest = true, s.restStepDown = 0; }, ""},
        {"rest NaN feed", [](S& s) { s.rest = true, s.restFeed = kNotANumber; }, kNumbers},
        // Not a number is refused in a pass that is off too: the record it makes would not read back.
        {"rest NaN refused when off", [](S& s) { s.restFeed = kNotANumber; }, kNumbers},
        {"rest before finish", [](S& s) { s.rest = true, s.restThreshold = 0, s.finishFeed = 0; },
         lengthRule("Resztki, próg", "0", "0,005", "5")},
        {"direction x", [](S& s) { s.direction = "x"; }, directionRule("x")},
        {"direction empty", [](S& s) { s.direction = ""; }, directionRule("")},
        {"direction XY", [](S& s) { s.direction = "XY"; }, ""},
        {"direction ignored when finishing off", [](S& s) { s.finishing = false, s.direction = "x"; }, ""},
        {"finish step-over above diameter", [](S& s) { s.finishStepOver = 3.01; }, stepOverRule("Wykańczająca", "3,01", "3")},
        {"NaN finish feed, finishing off", [](S& s) { s.finishing = false, s.finishFeed = kNotANumber; }, kNumbers},
        {"infinite clearance", [](S& s) { s.clearance = INFINITY; }, kNumbers},
        {"numbers before passes", [](S& s) { s.roughing = s.finishing = false, s.roughSpindle = kNotANumber; }, kNumbers},
        // Feeds and speeds that G-code would write as F0 or S0 count as 0.
        {"rough spindle S0", [](S& s) { s.roughSpindle = 1e-9; }, spindleRule("Zgrubna", "0,000000001")},
        {"rough feed F0", [](S& s) { s.roughFeed = 1e-9; }, feedRule("Zgrubna, posuw", "0,000000001")},
        {"rough plunge F0", [](S& s) { s.roughPlunge = 0.0019; }, feedRule("Zgrubna, posuw wejścia", "0,0019")},
        {"finish spindle S0", [](S& s) { s.finishSpindle = 1e-9; }, spindleRule("Wykańczająca", "0,000000001")},
        {"finish feed F0", [](S& s) { s.finishFeed = 1e-9; }, feedRule("Wykańczająca, posuw", "0,000000001")},
        {"finish plunge F0", [](S& s) { s.finishPlunge = 1e-9; },
         feedRule("Wykańczająca, posuw wejścia", "0,000000001")},
        {"rest spindle S0", [](S& s) { s.rest = true, s.restSpindle = 1e-9; }, spindleRule("Resztki", "0,000000001")},
        {"rest feed F0", [](S& s) { s.rest = true, s.restFeed = 1e-9; }, feedRule("Resztki, posuw", "0,000000001")},
        {"rest plunge F0", [](S& s) { s.rest = true, s.restPlunge = 1e-9; },
         feedRule("Resztki, posuw wejścia", "0,000000001")},
        // Lengths, steps and the clearance that G-code and the settings comment would write as 0 count as 0.
        {"step-down printed as 0", [](S& s) { s.stepDown = 1e-300; },
         lengthRule("Zgrubna, zejście na warstwę", "1e-300", "0,003", "100")},
        {"rough step-over printed as 0", [](S& s) { s.roughStepOver = 1e-8; }, stepOverRule("Zgrubna", "0,00000001", "6")},
        {"rough diameter printed as 0", [](S& s) { s.roughDiameter = 1e-8, s.roughStepOver = 1e-8; },
         lengthRule("Zgrubna, średnica frezu", "0,00000001", "0,003", "100")},
        {"clearance printed as 0", [](S& s) { s.clearance = 1e-300; }, clearanceRule("1e-300")},
        {"clearance printed as 0, finishing only", [](S& s) { s.roughing = false, s.clearance = 1e-9; },
         clearanceRule("0,000000001")},
        {"finish step-over printed as 0", [](S& s) { s.finishStepOver = 1e-9; },
         stepOverRule("Wykańczająca", "0,000000001", "3")},
        {"finish diameter printed as 0", [](S& s) { s.finishDiameter = s.finishStepOver = 1e-9; },
         lengthRule("Wykańczająca, średnica frezu", "0,000000001", "0,003", "100")},
        {"rest step-over printed as 0", [](S& s) { s.rest = true, s.restStepOver = 1e-9; },
         stepOverRule("Resztki", "0,000000001", "1")},
        {"rest step-down printed as 0", [](S& s) { s.rest = true, s.restStepDown = 1e-300; }, restLayerRule("1e-300")},
        {"rest step-down negative", [](S& s) { s.rest = true, s.restStepDown = -1; }, restLayerRule("-1")},
        {"smallest written lengths", [](S& s) {
             s.rest = true;
             s.stepDown = s.roughStepOver = s.finishStepOver = s.restStepOver = s.restStepDown = s.clearance = 0.003;
         }, ""},
        // No length of the record, used or not, reaches the size the drawing refuses.
        {"huge rough diameter, roughing off", [](S& s) { s.roughing = false, s.roughDiameter = 1e300; }, kTooLarge},
        {"huge rest step-over, rest off", [](S& s) { s.restStepOver = 1e7; }, kTooLarge},
        {"huge negative allowance", [](S& s) { s.allowance = -1e7; }, kTooLarge},
        {"largest rest step-down, rest off", [](S& s) { s.restStepDown = 9'999'999; }, ""},
        {"huge clearance", [](S& s) { s.clearance = 1e300; }, kTooLarge},
        {"smallest written rates", [](S& s) {
             s.rest = true;
             s.roughFeed = s.roughPlunge = s.finishFeed = s.finishPlunge = s.restFeed = s.restPlunge = 0.002;
             s.roughSpindle = s.finishSpindle = s.restSpindle = 1;
         }, ""},
    };
    const std::vector<std::string>& keys = machining3DKeys();
    for (const Case& c : cases) {
        S s;
        c.change(s);
        const std::string before = machining3DComment(s, 1);
        EXPECT_EQ(check(s), c.message) << c.what;
        EXPECT_EQ(machining3DComment(s, 1), before) << c.what;  // the check never repairs the record
        // Every refusal names the setting it lies in, by its key in the record.
        const std::string setting = test::refusedSetting([&] { s.validate(); });
        if (c.message.empty()) EXPECT_EQ(setting, "") << c.what;
        else EXPECT_NE(std::find(keys.begin(), keys.end(), setting), keys.end()) << c.what << ": " << setting;
    }
    const std::pair<std::function<void(S&)>, std::string> named[] = {
        {[](S& s) { s.roughing = s.finishing = false; }, "rough"},
        {[](S& s) { s.rampAngle = 60; }, "ramp"},
        {[](S& s) { s.allowance = 20; }, "allow"},
        {[](S& s) { s.finishStepOver = 3.01; }, "fOver"},
        {[](S& s) { s.rest = true, s.restDiameter = 3; }, "xD"},
        {[](S& s) { s.rest = true, s.restThreshold = 0.004; }, "xThr"},
        {[](S& s) { s.direction = "x"; }, "dir"},
        {[](S& s) { s.finishFeed = kNotANumber; }, "fF"},
        {[](S& s) { s.restStepOver = 1e7; }, "xOver"},
        {[](S& s) { s.roughPlunge = 0.0019; }, "rPl"},
        {[](S& s) { s.finishTool = 10000; }, "fT"},
        {[](S& s) { s.clearance = 500; }, "clear"},
    };
    for (const auto& [change, setting] : named) {
        S s;
        change(s);
        EXPECT_EQ(test::refusedSetting([&] { s.validate(); }), setting);
    }
}

TEST(Machining3DSettings, EqualityIsFieldByFieldByValue) {
    Machining3DSettings a, b;
    b.direction = "XY";
    EXPECT_NE(a, b);
    a.stepDown = kNotANumber;
    EXPECT_FALSE(a == a);
    Machining3DSettings c, d;
    c.allowance = 0;
    d.allowance = -0.0;
    EXPECT_EQ(c, d);
}

TEST(Machining3DSettingsInProject, DefaultRecordTextAndRoundTrip) {
    Project project = Project::blank();
    EXPECT_EQ(machining3D(project, 3), Machining3DSettings{});
    setMachining3D(project, Machining3DSettings{}, 7);
    EXPECT_TRUE(project.changed());
    ASSERT_FALSE(rootComments(project).empty());
    EXPECT_EQ(rootComments(project).back(),
              "Quorvane.Machining3D.v1 model=7;rough=1;rT=2;rD=6;rBall=0;down=2;rOver=2.7;allow=0.5;rF=1200;rPl=300;"
              "rS=24000;ramp=3;finish=1;fT=8;fD=3;fBall=1;fOver=0.3;dir=X;fF=1500;fPl=300;fS=24000;clear=5;"
              "inside=0;rest=0;xT=10;xD=1;xBall=1;xOver=0.1;xDown=1;xThr=0.05;xF=800;xPl=150;xS=24000");

    Machining3DSettings s{.roughTool = 5, .finishStepOver = 0.25, .direction = "XY", .stayInside = true};
    s.roughStepOver = 0.123456789;
    s.clearance = -0.0;
    setMachining3D(project, s, 1);
    setMachining3D(project, Machining3DSettings{.rest = true}, 12);
    Project loaded(project.data());
    Machining3DSettings back = machining3D(loaded, 1);
    EXPECT_DOUBLE_EQ(back.roughStepOver, 0.1234568);
    back.roughStepOver = s.roughStepOver;
    EXPECT_EQ(back, s);
    EXPECT_EQ(machining3D(loaded, 12), Machining3DSettings{.rest = true});
    EXPECT_EQ(machining3D(loaded, 7), Machining3DSettings{});
}

TEST(Machining3DSettingsInProject, OneCommentPerModelAtTheEnd) {
    Project project = Project::blank();
    appendRootComment(project, test::settingsRecord(1, "rT=4"));
    appendRootComment(project, test::settingsRecord(1, "rT=6"));
    appendRootComment(project, test::settingsRecord(12, "rT=7"));
    appendRootComment(project, test::settingsRecord(1, "model=1x;rT=8"));
    // Two records of one model: neither is machined in the other's place.
    EXPECT_EQ(thrownMessage([&] { machining3D(project, 1); }), Model3DMarker::repeatedRecordMessage("model", "1"));
    EXPECT_EQ(machining3D(project, 12).roughTool, 7);
    setMachining3D(project, Machining3DSettings{.roughTool = 9}, 1);
    appendRootComment(project, "tail");
    setMachining3D(project, Machining3DSettings{.roughTool = 3}, 1);
    const auto comments = rootComments(project);
    int ones = 0;
    for (const auto& text : comments) ones += text.starts_with("Quorvane.Machining3D.v1 model=1;");
    EXPECT_EQ(ones, 1);
    EXPECT_TRUE(comments.back().starts_with("Quorvane.Machining3D.v1 model=1;rough=1;rT=3;"));
    EXPECT_EQ(machining3D(project, 1).roughTool, 3);
    EXPECT_EQ(machining3D(project, 12).roughTool, 7);
}

// Diameters, steps, step-overs and the clearance that G-code writes with 3 decimals (4 in inches) are
// refused below 0.003 mm, as 2D refuses them; spindle speeds below 1 rpm. Stored in the record, read back
// and checked as every run checks them.
TEST(Machining3DSettingsInProject, StoredValuesMeetTheFloorsGCodeKeeps) {
    for (const test::SettingsFloor& floor : test::machining3DFloors())
        for (const double value : {floor.refused, floor.accepted}) {
            std::string fields;
            for (const std::string& key : floor.keys) fields += key + "=" + ncNumber(value) + ";";
            if (floor.rest) fields += "rest=1";
            const std::string body = test::settingsRecord(1, fields);
            Project project = Project::blank();
            appendRootComment(project, body);
            EXPECT_EQ(check(machining3D(project, 1)), value == floor.refused ? floor.message : "") << body;
        }
}

// Flags, directions and tool numbers read as written; what a key does not say keeps its default.
TEST(Machining3DSettingsInProject, FlagsDirectionsAndWholeNumbersRead) {
    const Machining3DSettings d;
    struct Case {
        const char* body;
        std::function<bool(const Machining3DSettings&)> holds;
    };
    const std::vector<Case> cases = {
        {"rBall=1", [](const auto& s) { return s.roughBall; }},
        {"rD=-4.5", [](const auto& s) { return s.roughDiameter == -4.5; }},
        {"xDown=9999999.5", [](const auto& s) { return s.restStepDown == 9999999.5; }},
        {"rF=900", [&](const auto& s) { return s.roughFeed == 900 && s.finishFeed == d.finishFeed; }},
        {"rT=3.0", [](const auto& s) { return s.roughTool == 3; }},
        {"rT=-3", [](const auto& s) { return s.roughTool == -3; }},
        {"rT=99999999999", [](const auto& s) { return s.roughTool > 9999; }},
        {"dir=Y", [](const auto& s) { return s.direction == "Y"; }},
        {"dir=XY", [](const auto& s) { return s.direction == "XY"; }},
        {"xS=13;junk;other=5", [](const auto& s) { return s.restSpindle == 13; }},
    };
    for (const Case& c : cases) {
        Project project = Project::blank();
        appendRootComment(project, test::settingsRecord(2, c.body));
        EXPECT_TRUE(c.holds(machining3D(project, 2))) << c.body;
    }
}

// A stored number that does not read (not a number, not finite, 10,000,000 or more in size) is never
// replaced by its default: the record still reads, with the field not a number and listed, and the
// settings are refused with the key's name, as 2D refuses a parameter.
TEST(Machining3DSettingsInProject, StoredNumbersThatDoNotReadRefuseTheSettings) {
    struct Case {
        const char* body;
        const char* key;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"rS=nan", "rS", "Nieprawidłowa liczba rS: nan."},
        {"rS=1e308", "rS", "Nieprawidłowa liczba rS: 1e308."},
        {"rD=abc", "rD", "Nieprawidłowa liczba rD: abc."},
        {"rD=inf", "rD", "Nieprawidłowa liczba rD: inf."},
        {"rD=", "rD", "Nieprawidłowa liczba rD: ."},
        {"clear=1,5", "clear", "Nieprawidłowa liczba clear: 1,5."},
        {"down=-10000000", "down", "Nieprawidłowa liczba down: -10000000."},
        {"rest=1;xF=1e7", "xF", "Nieprawidłowa liczba xF: 1e7."},
        {"rT=abc", "rT", "Nieprawidłowa liczba rT: abc."},
        {"rest=1;xT=2.5", "xT", "Nieprawidłowa liczba xT: 2.5."},
    };
    for (const Case& c : cases) {
        Project project = Project::blank();
        appendRootComment(project, test::settingsRecord(2, c.body));
        const std::string message = Model3DMarker::recordRefusal(Model3DMarker::machining, c.message);
        EXPECT_EQ(thrownMessage([&] { machining3D(project, 2); }), message) << c.body;
        const StoredMachining3D stored = storedMachining3D(project, 2);
        ASSERT_FALSE(stored.unread.empty()) << c.body;
        EXPECT_EQ(stored.unread.front(), (Model3DMarker::UnreadField{c.key, message})) << c.body;
        // Whoever ignores the list still cannot machine it.
        EXPECT_NE(check(stored.settings), "") << c.body;
    }
    Project project = Project::blank();
    appendRootComment(project, test::settingsRecord(2, "xF=1e7;fS=x"));
    const StoredMachining3D both = storedMachining3D(project, 2);
    ASSERT_EQ(both.unread.size(), 2u);
    EXPECT_EQ(both.unread.front().key, "fS");  // in the record's order
    EXPECT_TRUE(std::isnan(both.settings.finishSpindle) && std::isnan(both.settings.restFeed));
}

// An on/off field reads "1" or "0"; anything else refuses the settings with the field's name rather than
// machining with its default (a ball cutter taken as flat cuts into the surface).
TEST(Machining3DSettingsInProject, StoredFlagsThatDoNotReadRefuseTheSettings) {
    for (const std::string key : {"rough", "rBall", "finish", "fBall", "inside", "rest", "xBall"}) {
        for (const std::string value : {"true", "01", "", "2", "x"}) {
            Project project = Project::blank();
            appendRootComment(project, test::settingsRecord(2, key + "=" + value));
            const std::string message =
                Model3DMarker::recordRefusal(Model3DMarker::machining, "Nieprawidłowe pole logiczne " + key + ".");
            EXPECT_EQ(thrownMessage([&] { machining3D(project, 2); }), message) << key << '=' << value;
            const StoredMachining3D stored = storedMachining3D(project, 2);
            ASSERT_EQ(stored.unread.size(), 1u) << key << '=' << value;
            EXPECT_EQ(stored.unread.front(), (Model3DMarker::UnreadField{key, message}));
            // The field keeps its default.
            EXPECT_EQ(stored.settings, Machining3DSettings{}) << key << '=' << value;
        }
    }
    Project project = Project::blank();
    appendRootComment(project, test::settingsRecord(2, "rough=0;rBall=1;finish=0;rest=1;xBall=0"));
    const Machining3DSettings read = machining3D(project, 2);
    EXPECT_FALSE(read.roughing);
    EXPECT_TRUE(read.roughBall);
    EXPECT_FALSE(read.finishing);
    EXPECT_TRUE(read.rest);
    EXPECT_FALSE(read.restBall);
}

// A record that replaces the one stored is made before the old one goes: when the XML library cannot
// make it, the refusal leaves the project as it was, old record included, and never stops the program.
TEST(Machining3DSettingsInProject, ARecordThatCannotBeMadeLeavesTheStoredOne) {
    const std::vector<std::pair<const char*, std::function<void(Project&)>>> writers = {
        {"machining", [](Project& p) { setMachining3D(p, Machining3DSettings{.stepDown = 1.5}, 2); }},
        {"stock", [](Project& p) { setStock(p, 12, 3); }},
    };
    for (const auto& [what, write] : writers) {
        Project project = Project::blank();
        setMachining3D(project, Machining3DSettings{}, 2);
        setStock(project, 10, 2);
        const std::string before = project.data();
        std::string message;
        {
            const test::XmlAllocationFailure failure(0);
            message = thrownMessage([&, &write = write] { write(project); });
        }
        EXPECT_EQ(message, xmlNoMemoryMessage) << what;
        EXPECT_EQ(project.data(), before) << what;
        write(project);
        EXPECT_NE(project.data(), before) << what;
    }
}

// A direction from outside (a script) can neither add fields nor break the comment, and one that is not a
// direction is refused by its key when read, never taken as X.
TEST(Machining3DSettingsInProject, DirectionIsWrittenEscaped) {
    for (const std::string dir : {"X;rough=0", "a--b", "b-", "Ż", "x"}) {
        Project project = Project::blank();
        setMachining3D(project, Machining3DSettings{.roughing = false, .direction = dir}, 4);
        const std::string text = rootComments(project).back();
        EXPECT_EQ(text.find("--"), std::string::npos) << dir;
        EXPECT_NE(text.back(), '-') << dir;
        Project loaded(project.data());
        EXPECT_EQ(thrownMessage([&] { machining3D(loaded, 4); }),
                  Model3DMarker::recordRefusal(Model3DMarker::machining,
                                               "Nieprawidłowy wybór dir: „" + dir + "” (dozwolone: X, Y, XY)."))
            << dir;
        const StoredMachining3D back = storedMachining3D(loaded, 4);
        EXPECT_FALSE(back.settings.roughing) << dir;
        EXPECT_EQ(back.settings.direction, "X") << dir;
    }
}

// Every key the reader reads, from its own list, set to what no saved record holds: the settings either
// use the value exactly as stored or are refused with the key's name. A record whose model does not read
// may be any model's: a model without a record of its own is refused with it, never machined with the
// defaults; a model with its own record is not.
TEST(Machining3DSettingsInProject, EveryStoredKeyIsUsedExactlyOrRefusedByName) {
    const std::string written = machining3DComment(Machining3DSettings{}, 1);
    const std::string body = written.substr(Model3DMarker::machining.size());
    EXPECT_EQ(test::writtenKeys(body), machining3DKeys());

    std::vector<std::string> values = test::hostileFieldValues();
    values.insert(values.end(), {"0", "-1", "0.0029999", "Q"});
    test::expectEveryKeyUsedOrRefused(machining3DKeys(), values, [&](const std::string& key, const std::string& value) {
        Project project = Project::blank();
        appendRootComment(project, std::string(Model3DMarker::machining) + test::withField(body, key, value));
        project.setChanged(true);
        const Project loaded(project.data());
        const StoredMachining3D stored = storedMachining3D(loaded, 1);
        if (!stored.unread.empty()) {
            EXPECT_EQ(thrownMessage([&] { machining3D(loaded, 1); }), stored.unread.front().message) << key;
            return test::FieldOutcome{stored.unread.front().message, ""};
        }
        const auto rewritten =
            Model3DMarker::fields(machining3DComment(stored.settings, 1).substr(Model3DMarker::machining.size()));
        return test::FieldOutcome{"", rewritten.at(key)};
    });

    Project both = Project::blank();
    appendRootComment(both, std::string(Model3DMarker::machining) + test::withField(body, "model", "abc"));
    setMachining3D(both, Machining3DSettings{.stepDown = 1.5}, 2);
    EXPECT_EQ(machining3D(both, 2).stepDown, 1.5);
    EXPECT_EQ(thrownMessage([&] { machining3D(both, 3); }), Model3DMarker::badRecordIDMessage(Model3DMarker::machining, "model", "abc"));
}

// One record per model, one value per key: a second record of the model (whatever it holds) and a key
// given twice refuse the settings by name, never read with the first value or the last.
TEST(Machining3DSettingsInProject, ASecondRecordOrAKeyGivenTwiceIsRefusedByName) {
    const std::string written = machining3DComment(Machining3DSettings{}, 1);
    const std::string body = written.substr(Model3DMarker::machining.size());
    test::expectRepeatedKeysRefused(Model3DMarker::machining, machining3DKeys(), body, [&](const std::string& twice) {
        Project project = Project::blank();
        appendRootComment(project, std::string(Model3DMarker::machining) + twice);
        const StoredMachining3D stored = storedMachining3D(project, 1);
        if (stored.unread.empty()) return std::string();
        EXPECT_EQ(thrownMessage([&] { machining3D(project, 1); }), stored.unread.front().message);
        return stored.unread.front().message;
    });

    Project project = Project::blank();
    setMachining3D(project, Machining3DSettings{}, 1);
    setMachining3D(project, Machining3DSettings{}, 2);
    appendRootComment(project, test::settingsRecord(1, "fOver=1.5"));
    const std::string refusal = Model3DMarker::repeatedRecordMessage("model", "1");
    EXPECT_EQ(thrownMessage([&] { machining3D(project, 1); }), refusal);
    EXPECT_EQ(storedMachining3D(project, 1).unread.front(), (Model3DMarker::UnreadField{"model", refusal}));
    EXPECT_EQ(machining3D(project, 2), Machining3DSettings{});  // the other model's record reads
    // Storing the model's settings again leaves one record, which reads.
    setMachining3D(project, Machining3DSettings{.finishStepOver = 1.5}, 1);
    EXPECT_EQ(machining3D(project, 1).finishStepOver, 1.5);
}

}  // namespace
}  // namespace qv
