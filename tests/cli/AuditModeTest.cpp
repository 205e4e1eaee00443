// --audit-cam run as a separate process on a small project file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "cam/AdvancedCAM.h"
#include "cam/CAMSettings.h"
#include "cam/CreateOperation.h"
#include "camsetup/ToolPlan.h"
#include "camsetup/VCarveJob.h"
#include "camsetup/VCarveJobs.h"
#include "cli/AuditMode.h"
#include "cli/ExportMode.h"
#include "cli/Machining3DModes.h"
#include "document/NcNumber.h"
#include "document/Project.h"
#include "document/StoredRecordTestSupport.h"
#include "document/TextList.h"
#include "document/Xml.h"
#include "threed/Machining3DSettings.h"
#include "platform/Files.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"
#include "threed/STLFile.h"
#include "threed/ThreeDTestSupport.h"
#include "scripting/ScriptTestSupport.h"

namespace qv {
namespace {

using test::ProcessRun;
using test::runQuorvane;
using test::thrownMessage;

// A 10 × 10 × 1 mm plate under a 4 × 4 × 3 mm block: the block's top is Z 0, the plate's −3.
std::string smallStep() {
    std::vector<Tri3> mesh = test::box(V(0, 0, 0), V(10, 10, 1));
    const std::vector<Tri3> block = test::box(V(3, 3, 1), V(7, 7, 4));
    // The block stands on the plate's top at z 1 and the mesh reaches z 4. With the highest point
    // put at Z 0, the plate's top lands at 1 − 4 = −3.
    mesh.insert(mesh.end(), block.begin(), block.end());
    return STLFile::binary(mesh);
}

// A profile "Profil 1" of a rectangle and a V-carve job "Znak" of a triangle with the settings.
Project profileAndJob(const VCarveSettings& settings = VCarveSettings()) {
    Project project = Project::blank();
    const std::string rect = project.addRect(V(0, 0), 30, 20);
    createOperation(project, "profile", {rect}, CAMSettings(), false, sampleTools());
    VCarveJob job;
    job.name = "Znak";
    // The triangle spans x 34 to 46 and the rectangle ends at x 30, so the two contours don't
    // touch.
    job.ids = {project.addPolyline({V(34, 6), V(40, 18), V(46, 6)}, true)};
    job.settings = settings;
    saveVCarveJob(project, job);
    return project;
}

// The project's V-carve job written back as its record by hand, changed as given: the checks that
// saving a job makes are passed by, as an edit of the file would.
void rewriteJobRecord(Project& project, const std::function<void(VCarveJob&)>& change) {
    // at(0) throws when the project holds no job, so this needs a project such as profileAndJob()
    // gives.
    VCarveJob job = vcarveJobs(project).at(0);
    change(job);
    // The old record is looked up by the id of the changed job, so the change must leave job.id
    // alone; otherwise the old record would stay beside the new one.
    removeVCarveJob(project, job.id);
    test::appendRootComment(project, vcarveJobComment(job));
}

// GoogleTest builds a new fixture object for each test, so each test works in a folder object of
// its own and file names may repeat between tests.
class AuditCam : public ::testing::Test {
protected:
    test::TempFolder folder_;
};

// Builds three operations, damages one, switches one off, and then reads the report from the
// front: header, units line, one line for the sound operation and one for the damaged one. Each
// part is cut off before the next is compared.
TEST_F(AuditCam, ReportsEnabledOperationsAndLeavesTheFileAlone) {
    Project project = Project::blank();
    const std::string rect = project.addRect(V(0, 0), 30, 20);
    createOperation(project, "profile", {rect}, CAMSettings(), false, sampleTools());
    createOperation(project, "pocket", {rect}, CAMSettings(), false, sampleTools());
    createOperation(project, "engrave", {rect}, CAMSettings(), false, sampleTools());
    // The pocket loses its sources; the engraving is switched off.
    xmlNode* pocket = project.operations()[1].node();
    // The operation itself stays in the project and stays enabled, so it must still get its line,
    // now a blocked one.
    project.detach(child(pocket, "primitive"));
    setAttr(project.operations()[2].node(), "Enabled", "false");
    // Stored in inches: the audit still reads the numbers as millimetres, and says that the export will not.
    setAttr(project.root(), "units", "Inches");
    // Kept to compare with the file after the run, byte for byte.
    const std::string bytes = serializeXml(project.xml());
    const auto file = folder_ / "audyt.cb";
    writeFileAtomically(file, bytes);

    const ProcessRun run = runQuorvane("--audit-cam " + file.string());
    // The status tells whether the audit could be made, not what it found: it is 0 here although
    // the report holds BLOKADA lines.
    EXPECT_EQ(run.status, 0) << run.out;
    const std::string header = "AUDYT: jawnie wybrane jednostki mm i zapisany cache; bez zmiany pliku.\n";
    // An ASSERT, because the offsets below count on the header being there; a shorter output would
    // make compare() and substr() throw.
    ASSERT_EQ(run.out.rfind(header, 0), 0u) << run.out;
    // The export refuses the drawing for its units, and the audit says so first.
    const std::string units =
        "BLOKADA | Projekt | Rysunek jest w calach (Inches). Przelicz go na mm: pole jednostek na pasku (mm) albo "
        "przy otwieraniu pliku.\n";
    ASSERT_EQ(run.out.compare(header.size(), units.size(), units), 0) << run.out;
    const std::string rest = run.out.substr(header.size() + units.size());
    EXPECT_EQ(rest.rfind("OK | Profil 1 | ", 0), 0u) << rest;
    // Without a line break find() gives npos, and npos + 1 wraps to 0, so substr() then takes the
    // whole text and the check fails cleanly instead of throwing.
    const size_t second = rest.find('\n') + 1;
    EXPECT_EQ(rest.substr(second).rfind("BLOKADA | Kieszeń 2 | ", 0), 0u) << rest;
    // Two lines, for the profile and the pocket: the engraving that was switched off must not show
    // up as a third.
    EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 2) << rest;
    EXPECT_EQ(Project::readFile(file), bytes);
}

// A profile of an 8 mm hole with the 3 mm cutter whose four tabs were widened to 4 mm outside the program
// (with the cutter 28 mm of the 15.7 mm ring): the audit blocks it naming the operation and the reason, and
// the export refuses it and writes nothing.
TEST_F(AuditCam, TabsThatLeaveNothingToCutBlockTheAuditAndTheExport) {
    Project project = Project::blank();
    const std::string hole = project.addCircle(V(30, 30), 8);
    CAMSettings settings;
    settings.depth = -10.2;
    settings.tabHeight = 2;
    // Narrow enough for the operation to be created: four tabs of 0.5 + 3 = 3.5 mm cover 14 mm of
    // the path. That path is a circle of diameter 8 − 3 = 5 mm, about 15.7 mm long, so some of it
    // is still cut to full depth.
    settings.tabWidth = 0.5;
    settings.diameter = 3;
    settings.tool = 1;
    createOperation(project, "profile", {hole}, settings, true, sampleTools());
    // Written straight into the stored tabs, past the checks made when an operation is created.
    // Each tab now takes 4 + 3 = 7 mm, and four of them need 28 mm of a path of about 15.7 mm.
    put(child(project.operations()[0].node(), "HoldingTabs"), "Width", "4");
    const auto file = folder_ / "mostki.cb";
    writeFileAtomically(file, project.data());

    // Both commands are held to this one text, so the audit and the export can't drift apart in
    // what they tell the user. It names the contour by the id that addCircle() gave.
    const std::string reason = "Mostki zakrywają całą ścieżkę narzędzia konturu #" + hole +
                               " (15,667 mm; każdy mostek z frezem zajmuje 7 mm): nic nie zostaje wycięte na pełną "
                               "głębokość. Zmniejsz szerokość albo liczbę mostków.";
    const ProcessRun audit = runQuorvane("--audit-cam " + file.string());
    EXPECT_EQ(audit.status, 0) << audit.out;
    // The line breaks on both sides tie the match to a whole line, with nothing before BLOKADA and
    // nothing after the reason.
    EXPECT_NE(audit.out.find("\nBLOKADA | Profil 1 | " + reason + "\n"), std::string::npos) << audit.out;
    // The project has a single operation, so a blocked one leaves no OK line at all.
    EXPECT_EQ(audit.out.find("OK |"), std::string::npos) << audit.out;

    const auto out = folder_ / "mostki.nc";
    const ProcessRun exported = runQuorvane("--export-nc " + file.string() + " " + out.string());
    // Unlike the audit, which ends with 0 on the same file, the export fails as a command when an
    // operation can't be cut.
    EXPECT_EQ(exported.status, 1) << exported.out;
    EXPECT_NE(exported.out.find(reason), std::string::npos) << exported.out;
    // The refusal has to come before the output is put in place, or a machine could be given a
    // partial program.
    EXPECT_FALSE(std::filesystem::exists(out));
}

// Three inputs in turn: a valid project with nothing to report, a path where no file exists, and a
// file that can be read but isn't a project. The first ends with 0 and the other two with 1.
TEST_F(AuditCam, HeaderOnlyWithoutOperationsAndStatusOneForAnUnreadableFile) {
    const auto file = folder_ / "pusty.cb";
    writeFileAtomically(file, Project::blank().data());
    const ProcessRun empty = runQuorvane("--audit-cam " + file.string());
    EXPECT_EQ(empty.status, 0);
    // Compared whole: a project without operations gives the header and not one line more.
    EXPECT_EQ(empty.out, "AUDYT: jawnie wybrane jednostki mm i zapisany cache; bez zmiany pliku.\n");

    const ProcessRun missing = runQuorvane("--audit-cam " + (folder_ / "brak.cb").string());
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("Nie można odczytać pliku"), std::string::npos) << missing.out;

