// --export-nc and --demo-vcarve-cb run as separate processes on small projects.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "app/CAMRunner.h"
#include "document/Model3DMarker.h"
#include "document/StoredRecordTestSupport.h"
#include "platform/CAMCancellation.h"
#include "cam/CAMSettings.h"
#include "cam/CreateOperation.h"
#include "camsetup/TextOutline.h"
#include "camsetup/VCarveJob.h"
#include "camsetup/VCarveJobs.h"
#include "platform/LocPlural.h"
#include "threed/ThreeDTestSupport.h"
#include "cli/ExportMode.h"
#include "cli/ExportSample.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "threed/Machining3DWriter.h"

namespace qv {
namespace {

using test::runQuorvane;

// Reads a saved project back in the test process, so that expected results come from the same file
// the child process was given and not from the project still in memory.
Project load(const std::filesystem::path& file) {
    return Project(Project::readFile(file), file);
}

// A V-carve job on the shapes, saved in the project.
// The record of job 5 "Znak" with default settings on the contour, as the program writes it.
std::string jobRecord(const std::string& contour) { return vcarveJobComment({5, "Znak", {contour}, {}, true}); }

// Settings not passed here keep the defaults of VCarveJob. The ids are not checked against the
// drawing at this point, so a test can remove the contour afterwards and leave the job pointing at
// nothing.
void addJob(Project& project, const std::string& name, std::vector<std::string> ids, bool enabled) {
    VCarveJob job;
    job.name = name;
    job.ids = std::move(ids);
    job.enabled = enabled;
    saveVCarveJob(project, job);
}

// The child's output is compared with exportProject run in this process on the same file, so the
// text, move count and minutes all follow the generators instead of being written out here.
TEST(ExportNc, CountsEnabledOperationsAndJobsAndWritesTheirJoinedProgram) {
    test::TempFolder dir;
    Project project = test::fourOperationProject();
    const std::string star = project.addPolyline({V(34, 6), V(40, 18), V(46, 6)}, true);
    setAttr(project.operations()[1].node(), "Enabled", "false");  // the profile
    addJob(project, "Gwiazda", {star}, true);
    addJob(project, "Wyłączone", {star}, false);
    const auto in = dir / "projekt.cb";
    project.save(in);
    const auto out = dir / "projekt.nc";

    // --export-nc is tried before --audit-cam, wherever the options stand.
    const auto run = runQuorvane("--audit-cam " + in.string() + " --export-nc " + in.string() + " " + out.string());
    // An assertion rather than an expectation, because after a failed run there is no program to
    // compare.
    ASSERT_EQ(run.status, 0) << run.out;
    const ProjectExport expected = exportProject(load(in), sampleRun());
    EXPECT_EQ(expected.programs, 4u);  // three operations and one job
    // Rounded to the nearest whole minute, halves upwards, so 2.5 is shown as 3. The message has
    // to be built with the same rounding to match.
    const long minutes = std::lround(Machining3D::minutes(expected.combined.moves));
    EXPECT_EQ(run.out, "OK 4 programy, " + Loc::counted("{%@ ruch|%@ ruchy|%@ ruchów|%@ ruchu}", {std::to_string(expected.combined.moves.size())}) + ", ok. " +
                           std::to_string(minutes) + " min\n");
    // Compared byte for byte: the file holds the joined program and nothing more.
    EXPECT_EQ(test::readAll(out), expected.combined.text);
    // Jobs are numbered after the operations, and switched-off entries use up no number:
    // operations 1, 3 and 4 take the first three places and the job becomes 4 of 4.
    EXPECT_NE(expected.combined.text.find("(OPERACJA 4 / 4)\n(Quorvane 0.5 - Mach3 - mm)\n(Gwiazda)\n"),
              std::string::npos);
    // The name of a switched-off job must not appear even as a comment in the program.
    EXPECT_EQ(expected.combined.text.find("Wyłączone"), std::string::npos);

    // Operations of a switched-off part are left out like switched-off operations.
    setAttr(project.operations()[0].part(), "Enabled", "false");
    // The attribute was set straight on the XML node, past the project, so the change is marked by
    // hand before the second save.
    project.setChanged(true);
    project.save(in);
    const auto partOff = runQuorvane("--export-nc " + in.string() + " " + out.string());
    EXPECT_EQ(partOff.status, 0) << partOff.out;
    // The part takes its three enabled operations with it, and of the four programs only the job
    // "Gwiazda" is left, as a job hangs on no part. Searching backwards from position 0 and
    // getting 0 means "starts with"; the rest of the line is not checked.
    EXPECT_EQ(partOff.out.rfind("OK 1 program, ", 0), 0u) << partOff.out;
}

// Six jobs asked, one of them stored with an id that does not read: the export names it and writes
// nothing rather than reporting the other five as the whole project, and the window's run of the whole
// project refuses the same job with the same reason while it computes the other five.
TEST(ExportNc, AJobWhoseIdDoesNotReadIsRefusedByNameNotLeftOut) {
    // Text, non-finite numbers, a fraction and whole numbers below 1 must all end in the same
    // refusal; none may be rounded or replaced by a usable id.
    for (const std::string id : {"nan", "abc", "", "inf", "0.0029999", "0", "-1"}) {
        test::TempFolder dir;
        Project project = Project::blank();
        const std::string star = project.addPolyline({V(34, 6), V(40, 18), V(46, 6)}, true);
        // All six jobs share one sound contour, so the damaged id is the only thing that can make
        // one of them fail.
        for (int k = 1; k <= 6; ++k) addJob(project, "Zadanie " + std::to_string(k), {star}, true);
        // Index 3 is the fourth record, hence "Zadanie 4" in the messages below.
        xmlNode* damaged = vcarveComments(project)[3];
        const std::string text(commentText(damaged));
        const std::string refusal = Model3DMarker::badRecordIDMessage(VCarveJob::marker, "id", id);
        // Only the head of the record up to its first semicolon is replaced. The name and the
        // other fields stay readable, which is what lets the refusal call the job by name. This
        // relies on id being the first field of the record.
        xmlNodeSetContent(damaged, reinterpret_cast<const xmlChar*>(
                                       ("Quorvane.VCarve.v1 id=" + id + text.substr(text.find(';'))).c_str()));
        const auto in = dir / "projekt.cb";
        project.save(in);

        const auto run = runQuorvane("--export-nc " + in.string() + " " + (dir / "projekt.nc").string());
        EXPECT_NE(run.status, 0) << id;
        // Looked for anywhere in the output, since a success line beside the refusal would pass
        // five jobs off as the whole project.
        EXPECT_EQ(run.out.find("OK "), std::string::npos) << id << ": " << run.out;
        EXPECT_NE(run.out.find("Zadanie V-carvingu Zadanie 4: " + refusal), std::string::npos) << id << ": " << run.out;
        EXPECT_FALSE(std::filesystem::exists(dir / "projekt.nc")) << id;

        const Project loaded = load(in);
        // The window's run is rebuilt here without a window. The project has no operations, so
        // only the document, the jobs and a token that is never cancelled are filled in.
        CAMRunSnapshot window;
        window.document = loaded.data();
        window.vcarve = vcarveJobs(loaded);
        window.token = std::make_shared<CAMCancellation>();
        const CAMRunResult result = computeRun(window, CAMGenerators::standard());
        // The window words the prefix differently ("V-carving" instead of "Zadanie V-carvingu"),
        // but the reason after it must be identical.
        EXPECT_EQ(result.refusals, std::vector<std::string>{"V-carving Zadanie 4: " + refusal}) << id;
        // Six jobs less the refused one. Unlike the export, which writes all or nothing, the
        // window keeps the programs that could be computed.
        EXPECT_EQ(result.programs.size(), 5u) << id;
    }
}

// An operation parameter given twice, or a setting of its holding tabs or entry and exit moves given twice,
// is refused naming the operation and the parameter by the export and by the window's run, never cut with
// the first value.
TEST(ExportNc, AParameterGivenTwiceRefusesItsOperation) {
    // A name with a slash means a setting inside a group, so "HoldingTabs/TabMethod" is TabMethod
    // within HoldingTabs. A plain name is a parameter standing directly in the operation.
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"SpindleSpeed", "6000"}, {"TargetDepth", "-7.9"}, {"HoldingTabs/TabMethod", "Automatic"},
             {"LeadInMove/LeadInType", "Spiral"}, {"LeadOutMove/TangentRadius", "2"}}) {
        test::TempFolder dir;
        Project project = test::fourOperationProject();
        const Operation operation = project.operations().at(0);
        const size_t slash = name.find('/');
        if (slash == std::string::npos) {
            // Only one element is added, so the parameter is doubled only because the sample
            // operation already stores one. A parameter put in this list without a slash must be
            // one that the first operation of the sample project has.
            xmlNode* again = appendElement(operation.node(), name);
            setAttr(again, "state", "Value");
            setText(again, value);
        } else {
            // The group stands once, holding the setting first as "None" or 0 and then as the value.
            const std::string group = name.substr(0, slash), setting = name.substr(slash + 1);
            if (xmlNode* old = child(operation.node(), group)) {
                // libxml2 does not detach a node when freeing it, so it has to be unlinked first;
                // otherwise the operation would keep pointers to freed memory.
                xmlUnlinkNode(old);
                xmlFreeNode(old);
            }
            xmlNode* made = appendElement(operation.node(), group);
            setAttr(made, "state", "Value");
            // The first value is the one that switches the feature off. A reader that quietly took
            // it would cut without holding tabs, for instance, and nobody would be told.
            setText(appendElement(made, setting), setting.ends_with("Type") || setting.ends_with("Method") ? "None" : "0");
            setText(appendElement(made, setting), value);
        }
        const auto in = dir / "projekt.cb";
        project.save(in);
        // The message is given the whole name, group included, so that the user can find the
        // setting.
        const std::string refusal = repeatedParameterMessage(name);
        const auto run = runQuorvane("--export-nc " + in.string() + " " + (dir / "projekt.nc").string());
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_EQ(run.out, "Operacja " + operation.name() + ": " + refusal + "\n") << name;
        EXPECT_FALSE(std::filesystem::exists(dir / "projekt.nc")) << name;

        const Project loaded = load(in);
        CAMRunSnapshot window;
        window.document = loaded.data();
        // All four operations are asked for by index, the damaged one being index 0. The three
        // that remain must still give programs.
        window.operations = {0, 1, 2, 3};
        window.tools = sampleTools();
        window.token = std::make_shared<CAMCancellation>();
        const CAMRunResult result = computeRun(window, CAMGenerators::standard());
        EXPECT_EQ(result.refusals, std::vector<std::string>{"Operacja " + operation.name() + ": " + refusal}) << name;
        EXPECT_EQ(result.programs.size(), 3u) << name;
    }
}

