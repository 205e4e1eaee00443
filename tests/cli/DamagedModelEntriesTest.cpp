// Every way a 3D model enters the program, is stored, shown or machined refuses a mesh with triangles
// left out, naming them: the reader, the import and the opened file, a stored model record, --machine-3d,
// --export-3d and --audit-cam of a project that holds one, a script's machining3d, the 3D machining window
// and the part window. No program is ever written for such a model.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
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

// What an entry says of the model: its refusal; empty when it took the model. Each entry checks itself that
// nothing was written or stored.
using Entry = std::function<std::string(const DamagedSolid&, const fs::path& folder)>;

const std::vector<std::pair<const char*, Entry>>& entries() {
    static const std::vector<std::pair<const char*, Entry>> all = {
        {"the reader", [](const DamagedSolid& solid, const fs::path&) {
             return thrownMessage([&] { STLFile::readModel(solid.bytes); });
         }},
        {"the import command", [](const DamagedSolid& solid, const fs::path&) {
             SessionFixture f;
             f.openBlank();
             writeAll(f.folder / "cube.stl", solid.bytes);
             const std::string before = f.session.project()->data();
             EXPECT_FALSE(importSTL(f.session, f.folder / "cube.stl").has_value());
             EXPECT_TRUE(f.platform.dialogs.shown.empty());  // no placement form
             EXPECT_EQ(f.session.project()->data(), before);
             return f.alertTexts().size() == 1 ? f.alertTexts().front() : std::string();
         }},
        {"the window's import on a worker", [](const DamagedSolid& solid, const fs::path&) {
             SessionFixture f;
             f.openBlank();
             writeAll(f.folder / "cube.stl", solid.bytes);
             ModelImports imports(f.session);
             imports.read(f.folder / "cube.stl");
             imports.waitForWorker();
             f.platform.mainThread.drain();
             EXPECT_TRUE(f.platform.dialogs.shown.empty());
             EXPECT_TRUE(models3D(*f.session.project()).empty());
             return f.alertTexts().size() == 1 ? f.alertTexts().front() : std::string();
         }},
        {"opening the file", [](const DamagedSolid& solid, const fs::path&) {
             SessionFixture f;
             f.openBlank();
             const std::string before = f.session.project()->data();
             const std::string refusal = thrownMessage([&] { f.openFile("cube.stl", solid.bytes); });
             EXPECT_EQ(f.session.project()->data(), before);
             return refusal;
         }},
        {"a stored model record", [](const DamagedSolid& solid, const fs::path&) {
             ReliefCache reliefs;
             Project project = Project::blank();
             const std::string before = project.data();
             const std::string refusal =
                 thrownMessage([&] { addModel3D(project, reliefs, "stl", "cube", solid.bytes, stlParams()); });
             EXPECT_EQ(project.data(), before);
             return refusal;
         }},
        {"--machine-3d", [](const DamagedSolid& solid, const fs::path& folder) {
             writeAll(folder / "cube.stl", solid.bytes);
             std::ostringstream output;
             ReliefCache reliefs;
             const std::string refusal = thrownMessage(
                 [&] { runMachine3D(folder / "cube.stl", folder / "out", false, reliefs, sampleTools(), output); });
             EXPECT_EQ(output.str(), "");
             EXPECT_FALSE(fs::exists(folder / "out.nc"));
             EXPECT_FALSE(fs::exists(folder / "out.cb"));
             return refusal;
         }},
        {"--export-3d", [](const DamagedSolid& solid, const fs::path& folder) {
             projectHolding(solid.bytes).save(folder / "cube.cb");
             std::ostringstream output;
             ReliefCache reliefs;
             const std::string refusal = thrownMessage([&] { runExport3D(folder / "cube.cb", folder / "cube.nc", reliefs, sampleTools(), output); });
             EXPECT_EQ(output.str(), "");
             EXPECT_FALSE(fs::exists(folder / "cube.nc"));
             return refusal;
         }},
        {"--audit-cam", [](const DamagedSolid& solid, const fs::path&) {
             Project project = projectHolding(solid.bytes);
             ReliefCache reliefs;
             std::ostringstream output;
             auditProject(project, CAMRunContext::capture(sampleTools()), reliefs, output);
             const std::string text = output.str();
             const std::string block = "BLOKADA | cube | ";
             EXPECT_EQ(text.find("OK | cube"), std::string::npos) << text;
             const std::size_t at = text.find(block);
             return at == std::string::npos ? std::string() : text.substr(at + block.size(), text.find('\n', at) - at - block.size());
         }},
        {"a script's machining3d", [](const DamagedSolid& solid, const fs::path&) {
             Project project = projectHolding(solid.bytes);
             const ScriptRun run = runScript("machining3d(1, { finishStepOver: 0.5 });", project);
             EXPECT_TRUE(machining3DComments(project, 1).empty());  // no settings kept for it
             const std::string error = run.error.value_or("");
             const std::string thrown = "Linia 1: Error: ";  // where the script stopped
             return error.starts_with(thrown) ? error.substr(thrown.size()) : error;
         }},
        {"the 3D machining window", [](const DamagedSolid& solid, const fs::path&) {
             SessionFixture f;
             f.session.setProject(std::make_unique<Project>(projectHolding(solid.bytes)));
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
             EXPECT_TRUE(toolpaths.empty());
             const std::string warning = "\u26A0\uFE0E ";
             const std::string& info = controller.info();
             return info.starts_with(warning) ? info.substr(warning.size()) : std::string();
         }},
        {"the part window", [](const DamagedSolid& solid, const fs::path&) {
             Project project = projectHolding(solid.bytes);
             ReliefCache reliefs;
             return thrownMessage([&] { partHeightmap(project, reliefs, unsetStockThickness, 20000); });
         }},
    };
    return all;
}