    // A refusal of the loader names the file.
    const auto other = folder_ / "obcy.cb";
    // Well-formed XML with a foreign root element, so the refusal is about the kind of document
    // and not about broken syntax.
    writeFileAtomically(other, "<Other/>");
    const ProcessRun refused = runQuorvane("--audit-cam " + other.string());
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "Plik " + other.string() + ": To nie jest projekt Quorvane (.qvx) ani plik CamBam (.cb).\n");
}

// The circle is shared by the pocket and the engraving but not by the profile. One damaged shape
// must therefore block two operations and leave the third one OK.
TEST_F(AuditCam, ABlockedOperationNamesTheObjectAtFaultOnce) {
    Project project = Project::blank();
    const std::string rect = project.addRect(V(0, 0), 30, 20);
    const std::string circle = project.addCircle(V(50, 10), 6);
    createOperation(project, "profile", {rect}, CAMSettings(), false, sampleTools());
    createOperation(project, "pocket", {rect, circle}, CAMSettings(), false, sampleTools());
    createOperation(project, "engrave", {circle}, CAMSettings(), false, sampleTools());
    // Done after the operations exist, so they were created on a sound circle and only the stored
    // shape is wrong when the audit reads it.
    setAttr(project.shape(circle)->node(), "d", "0");
    const auto file = folder_ / "obiekt.cb";
    writeFileAtomically(file, project.data());

    const ProcessRun run = runQuorvane("--audit-cam " + file.string());
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("\nOK | Profil 1 | "), std::string::npos) << run.out;
    // The full stop and line break directly after the id leave no room for the object being named
    // a second time in the same line, even though the pocket also has a sound source, the
    // rectangle.
    EXPECT_NE(run.out.find("\nBLOKADA | Kieszeń 2 | Nieprawidłowy okrąg #" + circle + ".\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\nBLOKADA | Grawerowanie 3 | Nieprawidłowy okrąg #" + circle + ".\n"), std::string::npos)
        << run.out;
}

