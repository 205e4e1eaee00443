// Every way a 3D model enters the program, is stored, shown or machined refuses a mesh with triangles
// left out, naming them, and a mesh with a hole a cutter coming down would go through, naming where: the
// reader, the import and the opened file, a stored model record, --machine-3d, --export-3d and --audit-cam
// of a project that holds one, a script's machining3d, the 3D machining window and the part window. No
// program is ever written for such a model.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "TestSupport.h"
#include "app/Machining3DController.h"
#include "app/Machining3DTestSupport.h"
#include "app/ModelImport.h"
#include "app/SessionTestSupport.h"
#include "cli/AuditMode.h"
#include "cli/Machining3DModes.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/WorkerPool.h"
#include "scripting/ScriptTestSupport.h"
#include "threed/DamagedSolids.h"
#include "threed/ExtrudeFeature.h"
#include "threed/Machining3DSettings.h"
#include "threed/Models3D.h"
#include "threed/PartHeightmap.h"
#include "threed/ReliefCache.h"
#include "threed/STLFile.h"
#include "threed/StockSetup.h"
#include "tools/ToolLibrary.h"
#include "tools/selftest/SampleTools.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// A project holding the model "cube" as a project saved before would: its record written as the import
// writes one (a 0.5 mm grid), with the file's bytes as they are, beside an outline the part window shows.
Project projectHolding(const std::string& bytes) {
    Project project = Project::blank();
    addExtrude(project, "part", "outline", 0, {project.addRect(V(-5, -5), 40, 40)});
    const std::string text = "Quorvane.Model3D.v1 id=1;kind=stl;name=cube;cell=0.5;scale=1;top=0;up=Z;x=0;y=0;data=" +
                             encodedModelData(bytes);
    xmlAddChild(project.root(), xmlNewDocComment(project.xml(), reinterpret_cast<const xmlChar*>(text.c_str())));
    project.setChanged(true);
    project.reload();
    return project;
}

// Where a model is refused: by the reader (before any form), by its grid (the mesh placed on the stock:
// after the placement form) or nowhere.
enum class Refused { byReader, byGrid, never };

Refused refusedBy(const DamagedSolid& solid) { return solid.byGrid ? Refused::byGrid : Refused::byReader; }

// What an entry says of the model's bytes: its refusal; empty when it took the model. Each entry checks
// itself that nothing was written or stored for a refused model, and that a model it took was stored or
// machined.
using Entry = std::function<std::string(const std::string& bytes, Refused, const fs::path& folder)>;

// The one alert of a fixture, or nothing.
std::string onlyAlert(const SessionFixture& f) { return f.alertTexts().size() == 1 ? f.alertTexts().front() : std::string(); }

