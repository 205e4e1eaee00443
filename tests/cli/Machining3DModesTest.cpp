// --export-3d and --machine-3d on a small stepped model, in process and as separate processes, with
// LinuxCNC's rs274 and xmllint reading what --machine-3d writes (skipped, loudly, when either is missing).
#include "cli/Machining3DModes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string_view>

#include "TestSupport.h"
#include "cli/AuditMode.h"
#include "camsetup/ToolPlan.h"
#include "document/NcNumber.h"
#include "document/Project.h"
#include "document/UnopenableProject.h"
#include "nc/StockHeightmap.h"
#include "nc/Rs274.h"
#include "document/Model3DMarker.h"
#include "threed/Machining3D.h"
#include "threed/Machining3DSettings.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"
#include "threed/STLFile.h"
#include "threed/DamagedSolids.h"
#include "threed/ThreeDTestSupport.h"

namespace qv {
namespace {

// A 10 × 10 × 1 mm plate under a 4 × 4 × 3 mm block: the block's top is Z 0, the plate's −3.
std::string smallStep() {
    std::vector<Tri3> mesh = test::box(V(0, 0, 0), V(10, 10, 1));
    const std::vector<Tri3> block = test::box(V(3, 3, 1), V(7, 7, 4));
    mesh.insert(mesh.end(), block.begin(), block.end());
    return STLFile::binary(mesh);
}

// The programs of a stored model with its stored settings.
std::vector<NCProgram> programsOf(Project& project, const ReliefModel& model) {
    return Machining3D::generate(ReliefCache::build(model), machining3D(project, model.id), model.name);
}

TEST(Machine3D, ModelKindNameAndParametersFromTheFileName) {
    struct Case {
        const char* file;
        const char* kind;
        const char* name;
        const char* widthOrScale;
    };
    for (const Case& k : {Case{"Logo.PNG", "image", "Logo", "80"}, Case{"/a/part.STL", "stl", "part", "1"},
                          Case{"a.b.stl", "stl", "a.b", "1"}, Case{"relief", "image", "relief", "80"}}) {
        const ModelImport m = modelImport(k.file);
        EXPECT_EQ(m.kind, k.kind) << k.file;
        EXPECT_EQ(m.name, k.name) << k.file;
        EXPECT_EQ(m.params.at(m.kind == "stl" ? "scale" : "width"), k.widthOrScale) << k.file;
    }
    EXPECT_EQ(modelImport("Logo.PNG").params,
              (std::map<std::string, std::string>{{"width", "80"}, {"depth", "4"}, {"invert", "0"}, {"smooth", "1"},
                                                  {"x", "0"}, {"y", "0"}, {"top", "0"}}));
}

TEST(Machine3D, ProgramLinesRoundOrTruncateMinutes) {
    NCProgram program;
    program.text = "(a)\n\nG0 X1\n";
    program.toolNumber = 8;
    program.toolDiameter = 3;
    program.toolProfile = "BallNose";
    program.moves = {Move{V(0, 0, 0), true, {}, {}}, Move{V(8700, 0, 0), true, {}, {}}};  // 2.9 minutes at the rapid rate
    EXPECT_EQ(export3DLine("Kopuła", program), "Kopuła: BallNose D3 T8 — 2 ruchy, ok. 3 min");
    EXPECT_EQ(machine3DLine(program), "BallNose D3: 2 ruchy, 2 linie, ok. 2 min");
    EXPECT_EQ(export3DLine("m", NCProgram{}), "m:  D0 T0 — 0 ruchów, ok. 0 min");
}

TEST(Machine3D, MachinesAnStlAndWritesItsProjectAndProgram) {
    test::TempFolder dir;
    test::writeAll(dir / "step.stl", smallStep());
    std::ostringstream output;
    ReliefCache reliefs;
    ASSERT_EQ(runMachine3D(dir / "step.stl", dir / "out", false, reliefs, sampleTools(), output), 0);
    const std::regex lines(
        "Model step: [0-9]+×[0-9]+ komórek [0-9.]+ mm, Z -3…0, budowa [0-9.]+ s\n"
        "EndMill D6: [0-9]+ ruch(y|ów)?, [0-9]+ lini(a|e|i), ok\\. [0-9]+ min\n"
        "BallNose D3: [0-9]+ ruch(y|ów)?, [0-9]+ lini(a|e|i), ok\\. [0-9]+ min\n"
        "Ścieżki: [0-9.]+ s\n"
        "Symulacja [0-9.]+ s: podcięcie [0-9.]+ mm, zostało średnio [0-9.]+ / maks\\. [0-9.]+ mm, G0 w materiale: 0\n"
        "Zapisano: .*/out\\.nc, .*/out\\.cb\n");
    EXPECT_TRUE(std::regex_match(output.str(), lines)) << output.str();

    Project project(Project::readFile(dir / "out.cb"));
    const std::vector<ReliefModel> models = models3D(project);
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0].name, "step");
    EXPECT_EQ(models[0].kind, "stl");
    EXPECT_EQ(machining3D(project, models[0].id), Machining3DSettings());
    EXPECT_EQ(test::readAll(dir / "out.nc"), ToolPlan::combine(programsOf(project, models[0])).text);
}