// The part's stock rises above the operation's clearance, or to less than the step G-code keeps between
// two heights below it: every traverse runs through it or over its top. A stock box turned inside out, or
// one that cannot be read, is no material: reported, and the file still opens and audits.
TEST_F(AuditCam, WarnsOfTraversesInThePartsStockAndOfABoxThatHoldsNoMaterial) {
    Project project = Project::blank();
    const std::string rect = project.addRect(V(0, 0), 30, 20);
    const Operation profile = createOperation(project, "profile", {rect}, CAMSettings(), false, sampleTools());
    // The stock hangs on the operation's part, not on the operation, and the warnings therefore
    // name the part while their line starts with the operation.
    xmlNode* stock = ensure(profile.part(), "Stock");
    struct Case {
        std::string low, high;
        std::string warning;  // the line after the OK line; empty: none
    };
    // The clearance is Z 5 and the least step is 0.003 mm. A top at 10 lies above the clearance;
    // tops at 5 and 4.999 leave 0 and 0.001 mm, which is too little; 4.997 leaves the 0.003 mm and
    // 4 leaves 1 mm, and both pass without a warning. The remaining boxes fail earlier: a minimum
    // Z of 10 over a maximum of 0, a "nan", and a corner with two numbers instead of three.
    const std::vector<Case> cases = {
        {"-5,-5,-10", "45,35,10",
         "UWAGA | Profil 1 | Bezpieczne Z 5 leży poniżej wierzchu materiału części (Z 10) — szybkie ruchy G0 przejdą "
         "przez materiał."},
        {"-5,-5,-10", "45,35,4", ""},
        {"0,0,10", "100,100,0",
         "UWAGA | Profil 1 | Materiał części „VorelCAM”: minimum (0; 0; 10) leży powyżej maksimum (100; 100; 0) — "
         "nie jest traktowany jako materiał."},
        {"nan,0,-12", "45,35,10",
         "UWAGA | Profil 1 | Materiał części „VorelCAM”: nie można odczytać PMin „nan,0,-12” — potrzebne trzy "
         "skończone liczby x,y,z; nie jest traktowany jako materiał."},
        {"-5,-5,-10", "45,35",
         "UWAGA | Profil 1 | Materiał części „VorelCAM”: nie można odczytać PMax „45,35” — potrzebne trzy "
         "skończone liczby x,y,z; nie jest traktowany jako materiał."},
        {"-5,-5,-10", "45,35,5",
         "UWAGA | Profil 1 | Bezpieczne Z 5 leży mniej niż 0,003 mm nad wierzchem materiału części (Z 5) — szybkie "
         "ruchy G0 zahaczą o materiał."},
        {"-5,-5,-10", "45,35,4.999",
         "UWAGA | Profil 1 | Bezpieczne Z 5 leży mniej niż 0,003 mm nad wierzchem materiału części (Z 4,999) — "
         "szybkie ruchy G0 zahaczą o materiał."},
        {"-5,-5,-10", "45,35,4.997", ""},
    };
    for (const Case& c : cases) {
        // One project runs through all the cases, so both corners are written anew each time and
        // nothing of the previous box is left in the file.
        put(stock, "PMin", c.low);
        put(stock, "PMax", c.high);
        const auto file = folder_ / "materiał.cb";
        writeFileAtomically(file, project.data());
        const ProcessRun run = runQuorvane("--audit-cam " + file.string());
        EXPECT_EQ(run.status, 0) << run.out;
        std::vector<std::string> lines;
        std::stringstream report(run.out);
        for (std::string line; std::getline(report, line);) lines.push_back(line);
        // The header and the OK line make two, a warning makes three. The check stops the test
        // when the count is off, because the lines are read by index below.
        ASSERT_EQ(lines.size(), c.warning.empty() ? 2u : 3u) << run.out;
        // A warning comes in addition to the OK line and doesn't replace it: the operation can
        // still be exported.
        EXPECT_EQ(lines[1].rfind("OK | Profil 1 | ", 0), 0u) << run.out;
        if (c.warning.empty()) continue;
        EXPECT_EQ(lines[2], c.warning) << run.out;
    }
}

