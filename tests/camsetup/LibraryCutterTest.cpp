// A tool number means the library's cutter: every script call and window form that takes a tool number,
// tried with each kind of library tool and a number the library lacks, with the cutter given as the library
// has it and as another one, takes the number exactly when it names one cutter and stores that cutter.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/Machining3DForm.h"
#include "cam/AdvancedCAM.h"
#include "cam/ToolProfiles.h"
#include "camsetup/CAMSetupForm.h"
#include "camsetup/LibraryCutter.h"
#include "camsetup/VCarveForm.h"
#include "camsetup/VCarveJobs.h"
#include "document/DisplayUnit.h"
#include "document/DrawingNumber.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/NcNumber.h"
#include "document/Xml.h"
#include "platform/DialogModel.h"
#include "scripting/ScriptOptions.h"
#include "scripting/ScriptTestSupport.h"
#include "threed/Machining3DSettings.h"
#include "threed/Models3D.h"
#include "tools/ToolLibrary.h"
#include "workspace/InspectorTestSupport.h"

namespace qv {
namespace {

using test::DisplayIn;
using test::thrownMessage;

// The library tools the table tries, one of each kind, and a number the sample library lacks.
const std::int64_t kNumbers[] = {4 /* flat 1 mm */, 10 /* ball 1 mm */, 5 /* V 90° 6 mm */, 7 /* drill 3 mm */, 42};

// What a call or form gives beside the number; none: left to the library.
struct Cutter {
    std::optional<double> diameter;
    std::optional<std::string> profile;
    std::optional<double> angle;
};

std::string shown(const Cutter& c) {
    std::string out;
    if (c.diameter) out += " Ø" + shownNumber(*c.diameter);
    if (c.profile) out += " " + *c.profile;
    if (c.angle) out += " " + shownNumber(*c.angle) + "°";
    return out.empty() ? " (nothing)" : out;
}

// One way of giving a tool number: what it can give beside it and what it answers ("OK" or the refusal).
struct Entry {
    std::string name;
    std::vector<std::string_view> takes;  // the tool profiles it cuts with
    bool diameter = true, shape = false, angle = false;  // what it can give
    bool form = false;                    // a form always holds a whole cutter; a call may leave keys out
    // A number the library lacks: a call needs the cutter's diameter (and angle, for V-carving); a call that
    // gives no cutter at all cannot take one.
    bool missingNeedsAngle = false, missingRefused = false;
    double missingDiameter = 2;  // the cutter tried under a number the library lacks (mm)
    std::string toolKey = "tool", diameterKey = "diameter", shapeKey = {}, angleKey = {};
    std::function<std::string(std::int64_t, const Cutter&)> run = nullptr;
    // The cutter stored for an accepted call: number, diameter, profile (none: not checked).
    std::function<std::optional<Cutter>(std::int64_t)> stored = nullptr;
};

// "" when the entry must take the number with the cutter given, else the key its refusal names.
std::string expectedKey(const Entry& e, std::int64_t number, const Cutter& given) {
    const std::optional<ToolEntry> tool = sampleTools().tool(number);
    if (!tool) {
        if (e.form) return "";
        if (e.missingRefused || !given.diameter || (e.missingNeedsAngle && !given.angle)) return e.toolKey;
        return "";
    }
    if (std::find(e.takes.begin(), e.takes.end(), tool->profile) == e.takes.end()) return e.toolKey;
    if (given.profile && *given.profile != tool->profile) return e.form ? e.toolKey : e.shapeKey;
    if (given.angle && *given.angle != tool->vAngle.value_or(90)) return e.angleKey;
    if (given.diameter && *given.diameter != tool->diameter) return e.diameterKey;
    return "";
}

// The cutters an entry is tried with for the number: nothing (a call only), the library's own, and the
// library's with another diameter, shape or angle where the entry can give them.
std::vector<Cutter> tries(const Entry& e, std::int64_t number) {
    const std::optional<ToolEntry> tool = sampleTools().tool(number);
    Cutter same;
    if (tool) {
        same.diameter = tool->diameter;
        if (e.shape) same.profile = tool->profile;
        if (e.angle && tool->profile == "VCutter") same.angle = tool->vAngle.value_or(90);
        if (e.angle && tool->profile != "VCutter") same.angle = 90;
    } else {
        same.diameter = e.missingDiameter;
        if (e.shape) same.profile = e.takes.front() == "VCutter" ? "VCutter" : "EndMill";
        if (e.angle) same.angle = 60;
    }
    std::vector<Cutter> out;
    if (!e.form) out.push_back({});
    if (!e.diameter) return out;
    out.push_back(same);
    Cutter wider = same;
    wider.diameter = *same.diameter + 0.5;
    out.push_back(wider);
    if (e.shape) {
        Cutter other = same;
        other.profile = *same.profile == "BallNose" ? "EndMill" : e.takes.size() > 1 && *same.profile == "EndMill" ? std::string(e.takes[1]) : "EndMill";
        if (other.profile != same.profile) out.push_back(other);
    }
    if (e.angle) {
        Cutter other = same;
        other.angle = *same.angle == 60 ? 75 : 60;
        out.push_back(other);
    }
    return out;
}

// Made before each call: `r` a 20 × 10 rectangle, `c` a circle of 20 mm, `m` a surface model.
const std::string kSetup =
    "const r = rect(0, 0, 20, 10); const c = circle(40, 10, 20); const m = surface({ width: 20, height: 20, cell: 2, "
    "z: () => -1 });";

std::string scriptOutcome(Project& project, const std::string& call) {
    const ScriptRun run = test::runScript(kSetup + "try { " + call + "; print('OK') } catch (e) { print(e.message) }", project);
    if (run.error) return "ERROR " + *run.error;
    return run.log.empty() ? "(nothing)" : run.log.back();
}

std::string option(const std::string& key, double value) { return ", " + key + ": " + shownNumber(value); }

// The cutter of the program the export makes of the project's only operation.
std::optional<Cutter> operationCutter(const Project& project, std::int64_t number) {
    const NCProgram program = AdvancedCAM::generate(project, project.operations().at(0), sampleRun());
    EXPECT_EQ(program.toolNumber.value_or(-1), number);
    return Cutter{program.toolDiameter, program.toolProfile, program.vAngle};
}

std::vector<Entry> entries() {
    std::vector<Entry> list;
    // Every kind of operation() as the option table lists them, with the cutters each takes.
    const std::map<std::string, std::vector<std::string_view>> takes = {
        {"profile", {"EndMill", "VCutter"}}, {"engrave", {"EndMill", "VCutter"}}, {"pocket", {"EndMill"}},
        {"drill", {"EndMill", "Drill"}},     {"spiral", {"EndMill"}}};
    for (const ScriptKind& kind : scriptOptionsOf("operation").kinds) {
        const std::string name(kind.name);
        EXPECT_TRUE(takes.contains(name)) << name;
        if (!takes.contains(name)) continue;
        Entry e{"operation " + name, takes.at(name)};
        auto project = std::make_shared<Project>(Project::blank());
        e.run = [name, project](std::int64_t number, const Cutter& c) {
            *project = Project::blank();
            std::string call = "operation('" + name + "', " + (name == "drill" || name == "spiral" ? "c" : "r") +
                               ", { tool: " + std::to_string(number);
            if (c.diameter) call += option("diameter", *c.diameter);
            return scriptOutcome(*project, call + " })");
        };
        e.stored = [project](std::int64_t number) { return operationCutter(*project, number); };
        list.push_back(std::move(e));
    }
    // Every kind of extrude(): the feature's operation cuts with the library's flat end mill.
    for (const ScriptKind& kind : scriptOptionsOf("extrude").kinds) {
        const std::string name(kind.name);
        Entry e{"extrude " + name, {"EndMill"}, false};
        e.missingRefused = true;
        e.run = [name](std::int64_t number, const Cutter&) {
            Project project = Project::blank();
            return scriptOutcome(project, "extrude(r, { kind: '" + name + "', tool: " + std::to_string(number) + " })");
        };
        list.push_back(std::move(e));
    }
    {
        Entry e{"vcarve", {"VCutter"}, true, false, true};
        e.missingNeedsAngle = true;
        e.angleKey = "angle";
        auto project = std::make_shared<Project>(Project::blank());
        e.run = [project](std::int64_t number, const Cutter& c) {
            *project = Project::blank();
            std::string call = "vcarve(r, { tool: " + std::to_string(number);
            if (c.angle) call += option("angle", *c.angle);
            if (c.diameter) call += option("diameter", *c.diameter);
            return scriptOutcome(*project, call + " })");
        };
        e.stored = [project](std::int64_t number) -> std::optional<Cutter> {
            const VCarveSettings s = vcarveJobs(*project).at(0).settings;
            EXPECT_EQ(s.tool, number);
            return Cutter{s.diameter, std::string("VCutter"), s.angle};
        };
        list.push_back(std::move(e));
    }
    // Every tool key of machining3d(): the pass it fills, its diameter and (finishing) its ball end.
    for (const ScriptOption& key : scriptOptionsOf("machining3d").options) {
        if (key.kind != OptionKind::tool) continue;
        const std::string tool(key.key), pass = tool.substr(0, tool.size() - 4);
        Entry e{"machining3d " + tool, {"EndMill", "BallNose"}, true, pass == "finish"};
        e.toolKey = tool;
        e.diameterKey = pass + "Diameter";
        e.shapeKey = "finishBall";
        // What the pass takes beside the model's other passes: within the roughing's step-over, below the
        // finishing cutter for the rest.
        e.missingDiameter = pass == "rough" ? 6 : pass == "finish" ? 3 : 1;
        auto project = std::make_shared<Project>(Project::blank());
        e.run = [=](std::int64_t number, const Cutter& c) {
            *project = Project::blank();
            std::string call = "machining3d(m, { " + std::string(pass == "rest" ? "rest: true, " : "") + tool + ": " +
                               std::to_string(number);
            if (c.diameter) call += option(pass + "Diameter", *c.diameter);
            if (c.profile) call += ", finishBall: " + std::string(*c.profile == "BallNose" ? "true" : "false");
            return scriptOutcome(*project, call + " })");
        };
        e.stored = [=](std::int64_t number) -> std::optional<Cutter> {
            const Machining3DSettings s = machining3D(*project, models3D(*project).at(0).id);
            const Machining3DPass which = pass == "rough" ? Machining3DPass::roughing
                                          : pass == "finish" ? Machining3DPass::finishing
                                                             : Machining3DPass::rest;
            const GivenCutter cutter = passCutter(s, which);
            EXPECT_EQ(cutter.number, number);
            return Cutter{cutter.diameter, cutter.profile, std::nullopt};
        };
        list.push_back(std::move(e));
    }
    // The new-operation form, each of its kinds: the library tool picked (an end mill's typed values
    // without one), the number and diameter typed.
    for (size_t index = 0; index < CAMSetupForm::kinds().size(); ++index) {
        const CAMSetupForm::Kind& kind = CAMSetupForm::kinds()[index];
        const bool spiral = kind.kind == "drill" && kind.method == "SpiralMill_CW";
        Entry e{"new-operation form " + std::string(kind.title),
                kind.kind == "pocket" || spiral ? std::vector<std::string_view>{"EndMill"}
                : kind.kind == "drill"          ? std::vector<std::string_view>{"EndMill", "Drill"}
                                                : std::vector<std::string_view>{"EndMill", "VCutter"},
                true, true};
        e.form = true;
        e.run = [index](std::int64_t number, const Cutter& c) {
            const DisplayIn millimetres(DisplayUnit::mm);
            CAMSetupForm form(static_cast<int>(index), ToolLibrary::defaults());
            std::string pick = "— wpiszę ręcznie —";
            for (const ToolEntry& tool : ToolLibrary::defaults())
                if (tool.profile == *c.profile && *c.profile != "EndMill" && pick == "— wpiszę ręcznie —") pick = tool.label();
            setFieldText(form, "tool", pick);
            setFieldText(form, "toolNumber", std::to_string(number));
            setFieldText(form, "diameter", drawingNumber(*c.diameter));
            const std::string refused = thrownMessage([&] { (void)form.apply(); });
            return refused.empty() ? "OK" : refused;
        };
        list.push_back(std::move(e));
    }
    // The 3D window's form, each pass: the library tool filled in, then the diameter or ball end typed.
    for (const Machining3DPass pass : machining3DPasses) {
        Entry e{"3D form " + std::string(passName(pass)), {"EndMill", "BallNose"}, true, true};
        e.form = true;
        e.missingDiameter = pass == Machining3DPass::roughing ? 6 : pass == Machining3DPass::finishing ? 3 : 1;
        e.run = [pass](std::int64_t number, const Cutter& c) {
            Machining3DForm form;
            form.show(Machining3DSettings{});
            if (pass == Machining3DPass::rest) form.setCheck(&Machining3DForm::rest, true);
            if (const std::optional<ToolEntry> tool = sampleTools().tool(number); tool && tool->profile != "VCutter" &&
                                                                               tool->profile != "Drill")
                form.fill(pass, *tool);
            const std::string number_ = std::to_string(number), diameter = drawingNumber(*c.diameter);
            const bool ball = *c.profile == "BallNose";
            switch (pass) {
            case Machining3DPass::roughing: form.rT = number_, form.rD = diameter, form.roughBall = ball; break;
            case Machining3DPass::finishing: form.fT = number_, form.fD = diameter, form.finishBall = ball; break;
            case Machining3DPass::rest: form.xT = number_, form.xD = diameter, form.restBall = ball; break;
            }
            const std::string refused = thrownMessage([&] { (void)form.read(sampleTools()); });
            return refused.empty() ? "OK" : refused;
        };
        list.push_back(std::move(e));
    }
    // The inspector of an operation of each kind the new-operation form makes: its tool number edited, the
    // operation holding the diameter and profile given.
    for (const CAMSetupForm::Kind& kind : CAMSetupForm::kinds()) {
        const std::vector<std::string_view> takes = acceptedToolProfiles(kind.kind, kind.method);
        Entry e{"inspector " + std::string(kind.title), takes, true, true};
        e.form = true;
        auto stored = std::make_shared<std::optional<Cutter>>();
        e.run = [kind, stored](std::int64_t number, const Cutter& c) {
            const std::string method =
                kind.kind == "drill" ? "<DrillingMethod state=\"Value\">" + std::string(kind.method) + "</DrillingMethod>" : "";
            test::InspectorDesk desk(
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile units=\"Millimeters\"><layers><layer name=\"L\">"
                "<objects><circle id=\"1\" c=\"20,20,0\" d=\"20\"/></objects></layer></layers><parts><part Name=\"P\">"
                "<machineops><" + std::string(kind.kind) + "><Name>Op</Name><primitive><prim>1</prim></primitive>" + method +
                "<ToolNumber state=\"Value\">0</ToolNumber><ToolDiameter state=\"Value\">" + ncNumber(*c.diameter) +
                "</ToolDiameter><ToolProfile state=\"Value\">" + *c.profile + "</ToolProfile></" + std::string(kind.kind) +
                "></machineops></part></parts></CADFile>\n");
            desk.tools = sampleTools();
            desk.inspector.changeOrder(false, true);
            desk.select(desk.operation(0, 0));
            if (!desk.inspector.commit(desk.index("ToolNumber"), std::to_string(number)))
                return desk.alertTexts().empty() ? std::string("(not kept)") : desk.alertTexts().back();
            // The cutter as the export reads it: a V cutter's angle is the library's without a marker of its own.
            const Operation& op = desk.project().operations().at(0);
            *stored = Cutter{parseDouble(text(op.node(), "ToolDiameter")), text(op.node(), "ToolProfile"),
                             effectiveVAngle(op, sampleTools())};
            return std::string("OK");
        };
        e.stored = [stored](std::int64_t) { return *stored; };
        list.push_back(std::move(e));
    }
    {
        Entry e{"V-carve form", {"VCutter"}, true, false, true};
        e.form = true;
        e.angleKey = "angle";
        e.run = [](std::int64_t number, const Cutter& c) {
            VCarveForm form(VCarveJob{0, "Napis", {"1"}, {}, true}, ToolLibrary::defaults());
            form.numbers[0] = std::to_string(number);
            form.numbers[1] = drawingNumber(*c.angle);
            form.numbers[2] = drawingNumber(*c.diameter);
            const std::string refused = thrownMessage([&] { (void)form.apply(); });
            return refused.empty() ? "OK" : refused;
        };
        list.push_back(std::move(e));
    }
    return list;
}

TEST(LibraryCutter, EveryEntryTakesANumberExactlyWhenItNamesOneCutter) {
    size_t tried = 0;
    for (const Entry& e : entries()) {
        for (const std::int64_t number : kNumbers) {
            const std::optional<ToolEntry> tool = sampleTools().tool(number);
            for (const Cutter& given : tries(e, number)) {
                const std::string label = e.name + " T" + std::to_string(number) + shown(given);
                const std::string answer = e.run(number, given);
                const std::string key = expectedKey(e, number, given);
                ++tried;
                if (key.empty()) {
                    EXPECT_EQ(answer, "OK") << label;
                    if (answer != "OK" || !e.stored) continue;
                    // The stored cutter is the library's, or the one the call gave for a number it lacks.
                    const std::optional<Cutter> stored = e.stored(number);
                    ASSERT_TRUE(stored) << label;
                    EXPECT_EQ(stored->diameter, tool ? std::optional(tool->diameter) : given.diameter) << label;
                    if (tool) {
                        EXPECT_EQ(stored->profile, tool->profile) << label;
                    }
                    if (tool && tool->profile == "VCutter") {
                        EXPECT_EQ(stored->angle, tool->vAngle.value_or(90)) << label;
                    }
                    continue;
                }
                EXPECT_NE(answer, "OK") << label;
                if (e.form) {
                    // A form names the number whose library cutter differs, or the cutter the kind refuses.
                    EXPECT_TRUE(answer.find("T" + std::to_string(number)) != std::string::npos ||
                                answer.find("nie pasuje do") != std::string::npos ||
                                answer.find(spiralDrillMessage) != std::string::npos)
                        << label << ": " << answer;
                    continue;
                }
                const std::string function = e.name.substr(0, e.name.find(' '));
                EXPECT_TRUE(answer.starts_with(function + ": opcja „" + key + "” = ")) << label << ": " << answer;
            }
        }
    }
    EXPECT_GT(tried, 200u);
}

// The refusals as a user meets them: the function, the key and the library's cutter.
TEST(LibraryCutter, RefusalsNameTheKeyAndTheLibrarysCutter) {
    const std::pair<std::string, std::string> cases[] = {
        {"machining3d(m, { finishTool: 1, finishBall: true })",
         "machining3d: opcja „finishBall” = true — T1 w bibliotece narzędzi to frez płaski „Frez płaski 3 mm”, a nie "
         "frez kulisty."},
        {"machining3d(m, { finishTool: 8, finishBall: false })",
         "machining3d: opcja „finishBall” = false — T8 w bibliotece narzędzi to frez kulisty „Frez kulisty 3 mm (3D)”, a "
         "nie frez płaski."},
        {"operation('profile', r, { tool: 1, diameter: 6 })",
         "operation: opcja „diameter” = 6 — T1 w bibliotece narzędzi to frez płaski o średnicy 3 mm."},
        {"machining3d(m, { roughTool: 2, finishTool: 2, finishDiameter: 3 })",
         "machining3d: opcja „finishDiameter” = 3 — T2 w bibliotece narzędzi to frez płaski o średnicy 6 mm."},
        // The model's own pass keeps the library's T8: a diameter for it alone is refused by that key.
        {"machining3d(m, { finishDiameter: 6 })",
         "machining3d: opcja „finishDiameter” = 6 — T8 w bibliotece narzędzi to frez kulisty o średnicy 3 mm."},
        {"machining3d(m, { finishTool: 42 })",
         "machining3d: opcja „finishTool” = 42 — T42 nie ma w bibliotece narzędzi; podaj też średnicę („finishDiameter”) "
         "frezu."},
        {"operation('pocket', r, { tool: 42 })",
         "operation: opcja „tool” = 42 — T42 nie ma w bibliotece narzędzi; podaj też średnicę („diameter”) frezu."},
        {"surface({ width: 4, height: 4, cell: 1, z: () => -1, machining: { roughTool: 1, roughDiameter: 6 } })",
         "surface: opcja „machining.roughDiameter” = 6 — T1 w bibliotece narzędzi to frez płaski o średnicy 3 mm."},
    };
    for (const auto& [call, message] : cases) {
        Project project = Project::blank();
        EXPECT_EQ(scriptOutcome(project, call), message) << call;
    }
    // The forms name the pass or the number the same way; the 3D form both cutters and what puts it right.
    const std::string pick = " Wybierz przejściu narzędzie z listy „Narzędzie:” albo wpisz numer, którego biblioteka nie ma.";
    Machining3DForm form;
    form.show(Machining3DSettings{});
    form.fT = "1";
    EXPECT_EQ(thrownMessage([&] { (void)form.read(sampleTools()); }),
              "Wykańczająca: T1 w bibliotece narzędzi: frez płaski Ø3 mm („Frez płaski 3 mm”); przejście: frez kulisty "
              "Ø3 mm." + pick);
    form.fT = "8";
    form.fD = "6";
    EXPECT_EQ(thrownMessage([&] { (void)form.read(sampleTools()); }),
              "Wykańczająca: T8 w bibliotece narzędzi: frez kulisty Ø3 mm („Frez kulisty 3 mm (3D)”); przejście: frez "
              "kulisty Ø6 mm." + pick);
    const DisplayIn millimetres(DisplayUnit::mm);
    CAMSetupForm profile(0, ToolLibrary::defaults());
    setFieldText(profile, "diameter", "6");
    EXPECT_EQ(thrownMessage([&] { (void)profile.apply(); }),
              "Numer narzędzia 1: T1 w bibliotece narzędzi to frez płaski o średnicy 3 mm.");
}

}  // namespace
}  // namespace qv