// A part's stock that rises above the clearance or to it, or that cannot be read: the program is written
// and the warning is told first.
TEST(ExportNc, WarnsOfTraversesThroughThePartsStock) {
    // The safe Z is 5 in each case. A stock top at 10 lies above it; a top at 5 leaves a gap of 0,
    // less than the required 0.003 mm; 1e400 is beyond the range of a double, so the corner does
    // not read as three finite numbers.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"45,35,10", "Bezpieczne Z 5 leży poniżej wierzchu materiału części (Z 10) — szybkie ruchy G0 przejdą przez "
                     "materiał."},
        {"45,35,5", "Bezpieczne Z 5 leży mniej niż 0,003 mm nad wierzchem materiału części (Z 5) — szybkie ruchy G0 "
                    "zahaczą o materiał."},
        {"45,35,1e400", "Materiał części „VorelCAM”: nie można odczytać PMax „45,35,1e400” — potrzebne trzy skończone "
                        "liczby x,y,z; nie jest traktowany jako materiał."},
    };
    for (const auto& [high, warning] : cases) {
        SCOPED_TRACE(high);
        test::TempFolder dir;
        Project project = Project::blank();
        const std::string rect = project.addRect(V(0, 0), 30, 20);
        const Operation profile = createOperation(project, "profile", {rect}, CAMSettings(), false, sampleTools());
        xmlNode* stock = ensure(profile.part(), "Stock");
        put(stock, "PMin", "-5,-5,-10");
        put(stock, "PMax", high);
        const auto in = dir / "materiał.cb";
        project.save(in);
        const auto out = dir / "materiał.nc";
        const auto run = runQuorvane("--export-nc " + in.string() + " " + out.string());
        ASSERT_EQ(run.status, 0) << run.out;
        // The warning about an unreadable corner concerns the part and carries no operation
        // prefix; the other two are tied to the operation whose rapid moves are affected.
        const std::string line = warning.starts_with("Materiał") ? warning : "Operacja Profil 1: " + warning;
        EXPECT_EQ(run.out.rfind("UWAGA: " + line + "\nOK 1 program, ", 0), 0u) << run.out;
        // A warning changes nothing in the program itself.
        EXPECT_EQ(test::readAll(out), exportProject(load(in), sampleRun()).combined.text);
        // Exactly one: stock that cannot be read must not also give a warning about its height.
        EXPECT_EQ(exportProject(load(in), sampleRun()).warnings.size(), 1u);
    }
}