// A profile, a V-carve job and a 3D model: each damage that stops --export-nc or --export-3d is a BLOKADA
// line of the audit naming what is at fault, and an audit without one means that both exports write.
TEST_F(AuditCam, BlocksExactlyWhatAnExportRefuses) {
    ReliefCache reliefs;
    // One way to damage the project and the line it must bring into the audit. The label goes into
    // the failure messages, since the cases share one loop.
    struct Case {
        const char* label;
        std::function<void(Project&)> edit;
        std::string line;  // the BLOKADA line expected (up to its end when it ends in "|"); empty: none
        bool both = false;  // a line of the whole project: neither export writes
    };
    // The record's comment with the field's value set, or the field taken out.
    const auto setField = [](Project& p, std::string_view marker, const std::string& key, std::optional<std::string> value) {
        // The first record with the marker is the one changed; at(0) throws when the project has
        // none, so a case that needs a record must create it first.
        xmlNode* record = commentChildren(p.root(), marker).at(0);
        const std::string body(commentText(record).substr(marker.size()));
        std::string changed;
        // Rebuilds the record field by field, joined again with semicolons. With key "b", the
        // fields a=1;b=2;c=3 become a=1;b=9;c=3 for the value 9, and a=1;c=3 for no value. The "="
        // in the comparison keeps a short key such as "x" from matching a longer one that starts
        // with it. A key that the record lacks is not added.
        for (std::string_view piece : splitKeepingEmpty(body, ';')) {
            if (!piece.starts_with(key + "=")) changed += (changed.empty() ? "" : ";") + std::string(piece);
            else if (value) changed += (changed.empty() ? "" : ";") + key + "=" + *value;
        }
        setContent(record, std::string(marker) + changed);
    };
    const std::string fix = " Popraw lub usuń ten zapis w pliku projektu.";
    // The open contour is the third shape of its project, after the rectangle and the triangle of
    // profileAndJob(), which is why the message says #3.
    const std::string open = "Obiekt #3 wymaga zamkniętego płaskiego konturu i macierzy afinicznej.";
    // Appends another element of the same name beside the one the operation already has. The value
    // doesn't matter: having the parameter twice is the fault, and the expected line names the
    // parameter alone.
    const auto doubled = [](const std::string& name, const std::string& value) {
        return [name, value](Project& p) {
            xmlNode* parameter = appendElement(p.operations().at(0).node(), name);
            setAttr(parameter, "state", "Value");
            setText(parameter, value);
        };
    };
    const std::vector<Case> cases = {
        {"nothing damaged", [](Project&) {}, ""},
        {"a job whose stored spindle speed does not read",
         [](Project& p) {
             xmlNode* job = vcarveComments(p).at(0);
             const std::string text(commentText(job));
             // Puts "nan" in place of the stored speed and keeps the rest: a record with
             // ";spindle=9000;tool=5" ends up with ";spindle=nan;tool=5". The + 1 steps over the
             // semicolon in front of the field, so that the search finds the one behind it. This
             // needs another field after the speed, for substr() throws when given npos.
             setContent(job, text.substr(0, text.find(";spindle=")) + ";spindle=nan" +
                                 text.substr(text.find(';', text.find(";spindle=") + 1)));
         },
         "BLOKADA | Znak | Zapis Quorvane.VCarve.v1: Nieprawidłowa liczba spindle: nan. Popraw lub usuń ten zapis w pliku "
         "projektu."},
        {"a job whose contour was removed", [](Project& p) { p.removeShapes({vcarveJobs(p).at(0).ids.at(0)}); },
         "BLOKADA | Znak | Kontury zadania „Znak” zostały usunięte z rysunku."},
        {"one tool number, two cutters",
         [](Project& p) {
             put(p.operations().at(0).node(), "ToolNumber", "42", true);
             // The job is a copy, so the changed settings reach the project only through
             // saveVCarveJob(). Saving takes this clash without objection, and so
             // rewriteJobRecord() isn't needed here.
             VCarveJob job = vcarveJobs(p).at(0);
             job.settings.tool = 42;
             job.settings.diameter = 6.35;
             saveVCarveJob(p, job);
         },
         "BLOKADA | Narzędzie T42 (Profil 1: Ø"},
        {"a job whose tool number is a flat end mill of the library",
         [](Project& p) { rewriteJobRecord(p, [](VCarveJob& job) { job.settings.tool = 1; }); },
         "BLOKADA | Znak | Zapis Quorvane.VCarve.v1: pole tool ma wartość „1” — T1 w bibliotece narzędzi to frez "
         "płaski „Frez płaski 3 mm”; V-carving tnie frezem V. Popraw lub usuń ten zapis w pliku projektu."},
        {"a job whose angle is not its library V cutter's",
         [](Project& p) { rewriteJobRecord(p, [](VCarveJob& job) { job.settings.angle = 60; }); },
         "BLOKADA | Znak | Zapis Quorvane.VCarve.v1: pole angle ma wartość „60” — T5 w bibliotece narzędzi to frez V "
         "o kącie 90°. Popraw lub usuń ten zapis w pliku projektu."},
        {"a 3D settings record that does not read",
         [](Project& p) { test::appendRootComment(p, test::settingsRecord(1, "rS=nan")); },
         "BLOKADA | schodek | Zapis Quorvane.Machining3D.v1: Nieprawidłowa liczba rS: nan. Popraw lub usuń ten zapis w "
         "pliku projektu."},
        {"a drawing in inches", [](Project& p) { setAttr(p.root(), "units", "Inches"); },
         "BLOKADA | Projekt | Rysunek jest w calach (Inches). Przelicz go na mm: pole jednostek na pasku (mm) albo "
         "przy otwieraniu pliku.",
         true},
        {"a drawing in metres", [](Project& p) { setAttr(p.root(), "units", "Metres"); },
         "BLOKADA | Projekt | Rysunek jest w jednostkach innych niż mm (Metres). Przelicz go na mm: pole jednostek na "
         "pasku (mm) albo przy otwieraniu pliku.",
         true},
        {"a model record without its x", [&](Project& p) { setField(p, Model3DMarker::model, "x", std::nullopt); },
         "BLOKADA | Model 3D | Model 3D „schodek”: Zapis Quorvane.Model3D.v1: brak pola x." + fix},
        {"a job record without its angle", [&](Project& p) { setField(p, VCarveJob::marker, "angle", std::nullopt); },
         "BLOKADA | Znak | Zapis Quorvane.VCarve.v1: brak pola angle." + fix},
        {"3D settings without their finishing step-over",
         [&](Project& p) {
             setMachining3D(p, Machining3DSettings{}, 1);
             // The settings are saved complete and the field is taken out of the record
             // afterwards; setField() needs the record to be there.
             setField(p, Model3DMarker::machining, "fOver", std::nullopt);
         },
         "BLOKADA | schodek | Zapis Quorvane.Machining3D.v1: brak pola fOver." + fix},
        {"3D settings of a model the project lacks", [](Project& p) { setMachining3D(p, Machining3DSettings{}, 999); },
         "BLOKADA | Ustawienia obróbki 3D | Zapis Quorvane.Machining3D.v1 model=999: w projekcie nie ma modelu 3D o tym "
         "numerze." + fix},
        {"3D settings naming their model twice",
         [](Project& p) { test::appendRootComment(p, test::settingsRecord(1, "") + ";model=7"); },
         "BLOKADA | Ustawienia obróbki 3D | " + Model3DMarker::repeatedKeyMessage(Model3DMarker::machining, "model")},
        {"a job naming an object the drawing lacks beside its contour",
         [&](Project& p) { setField(p, VCarveJob::marker, "ids", vcarveJobs(p).at(0).ids.at(0) + ",999"); },
         "BLOKADA | Znak | Zapis Quorvane.VCarve.v1: pole ids wymienia #999, którego nie ma w projekcie. Popraw lub usuń "
         "ten zapis w pliku projektu."},
        {"a job with an open contour beside its closed one",
         [&](Project& p) {
             // The triangle stays in the list, so the job still has a contour that could be
             // carved. One open contour among the ids must block the whole job all the same.
             const std::string line = p.addPolyline({V(50, 0), V(60, 10)}, false);
             setField(p, VCarveJob::marker, "ids", vcarveJobs(p).at(0).ids.at(0) + "," + line);
         },
         "BLOKADA | Znak | " + open},
        {"a job on an open contour alone",
         [&](Project& p) { setField(p, VCarveJob::marker, "ids", p.addPolyline({V(50, 0), V(60, 10)}, false)); },
         "BLOKADA | Znak | " + open},
        {"a spindle speed given twice", doubled("SpindleSpeed", "6000"),
         "BLOKADA | Profil 1 | " + repeatedParameterMessage("SpindleSpeed")},
        {"a target depth given twice", doubled("TargetDepth", "-7.9"),
         "BLOKADA | Profil 1 | " + repeatedParameterMessage("TargetDepth")},
    };
    for (const Case& c : cases) {
        // Each case damages its project, so each starts from a new one. The model must be added
        // before the edit, because several edits address it or its record.
        Project project = profileAndJob();
        addModel3D(project, reliefs, "stl", "schodek", smallStep(), test::stlParams());
        c.edit(project);
        // Some edits write straight to the XML nodes rather than through the project's methods, so
        // the change is marked by hand before saving.
        project.setChanged(true);
        const auto file = folder_ / "audyt.cb";
        project.save(file);

        const ProcessRun audit = runQuorvane("--audit-cam " + file.string());
        EXPECT_EQ(audit.status, 0) << c.label;
        const std::string& report = audit.out;
        const bool blocked = report.find("\nBLOKADA | ") != std::string::npos;
        // Both exports are given the same output path; that does no harm, as only their status and
        // messages are looked at.
        const ProcessRun nc = runQuorvane("--export-nc " + file.string() + " " + (folder_ / "audyt.nc").string());
        const ProcessRun threeD = runQuorvane("--export-3d " + file.string() + " " + (folder_ / "audyt.nc").string());
        const bool refused2D = nc.status != 0, refused3D = threeD.status != 0;
        // This is the rule of the test in both directions: a BLOKADA line means that at least one
        // export refuses, and a refusal by either means that there is a BLOKADA line. A check
        // added to an export but not to the audit fails here, and so does the reverse.
        EXPECT_EQ(blocked, refused2D || refused3D) << c.label << "\n" << report << nc.out << threeD.out;
        if (c.both) {
            EXPECT_TRUE(refused2D && refused3D) << c.label << "\n" << nc.out << threeD.out;
            // The exports don't print the audit's "BLOKADA | Projekt | " columns, so these are cut
            // off and only the reason is searched for.
            EXPECT_NE(nc.out.find(c.line.substr(std::string("BLOKADA | Projekt | ").size())), std::string::npos) << nc.out;
            EXPECT_NE(threeD.out.find(c.line.substr(std::string("BLOKADA | Projekt | ").size())), std::string::npos)
                << threeD.out;
        }
        // Nothing is blocked here, so by the check above both exports have succeeded. The OK lines
        // show in addition that the job and the model were really audited and not passed over.
        if (c.line.empty()) {
            EXPECT_FALSE(blocked) << c.label << "\n" << report;
            EXPECT_NE(report.find("\nOK | Znak | "), std::string::npos) << report;
            EXPECT_NE(report.find("\nOK | schodek | "), std::string::npos) << report;
            continue;
        }
        // An expected line that ends in a full stop must match up to the end of its line. One that
        // ends otherwise is compared as a beginning, as for the T42 clash, where the profile's
        // diameter would follow the "Ø".
        const size_t at = report.find("\n" + (c.line.ends_with(".") ? c.line + "\n" : c.line));
        EXPECT_NE(at, std::string::npos) << c.label << "\n" << report;
    }
}

