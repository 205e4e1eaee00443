// Contours too small for the cutter, and ones just wide enough, through every entry that makes or cuts a
// 2D operation or a V-carve job: a script call of every operation kind and vcarve, the V-carve dialog, and a
// stored record through the audit, the NC export and the window's generation. Each refuses naming the
// contour exactly when nothing of it would be cut; what is taken cuts into the material.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/CAMRunner.h"
#include "cam/AdvancedCAM.h"
#include "cam/CAMSettings.h"
#include "cam/CreateOperation.h"
#include "camsetup/VCarveForm.h"
#include "camsetup/VCarveJobs.h"
#include "cli/AuditMode.h"
#include "cli/ExportMode.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/CAMCancellation.h"
#include "platform/CAMError.h"
#include "platform/LanguageScope.h"
#include "platform/Loc.h"
#include "scripting/ScriptOptions.h"
#include "scripting/ScriptTestSupport.h"
#include "threed/ReliefCache.h"
#include "tools/ToolLibrary.h"
#include "tools/selftest/SampleTools.h"

namespace qv {
namespace {

using test::thrownMessage;

// One contour to cut, or a wide one with one or two small ones beside it: the script's expression and the
// same objects drawn into a project (ids "1", "2", "3" in a blank project, in this order).
struct Contours {
    const char* label;
    const char* script;
    std::function<std::vector<std::string>(Project&)> draw;
    double width;                 // mm, the narrowest object's smaller extent
    const char* small = "1";      // the id of the narrowest object
    const char* second = nullptr;  // a second narrow object, drawn after it, and its smaller extent (mm)
    double secondWidth = 0;
};

const std::vector<Contours>& contours() {
    static const std::vector<Contours> list = {
        {"circle Ø0.01", "circle(10, 80, 0.01)", [](Project& p) { return std::vector{p.addCircle(V(10, 80), 0.01)}; }, 0.01},
        {"circle Ø0.05", "circle(10, 80, 0.05)", [](Project& p) { return std::vector{p.addCircle(V(10, 80), 0.05)}; }, 0.05},
        {"rectangle 0.02 × 20", "rect(50, 80, 0.02, 20)", [](Project& p) { return std::vector{p.addRect(V(50, 80), 0.02, 20)}; },
         0.02},
        {"circle Ø0.11, just wide enough to V-carve", "circle(10, 80, 0.11)",
         [](Project& p) { return std::vector{p.addCircle(V(10, 80), 0.11)}; }, 0.11},
        {"circle Ø3.02, just wide enough for the 3 mm end mill", "circle(10, 80, 3.02)",
         [](Project& p) { return std::vector{p.addCircle(V(10, 80), 3.02)}; }, 3.02},
        {"circle Ø0.05 beside a circle Ø20", "[circle(40, 40, 20), circle(10, 80, 0.05)]",
         [](Project& p) { return std::vector{p.addCircle(V(40, 40), 20), p.addCircle(V(10, 80), 0.05)}; }, 0.05, "2"},
        {"circles Ø0.05 and Ø2 beside a circle Ø20", "[circle(40, 40, 20), circle(10, 80, 0.05), circle(70, 80, 2)]",
         [](Project& p) {
             return std::vector{p.addCircle(V(40, 40), 20), p.addCircle(V(10, 80), 0.05), p.addCircle(V(70, 80), 2)};
         },
         0.05, "2", "3", 2},
    };
    return list;
}

// A way of cutting: the script call's kind (an operation kind or "vcarve") with its options.
struct Cut {
    std::string kind;
    std::string options;
};

// Every kind of the script's operation (the library's own list) with its tool, a profile inside as well,
// and the V-carving.
std::vector<Cut> cuts() {
    std::vector<Cut> list;
    for (const ScriptKind& kind : scriptOptionsOf("operation").kinds)
        list.push_back({std::string(kind.name), kind.name == "drill" ? "{ tool: 7, depth: 2 }" : "{ tool: 1, depth: 2 }"});
    list.push_back({"profile", "{ tool: 1, depth: 2, side: \"inside\" }"});
    list.push_back({"vcarve", "{ tool: 5 }"});
    return list;
}

bool inside(const Cut& cut) { return cut.options.find("inside") != std::string::npos; }

// Whether a drill or spiral meets a rectangle: refused for not being a circle, a refusal of its own (not
// checked here).
bool notACircle(const Cut& cut, const Contours& c) {
    return (cut.kind == "drill" || cut.kind == "spiral") && std::string(c.script).starts_with("rect");
}

// The refusal the cut is expected to meet on the contours, or none when it cuts. An end mill of 3 mm has
// no room inside anything narrower; the first V-carving loop lies half the 0.1 mm step inside the edge;
// a drilling cycle and a profile outside the contour, and engraving along it, always cut.
// Several narrow contours are named at once, after the kind's sentence.
std::optional<std::string> expectedRefusal(const Cut& cut, const Contours& c) {
    if (notACircle(cut, c)) return std::nullopt;
    // The narrow objects narrower than the limit (mm), as "#2, #3".
    auto narrowerThan = [&](double limit) {
        std::string list;
        if (c.width < limit) list = "#" + std::string(c.small);
        if (c.second && c.secondWidth < limit) list += (list.empty() ? "#" : ", #") + std::string(c.second);
        return list;
    };
    if (const std::string ids = narrowerThan(0.1); cut.kind == "vcarve" && !ids.empty())
        return "Kontury za wąskie do V-carvingu przy kroku 0,1 mm — nic by w nich nie wycięto: " + ids +
               ". Pierwsza pętla biegnie pół kroku od krawędzi: zmniejsz krok albo usuń te kontury z zadania.";
    const std::string ids = narrowerThan(3.01);
    if (ids.empty()) return std::nullopt;
    const bool several = ids.find(',') != std::string::npos;
    if (cut.kind == "pocket")
        return several ? "Narzędzie nie mieści się w kieszeni. Kontury: " + ids + "."
                       : "Narzędzie nie mieści się w konturze " + ids + ".";
    if (cut.kind == "profile" && inside(cut))
        return several ? "Narzędzie nie mieści się w kilku konturach. Kontury: " + ids + "."
                       : "Narzędzie nie mieści się w konturze " + ids + ".";
    if (cut.kind == "spiral")
        return several ? "Otwory muszą mieć średnicę większą od frezu. Kontury: " + ids + "."
                       : "Otwór " + ids + " musi mieć średnicę większą od frezu.";
    return std::nullopt;
}

size_t cuttingMoves(const NCProgram& program) {
    return static_cast<size_t>(std::count_if(program.moves.begin(), program.moves.end(),
                                             [](const Move& m) { return !m.rapid && m.p.z < -1e-9; }));
}

// The operation's objects replaced by the ids, one for one.
void pointAt(const Operation& operation, const std::vector<std::string>& ids) {
    size_t k = 0;
    for (xmlNode* element = child(operation.node(), "primitive")->children; element; element = element->next)
        if (element->type == XML_ELEMENT_NODE) setText(element, ids.at(k++));
    EXPECT_EQ(k, ids.size());
}

// The project with the cut stored as the program writes it, bypassing the check that a script call or a
// new operation makes: a job saved as given, or an operation made over wide stand-ins and then pointed at
// the contours, as an edited or older file holds it. Returns the stored item's name.
std::string storeCut(Project& project, const Cut& cut, const std::vector<std::string>& ids) {
    if (cut.kind == "vcarve") {
        saveVCarveJob(project, {0, "Znak", ids, {}, true});
        return "Znak";
    }
    std::set<std::string> standIns;
    for (size_t i = 0; i < ids.size(); ++i) standIns.insert(project.addCircle(V(200 + 40 * static_cast<double>(i), 0), 20));
    CAMSettings settings;
    settings.depth = -2;
    settings.tool = cut.kind == "drill" ? 7 : 1;
    const bool drilling = cut.kind == "drill" || cut.kind == "spiral";
    const Operation made = createOperation(project, drilling ? "drill" : cut.kind, standIns, settings, inside(cut),
                                           sampleTools(), cut.kind == "drill" ? "CannedCycle" : "SpiralMill_CW");
    pointAt(made, ids);
    project.setChanged(true);
    return made.name();
}

TEST(UncutContours, EveryEntryRefusesAContourLeftUncutByItsId) {
    for (const Cut& cut : cuts()) {
        for (const Contours& c : contours()) {
            const std::string label = cut.kind + " " + cut.options + " × " + c.label;
            const std::optional<std::string> refusal = expectedRefusal(cut, c);
            const bool other = notACircle(cut, c);

            // The script call: refused naming the contour, nothing kept; or kept, and it cuts.
            Project scripted = Project::blank();
            const std::string call = cut.kind == "vcarve" ? "vcarve(" + std::string(c.script) + ", " + cut.options + ");"
                                                          : "operation(\"" + cut.kind + "\", " + c.script + ", " + cut.options + ");";
            const ScriptRun run = test::runScript(call, scripted);
            if (refusal || other) {
                ASSERT_TRUE(run.error) << label;
                if (refusal) {
                    EXPECT_TRUE(run.error->ends_with(" — " + *refusal)) << label << "\n" << *run.error;
                }
                EXPECT_TRUE(scripted.operations().empty() && vcarveJobs(scripted).empty()) << label;
            } else {
                ASSERT_FALSE(run.error) << label << "\n" << *run.error;
            }

            // The same cut stored in a project.
            Project stored = Project::blank();
            const std::vector<std::string> ids = c.draw(stored);
            ASSERT_EQ(ids.back(), c.second ? c.second : c.small) << label;
            const std::string name = storeCut(stored, cut, ids);
            const CAMRunContext context = sampleRun();

            // The audit: a BLOKADA line naming the item and the contour, or an OK line of a program that cuts.
            ReliefCache reliefs;
            Project audited(stored.data());
            std::ostringstream report;
            auditProject(audited, context, reliefs, report);
            const ExportCheck check = checkExport(stored, context);
            ASSERT_EQ(check.items.size(), 1u) << label;
            const ExportItem& item = check.items.front();
            // The export of the whole project, and the window's generation of the item.
            CAMRunSnapshot snapshot;
            snapshot.document = stored.data();
            if (cut.kind == "vcarve") snapshot.vcarve = vcarveJobs(stored);
            else snapshot.operations = {0};
            snapshot.tools = sampleTools();
            snapshot.token = std::make_shared<CAMCancellation>();
            const CAMRunResult generated = computeRun(snapshot, CAMGenerators::standard());
            const std::string prefix = cut.kind == "vcarve" ? "V-carving " : "Operacja ";
            if (refusal || other) {
                const std::string reason = refusal.value_or(item.reason);
                EXPECT_EQ(item.reason, reason) << label;
                EXPECT_FALSE(reason.empty()) << label;
                EXPECT_NE(report.str().find("\nBLOKADA | " + name + " | " + reason + "\n"), std::string::npos)
                    << label << "\n" << report.str();
                EXPECT_NE(thrownMessage([&] { exportProject(stored, context); }).find(reason), std::string::npos) << label;
                EXPECT_EQ(generated.refusals, std::vector<std::string>{prefix + name + ": " + reason}) << label;
                EXPECT_TRUE(generated.programs.empty()) << label;
            } else {
                ASSERT_TRUE(item.program) << label << "\n" << item.reason;
                EXPECT_GT(cuttingMoves(*item.program), 0u) << label;
                EXPECT_NE(report.str().find("\nOK | " + name + " | "), std::string::npos) << label << "\n" << report.str();
                EXPECT_GT(cuttingMoves(exportProject(stored, context).combined), 0u) << label;
                EXPECT_TRUE(generated.refusals.empty()) << label;
                ASSERT_EQ(generated.programs.size(), 1u) << label;
                EXPECT_GT(cuttingMoves(generated.programs.front()), 0u) << label;
            }

            // The V-carve dialog, over the job's contours as the carving reads them.
            if (cut.kind != "vcarve") continue;
            const VCarveJob job = vcarveJobs(stored).at(0);
            VCarveForm form(job, ToolLibrary::defaults(), vcarveOutlines(stored, job));
            EXPECT_EQ(thrownMessage([&] { checkInPlace(form); }), refusal.value_or("")) << label;
        }
    }
}

// The window's generation lists the refused job and operation in the user's language, the names as stored
// and the contour's id kept.
TEST(UncutContours, TheWindowListsTheRefusalsInTheUsersLanguage) {
    Project project = Project::blank();
    const std::string dot = project.addCircle(V(10, 80), 0.05);
    saveVCarveJob(project, {0, "Znak", {dot}, {}, true});
    const std::string standIn = project.addCircle(V(200, 0), 20);
    CAMSettings settings;
    settings.tool = 1;
    const Operation pocket = createOperation(project, "pocket", {standIn}, settings, false, sampleTools());
    pointAt(pocket, {dot});
    CAMRunSnapshot snapshot;
    snapshot.document = project.data();
    snapshot.operations = {0};
    snapshot.vcarve = vcarveJobs(project);
    snapshot.tools = sampleTools();
    snapshot.token = std::make_shared<CAMCancellation>();
    const CAMRunResult run = computeRun(snapshot, CAMGenerators::standard());
    const std::string text = CAMTexts::refusals(run.refusals);
    EXPECT_EQ(text, "Operacja " + pocket.name() + ": Narzędzie nie mieści się w konturze #" + dot +
                        ".\nV-carving Znak: Kontury za wąskie do V-carvingu przy kroku 0,1 mm — nic by w nich nie "
                        "wycięto: #" + dot + ". Pierwsza pętla biegnie pół kroku od krawędzi: zmniejsz krok albo usuń te "
                        "kontury z zadania.");
    const test::LanguageScope english("en");
    EXPECT_EQ(Loc::t(text, run.names),
              "Operation " + pocket.name() + ": The tool does not fit in contour #" + dot +
                  ".\nV-carving Znak: Contours too narrow for V-carving at a step of 0,1 mm — nothing would be cut in them: #" +
                  dot + ". The first loop runs half a step inside the edge: reduce the step or remove these contours from the job.");
}

// A stored job with a contour too narrow to carve, run as the command line runs it: the audit reports the
// block and exits 0, the export refuses with status 1 and writes no file.
TEST(UncutContours, TheCommandLineBlocksAStoredJobThatCutsNothing) {
    test::TempFolder folder;
    Project project = Project::blank();
    const std::string tiny = project.addCircle(V(10, 80), 0.05);
    saveVCarveJob(project, {0, "Znak", {tiny}, {}, true});
    const auto file = folder / "znak.cb";
    project.save(file);
    const std::string refusal = "Kontury za wąskie do V-carvingu przy kroku 0,1 mm — nic by w nich nie wycięto: #" + tiny +
                                ". Pierwsza pętla biegnie pół kroku od krawędzi: zmniejsz krok albo usuń te kontury z zadania.";
    const test::ProcessRun audit = test::runQuorvane("--audit-cam " + file.string());
    EXPECT_EQ(audit.status, 0);
    EXPECT_NE(audit.out.find("\nBLOKADA | Znak | " + refusal + "\n"), std::string::npos) << audit.out;
    const auto nc = folder / "znak.nc";
    const test::ProcessRun exported = test::runQuorvane("--export-nc " + file.string() + " " + nc.string());
    EXPECT_EQ(exported.status, 1);
    EXPECT_NE(exported.out.find(refusal), std::string::npos) << exported.out;
    EXPECT_FALSE(std::filesystem::exists(nc));
}

}  // namespace
}  // namespace qv