// Each case damages a fresh sample project in one way, or in several for the last one, and the
// message must be the whole output. Both a new output path and an existing file are tried.
TEST(ExportNc, RefusesWithoutWritingAnything) {
    struct Case {
        const char* label;
        // Changes the project in memory before it is saved, so the export meets the damage only
        // when it reads the file.
        std::function<void(Project&)> edit;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"nothing enabled",
         [](Project& p) {
             // The sample project has no V-carve jobs, so with its operations off nothing is left
             // to export.
             for (const Operation& op : p.operations()) setAttr(op.node(), "Enabled", "false");
         },
         "Brak włączonych operacji."},
        {"unreadable Enabled flag",
         [](Project& p) { setAttr(p.operations()[2].node(), "Enabled", "tak"); },
         "Operacja Wiercenie 3: Nieprawidłowy zapis logiczny Enabled: tak."},
        {"job without its contours, after every operation succeeded",
         [](Project& p) {
             // The contour is removed after the job is saved, leaving a record that refers to a
             // missing shape. The operations are sound, so this shows that a failure at the very
             // end still prevents the file.
             const std::string ring = p.addPolyline({V(34, 6), V(40, 18), V(46, 6)}, true);
             addJob(p, "Znak", {ring}, true);
             p.removeShapes({ring});
         },
         "Kontury zadania „Znak” zostały usunięte z rysunku."},
        {"contour of too few points, named with its operation and object",
         [](Project& p) {
             // The nodes are collected before any is detached, so taking out the fourth does not
             // disturb the third. The contour has to have at least four points for these indexes
             // to hold.
             const std::vector<xmlNode*> points = elements(child(p.shape(p.operations()[0].refs()[0])->node(), "pts"));
             p.detach(points[3]);
             p.detach(points[2]);
         },
         "Operacja Kieszeń 1: Za mało punktów konturu #2."},
        {"job on a broken circle, named with the job",
         [](Project& p) {
             const std::string circle = p.addCircle(V(20, 20), 3);
             // The circle is created with a proper size and spoilt on its node afterwards. The
             // expected message holds its id as a literal, which depends on the shapes the sample
             // project already has.
             setAttr(p.shape(circle)->node(), "d", "0");
             addJob(p, "Znak", {circle}, true);
         },
         "Zadanie V-carvingu Znak: Nieprawidłowy okrąg #6."},
        {"job whose stored spindle speed does not read, never carved at the default",
         [](Project& p) {
             const std::string ring = p.addPolyline({V(34, 6), V(40, 18), V(46, 6)}, true);
             // The record is added as text, because a value that is not a number has to reach the
             // file exactly as written.
             test::appendRootComment(p, test::withField(jobRecord(ring), "spindle", "nan"));
         },
         "Zadanie V-carvingu Znak: Zapis Quorvane.VCarve.v1: Nieprawidłowa liczba spindle: nan. Popraw lub usuń ten zapis w "
         "pliku projektu."},
        {"job whose contour list is stored twice, never carved with either",
         [](Project& p) {
             const std::string ring = p.addPolyline({V(34, 6), V(40, 18), V(46, 6)}, true);
             // The record is complete already, so the appended field is a second ids key with
             // another contour. Taking either the first or the last would be a guess.
             test::appendRootComment(p, jobRecord(ring) + ";ids=1");
         },
         "Zadanie V-carvingu Znak: " + Model3DMarker::repeatedKeyMessage(VCarveJob::marker, "ids")},
        {"second record of one job",
         [](Project& p) {
             const std::string ring = p.addPolyline({V(34, 6), V(40, 18), V(46, 6)}, true);
             test::appendRootComment(p, jobRecord(ring));
             // Both records carry id 5 but differ in diameter, so neither can be taken as the true
             // one.
             test::appendRootComment(p, test::withField(jobRecord(ring), "dia", "3"));
         },
         "Zadanie V-carvingu Znak: " + Model3DMarker::repeatedRecordMessage("id", "5")},
        {"message naming the operation already", [](Project& p) { put(p.operations()[1].node(), "VelocityMode", "X", true); },
         "Nieobsługiwane VelocityMode=X w Profil 2."},
        {"every refusal, one a line, in the order of the project",
         [](Project& p) {
             // The third operation is damaged before the second, yet the second is reported first:
             // the order of lines comes from the project, not from the order of these edits. It
             // also shows that the export goes on collecting after the first refusal.
             setAttr(p.operations()[2].node(), "Enabled", "tak");
             put(p.operations()[1].node(), "VelocityMode", "X", true);
             const std::string circle = p.addCircle(V(20, 20), 3);
             setAttr(p.shape(circle)->node(), "d", "0");
             addJob(p, "Znak", {circle}, true);
         },
         "Nieobsługiwane VelocityMode=X w Profil 2.\nOperacja Wiercenie 3: Nieprawidłowy zapis logiczny Enabled: tak.\n"
         "Zadanie V-carvingu Znak: Nieprawidłowy okrąg #6."},
    };
    for (const Case& c : cases) {
        test::TempFolder dir;
        Project project = test::fourOperationProject();
        c.edit(project);
        const auto in = dir / "projekt.cb";
        project.save(in);
        const auto fresh = dir / "nowy.nc";
        const auto kept = dir / "stary.nc";
        // Stands for a program from an earlier export, which a refused export must leave
        // untouched.
        test::writeAll(kept, "G0 X1\n");
        for (const auto& out : {fresh, kept}) {
            const auto run = runQuorvane("--export-nc " + in.string() + " " + out.string());
            EXPECT_EQ(run.status, 1) << c.label;
            EXPECT_EQ(run.out, c.message + "\n") << c.label;
        }
        EXPECT_FALSE(std::filesystem::exists(fresh)) << c.label;
        EXPECT_EQ(test::readAll(kept), "G0 X1\n") << c.label;
        // The two entries are the project and the old program. A temporary or backup file left
        // behind would make it three.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2) << c.label;
    }
}

