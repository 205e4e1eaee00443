// A script's machining3d keeps only settings the 3D export takes: every reason the audit blocks a model
// for that a call can bring about is refused at the call, naming the option at fault, and nothing is kept;
// a call the script takes passes the audit and --export-3d writes its program.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "cli/AuditMode.h"
#include "cli/Machining3DModes.h"
#include "document/Project.h"
#include "scripting/ScriptAPI.h"
#include "scripting/ScriptOptions.h"
#include "scripting/ScriptTestSupport.h"
#include "threed/Machining3D.h"
#include "threed/Machining3DSettings.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"
#include "threed/StockSetup.h"
#include "tools/selftest/SampleTools.h"

namespace qv {
namespace {

struct Case {
    const char* reason;
    std::string surface;         // the options of surface() that make the model "m"
    ScriptAPI::Dict refused;     // machining3d's options the model cannot be machined with
    std::string refusal;         // the call's refusal
    ScriptAPI::Dict taken = {};  // options the model is machined with
    bool modelAtFault = false;   // no options make this model machinable
};

// Each reason the 3D export refuses a model's job for, as a call of machining3d meets it.
std::vector<Case> cases() {
    const std::string groove = "width: 20, height: 10, cell: 0.5, z: (u, v) => Math.abs(u - 10) < 2 ? -2 : 0";
    const std::string wide = "Frez zgrubny ⌀ 6 mm nie mieści się w żadnym zagłębieniu modelu 20 × 10 mm, głębokiego na 2 mm — "
                             "wybierz mniejszy frez zgrubny albo wyłącz obróbkę zgrubną.";
    return {
        {"the model lies at the stock top", "width: 10, height: 10, cell: 1, z: () => 0", {},
         "machining3d: opcja „rough” = true — Model nie wymaga obróbki zgrubnej (leży na powierzchni materiału).",
         {{"rough", false}}},
        {"no deeper than the allowance", "width: 10, height: 10, cell: 1, z: () => -0.3", {},
         "machining3d: opcja „allowance” = 0.5 — Model jest głęboki tylko na 0,3 mm, nie więcej niż naddatek 0,5 mm — "
         "obróbka zgrubna nie ma czego zdjąć; zmniejsz naddatek albo wyłącz obróbkę zgrubną.",
         {{"allowance", 0.1}}},
        {"no deeper than the allowance given", "width: 10, height: 10, cell: 1, z: () => -0.8", {{"allowance", 1.0}},
         "machining3d: opcja „allowance” = 1 — Model jest głęboki tylko na 0,8 mm, nie więcej niż naddatek 1 mm — "
         "obróbka zgrubna nie ma czego zdjąć; zmniejsz naddatek albo wyłącz obróbkę zgrubną.",
         {{"allowance", 0.2}}},
        {"the roughing cutter fits no hollow", groove, {}, "machining3d: opcja „roughDiameter” = 6 — " + wide,
         {{"roughTool", 4.0}}},
        {"the library's roughing cutter fits no hollow", groove, {{"roughTool", 2.0}},
         "machining3d: opcja „roughTool” = 2 — " + wide, {{"roughTool", 4.0}}},
        {"too many roughing layers", "width: 40, height: 40, cell: 1, z: () => -998", {{"stepDown", 0.003}},
         "machining3d: opcja „stepDown” = 0.003 — Zbyt wiele przejść zgrubnych (limit 4 000 000 rzędów we wszystkich "
         "warstwach) — zwiększ zejście lub krok boczny.",
         {{"stepDown", 5.0}}},
        {"finishing too dense", "width: 5000, height: 20, cell: 1, z: () => -1", {{"finishStepOver", 0.003}},
         "machining3d: opcja „finishStepOver” = 0.003 — Zbyt gęsta obróbka wykańczająca (limit 30 000 000 punktów "
         "przejścia) — zwiększ krok boczny.",
         {{"finishStepOver", 0.5}}},
        {"finishing rows past the moves limit", "width: 0.5, height: 4000, cell: 0.25, z: () => -1", {{"finishStepOver", 0.003}},
         "machining3d: opcja „finishStepOver” = 0.003 — Obróbka wykańczająca przekroczyłaby limit 2 milionów ruchów "
         "(rzędów: 1333251) — zwiększ krok boczny.",
         {{"finishStepOver", 0.3}}},
        {"rest machining too dense", "width: 5000, height: 20, cell: 1, z: () => -1", {{"rest", true}, {"restStepOver", 0.003}},
         "machining3d: opcja „restStepOver” = 0.003 — Zbyt gęste resztki (limit 30 000 000 punktów) — zwiększ krok boczny.",
         {{"rest", true}, {"restStepOver", 0.5}}},
        {"a cutter too wide for the model's memory", "width: 2, height: 2, cell: 0.005, z: () => -1", {{"roughTool", 41.0}, {"roughDiameter", 99.0}},
         "", {{"roughTool", 4.0}}},
        {"a rest cutter no smaller than the finishing one", "width: 10, height: 10, cell: 1, z: (u) => -1 - u / 10",
         {{"rest", true}, {"finishTool", 4.0}},
         "machining3d: opcja „restDiameter” = 1 — Frez do resztek musi być mniejszy niż poprzedni (Ø1 mm).", {{"rest", true}}},
        {"no pass on", "width: 10, height: 10, cell: 1, z: () => -1", {{"rough", false}, {"finish", false}},
         "machining3d: opcja „rough” = false — Włącz obróbkę zgrubną lub wykańczającą.", {{"rough", false}}},
        {"the model needs a stock 1000 mm thick", "width: 4, height: 4, cell: 1, z: () => -999.5", {},
         "machining3d: argument „id” = 1 — Materiał pod modelem musiałby mieć 1000,5 mm grubości (model jest głęboki na "
         "999,5 mm, do tego 1 mm), a grubość materiału musi wynosić od 0 do 1000 mm.",
         {}, true},
    };
}

// The audit's lines of the project's models, and whether --export-3d took it.
struct Audited {
    std::string lines;
    bool exported = false;
};
Audited audited(Project& project) {
    Audited result;
    ReliefCache reliefs;
    std::ostringstream out;
    auditProject(project, CAMRunContext::capture(sampleTools()), reliefs, out);
    result.lines = out.str();
    try {
        result.exported = !export3D(project, reliefs, sampleTools()).text.empty();
    } catch (const CAMError&) {
    }
    return result;
}

TEST(ScriptMachiningAudit, EveryJobTheAuditBlocksIsRefusedAtTheCallNamingTheOption) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.reason);
        Project project = Project::blank();
        const ScriptRun made = test::runScript("surface({ name: 'm', " + c.surface + " });", project);
        ASSERT_FALSE(made.error) << *made.error;
        const std::int64_t model = made.output.models.at(0);
        ReliefCache reliefs;
        ScriptAPI api(project, nullptr, sampleTools(), reliefs, unsetStockThickness,
                      ScriptAPI::Clock::now() + std::chrono::hours(1), "");
        const std::string before = project.data();
        const std::string refusal = test::thrownMessage([&] { api.applyMachining(model, c.refused); });
        if (c.refusal.empty()) {
            // The memory a cutter takes is counted from the grid; only the figure is the run's own.
            EXPECT_EQ(refusal.rfind("machining3d: opcja „roughDiameter” = 99 — Za drobna siatka modelu dla tego frezu: "
                                    "potrzeba ok. ",
                                    0),
                      0u)
                << refusal;
            EXPECT_NE(refusal.find(" GB pamięci (najwięcej 2 GB) — zwiększ komórkę siatki."), std::string::npos) << refusal;
        } else {
            EXPECT_EQ(refusal, c.refusal);
        }
        EXPECT_EQ(project.data(), before);  // nothing kept
        // Kept with the defaults instead, the model is blocked by the audit for the same reason whenever the
        // defaults are what the call was refused for.
        if (c.refused.empty()) {
            const Audited blocked = audited(project);
            const std::string reason = refusal.substr(refusal.find(" — ") + std::string(" — ").size());
            EXPECT_NE(blocked.lines.find("BLOKADA | m | " + reason), std::string::npos) << blocked.lines;
            EXPECT_FALSE(blocked.exported);
        }
        if (c.modelAtFault) continue;
        // Options the script takes: the audit passes the model and the export writes its program.
        api.applyMachining(model, c.taken);
        EXPECT_FALSE(machining3DComments(project, model).empty());
        const Audited passed = audited(project);
        EXPECT_NE(passed.lines.find("OK | m | "), std::string::npos) << passed.lines;
        EXPECT_EQ(passed.lines.find("BLOKADA"), std::string::npos) << passed.lines;
        EXPECT_TRUE(passed.exported);
    }
}