// A model with triangles the reader left out is refused naming them, never machined through the hole they
// leave; a file cut off is refused; nothing is written either way.
TEST(Machine3D, RefusesAModelWithTrianglesLeftOut) {
    test::TempFolder dir;
    std::vector<Tri3> mesh = STLFile::parse(smallStep());
    std::vector<Tri3> withNaN = mesh;
    withNaN.push_back({V(0, 0, 0), V(NAN, 1, 0), V(0, 1, 0)});
    // The same mesh as text, with one vertex of one facet missing.
    std::string text = "solid step\n";
    for (const Tri3& t : mesh) {
        text += "facet normal 0 0 1\nouter loop\n";
        for (const V* v : {&t.a, &t.b, &t.c})
            if (v != &mesh[5].b) text += "vertex " + ncNumber(v->x) + " " + ncNumber(v->y) + " " + ncNumber(v->z) + "\n";
        text += "endloop\nendfacet\n";
    }
    const std::string cut = text.substr(0, text.find("facet normal", text.size() / 2));
    const std::string binary = STLFile::binary(withNaN);
    struct Case {
        const char* file;
        std::string data;
        std::string refusal;
    };
    const Case cases[] = {
        {"binary.stl", binary, test::binaryRefusal(1, 25, "współrzędna, która nie jest liczbą skończoną")},
        {"text.stl", text + "endsolid step\n", test::textRefusal(1, 41, "liczba wierzchołków 2 zamiast 3")},
        {"cut.stl", cut, "Plik STL kończy się przedwcześnie: brak „endsolid” na końcu."},
        {"short.stl", binary.substr(0, binary.size() - 50),
         "Plik STL kończy się przedwcześnie: liczba trójkątów w nagłówku: 25 (1334 B), rozmiar pliku: 1284 B."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        test::writeAll(dir / c.file, c.data);
        std::ostringstream output;
        ReliefCache reliefs;
        EXPECT_EQ(test::thrownMessage([&] { runMachine3D(dir / c.file, dir / "out", false, reliefs, sampleTools(), output); }),
                  c.refusal);
        EXPECT_EQ(output.str(), "");
        EXPECT_FALSE(std::filesystem::exists(dir / "out.cb"));
        EXPECT_FALSE(std::filesystem::exists(dir / "out.nc"));
    }
}

TEST(Machine3D, RefusesAModelFileAbove40MBBeforeReadingIt) {
    test::TempFolder dir;
    { std::ofstream(dir / "big.stl").put('x'); }
    std::filesystem::resize_file(dir / "big.stl", 40'000'001);
    std::ostringstream output;
    ReliefCache reliefs;
    EXPECT_EQ(
        test::thrownMessage([&] { runMachine3D(dir / "big.stl", dir / "out", false, reliefs, sampleTools(), output); }),
        "Plik modelu jest większy niż 40 MB.");
    EXPECT_EQ(output.str(), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "out.cb"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.nc"));
}

// Two triangles with their corners in a line each: a box of 6 × 6 mm seen from above, but no surface.
TEST(Machine3D, RefusesAModelWithoutAreaAndWritesNothing) {
    test::TempFolder dir;
    const std::vector<Tri3> lines = {{V(0, 0, 0), V(6, 6, 0), V(3, 3, 0)}, {V(0, 6, -1), V(6, 0, -1), V(3, 3, -1)}};
    test::writeAll(dir / "płaski.stl", STLFile::binary(lines));
    std::ostringstream output;
    ReliefCache reliefs;
    EXPECT_EQ(test::thrownMessage([&] {
                  runMachine3D(dir / "płaski.stl", dir / "out", false, reliefs, sampleTools(), output);
              }),
              "Model nie ma powierzchni.");
    EXPECT_FALSE(std::filesystem::exists(dir / "out.cb"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.nc"));
}

// A model just under the coordinate limit whose grid, which the cutter follows, reaches past it: the
// message says how far the placed model reaches, not only what the limit is.
TEST(Machine3D, AModelPastTheCoordinateLimitSaysHowFarItReaches) {
    test::TempFolder dir;
    test::writeAll(dir / "długi.stl", STLFile::binary(test::box(V(0, 0, 0), V(9'999'999, 10, 5))));
    std::ostringstream output;
    ReliefCache reliefs;
    const std::string message = test::thrownMessage(
        [&] { runMachine3D(dir / "długi.stl", dir / "out", false, reliefs, sampleTools(), output); });
    const std::string start = "Umieszczony model z obszarem pracy frezu sięga X ";
    const std::string end = " mm. Współrzędne i wymiary muszą być mniejsze niż 10 000 000 mm.";
    ASSERT_TRUE(message.starts_with(start) && message.ends_with(end)) << message;
    std::string reach = message.substr(start.size(), message.size() - start.size() - end.size());
    std::replace(reach.begin(), reach.end(), ',', '.');
    EXPECT_GE(std::stod(reach), 10'000'000) << message;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.cb"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.nc"));
}

// Models the job cannot take: a 10 × 8 × 3 mm box with one corner raised to 7802 mm (the stock under it
// would be 7.8 m thick), and one with a corner moved to Y −524,288 mm in every facet that holds it, so the
// box stays closed (a grid of 5 × 261,615 cells whose finishing rows alone give over 2,000,000 moves). Every headless entry refuses each before any pass
// runs: --machine-3d writes nothing and prints no program, --export-3d writes nothing, and the export
// check and the audit name the model with the reason, having reported no progress.
TEST(Machine3D, AModelTheJobCannotTakeIsRefusedByEveryEntryBeforeAnyPass) {
    test::TempFolder dir;
    std::vector<Tri3> deep = test::box(V(0, 0, 0), V(10, 8, 3)), far = deep;
    deep[0].a.z = 7802;
    for (Tri3& t : far)
        for (V* corner : {&t.a, &t.b, &t.c})
            if (*corner == V(0, 0, 0)) corner->y = -524287.9;
    const struct {
        const char* name;
        std::vector<Tri3> mesh;
        std::string start, end;
    } cases[] = {
        {"głęboki", deep, "Materiał pod modelem musiałby mieć ", ", a grubość materiału musi wynosić od 0 do 1000 mm."},
        {"daleki", far, "Obróbka wykańczająca przekroczyłaby limit 2 milionów ruchów (rzędów: ", ") — zwiększ krok boczny."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReliefCache reliefs;
        const std::filesystem::path model = dir / (std::string(c.name) + ".stl");
        test::writeAll(model, STLFile::binary(c.mesh));
        std::ostringstream output;
        const std::string message =
            test::thrownMessage([&] { runMachine3D(model, dir / "out", false, reliefs, sampleTools(), output); });
        EXPECT_TRUE(message.starts_with(c.start) && message.ends_with(c.end)) << message;
        EXPECT_EQ(output.str().find("Ścieżki"), std::string::npos) << output.str();
        EXPECT_FALSE(std::filesystem::exists(dir / "out.cb"));
        EXPECT_FALSE(std::filesystem::exists(dir / "out.nc"));

        Project project = Project::blank();
        addModel3D(project, reliefs, "stl", c.name, STLFile::binary(c.mesh), test::stlParams());
        project.save(dir / "project.cb");
        EXPECT_EQ(test::thrownMessage([&] { runExport3D(dir / "project.cb", dir / "project.nc", reliefs, sampleTools(), output); }),
                  "Model 3D „" + std::string(c.name) + "”: " + message);
        EXPECT_FALSE(std::filesystem::exists(dir / "project.nc"));

        std::atomic<int> reports{0};
        CAMRunContext context = CAMRunContext::capture(sampleTools());
        context.control.progress = [&](double, std::string_view) { ++reports; };
        const Export3DCheck check = checkExport3D(project, reliefs, context.tools, context.control);
        ASSERT_EQ(check.items.size(), 1u);
        EXPECT_EQ(check.items[0].reason, message);
        std::ostringstream audit;
        auditProject(project, context, reliefs, audit);
        EXPECT_NE(audit.str().find("BLOKADA | " + std::string(c.name) + " | " + message + "\n"), std::string::npos)
            << audit.str();
        EXPECT_EQ(reports, 0);
    }
}

// The end of the run: a simulation with rapids through material fails it, and the project and the
// program are written both or neither.
TEST(Machine3D, SavesProjectAndProgramBothOrNeither) {
    test::TempFolder dir;
    ReliefCache reliefs;
    Project project = Project::blank();
    const std::int64_t id = addModel3D(project, reliefs, "stl", "schodek", smallStep(), test::stlParams());
    setMachining3D(project, Machining3DSettings(), id);
    const std::vector<NCProgram> programs = programsOf(project, models3D(project)[0]);
    ASSERT_EQ(programs.size(), 2u);
    StockHeightmap clean(0, 0, 10, 10, 0, -4);
    StockHeightmap rapids = clean;
    rapids.rapidsInMaterial = 3;
    std::vector<NCProgram> clashing = programs;
    clashing[1].toolNumber = clashing[0].toolNumber;  // one tool number, two diameters: no combination
    std::filesystem::create_directories(dir / "folder.nc" / "inside");
    struct Case {
        const char* what;
        const std::vector<NCProgram>& programs;
        const StockHeightmap& stock;
        std::filesystem::path out;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"rapids through material", programs, rapids, dir / "a", "Symulacja znalazła przejazdy G0 w materiale: 3."},
        {"programs that do not combine", clashing, clean, dir / "b", ""},
        {"a program file that cannot be written", programs, clean, dir / "folder", ""},
    };
    for (const Case& c : cases) {
        const std::string message = test::thrownMessage([&] { saveMachined3D(project, c.programs, c.stock, c.out); });
        EXPECT_NE(message, "") << c.what;
        if (!c.message.empty()) {
            EXPECT_EQ(message, c.message) << c.what;
        }
        EXPECT_FALSE(std::filesystem::exists(c.out.string() + ".cb")) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "a.nc"));
    EXPECT_FALSE(std::filesystem::exists(dir / "b.nc"));

    // Saved twice: both files are replaced together and the earlier project is kept as ".bak".
    saveMachined3D(project, programs, clean, dir / "c");
    saveMachined3D(project, {programs[1]}, clean, dir / "c");
    EXPECT_EQ(test::readAll(dir / "c.nc"), programs[1].text);
    EXPECT_EQ(test::readAll(dir / "c.cb.bak"), test::readAll(dir / "c.cb"));

    // A project that could not be opened again: neither file changes, nor the backup.
    const std::string cb = test::readAll(dir / "c.cb"), nc = test::readAll(dir / "c.nc");
    const test::SmallFileSizeLimit limit(300);
    const std::string message = test::thrownMessage([&] { saveMachined3D(project, programs, clean, dir / "c"); });
    EXPECT_TRUE(message.ends_with(" MB: nie zapisano go, bo nie dałoby się go ponownie otworzyć.")) << message;
    EXPECT_EQ(test::readAll(dir / "c.cb"), cb);
    EXPECT_EQ(test::readAll(dir / "c.cb.bak"), cb);
    EXPECT_EQ(test::readAll(dir / "c.nc"), nc);
}

TEST(Export3D, RefusesStoredSettingsThatWouldWriteS0OrF0) {
    test::TempFolder dir;
    ReliefCache reliefs;
    struct Case {
        const char* what;
        void (*change)(Machining3DSettings&);
        std::string key, stored, rule;  // the record's key, its text as written, the rule broken
    };
    const std::vector<Case> cases = {
        {"rough spindle", [](Machining3DSettings& s) { s.roughSpindle = 1e-9; }, "rS", "0",
         "Zgrubna, obroty: 0 obr/min — dozwolone od 1 obr/min."},
        {"finish feed", [](Machining3DSettings& s) { s.finishFeed = 1e-9; }, "fF", "0",
         "Wykańczająca, posuw: 0 mm/min — dozwolone od 0,002 mm/min."},
        {"finish plunge", [](Machining3DSettings& s) { s.finishPlunge = 0.001; }, "fPl", "0.001",
         "Wykańczająca, posuw wejścia: 0,001 mm/min — dozwolone od 0,002 mm/min."},
    };
    for (const Case& c : cases) {
        Project project = Project::blank();
        Machining3DSettings settings;
        c.change(settings);
        setMachining3D(project, settings, addModel3D(project, reliefs, "stl", "schodek", smallStep(), test::stlParams()));
        project.save(dir / "p.cb");
        std::ostringstream output;
        EXPECT_EQ(test::thrownMessage([&] { runExport3D(dir / "p.cb", dir / "p.nc", reliefs, sampleTools(), output); }),
                  "Model 3D „schodek”: " + Model3DMarker::fieldRefusal(Model3DMarker::machining, c.key, c.stored, c.rule))
            << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir / "p.nc")) << c.what;
    }
}