// Appends elements inside each other below the element until the last stands `level` levels down.
void nestDownTo(xmlNode* element, size_t level) {
    // Counts the element itself and its ancestors, stopping at the document node, so the root is
    // level 1. An element at level 4 taken down to 256 gets 252 new ones. If it is already at the
    // level or deeper, nothing is added.
    size_t depth = 0;
    for (const xmlNode* up = element; up && up->type == XML_ELEMENT_NODE; up = up->parent) ++depth;
    for (; depth < level; ++depth) element = appendElement(element, "n");
}

TEST(ExportNc, TheDeepestNestingAllowedExportsAndAuditsAndDeeperIsRefusedAtLoad) {
    test::TempFolder dir;
    Project project = test::fourOperationProject();
    // Operations and shapes are both filled to exactly the limit, so being off by one in the
    // reader, or a walk through the tree that cannot go this deep, would show here.
    for (const Operation& operation : project.operations()) nestDownTo(ensure(operation.node(), "Tag"), maxXmlDepth);
    for (const Shape& shape : project.shapes()) nestDownTo(shape.node(), maxXmlDepth);
    project.setChanged(true);
    const auto in = dir / "gleboki.cb";
    project.save(in);
    const auto out = dir / "gleboki.nc";
    const auto exported = runQuorvane("--export-nc " + in.string() + " " + out.string());
    EXPECT_EQ(exported.status, 0) << exported.out;
    EXPECT_EQ(exported.out.rfind("OK 4 programy, ", 0), 0u) << exported.out;
    const auto audited = runQuorvane("--audit-cam " + in.string());
    EXPECT_EQ(audited.status, 0) << audited.out;

    // 100,000 levels under an operation's Tag or under an object.
    const std::string tooDeep = "Plik " + in.string() +
                                ": Błąd XML w wierszu 1: elementy są zagnieżdżone zbyt głęboko (dopuszczalna "
                                "głębokość: 256).\n";
    for (const bool inTag : {true, false}) {
        Project plain = test::fourOperationProject();
        xmlNode* holder = inTag ? ensure(plain.operations()[1].node(), "Tag") : plain.shapes()[0].node();
        // The attribute makes this element's text unique in the file, so the place can be found
        // again in the saved bytes.
        setAttr(appendElement(holder, "deep"), "here", "1");
        std::string bytes = plain.data();
        const std::string mark = "<deep here=\"1\"/>";
        // The deep nesting is put in as text, so the project tree in this process never has to
        // hold it. If the element were serialised any other way, find would give npos and replace
        // would throw, so the test cannot pass by mistake.
        bytes.replace(bytes.find(mark), mark.size(), test::nestedElements(100'000));
        test::writeAll(in, bytes);
        // Both modes must give the same message, since the refusal comes from loading, before
        // either starts its own work.
        for (const std::string& mode : {"--export-nc " + in.string() + " " + out.string(), "--audit-cam " + in.string()}) {
            const auto run = runQuorvane(mode);
            // Status 1 is an orderly refusal; running out of stack on such nesting would end the
            // process differently.
            EXPECT_EQ(run.status, 1) << mode;
            EXPECT_EQ(run.out, tooDeep) << mode;
        }
    }
}

// A file that reads as XML but has a foreign root and a file that is not there are told apart, and
// each message gives the path.
TEST(ExportNc, AProjectThatDoesNotLoadIsNamed) {
    test::TempFolder dir;
    const auto in = dir / "obcy.cb";
    test::writeAll(in, "<Other/>");
    const auto run = runQuorvane("--export-nc " + in.string() + " " + (dir / "x.nc").string());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Plik " + in.string() + ": To nie jest projekt Quorvane (.qvx) ani plik CamBam (.cb).\n");
    const auto missing = runQuorvane("--export-nc " + (dir / "brak.cb").string() + " " + (dir / "x.nc").string());
    EXPECT_EQ(missing.out, "Nie można odczytać pliku: " + (dir / "brak.cb").string() + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "x.nc"));
}

TEST(ExportNc, NeverWritesOverTheProjectItself) {
    test::TempFolder dir;
    // The folder has to exist for the path going through "sub/.." to lead back to the project on
    // disk.
    std::filesystem::create_directory(dir / "sub");
    const auto in = dir / "projekt.cb";
    test::fourOperationProject().save(in);
    const std::string bytes = test::readAll(in);
    std::filesystem::create_symlink(in, dir / "link.cb");
    // Four spellings of one file: the path itself, two with dot components and a symbolic link.
    // Comparing the paths as text would catch only the first.
    for (const std::filesystem::path& out :
         {in, dir / "sub" / ".." / "projekt.cb", dir / "." / "projekt.cb", dir / "link.cb"}) {
        const auto run = runQuorvane("--export-nc " + in.string() + " " + out.string());
        EXPECT_EQ(run.status, 1) << out;
        // The path is reported as the user typed it, not as it was resolved.
        EXPECT_EQ(run.out, "Plik G-code nie może zastąpić pliku projektu: " + out.string() + "\n");
    }
    // The link as the project and the file as the output are the same file too.
    EXPECT_EQ(runQuorvane("--export-nc " + (dir / "link.cb").string() + " " + in.string()).status, 1);
    EXPECT_EQ(test::readAll(in), bytes);
    // The link must also survive as a link, not be replaced by an ordinary file.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.cb"));
    EXPECT_FALSE(std::filesystem::exists(dir / "projekt.cb.bak"));
}

TEST(ExportNc, AToolLibraryThatDoesNotReadIsSetAsideAndReportedOnce) {
    test::TempFolder dir;
    const auto in = dir / "projekt.cb";
    test::fourOperationProject().save(in);
    const auto library = dir / "dane" / "Quorvane" / "narzedzia.json";
    std::filesystem::create_directories(library.parent_path());
    // The number is well-formed JSON but too large for a double. The reader stops at its last
    // digit, which is byte 32 counted from 1, as the message below says.
    test::writeAll(library, R"([{"number": 1, "diameter": 1e400}])");
    // Points the child at a data folder inside the temporary one, so the test neither reads nor
    // renames the library of the user running it.
    const std::string environment = "env XDG_DATA_HOME=" + (dir / "dane").string();
    const auto run = runQuorvane("--export-nc " + in.string() + " " + (dir / "projekt.nc").string(), environment);
    // A damaged library does not stop the export: the notice comes first and the program is then
    // made with the sample tools.
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.rfind("Plik biblioteki narzędzi " + library.string() +
                                " jest nieczytelny (Plik biblioteki narzędzi nie jest poprawnym plikiem JSON (błąd w "
                                "bajcie 32)). Zachowano go jako narzedzia.json.uszkodzony; używane są narzędzia "
                                "przykładowe.\nOK 4 programy, ",
                            0),
              0u)
        << run.out;
    // The user's file is kept byte for byte, so it can still be repaired by hand.
    EXPECT_EQ(test::readAll(library.string() + ".uszkodzony"), R"([{"number": 1, "diameter": 1e400}])");
    // Kept aside once: the next run reads no damaged file.
    const auto again = runQuorvane("--export-nc " + in.string() + " " + (dir / "projekt.nc").string(), environment);
    EXPECT_EQ(again.out.rfind("OK 4 programy, ", 0), 0u) << again.out;
}