// The same check in a script, and for the machining object of surface(): the refusal names the call and
// the option as the script wrote it, and the surface whose machining is refused is not kept.
TEST(ScriptMachiningAudit, ScriptsAndSurfacesAreRefusedAlike) {
    Project project = Project::blank();
    const ScriptRun run = test::runScript(
        "const id = surface({ name: 'm', width: 10, height: 10, cell: 1, z: () => 0 });"
        "try { machining3d(id, {}); } catch (e) { print(e.message); }"
        "try { surface({ width: 10, height: 10, cell: 1, z: () => 0, machining: { allowance: 0.2 } }); }"
        " catch (e) { print(e.message); }",
        project);
    ASSERT_FALSE(run.error) << *run.error;
    EXPECT_EQ(run.log, (std::vector<std::string>{
                           "machining3d: opcja „rough” = true — Model nie wymaga obróbki zgrubnej (leży na powierzchni materiału).",
                           "surface: opcja „machining.rough” = true — Model nie wymaga obróbki zgrubnej (leży na powierzchni "
                           "materiału)."}));
    EXPECT_EQ(models3D(project).size(), 1u);
}

// Two models whose programs each stay under the move limit but together take the project's 3D export past
// it: the script's machining3d that would make it so is refused, naming the step-over of the pass with the
// most moves, its own moves and those of the model already kept (as the audit counts them); the model keeps
// the settings it had, and the audit passes the project the script leaves.
TEST(ScriptMachiningAudit, AJobThatTakesTheProjectsExportPastTheMoveLimitIsRefused) {
    Project project = Project::blank();
    // Rows of 4000 points whose heights step every half millimetre: each point is a move.
    const std::string zigzag = "z: (u, v) => -1 - 0.5 * (Math.floor(u * 2) % 2)";
    const ScriptRun run = test::runScript(
        "surface({ name: 'A', width: 2000, height: 7, cell: 0.5, " + zigzag +
            ", machining: { rough: false, finishStepOver: 0.05 } });"
            "const b = surface({ name: 'B', y: 20, width: 2000, height: 7, cell: 0.5, " +
            zigzag +
            ", machining: { rough: false, finishStepOver: 0.5 } });"
            "try { machining3d(b, { rough: false, finishStepOver: 0.05 }); print('OK'); } catch (e) { print(e.message); }",
        project);
    ASSERT_FALSE(run.error) << *run.error;
    ASSERT_EQ(run.log.size(), 1u);
    ReliefCache reliefs;
    std::ostringstream audit;
    auditProject(project, CAMRunContext::capture(sampleTools()), reliefs, audit);
    const std::string kept = audit.str();
    EXPECT_EQ(kept.find("BLOKADA"), std::string::npos) << kept;
    const std::size_t a = kept.find("\nOK | A | ");
    ASSERT_NE(a, std::string::npos) << kept;
    const std::string movesOfA = kept.substr(a + 10, kept.find(' ', a + 10) - a - 10);
    const std::string& refusal = run.log[0];
    const std::string head =
        "machining3d: opcja „finishStepOver” = 0.05 — Modele 3D projektu razem przekroczyłyby limit 2 000 000 ruchów "
        "eksportu 3D (ten model: ";
    EXPECT_EQ(refusal.substr(0, head.size()), head);
    EXPECT_TRUE(refusal.ends_with(", pozostałe: " + movesOfA +
                                  ") — zwiększ krok boczny albo przyrost głębokości albo wyłącz któreś przejście."))
        << refusal;
    const std::size_t own = std::stoul(refusal.substr(head.size()));
    EXPECT_GT(own + std::stoul(movesOfA), Machining3D::maxMoves);
    EXPECT_LT(own, Machining3D::maxMoves);
    EXPECT_EQ(machining3D(project, models3D(project).at(1).id).finishStepOver, 0.5);
}

// Every setting of the record a refusal can lie in is laid on an option machining3d reads.
TEST(ScriptMachiningAudit, EverySettingHasTheOptionARefusalNames) {
    const CheckedOptions none("machining3d", {});
    const ScriptFunctionOptions& spec = scriptOptionsOf("machining3d");
    for (const std::string& setting : machining3DKeys()) {
        if (setting == "model") continue;
        const std::string_view option = machiningOptionFor(setting, none);
        EXPECT_TRUE(std::any_of(spec.options.begin(), spec.options.end(),
                                [&](const ScriptOption& each) { return each.key == option; }))
            << setting << " → " << option;
    }
    // A tool given is named where the setting's own option is not.
    EXPECT_EQ(machiningOptionFor("rD", CheckedOptions("machining3d", {{"roughTool", 4.0}})), "roughTool");
    EXPECT_EQ(machiningOptionFor("rD", CheckedOptions("machining3d", {{"roughTool", 4.0}, {"roughDiameter", 2.0}})),
              "roughDiameter");
    EXPECT_EQ(machiningOptionFor("fF", none), "finishTool");
}

}  // namespace
}  // namespace qv