// A stored record is machined as stored or not at all: a value that does not read is refused with its key
// (never replaced by the default), one that G-code would write as 0 with its field's rule, and no program
// is written.
TEST(Export3D, RefusesStoredValuesThatDoNotReadOrPrintAsZero) {
    test::TempFolder dir;
    ReliefCache reliefs;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"rS=nan", "Nieprawidłowa liczba rS: nan."},
        {"rS=1e308", "Nieprawidłowa liczba rS: 1e308."},
        {"fD=x", "Nieprawidłowa liczba fD: x."},
        {"fBall=true", "Nieprawidłowe pole logiczne fBall."},
        {"dir=Q", "Nieprawidłowy wybór dir: „Q” (dozwolone: X, Y, XY)."},
        {"clear=0.000001",
         "Obróbka 3D, wysokość bezpieczna: 0,000001 mm — dozwolone od 0,003 mm do mniej niż 500 mm."},
        {"clear=0.0029", "Obróbka 3D, wysokość bezpieczna: 0,0029 mm — dozwolone od 0,003 mm do mniej niż 500 mm."},
        {"down=0.0029", "Zgrubna, zejście na warstwę: 0,0029 mm — dozwolone od 0,003 mm do mniej niż 100 mm."},
        {"rOver=0.001", "Zgrubna, krok boczny: 0,001 mm — dozwolone od 0,003 mm do średnicy frezu (6 mm)."},
        {"fOver=0.0029", "Wykańczająca, krok boczny: 0,0029 mm — dozwolone od 0,003 mm do średnicy frezu (3 mm)."},
    };
    for (const auto& [body, reason] : cases) {
        // A value that does not read names its key in the reason; one that reads is named with the rule.
        const std::string key = body.substr(0, body.find('=')), value = body.substr(body.find('=') + 1);
        const std::string message = reason.starts_with("Nieprawidłow")
                                        ? Model3DMarker::recordRefusal(Model3DMarker::machining, reason)
                                        : Model3DMarker::fieldRefusal(Model3DMarker::machining, key, value, reason);
        Project project = Project::blank();
        const std::int64_t id = addModel3D(project, reliefs, "stl", "schodek", smallStep(), test::stlParams());
        test::appendRootComment(project, test::settingsRecord(id, body));
        project.save(dir / "p.cb");
        std::ostringstream output;
        EXPECT_EQ(test::thrownMessage([&] { runExport3D(dir / "p.cb", dir / "p.nc", reliefs, sampleTools(), output); }),
                  "Model 3D „schodek”: " + message)
            << body;
        EXPECT_FALSE(std::filesystem::exists(dir / "p.nc")) << body;
    }
}