TEST(DemoVCarveCb, WritesTheProfileAndTheCarvedNameThatExport) {
    test::TempFolder dir;
    const auto file = dir / "demo.cb";
    const auto run = runQuorvane("--demo-vcarve-cb " + file.string());
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "");

    const Project project = load(file);
    // The number of rings depends on the font found on the machine, so it is worked out with the
    // same text, font and size instead of being written as a constant.
    const size_t letters = TextOutline::rings("Quorvane", "Georgia-Bold", 12, V(0, 0)).size();
    ASSERT_EQ(project.shapes().size(), 1 + letters);
    const Shape& rect = project.shapes()[0];
    EXPECT_EQ(rect.sampled().front(), V(-5, -8));
    // Index 2 is the corner opposite the first, so the two checks fix the rectangle at 90 × 30 mm.
    EXPECT_EQ(rect.sampled()[2], V(85, 22));
    std::vector<std::string> textIds;
    for (size_t i = 1; i < project.shapes().size(); ++i) {
        EXPECT_TRUE(project.shapes()[i].closed());
        // The ids are collected in drawing order, because the job is compared below with its
        // contours in that order.
        textIds.push_back(project.shapes()[i].id());
    }

    ASSERT_EQ(project.operations().size(), 1u);
    const Operation& profile = project.operations()[0];
    EXPECT_EQ(profile.kind(), "profile");
    EXPECT_EQ(profile.refs(), std::vector<std::string>{rect.id()});
    // Down to -6 in steps of 2, which makes three levels.
    EXPECT_EQ(text(profile.node(), "TargetDepth"), "-6");
    EXPECT_EQ(text(profile.node(), "DepthIncrement"), "2");
    EXPECT_EQ(text(profile.node(), "ToolDiameter"), "3");
    EXPECT_EQ(text(profile.node(), "ToolNumber"), "1");
    EXPECT_EQ(text(profile.node(), "InsideOutside"), "Outside");

    const auto jobs = vcarveJobs(project);
    ASSERT_EQ(jobs.size(), 1u);
    VCarveSettings settings;
    settings.tool = 6;
    settings.angle = 30;
    settings.diameter = 3.175;
    // The id is copied from the job itself, as its value is not what is tested. Everything else
    // must match, including the settings left at their defaults.
    EXPECT_EQ(jobs[0], (VCarveJob{jobs[0].id, "Napis", textIds, settings, true}));

    const auto exported = runQuorvane("--export-nc " + file.string() + " " + (dir / "demo.nc").string());
    EXPECT_EQ(exported.status, 0) << exported.out;
    // One program for the profile and one for the carved name, so the demo file is also usable as
    // an ordinary project.
    EXPECT_EQ(exported.out.rfind("OK 2 programy, ", 0), 0u) << exported.out;
}

}  // namespace
}  // namespace qv
