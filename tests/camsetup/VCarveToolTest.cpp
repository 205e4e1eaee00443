// V-carving carves with a V cutter: one rule for the tool number of a job made by a script, edited in the
// dialog or read from a stored record, tried with every kind of library tool and with numbers the library
// lacks; and a job's contours are closed ones, whoever makes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "camsetup/VCarve.h"
#include "camsetup/VCarveForm.h"
#include "camsetup/VCarveJobs.h"
#include "camsetup/VCarveTool.h"
#include "cli/ExportMode.h"
#include "document/DrawingNumber.h"
#include "document/Project.h"
#include "scripting/ScriptOptions.h"
#include "scripting/ScriptTestSupport.h"
#include "threed/ThreeDTestSupport.h"
#include "tools/ToolLibrary.h"

namespace qv {
namespace {

using test::thrownMessage;

// One tool number with the angle and diameter given beside it (none: left out), and what each way of making
// the job answers: "OK" or the refusal. The sample library: T1 a 3 mm flat end mill, T5 a 90° V of 6 mm,
// T6 a 30° V of 3.175 mm, T7 a drill, T8 a 3 mm ball nose; no T42.
struct ToolCase {
    int tool;
    std::optional<double> angle, diameter;
    std::string script;  // vcarve(r, {...})
    std::string dialog;  // the V-carve form's apply
    std::string stored;  // the export (and the audit) of a stored job with these values
};

const std::string kFlat = "T1 w bibliotece narzędzi to frez płaski „Frez płaski 3 mm”; V-carving tnie frezem V.";
const std::string kBall = "T8 w bibliotece narzędzi to frez kulisty „Frez kulisty 3 mm (3D)”; V-carving tnie frezem V.";
const std::string kDrill = "T7 w bibliotece narzędzi to wiertło „Wiertło 3 mm”; V-carving tnie frezem V.";
const std::string kMissing = "T42 nie ma w bibliotece narzędzi; podaj też kąt („angle”) i średnicę („diameter”) frezu.";

// The refusal of a stored job's field.
std::string stored(const std::string& key, const std::string& value, const std::string& reason) {
    return "Zapis Quorvane.VCarve.v1: pole " + key + " ma wartość „" + value + "” — " + reason +
           " Popraw lub usuń ten zapis w pliku projektu.";
}

const ToolCase kCases[] = {
    {5, {}, {}, "OK", "OK", "OK"},
    {5, 90, 6, "OK", "OK", "OK"},
    // The dialog and a record hold the default 90° and 6 mm when nothing else is typed.
    {6, {}, {}, "OK", "Kąt freza V 90°: T6 w bibliotece narzędzi to frez V o kącie 30°.",
     stored("angle", "90", "T6 w bibliotece narzędzi to frez V o kącie 30°.")},
    {6, 30, 3.175, "OK", "OK", "OK"},
    {5, 60, {}, "vcarve: opcja „angle” = 60 — T5 w bibliotece narzędzi to frez V o kącie 90°.",
     "Kąt freza V 60°: T5 w bibliotece narzędzi to frez V o kącie 90°.",
     stored("angle", "60", "T5 w bibliotece narzędzi to frez V o kącie 90°.")},
    {5, {}, 4, "vcarve: opcja „diameter” = 4 — T5 w bibliotece narzędzi to frez V o średnicy 6 mm.",
     "Największa średnica 4 mm: T5 w bibliotece narzędzi to frez V o średnicy 6 mm.",
     stored("dia", "4", "T5 w bibliotece narzędzi to frez V o średnicy 6 mm.")},
    {1, {}, {}, "vcarve: opcja „tool” = 1 — " + kFlat, "Numer narzędzia 1: " + kFlat, stored("tool", "1", kFlat)},
    {1, 90, 6, "vcarve: opcja „tool” = 1 — " + kFlat, "Numer narzędzia 1: " + kFlat, stored("tool", "1", kFlat)},
    {8, 90, 3, "vcarve: opcja „tool” = 8 — " + kBall, "Numer narzędzia 8: " + kBall, stored("tool", "8", kBall)},
    {7, {}, {}, "vcarve: opcja „tool” = 7 — " + kDrill, "Numer narzędzia 7: " + kDrill, stored("tool", "7", kDrill)},
    {42, 60, 4, "OK", "OK", "OK"},
    {42, {}, {}, "vcarve: opcja „tool” = 42 — " + kMissing, "OK", "OK"},
    {42, 60, {}, "vcarve: opcja „tool” = 42 — " + kMissing, "OK", "OK"},
    {42, {}, 4, "vcarve: opcja „tool” = 42 — " + kMissing, "OK", "OK"},
    {0, 60, 4, "OK", "OK", "OK"},
    {0, {}, {}, "vcarve: opcja „tool” = 0 — T0 nie ma w bibliotece narzędzi; podaj też kąt („angle”) i średnicę "
                "(„diameter”) frezu.",
     "OK", "OK"},
};

std::string number(double value) { return shownNumber(value); }

// The dialog and a stored record always hold an angle and a diameter: those left out are the defaults.
VCarveSettings settingsOf(const ToolCase& c) {
    VCarveSettings s;
    s.tool = c.tool;
    if (c.angle) s.angle = *c.angle;
    if (c.diameter) s.diameter = *c.diameter;
    return s;
}

TEST(VCarveTool, ScriptDialogAndStoredJobFollowOneRule) {
    for (const ToolCase& c : kCases) {
        const std::string label = "T" + std::to_string(c.tool) + (c.angle ? " angle " + number(*c.angle) : "") +
                                  (c.diameter ? " diameter " + number(*c.diameter) : "");
        // The script: refused or stored with the cutter's own angle and diameter.
        std::string options = "tool: " + std::to_string(c.tool);
        if (c.angle) options += ", angle: " + number(*c.angle);
        if (c.diameter) options += ", diameter: " + number(*c.diameter);
        Project scripted = Project::blank();
        const ScriptRun run = test::runScript("const r = rect(0, 0, 20, 10); try { vcarve(r, { " + options +
                                                  " }); print('OK') } catch (e) { print(e.message) }",
                                              scripted);
        ASSERT_FALSE(run.error) << label;
        EXPECT_EQ(run.log, std::vector<std::string>{c.script}) << label;
        if (c.script == "OK") {
            const VCarveSettings stored = vcarveJobs(scripted).at(0).settings;
            EXPECT_EQ(stored.tool, c.tool) << label;
            EXPECT_FALSE(vcarveToolProblem(stored, sampleTools())) << label;
            EXPECT_EQ(thrownMessage([&] { exportProject(scripted, sampleRun()); }), "") << label;
        } else {
            EXPECT_TRUE(vcarveJobs(scripted).empty()) << label;
        }

        // The dialog: the typed number with the angle and diameter of the fields.
        const VCarveSettings typed = settingsOf(c);
        VCarveJob job{0, "Napis", {"1"}, {}, true};
        VCarveForm form(job, ToolLibrary::defaults());
        form.numbers[0] = std::to_string(typed.tool);
        form.numbers[1] = drawingNumber(typed.angle);
        form.numbers[2] = drawingNumber(typed.diameter);
        EXPECT_EQ(thrownMessage([&] { (void)form.apply(); }).empty() ? "OK" : thrownMessage([&] { (void)form.apply(); }),
                  c.dialog)
            << label;

        // A stored job with these values, as a file may hold it: the export refuses it with the record's key
        // and the audit blocks it with the same words.
        Project file = Project::blank();
        job.ids = {file.addRect(V(0, 0), 20, 10)};
        job.id = 1;
        job.settings = typed;
        test::appendRootComment(file, vcarveJobComment(job));
        const std::string refused = thrownMessage([&] { exportProject(file, sampleRun()); });
        EXPECT_EQ(refused.empty() ? "OK" : refused, c.stored == "OK" ? "OK" : "Zadanie V-carvingu Napis: " + c.stored) << label;
    }
}

// A job's contours are closed: the script and saving refuse an open one by its id, whether alone or beside
// closed ones; closed contours of every kind are taken.
TEST(VCarveTool, OpenContoursAreRefusedByTheirId) {
    const struct {
        const char* call;
        const char* outcome;
    } cases[] = {
        {"vcarve(r)", "OK"},
        {"vcarve([r, c])", "OK"},
        {"vcarve(p)", "vcarve: argument „ids” — Obiekt #2 nie jest zamkniętym konturem — V-carving tnie tylko zamknięte kontury."},
        {"vcarve([r, p])", "vcarve: argument „ids” — Obiekt #2 nie jest zamkniętym konturem — V-carving tnie tylko zamknięte kontury."},
        {"vcarve([p, r, c])", "vcarve: argument „ids” — Obiekt #2 nie jest zamkniętym konturem — V-carving tnie tylko zamknięte kontury."},
    };
    for (const auto& c : cases) {
        Project project = Project::blank();
        const ScriptRun run = test::runScript(std::string("const r = rect(0, 0, 20, 10); const p = polyline([[30, 0], [40, 0], [40, 10]]);"
                                                          "const c = circle(60, 5, 8); try { ") +
                                                  c.call + "; print('OK') } catch (e) { print(e.message) }",
                                              project);
        ASSERT_FALSE(run.error) << c.call;
        EXPECT_EQ(run.log, std::vector<std::string>{c.outcome}) << c.call;
        EXPECT_EQ(vcarveJobs(project).size(), std::string(c.outcome) == "OK" ? 1u : 0u) << c.call;
    }
    Project project = Project::blank();
    const std::string rect = project.addRect(V(0, 0), 20, 10);
    const std::string open = project.addPolyline({V(30, 0), V(40, 0), V(40, 10)}, false);
    const std::string before = project.data();
    EXPECT_EQ(thrownMessage([&] { saveVCarveJob(project, {0, "Napis", {rect, open}, {}, true}); }),
              "Obiekt #" + open + " nie jest zamkniętym konturem — V-carving tnie tylko zamknięte kontury.");
    EXPECT_EQ(project.data(), before);
}

}  // namespace
}  // namespace qv