// The refusal each entry gives: the reader's, with the model's name where a project names its models,
// and the call's name in a script.
std::string expectedRefusal(const std::string& entry, const std::string& refusal) {
    if (entry == "--export-3d" || entry == "the part window") return "Model 3D „cube”: " + refusal;
    if (entry == "a script's machining3d") return "machining3d: argument „id” = 1 — " + refusal;
    return refusal;
}

TEST(DamagedModels, EveryEntryRefusesAMeshWithTrianglesLeftOut) {
    const std::vector<DamagedSolid> solids = damagedSolids();
    ASSERT_EQ(solids.size(), 6u * 7u + 3u * 3u + 2u);
    for (const auto& [entry, refusalOf] : entries())
        for (const DamagedSolid& solid : solids) {
            SCOPED_TRACE(std::string(entry) + ": " + solid.what);
            TempFolder folder;
            EXPECT_EQ(refusalOf(solid, folder.path()), expectedRefusal(entry, solid.refusal));
        }
}

// The same entries take a closed solid whole and an open surface (a relief exported without walls or
// bottom): only triangles that do not read are refused.
TEST(DamagedModels, UndamagedSolidsAndOpenSurfacesAreTaken) {
    std::vector<Tri3> roof;  // an open surface: a shallow pyramid over 20 × 20 mm, no walls, no bottom
    const V apex(10, 10, 3);
    const V corners[] = {V(0, 0, 0), V(20, 0, 0), V(20, 20, 0), V(0, 20, 0)};
    for (int k = 0; k < 4; ++k) roof.push_back({corners[k], corners[(k + 1) % 4], apex});
    const std::pair<std::string, std::size_t> models[] = {{STLFile::binary(closedCube()), 12},
                                                          {asciiSolid(facetLines(closedCube())), 12},
                                                          {asciiSolid(facetLines(roof)), 4}};
    for (const auto& [bytes, triangles] : models) {
        SCOPED_TRACE(triangles);
        EXPECT_EQ(STLFile::readModel(bytes).size(), triangles);
        ReliefCache reliefs;
        Project project = projectHolding(bytes);
        EXPECT_NO_THROW(reliefs.relief(models3D(project).at(0)));
        EXPECT_NO_THROW(partHeightmap(project, reliefs, unsetStockThickness, 20000));
    }
    // The open surface machined: a project holding it passes the audit, and as a file given on the command
    // line it is machined headless. (A closed cube seen from above is flat: it needs no roughing.)
    ReliefCache reliefs;
    Project project = projectHolding(asciiSolid(facetLines(roof)));
    std::ostringstream audit;
    auditProject(project, CAMRunContext::capture(sampleTools()), reliefs, audit);
    EXPECT_NE(audit.str().find("OK | cube | "), std::string::npos) << audit.str();
    EXPECT_EQ(audit.str().find("BLOKADA"), std::string::npos) << audit.str();
    TempFolder folder;
    writeAll(folder / "roof.stl", asciiSolid(facetLines(roof)));
    std::ostringstream output;
    EXPECT_EQ(runMachine3D(folder / "roof.stl", folder / "out", false, reliefs, sampleTools(), output), 0);
    EXPECT_TRUE(fs::exists(folder / "out.nc"));
}

}  // namespace
}  // namespace qv::test