// One settings record per model, one value per key: a second record (that would change the step-over) and
// a key given twice are refused by name as separate processes, never ignored nor read with the last value.
TEST(Export3D, ASecondSettingsRecordOrAKeyGivenTwiceIsRefused) {
    test::TempFolder dir;
    ReliefCache reliefs;
    const std::string record = machining3DComment(Machining3DSettings{}, 1);
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{record, test::settingsRecord(1, "fOver=1.5")}, Model3DMarker::repeatedRecordMessage("model", "1")},
        {{record + ";allow=0.5"}, Model3DMarker::repeatedKeyMessage(Model3DMarker::machining, "allow")},
        {{record + ";fOver=1.5"}, Model3DMarker::repeatedKeyMessage(Model3DMarker::machining, "fOver")},
    };
    for (const auto& [records, message] : cases) {
        Project project = Project::blank();
        addModel3D(project, reliefs, "stl", "schodek", smallStep(), test::stlParams());
        for (const std::string& text : records) test::appendRootComment(project, text);
        project.save(dir / "p.cb");
        const auto run = test::runQuorvane("--export-3d " + (dir / "p.cb").string() + " " + (dir / "p.nc").string());
        EXPECT_EQ(run.status, 1) << message;
        EXPECT_EQ(run.out, "Model 3D „schodek”: " + message + "\n");
        EXPECT_FALSE(std::filesystem::exists(dir / "p.nc")) << message;
        const auto audit = test::runQuorvane("--audit-cam " + (dir / "p.cb").string());
        EXPECT_NE(audit.out.find("\nBLOKADA | schodek | " + message + "\n"), std::string::npos) << audit.out;
    }
}