const std::vector<std::pair<const char*, Entry>>& entries() {
    static const std::vector<std::pair<const char*, Entry>> all = {
        {"the reader", [](const std::string& bytes, Refused, const fs::path&) {
             return thrownMessage([&] { STLFile::readModel(bytes); });
         }},
        {"the import command", [](const std::string& bytes, Refused refused, const fs::path&) {
             SessionFixture f;
             f.openBlank();
             writeAll(f.folder / "cube.stl", bytes);
             f.platform.dialogs.answers.push_back(ModelDialogAnswer{});  // the placement form as it comes
             const std::string before = f.session.project()->data();
             EXPECT_EQ(importSTL(f.session, f.folder / "cube.stl").has_value(), refused == Refused::never);
             EXPECT_EQ(f.platform.dialogs.shown.size(), refused == Refused::byReader ? 0u : 1u);  // no form for a file that does not read
             EXPECT_EQ(f.session.project()->data() == before, refused != Refused::never);
             return onlyAlert(f);
         }},
        {"the window's import on a worker", [](const std::string& bytes, Refused refused, const fs::path&) {
             SessionFixture f;
             f.openBlank();
             writeAll(f.folder / "cube.stl", bytes);
             f.platform.dialogs.answers.push_back(ModelDialogAnswer{});
             ModelImports imports(f.session);
             imports.read(f.folder / "cube.stl");
             imports.waitForWorker();
             f.platform.mainThread.drain();  // the form, then the grid built on the worker
             imports.waitForWorker();
             f.platform.mainThread.drain();  // the edit
             EXPECT_EQ(f.platform.dialogs.shown.size(), refused == Refused::byReader ? 0u : 1u);
             EXPECT_EQ(models3D(*f.session.project()).size(), refused == Refused::never ? 1u : 0u);
             return onlyAlert(f);
         }},
        {"opening the file", [](const std::string& bytes, Refused refused, const fs::path&) {
             SessionFixture f;
             f.openBlank();
             const std::string before = f.session.project()->data();
             f.platform.dialogs.answers.push_back(ModelDialogAnswer{});
             const std::string refusal = thrownMessage([&] { f.openFile("cube.stl", bytes); });
             if (refused == Refused::byReader) {
                 EXPECT_EQ(f.session.project()->data(), before);
                 return refusal;
             }
             EXPECT_EQ(refusal, "");
             f.platform.mainThread.drain();  // the import the opened file starts
             EXPECT_EQ(models3D(*f.session.project()).size(), refused == Refused::never ? 1u : 0u);
             return onlyAlert(f);
         }},
        {"a stored model record", [](const std::string& bytes, Refused refused, const fs::path&) {
             ReliefCache reliefs;
             Project project = Project::blank();
             const std::string before = project.data();
             const std::string refusal = thrownMessage([&] { addModel3D(project, reliefs, "stl", "cube", bytes, stlParams()); });
             EXPECT_EQ(project.data() == before, refused != Refused::never);
             return refusal;
         }},
        {"--machine-3d", [](const std::string& bytes, Refused refused, const fs::path& folder) {
             writeAll(folder / "cube.stl", bytes);
             std::ostringstream output;
             ReliefCache reliefs;
             const std::string refusal = thrownMessage(
                 [&] { runMachine3D(folder / "cube.stl", folder / "out", false, reliefs, sampleTools(), output); });
             EXPECT_EQ(output.str().empty(), refused != Refused::never);
             EXPECT_EQ(fs::exists(folder / "out.nc"), refused == Refused::never);
             EXPECT_EQ(fs::exists(folder / "out.cb"), refused == Refused::never);
             return refusal;
         }},
        {"--export-3d", [](const std::string& bytes, Refused refused, const fs::path& folder) {
             projectHolding(bytes).save(folder / "cube.cb");
             std::ostringstream output;
             ReliefCache reliefs;
             const std::string refusal = thrownMessage([&] { runExport3D(folder / "cube.cb", folder / "cube.nc", reliefs, sampleTools(), output); });
             EXPECT_EQ(output.str().empty(), refused != Refused::never);
             EXPECT_EQ(fs::exists(folder / "cube.nc"), refused == Refused::never);
             return refusal;
         }},
        {"--audit-cam", [](const std::string& bytes, Refused refused, const fs::path&) {
             Project project = projectHolding(bytes);
             ReliefCache reliefs;
             std::ostringstream output;
             auditProject(project, CAMRunContext::capture(sampleTools()), reliefs, output);
             const std::string text = output.str();
             const std::string block = "BLOKADA | cube | ";
             EXPECT_EQ(text.find("OK | cube") == std::string::npos, refused != Refused::never) << text;
             const std::size_t at = text.find(block);
             return at == std::string::npos ? std::string() : text.substr(at + block.size(), text.find('\n', at) - at - block.size());
         }},
        {"a script's machining3d", [](const std::string& bytes, Refused refused, const fs::path&) {
             Project project = projectHolding(bytes);
             const ScriptRun run = runScript("machining3d(1, { finishStepOver: 0.5 });", project);
             EXPECT_EQ(machining3DComments(project, 1).empty(), refused != Refused::never);  // settings kept only when machined
             const std::string error = run.error.value_or("");
             const std::string thrown = "Linia 1: Error: ";  // where the script stopped
             return error.starts_with(thrown) ? error.substr(thrown.size()) : error;
         }},
        {"the 3D machining window", [](const std::string& bytes, Refused refused, const fs::path&) {
             SessionFixture f;
             f.session.setProject(std::make_unique<Project>(projectHolding(bytes)));
             f.session.update();
             ReliefCache reliefs;
             ToolLibrary tools{f.folder / "narzedzia.json"};
             WorkerPool pool{1};
             Machining3DController controller(f.session, pool, &reliefs, &tools);
             std::vector<std::vector<Move>> toolpaths;
             controller.toolpath = [&](std::vector<Move> moves) { toolpaths.push_back(std::move(moves)); };
             controller.reloadModels(1);
             EXPECT_TRUE(settleWorkers(pool, f.platform.mainThread, &reliefs));
             controller.form.thickness = "40";
             controller.generate();
             EXPECT_TRUE(settleWorkers(pool, f.platform.mainThread, &reliefs));
             EXPECT_EQ(toolpaths.empty(), refused != Refused::never);
             const std::string warning = "\u26A0\uFE0E ";
             const std::string& info = controller.info();
             return info.starts_with(warning) ? info.substr(warning.size()) : std::string();
         }},
        {"the part window", [](const std::string& bytes, Refused, const fs::path&) {
             Project project = projectHolding(bytes);
             ReliefCache reliefs;
             return thrownMessage([&] { partHeightmap(project, reliefs, unsetStockThickness, 20000); });
         }},
    };
    return all;
}