// The tool clash is named by number with the items that use it, in the audit and the export alike.
TEST_F(AuditCam, NamesTheToolNumberGivenTwoCutters) {
    VCarveSettings clash;
    clash.tool = 42;
    clash.diameter = 6.35;
    Project project = profileAndJob(clash);
    // Only the number changes. The profile keeps its own cutter, which differs from the job's 6.35
    // mm, and that makes T42 stand for two tools.
    put(project.operations().at(0).node(), "ToolNumber", "42", true);
    const auto file = folder_ / "narzędzia.cb";
    project.save(file);
    // The profile's diameter is taken from its generated program instead of being written out, so
    // the expected text follows whatever cutter the created operation got.
    const NCProgram profile = AdvancedCAM::generate(project, project.operations().at(0), sampleRun());
    const std::string name = "Narzędzie T42 (Profil 1: Ø" + ncNumber(*profile.toolDiameter) + " mm, Znak: Ø6.35 mm)";
    const ProcessRun audit = runQuorvane("--audit-cam " + file.string());
    EXPECT_NE(audit.out.find("\nBLOKADA | " + name + " | " + std::string(ToolPlan::toolClashMessage) + "\n"),
              std::string::npos)
        << audit.out;
    const ProcessRun nc = runQuorvane("--export-nc " + file.string() + " " + (folder_ / "narzędzia.nc").string());
    EXPECT_EQ(nc.status, 1);
    // The export joins the tool and the reason with a colon where the audit uses a column, and
    // prints nothing besides this one line.
    EXPECT_EQ(nc.out, name + ": " + std::string(ToolPlan::toolClashMessage) + "\n");
}