// A model whose stored id does not read (or is not from 1 up) is named with its reason beside the models
// that read, never machined with the defaults nor taken for a project without models; nothing is written.
TEST(Export3D, AModelWhoseIdDoesNotReadIsRefusedWithItsReason) {
    test::TempFolder dir;
    ReliefCache reliefs;
    for (const std::string id : {"0", "-1", "abc", "nan", "", "0.0029999"}) {
        Project project = Project::blank();
        addModel3D(project, reliefs, "stl", "schodek", smallStep(), test::stlParams());
        const std::int64_t second = addModel3D(project, reliefs, "stl", "drugi", smallStep(), test::stlParams({{"x", "20"}}));
        Machining3DSettings finishOnly;
        finishOnly.roughing = false;
        setMachining3D(project, finishOnly, second);
        xmlNode* damaged = commentChildren(project.root(), "Quorvane.Model3D.v1 id=2;").at(0);
        const std::string text(commentText(damaged));
        xmlNodeSetContent(damaged, reinterpret_cast<const xmlChar*>(
                                       ("Quorvane.Model3D.v1 id=" + id + text.substr(text.find(';'))).c_str()));
        project.save(dir / "p.cb");
        // Its settings record now names no model: named too, and the model without settings of its own is
        // not machined with the defaults while a record that may be its own stands unclaimed.
        const std::string model = "Model 3D „drugi”: " + Model3DMarker::badRecordIDMessage(Model3DMarker::model, "id", id);
        const std::string settings = "Ustawienia obróbki 3D: " + noSuchModelMessage(2);
        std::ostringstream output;
        EXPECT_EQ(test::thrownMessage([&] { runExport3D(dir / "p.cb", dir / "p.nc", reliefs, sampleTools(), output); }),
                  model + "\n" + settings + "\nModel 3D „schodek”: " + noSuchModelMessage(2))
            << id;
        EXPECT_EQ(output.str(), "") << id;
        EXPECT_FALSE(std::filesystem::exists(dir / "p.nc")) << id;

        // Alone in the project it is still named, not reported as no model at all.
        Project alone = Project(project.data());
        removeModel3D(alone, 1);
        alone.save(dir / "alone.cb");
        EXPECT_EQ(test::thrownMessage([&] { runExport3D(dir / "alone.cb", dir / "alone.nc", reliefs, sampleTools(), output); }),
                  model + "\n" + settings)
            << id;
    }
}