// The refusal each entry gives: the model's, with the model's name where a project names its models, and
// the call's name in a script; the reader alone takes a mesh whose grid refuses it.
std::string expectedRefusal(const std::string& entry, const DamagedSolid& solid) {
    if (entry == "the reader" && solid.byGrid) return "";
    if (entry == "--export-3d" || entry == "the part window") return "Model 3D „cube”: " + solid.refusal;
    if (entry == "a script's machining3d") return "machining3d: argument „id” = 1 — " + solid.refusal;
    return solid.refusal;
}

// Every damage at every place a facet begins, and every hole a cutter coming down would go through, is
// refused by every entry.
TEST(DamagedModels, EveryEntryRefusesAMeshWithTrianglesLeftOutOrAHole) {
    std::vector<DamagedSolid> solids = damagedSolids();
    ASSERT_EQ(solids.size(), 8u * 7u + 3u * 3u + 2u);
    const std::vector<DamagedSolid> holed = holedSolids();
    solids.insert(solids.end(), holed.begin(), holed.end());
    for (const auto& [entry, refusalOf] : entries())
        for (const DamagedSolid& solid : solids) {
            SCOPED_TRACE(std::string(entry) + ": " + solid.what);
            TempFolder folder;
            EXPECT_EQ(refusalOf(solid.bytes, refusedBy(solid), folder.path()), expectedRefusal(entry, solid));
        }
}

// The same entries take a closed solid whole, an open surface (a relief exported without walls or
// bottom) and the step with a facet without area where no cutter coming down sees a hole, or with an
// extra one: only triangles that do not read and holes the cutter would go through are refused. A facet
// without area changes nothing the cutter meets: the grid of each, which every entry machines, is the
// clean step's, and so is the program.
TEST(DamagedModels, UndamagedSolidsAndOpenSurfacesAreTaken) {
    std::vector<Tri3> roof;  // an open surface: a shallow pyramid over 20 × 20 mm, no walls, no bottom
    const V apex(10, 10, 3);
    const V corners[] = {V(0, 0, 0), V(20, 0, 0), V(20, 20, 0), V(0, 20, 0)};
    for (int k = 0; k < 4; ++k) roof.push_back({corners[k], corners[(k + 1) % 4], apex});
    const std::vector<std::pair<std::string, std::string>> whole = solidsTakenWhole();
    ASSERT_EQ(whole.size(), 12u);
    const std::string clean = STLFile::binary(step());
    const std::pair<std::string, std::string> models[] = {
        {"binary step", clean}, {"roof", asciiSolid(facetLines(roof))}, whole[2], whole[11]};
    // --machine-3d grids every model as finely as its cells allow: run below for two of them.
    for (const auto& [entry, refusalOf] : entries())
        for (const auto& [what, bytes] : models) {
            if (std::string_view(entry) == "--machine-3d") continue;
            SCOPED_TRACE(std::string(entry) + ": " + what);
            TempFolder folder;
            EXPECT_EQ(refusalOf(bytes, Refused::never, folder.path()), "");
        }
    for (const std::string& bytes : {asciiSolid(facetLines(roof)), whole[0].second}) {
        TempFolder folder;
        std::ostringstream output;
        ReliefCache reliefs;
        writeAll(folder / "model.stl", bytes);
        EXPECT_EQ(runMachine3D(folder / "model.stl", folder / "out", false, reliefs, sampleTools(), output), 0);
        EXPECT_TRUE(fs::exists(folder / "out.nc"));
    }
    const auto grid = [](const std::string& bytes) {
        return ReliefCache::build(
                   ReliefModel::make(1, "stl", "cube", stlParams({{"cell", "0.5"}}), std::make_shared<const std::string>(bytes)))
            .z;
    };
    for (const auto& [what, bytes] : whole) {
        SCOPED_TRACE(what);
        EXPECT_EQ(grid(bytes), grid(clean));
    }
    // The program --export-3d writes of a project holding one.
    const auto program = [](const std::string& bytes) {
        TempFolder folder;
        projectHolding(bytes).save(folder / "cube.cb");
        ReliefCache reliefs;
        std::ostringstream output;
        EXPECT_EQ(runExport3D(folder / "cube.cb", folder / "cube.nc", reliefs, sampleTools(), output), 0);
        return readAll(folder / "cube.nc");
    };
    const std::string cleanProgram = program(clean);
    EXPECT_NE(cleanProgram.find("G1"), std::string::npos);
    EXPECT_EQ(program(whole[4].second), cleanProgram);
}

}  // namespace
}  // namespace qv::test