// One number names one cutter in the whole project. Every pair of programs that share a number the library
// lacks with two cutters (2D and 2D, 2D and V-carving, 2D and 3D, roughing and finishing of a model, V-carving
// and 3D, V-carving and V-carving), of two diameters or of one diameter and two shapes or V angles, is refused
// by the script call that makes the second, and, stored as a file may hold it, blocked by the audit and
// refused by both exports naming the number and both cutters; the same pair with one cutter is none of that.
TEST_F(AuditCam, EveryTwoProgramsSharingANumberWithTwoCuttersAreRefusedEverywhere) {
    // Each pair is tried in two ways: as script calls on an empty project, and as a stored file
    // with two cutters and, where possible, with one.
    struct Pair {
        std::string label;
        std::string script;   // after `r` (a rectangle), `t` (a triangle) and `m` (a surface): the first call, then
                              // the second, which is refused
        std::string refusal;  // the second call's refusal
        std::function<void(Project&, bool)> store;  // the pair as a file holds it, with two cutters or one
        std::string clash;    // the number and its users as the audit and the exports name them
        std::string_view reason = ToolPlan::toolClashMessage;  // why the audit and the exports refuse them
        bool oneCutter = true;  // the two programs can share one cutter (store with false gives them one)
    };
    const std::string one = "; jeden numer narzędzia to jeden frez.";
    const std::string_view shapes = toolShapeClashMessage;
    const auto profile = [](Project& p, double diameter, const std::string& cutter = "EndMill") {
        // Takes the first shape of the project, so the rectangle must be added before pair.store
        // runs.
        const Operation made = createOperation(p, "profile", {p.shapes().front().id()},
                                               {.toolProfile = cutter, .diameter = diameter, .tool = 42}, false, sampleTools());
        // The angle equals the default of the job helper below, so a V cutter profile and a
        // V-carve job of equal diameter count as one cutter.
        if (cutter == "VCutter") made.setVAngle(90);
    };
    const auto job = [](Project& p, double diameter, double angle = 90, const std::string& name = "Znak") {
        VCarveJob made;
        made.name = name;
        made.ids = {p.addPolyline({V(34, 6), V(40, 18), V(46, 6)}, true)};
        made.settings.tool = 42;
        made.settings.diameter = diameter;
        made.settings.angle = angle;
        saveVCarveJob(p, made);
    };
    // An empty optional leaves that pass with its default tool, so a pair can put roughing alone,
    // finishing alone or both on T42. The settings go to the first model, which must already be in
    // the project.
    const auto passes = [](Project& p, std::optional<double> rough, std::optional<double> finish, bool ball = false) {
        Machining3DSettings s;
        if (rough) s.roughTool = 42, s.roughDiameter = *rough, s.roughStepOver = 1;
        if (finish) s.finishTool = 42, s.finishDiameter = *finish, s.finishBall = ball;
        setMachining3D(p, s, models3D(p).at(0).id);
    };
    // In the pairs that clash by diameter the shapes aren't mentioned; where the diameters are
    // equal, the message names the shapes or the V angles instead, and the pair carries the other
    // reason.
    const std::vector<Pair> pairs = {
        {"2D and 2D", "operation('profile', r, { tool: 42, diameter: 3 }); operation('pocket', r, { tool: 42, diameter: 6 })",
         "operation: opcja „tool” = 42 — T42 tnie już w projekcie frezem Ø3 mm („Profil 1”)" + one,
         [&](Project& p, bool two) {
             profile(p, 3);
             // With one cutter the pocket gets the profile's 3 mm instead of 6, and the two may
             // share T42.
             createOperation(p, "pocket", {p.shapes().front().id()}, {.diameter = two ? 6.0 : 3.0, .tool = 42}, false,
                             sampleTools());
         },
         "Narzędzie T42 (Profil 1: Ø3 mm, Kieszeń 2: Ø6 mm)"},
        {"2D and V-carving",
         "operation('profile', r, { tool: 42, diameter: 3 }); vcarve(t, { tool: 42, angle: 90, diameter: 6 })",
         "vcarve: opcja „tool” = 42 — T42 tnie już w projekcie frezem Ø3 mm („Profil 1”)" + one,
         [&](Project& p, bool two) {
             // Equal diameters aren't enough for one cutter here: a 3 mm end mill and a 3 mm V
             // cutter would still clash by shape. So the profile turns into a V cutter as well
             // when the pair is to agree.
             profile(p, 3, two ? "EndMill" : "VCutter");
             job(p, two ? 6 : 3);
         },
         "Narzędzie T42 (Profil 1: Ø3 mm, Znak: Ø6 mm)"},
        {"2D and V-carving, a flat end mill and a V cutter",
         "operation('profile', r, { tool: 42, diameter: 6 }); vcarve(t, { tool: 42, angle: 90, diameter: 6 })",
         "vcarve: opcja „tool” = 42 — T42 to już w projekcie frez płaski Ø6 mm („Profil 1”)" + one,
         [&](Project& p, bool two) {
             profile(p, 6, two ? "EndMill" : "VCutter");
             job(p, 6);
         },
         "Narzędzie T42 (Profil 1: frez płaski Ø6 mm, Znak: frez V 90° Ø6 mm)", shapes},
        {"2D and 3D, a flat end mill and a ball nose",
         "operation('profile', r, { tool: 42, diameter: 3 }); machining3d(m, { finishTool: 42, finishDiameter: 3 })",
         "machining3d: opcja „finishTool” = 42 — T42 to już w projekcie frez płaski Ø3 mm („Profil 1”)" + one,
         [&](Project& p, bool two) {
             profile(p, 3);
             // Both cutters are 3 mm in either variant; the ball nose alone makes the difference,
             // and a flat finishing tool is the same cutter as the profile's.
             passes(p, std::nullopt, 3, two);
         },
         "Narzędzie T42 (Profil 1: frez płaski Ø3 mm, schodek — obróbka wykańczająca: frez kulisty Ø3 mm)", shapes},
        {"roughing and finishing, a flat end mill and a ball nose",
         "machining3d(m, { roughTool: 42, roughDiameter: 3, roughStepOver: 1 }); machining3d(m, { roughTool: 42, "
         "roughDiameter: 3, roughStepOver: 1, finishTool: 42, finishDiameter: 3 })",
         "machining3d: opcja „finishTool” = 42 — T42 to już w projekcie frez płaski Ø3 mm (obróbka zgrubna modelu "
         "„Powierzchnia”)" + one,
         [&](Project& p, bool two) { passes(p, 3, 3, two); },
         "Narzędzie T42 (schodek — obróbka zgrubna: frez płaski Ø3 mm, schodek — obróbka wykańczająca: frez kulisty Ø3 "
         "mm)",
         shapes},
        {"V-carving and V-carving, two angles",
         "vcarve(t, { tool: 42, angle: 60, diameter: 6 }); vcarve(r, { tool: 42, angle: 90, diameter: 6 })",
         "vcarve: opcja „tool” = 42 — T42 to już w projekcie frez V o kącie 60° Ø6 mm („V-carving (skrypt)”)" + one,
         [&](Project& p, bool two) {
             job(p, 6, 60);
             // The first job keeps 60° and the second has 90° for the clash or 60° for agreement.
             // Its different name lets the expected line tell the two jobs apart.
             job(p, 6, two ? 90 : 60, "Znak 2");
         },
         "Narzędzie T42 (Znak: frez V 60° Ø6 mm, Znak 2: frez V 90° Ø6 mm)", shapes},
        {"2D and 3D", "operation('profile', r, { tool: 42, diameter: 3 }); machining3d(m, { roughTool: 42, roughDiameter: 6 })",
         "machining3d: opcja „roughTool” = 42 — T42 tnie już w projekcie frezem Ø3 mm („Profil 1”)" + one,
         [&](Project& p, bool two) {
             profile(p, 3);
             passes(p, two ? 6 : 3, std::nullopt);
         },
         "Narzędzie T42 (Profil 1: Ø3 mm, schodek — obróbka zgrubna: Ø6 mm)"},
        {"3D and 2D", "machining3d(m, { roughTool: 42, roughDiameter: 6 }); operation('profile', r, { tool: 42, diameter: 3 })",
         "operation: opcja „tool” = 42 — T42 tnie już w projekcie frezem Ø6 mm (obróbka zgrubna modelu „Powierzchnia”)" + one,
         nullptr, ""},
        {"roughing and finishing",
         "machining3d(m, { roughTool: 42, roughDiameter: 6 }); machining3d(m, { roughTool: 42, roughDiameter: 6, "
         "finishTool: 42, finishDiameter: 3 })",
         "machining3d: opcja „finishTool” = 42 — T42 tnie już w projekcie frezem Ø6 mm (obróbka zgrubna modelu "
         "„Powierzchnia”)" + one,
         [&](Project& p, bool two) { passes(p, 6, two ? 3 : 6); },
         "Narzędzie T42 (schodek — obróbka zgrubna: Ø6 mm, schodek — obróbka wykańczająca: Ø3 mm)"},
        {"V-carving and 3D", "vcarve(t, { tool: 42, angle: 90, diameter: 6 }); machining3d(m, { finishTool: 42, finishDiameter: 3 })",
         "machining3d: opcja „finishTool” = 42 — T42 tnie już w projekcie frezem Ø6 mm („V-carving (skrypt)”)" + one,
         [&](Project& p, bool) {
             job(p, 6);
             passes(p, std::nullopt, 3);
         },
         "Narzędzie T42 (Znak: Ø6 mm, schodek — obróbka wykańczająca: Ø3 mm)", ToolPlan::toolClashMessage,
         false},  // a V cutter and an end mill are never one cutter
    };
    ReliefCache reliefs;
    for (const Pair& pair : pairs) {
        const std::string refused = ": " + std::string(pair.reason);
        // The script: the first call is taken, the second refused, and the project keeps the first alone.
        Project scripted = Project::blank();
        // Both calls run in one script, each in a try block of its own, so a refusal is printed as
        // its message and doesn't end the script.
        const ScriptRun run = test::runScript(
            "const r = rect(0, 0, 30, 20); const t = polyline([[34, 6], [40, 18], [46, 6]], { closed: true });"
            "const m = surface({ width: 20, height: 20, cell: 2, z: () => -1 }); const calls = [" +
                [&] {
                    std::string calls;
                    // Splits the pair at the semicolon and wraps each call in an arrow function:
                    // "a(); b()" becomes "() => a(), () =>  b()". A call in the table must
                    // therefore not contain a semicolon itself.
                    for (const std::string_view call : splitKeepingEmpty(pair.script, ';'))
                        calls += (calls.empty() ? "() => " : ", () => ") + std::string(call);
                    return calls;
                }() +
                "]; for (const call of calls) { try { call(); print('OK') } catch (e) { print(e.message) } }",
            scripted);
        // The refusals are caught inside the script, so an error that gets out comes from the
        // preparation or from the script's syntax, not from the pair.
        ASSERT_FALSE(run.error) << pair.label << ": " << *run.error;
        // Exactly one OK followed by the refusal: the first call alone must be accepted, and the
        // message must name the program that took the number first.
        EXPECT_EQ(run.log, (std::vector<std::string>{"OK", pair.refusal})) << pair.label;
        // The pair "3D and 2D" differs from "2D and 3D" only in the order of the calls. A file
        // holds no such order, so there is nothing more to store for it.
        if (!pair.store) continue;

        // The file: blocked and refused with two cutters, taken with one.
        for (const bool clash : {true, false}) {
            if (!clash && !pair.oneCutter) continue;
            Project project = Project::blank();
            project.addRect(V(0, 0), 30, 20);
            // Placed from x 60 on, clear of the rectangle and of the triangle, which ends at x 46.
            addModel3D(project, reliefs, "stl", "schodek", smallStep(), test::stlParams({{"x", "60"}}));
            pair.store(project, clash);
            project.setChanged(true);
            const auto file = folder_ / "numery.cb";
            project.save(file);
            const std::string label = pair.label + (clash ? ", two cutters" : ", one cutter");

            std::ostringstream audit;
            // Called directly and not as a separate process as in the tests above; the report is
            // collected in a stream and nothing is started for each of the many combinations.
            runAuditCam(file, sampleTools(), reliefs, audit);
            const std::string line = "\nBLOKADA | " + pair.clash + " | " + std::string(pair.reason) + "\n";
            const size_t at = audit.str().find(line);
            EXPECT_EQ(at != std::string::npos, clash) << label << "\n" << audit.str();
            if (at != std::string::npos) {
                // Two programs take part in the clash, yet it is reported as one line for the
                // number and not once for each user.
                EXPECT_EQ(audit.str().find(line, at + 1), std::string::npos) << audit.str();
            }
            // Searches for less than the full line, so that with one cutter a clash reported in
            // other words or with other users is caught too.
            EXPECT_EQ(audit.str().find("BLOKADA | Narzędzie T42") != std::string::npos, clash) << label << "\n" << audit.str();

            std::ostringstream output, warnings;
            // In direct calls a refusal arrives as an exception, and its message is what the
            // checks below read.
            const std::string nc = thrownMessage([&] { runExportNc(file, folder_ / "numery.nc", sampleTools(), output, warnings); });
            const std::string threeD = thrownMessage([&] { runExport3D(file, folder_ / "numery-3d.nc", reliefs, sampleTools(), output); });
            for (const std::string& message : {nc, threeD}) {
                // Only the clash is judged here: with one cutter the message must not speak of
                // T42, while with two it must name both users and the reason. Both exports are
                // asked, even when the two programs belong to the same kind of machining.
                EXPECT_EQ(message.find(pair.clash + refused) != std::string::npos, clash) << label << ": " << message;
                EXPECT_EQ(message.find("Narzędzie T42") != std::string::npos, clash) << label << ": " << message;
            }
            if (clash) {
                EXPECT_FALSE(std::filesystem::exists(folder_ / "numery.nc")) << label;
                EXPECT_FALSE(std::filesystem::exists(folder_ / "numery-3d.nc")) << label;
            }
            // The one-cutter pass may write these files. They are removed so that the next pair's
            // check for missing output sees only its own run; remove() accepts a file that isn't
            // there.
            std::filesystem::remove(folder_ / "numery.nc");
            std::filesystem::remove(folder_ / "numery-3d.nc");
        }
    }
}