TEST(Export3D, OneProgramUnchangedSeveralJoinedNoneRefused) {
    test::TempFolder dir;
    ReliefCache reliefs;
    Project project = Project::blank();
    const std::int64_t first = addModel3D(project, reliefs, "stl", "schodek", smallStep(), test::stlParams());
    Machining3DSettings finishOnly;
    finishOnly.roughing = false;
    setMachining3D(project, finishOnly, first);
    project.save(dir / "one.cb");

    std::ostringstream output;
    ASSERT_EQ(runExport3D(dir / "one.cb", dir / "one.nc", reliefs, sampleTools(), output), 0);
    std::vector<NCProgram> programs = programsOf(project, models3D(project)[0]);
    ASSERT_EQ(programs.size(), 1u);
    EXPECT_EQ(output.str(), export3DLine("schodek", programs[0]) + "\n");
    EXPECT_EQ(test::readAll(dir / "one.nc"), programs[0].text);

    // A second model with the default settings: three programs, joined with tool changes.
    addModel3D(project, reliefs, "stl", "drugi", smallStep(), test::stlParams({{"x", "20"}}));
    project.save(dir / "two.cb");
    output.str("");
    ASSERT_EQ(runExport3D(dir / "two.cb", dir / "two.nc", reliefs, sampleTools(), output), 0);
    const std::vector<NCProgram> second = programsOf(project, models3D(project)[1]);
    programs.insert(programs.end(), second.begin(), second.end());
    ASSERT_EQ(programs.size(), 3u);
    EXPECT_EQ(output.str(), export3DLine("schodek", programs[0]) + "\n" + export3DLine("drugi", programs[1]) + "\n" +
                                export3DLine("drugi", programs[2]) + "\n");
    EXPECT_EQ(test::readAll(dir / "two.nc"), ToolPlan::combine(programs, false).text);

    Project::blank().save(dir / "none.cb");
    EXPECT_EQ(test::thrownMessage([&] { runExport3D(dir / "none.cb", dir / "none.nc", reliefs, sampleTools(), output); }),
              "Projekt nie ma modeli 3D.");
    EXPECT_FALSE(std::filesystem::exists(dir / "none.nc"));
    // The program never replaces the project it came from.
    EXPECT_NE(test::thrownMessage([&] { runExport3D(dir / "one.cb", dir / "one.cb", reliefs, sampleTools(), output); }), "");
    EXPECT_NE(test::readAll(dir / "one.cb").find("Quorvane.Model3D.v1"), std::string::npos);
}

TEST(Machine3D, RunsAsItsOwnModeWithRestAnywhereAndAfterExport3D) {
    test::TempFolder dir;
    test::writeAll(dir / "step.stl", smallStep());
    // --export-3d is tried first: its error ends the process before --machine-3d writes anything.
    const auto first = test::runQuorvane("--machine-3d " + (dir / "step.stl").string() + " " + (dir / "a").string() +
                                         " --export-3d " + (dir / "brak.cb").string() + " " + (dir / "x.nc").string());
    EXPECT_EQ(first.status, 1);
    EXPECT_NE(first.out.find("brak.cb"), std::string::npos) << first.out;
    EXPECT_FALSE(std::filesystem::exists(dir / "a.cb"));

    const auto run = test::runQuorvane("--with-rest --machine-3d " + (dir / "step.stl").string() + " " + (dir / "b").string());
    ASSERT_EQ(run.status, 0) << run.out;
    Project project(Project::readFile(dir / "b.cb"));
    const Machining3DSettings stored = machining3D(project, models3D(project).at(0).id);
    EXPECT_TRUE(stored.rest);
    EXPECT_EQ(stored.restDiameter, 1.0);
    EXPECT_EQ(stored.restStepOver, 0.1);
    EXPECT_EQ(stored.restStepDown, 0.5);
}