// Projects saved by CamBam itself: only what the generator cannot cut yet is blocked, each with its reason.
TEST(AuditCamCorpus, CamBamProjectsAreBlockedOnlyWhereTheGeometryIsUnsupported) {
    const std::string header = "AUDYT: jawnie wybrane jednostki mm i zapisany cache; bez zmiany pliku.\n";
    struct Case {
        std::string file;
        std::vector<std::string> lines;  // each line of the report up to the move count of an "OK" line
    };
    // The lines are listed in the order in which the report must give them, blocked and sound ones
    // mixed, because they are compared by position. A blocked operation must not stop the audit of
    // those after it.
    const std::vector<Case> cases = {
        {"links-legacy.cb",
         {"OK | LINKS_MULTI_TARGET_DEPTH_LEAD | ", "OK | LINKS_ARC_SECOND_TOOL | ", "OK | LINKS_RETURN_FIRST_TOOL | "}},
        {"atlas-legacy.cb",
         {"OK | ATLAS_PROFILE_RECT_CIRCLE | ",
          "BLOKADA | ATLAS_PROFILE_OPEN_PLINE | Obiekt #5 wymaga zamkniętego płaskiego konturu i macierzy afinicznej.",
          "OK | ATLAS_POCKET_CLOSED_PLINE | ",
          "BLOKADA | ATLAS_POCKET_REGION_ISLAND | Region CamBam #7 (kontur z otworami): obróbka regionów nie jest "
          "jeszcze obsługiwana. W CamBam użyj Edycja → Rozbij, wtedy kontury działają.",
          "BLOKADA | ATLAS_ENGRAVE_ARC_TEXT | Obiekt #2 nie jest linią do grawerowania.",
          "OK | ATLAS_DRILL_POINTS | "}},
    };
    for (const Case& c : cases) {
        const auto file = test::corpusFile(c.file);
        // The skip returns from the whole test, so the first file that can't be found also leaves
        // out the cases after it.
        if (!file) GTEST_SKIP() << test::kMissingCorpus;
        const ProcessRun run = runQuorvane("--audit-cam " + file->string());
        EXPECT_EQ(run.status, 0) << run.out;
        std::vector<std::string> lines;
        std::stringstream report(run.out);
        for (std::string line; std::getline(report, line);) lines.push_back(line);
        // One more than listed, for the header. The test stops on a different count, since the
        // loop below reads the report by index.
        ASSERT_EQ(lines.size(), c.lines.size() + 1) << run.out;
        // getline() drops the line break, so it is put back before comparing with the header text.
        EXPECT_EQ(lines[0] + "\n", header);
        for (size_t i = 0; i < c.lines.size(); ++i) {
            const std::string& expected = c.lines[i];
            // An OK line is checked at both ends and its number left open. The three endings are
            // the Polish forms that go with the count: 1 ruch, 2 ruchy, 5 ruchów. A blocked line
            // has no such open part and is compared whole.
            if (expected.starts_with("OK"))
                EXPECT_TRUE(lines[i + 1].starts_with(expected) &&
                            (lines[i + 1].ends_with(" ruch") || lines[i + 1].ends_with(" ruchy") ||
                             lines[i + 1].ends_with(" ruchów")))
                    << lines[i + 1];
            else
                EXPECT_EQ(lines[i + 1], expected);
        }
    }
}

}  // namespace
}  // namespace qv