// OUT names the two files without its own ".nc" or ".cb" (any letter case), so neither is doubled; the
// run ends by naming both files it wrote.
TEST(Machine3D, OutputNamesAreNotDoubledAndArePrinted) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ramp", "ramp"}, {"ramp.nc", "ramp"}, {"ramp.NC", "ramp"}, {"ramp.cb", "ramp"},
        {"ramp.tap", "ramp.tap"}, {"ramp.nc.nc", "ramp.nc"}, {"dir.nc/ramp", "dir.nc/ramp"}};
    for (const auto& [out, base] : cases) {
        const Machined3DFiles files = machined3DFiles(out);
        EXPECT_EQ(files.program, base + ".nc") << out;
        EXPECT_EQ(files.project, base + ".cb") << out;
    }
    test::TempFolder dir;
    test::writeAll(dir / "step.stl", smallStep());
    const auto run = test::runQuorvane("--machine-3d " + (dir / "step.stl").string() + " " + (dir / "ramp.nc").string());
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(run.out.ends_with("Zapisano: " + (dir / "ramp.nc").string() + ", " + (dir / "ramp.cb").string() + "\n"))
        << run.out;
    EXPECT_TRUE(std::filesystem::exists(dir / "ramp.nc"));
    EXPECT_TRUE(std::filesystem::exists(dir / "ramp.cb"));
    EXPECT_FALSE(std::filesystem::exists(dir / "ramp.nc.nc"));
    EXPECT_FALSE(std::filesystem::exists(dir / "ramp.nc.cb"));
}

// Independent readers: LinuxCNC's interpreter reads the program to its end, xmllint the project.
TEST(Machine3DOracle, LinuxCncAndXmllintReadWhatItWrites) {
    const auto rs274 = test::findRs274();
    if (!rs274) GTEST_SKIP() << test::kMissingRs274;
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "MISSING ORACLE: xmllint (libxml2-utils) is not installed: the saved project was NOT checked";
    test::TempFolder dir;
    test::writeAll(dir / "step.stl", smallStep());
    std::ostringstream output;
    ReliefCache reliefs;
    ASSERT_EQ(runMachine3D(dir / "step.stl", dir / "out", false, reliefs, sampleTools(), output), 0);
    EXPECT_EQ(test::runRs274(*rs274, dir.path(), "out", test::readAll(dir / "out.nc")).complaint, "");
    EXPECT_EQ(std::system(("xmllint --noout '" + (dir / "out.cb").string() + "'").c_str()), 0);
}

}  // namespace
}  // namespace qv
