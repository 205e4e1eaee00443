// --run-script: the report of a successful run, and failing scripts that leave the files alone.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/ScriptMode.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "scripting/DesignScript.h"
#include "threed/ReliefCache.h"
#include "TestSupport.h"

namespace qv {
namespace {

// The mode with the sample tools, a relief cache of its own and the time limit (seconds).
int runMode(const std::filesystem::path& script, const std::filesystem::path& out,
            const std::optional<std::filesystem::path>& project, std::ostream& output, std::ostream& errors,
            double timeLimit = 60) {
    // The cache is destroyed when the call returns, so two runs in this file never share a relief
    // through it.
    ReliefCache reliefs;
    DesignScript::RunOptions options;
    // The test with an endless loop passes 1 here so that it ends soon; the other tests keep the
    // 60 seconds and are not meant to reach them.
    options.timeLimit = timeLimit;
    // Nothing is caught here: a failing script comes back as status 2, while a refused script file
    // or a failed save reaches the caller as an exception, which the tests read with
    // thrownMessage.
    return runScriptMode(script, out, project, sampleTools(), reliefs, options, output, errors);
}

// Every kind the report counts appears at least once. The surface has 20 / 0.5 by 10 / 0.5 = 40×20
// cells. Its height -u / 10 + 0.5 is above zero for u < 5, which is 10 columns of 20 cells, hence
// the 200 clipped points. The last column's centre, u = 19.75, gives -1.475, reported as -1.48.
const char* kScript =
    "stock({ thickness: 10, margin: 3 });\n"
    "extrude(rect(0, 0, 60, 40, { r: 3 }), { kind: 'outline', tool: 2 });\n"
    "operation('pocket', rect(20, 15, 20, 10), { depth: 2, tool: 1, name: 'Kieszeń skryptu' });\n"
    "vcarve(text('V', { height: 10, x: 25, y: 25 }), { tool: 5, maxDepth: 2 });\n"
    "surface({ name: 'Klin', x: 0, y: 50, width: 20, height: 10, cell: 0.5, z: (u, v) => -u / 10 + 0.5 });\n"
    "print('gotowe');\n";

TEST(ScriptMode, ReportsEveryOperationJobAndSurfaceAndSaves) {
    test::TempFolder folder;
    test::writeAll(folder / "s.js", kScript);
    std::ostringstream out, err;
    ASSERT_EQ(runMode(folder / "s.js", folder / "out.cb", std::nullopt, out, err), 0) << err.str();
    const std::string text = out.str();
    // The default font's stand-in is named, then the surface's clipping.
    EXPECT_TRUE(text.starts_with("text: czcionka „Helvetica-Bold” zastąpiona przez „Nimbus Sans Bold”.\n⚠︎ surface „Klin”: 200 punktów"))
        << text;
    // The script's own print comes after the warnings and directly before the OK line.
    EXPECT_NE(text.find("\ngotowe\nOK "), std::string::npos) << text;
    // The match starts at the unit after the elapsed time, so the measured time itself is not
    // compared. The extrusion was given a tool and counts as a CAM operation next to the pocket,
    // which makes two.
    EXPECT_NE(text.find(" s — obiekty: 3, wyciągnięcia: 1, operacje CAM: 2, V-carving: 1, powierzchnie 3D: 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n  CAM Kieszeń skryptu: "), std::string::npos) << text;
    EXPECT_NE(text.find("\n  V-carving V-carving (skrypt): "), std::string::npos) << text;
    EXPECT_NE(text.find("\n  Powierzchnia Klin: 40×20, Z -1.48…0 mm\n"), std::string::npos) << text;
    // Opening the written file again shows that it loads, and that the record of the script that
    // made it was saved with it.
    Project saved(test::readAll(folder / "out.cb"));
    EXPECT_EQ(DesignScript::stored(saved)->path, (folder / "s.js").string());
}

TEST(ScriptMode, FailingScriptsLeaveOutAndProjectUntouched) {
    test::TempFolder folder;
    Project project = Project::blank();
    project.addRect(V(0, 0), 5, 5);
    project.save(folder / "p.cb");
    // The reference is read back from disk after the save, because the later comparison is of file
    // bytes and not of the project in memory.
    const std::string before = test::readAll(folder / "p.cb");
    // The output file exists beforehand, so overwriting it would show as well as creating it.
    test::writeAll(folder / "out.cb", "stare");
    // The first script fails on a negative width; the second never ends and is stopped by the time
    // limit of 1 second. Both print two lines first.
    for (const char* script : {"print('a'); print('b'); rect(0, 0, -5, 5);", "print('a'); print('b'); while (true) {}"}) {
        test::writeAll(folder / "s.js", script);
        std::ostringstream out, err;
        EXPECT_EQ(runMode(folder / "s.js", folder / "out.cb", folder / "p.cb", out, err, 1), 2) << script;
        // What was printed before the failure still reaches the output, with no OK line after it.
        EXPECT_EQ(out.str(), "a\nb\n");
        // Only the prefix is compared, since the two failures have different reasons.
        EXPECT_TRUE(err.str().starts_with("BŁĄD: ")) << err.str();
        EXPECT_EQ(test::readAll(folder / "out.cb"), "stare");
        EXPECT_EQ(test::readAll(folder / "p.cb"), before);
    }
}

TEST(ScriptMode, AProjectWithTwoOutputRecordsIsRefusedByNameAndLeftUntouched) {
    test::TempFolder folder;
    Project project = Project::blank();
    // Leaves two comments under the root that both begin with the marker and differ only in their
    // shapes value.
    for (const char* shapes : {"1", "2"}) {
        // Built by appending: GCC 12 takes the moves of a chain of temporary strings for overflows.
        std::string record(DesignScript::outMarker);
        record.append("shapes=").append(shapes).append(";models=;extrudes=;vcarve=");
        appendComment(project.root(), record);
    }
    // The comments went straight into the XML tree, so the project is marked as changed by hand
    // before it is saved.
    project.setChanged(true);
    project.save(folder / "p.cb");
    const std::string before = test::readAll(folder / "p.cb");
    test::writeAll(folder / "s.js", "print('a');");
    std::ostringstream out, err;
    EXPECT_EQ(runMode(folder / "s.js", folder / "out.cb", folder / "p.cb", out, err), 2);
    // Empty output shows that the refusal comes before the script runs: its print would have left
    // "a".
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "BŁĄD: Więcej niż jeden zapis wyniku skryptu (Quorvane.ScriptOut.v1). Popraw lub usuń zbędny "
                         "zapis w pliku projektu.\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "out.cb"));
    EXPECT_EQ(test::readAll(folder / "p.cb"), before);
}

// A script whose project could not be opened again is reported without "OK" and nothing is saved: OUT and
// the project it ran on stay byte for byte.
TEST(ScriptMode, AResultTooLargeToOpenIsNotSaved) {
    test::TempFolder folder;
    Project project = Project::blank();
    // The filler stays 100,000 bytes under the limit, so the project can still be opened when the
    // run starts.
    put(project.root(), "Notatki", std::string(Project::maxBytes - 100'000, 'x'));
    project.setChanged(true);
    project.save(folder / "p.cb");
    const std::string before = test::readAll(folder / "p.cb");
    test::writeAll(folder / "out.cb", "stare");
    // With 100,000 bytes to spare, 2000 rectangles pass the limit once each takes more than 50
    // bytes of XML on average.
    test::writeAll(folder / "s.js", "for (let i = 0; i < 2000; i++) rect(i, 0, 1, 1); print('zrobione');");
    std::ostringstream out, err;
    const std::string message =
        test::thrownMessage([&] { runMode(folder / "s.js", folder / "out.cb", folder / "p.cb", out, err); });
    // The digits after the decimal comma depend on the exact size of the XML, so the message is
    // matched around them.
    EXPECT_TRUE(message.starts_with("Projekt ma 50,") &&
                message.ends_with(" MB, a Quorvane otwiera projekty do 50 MB: nie zapisano go, bo nie dałoby się go "
                                  "ponownie otworzyć."))
        << message;
    // The last statement printed, so the script ran to its end and it was the save that was
    // refused.
    EXPECT_EQ(out.str(), "zrobione\n");
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(test::readAll(folder / "out.cb"), "stare");
    // No backup either: the size is refused before the existing file is touched.
    EXPECT_FALSE(std::filesystem::exists(folder / "out.cb.bak"));
    EXPECT_EQ(test::readAll(folder / "p.cb"), before);
}

// "OK" follows the save: a save that fails (here on the backup's name, one byte too long) prints none.
TEST(ScriptMode, OKIsPrintedOnlyOnceSaved) {
    test::TempFolder folder;
    // The name is 249 + 3 = 252 bytes and valid in itself; with ".bak" it has 256, over the usual
    // limit of 255.
    const std::filesystem::path target = folder / std::string(249, 'o').append(".cb");
    // The target must exist already, as otherwise there would be nothing to back up.
    test::writeAll(target, "stare");
    test::writeAll(folder / "s.js", "print('a'); rect(0, 0, 1, 1);");
    std::ostringstream out, err;
    EXPECT_EQ(test::thrownMessage([&] { runMode(folder / "s.js", target, std::nullopt, out, err); }),
              "Nie można zapisać pliku: " + target.string() + ".bak\nNazwa pliku jest za długa.");
    EXPECT_EQ(out.str(), "a\n");
    EXPECT_EQ(test::readAll(target), "stare");
}

TEST(ScriptMode, RefusesLargeAndNonUtf8Scripts) {
    test::TempFolder folder;
    // One byte over the limit is the smallest size to be refused.
    test::writeAll(folder / "big.js", std::string(DesignScript::maxScriptBytes + 1, ' '));
    // The byte 0xFF occurs nowhere in valid UTF-8.
    test::writeAll(folder / "bad.js", "print('\xff')");
    std::ostringstream out, err;
    EXPECT_EQ(test::thrownMessage([&] { runMode(folder / "big.js", folder / "o.cb", std::nullopt, out, err); }),
              "Plik skryptu jest większy niż 10 MB.");
    // Any message will do here; the test only asks that the script is refused.
    EXPECT_FALSE(test::thrownMessage([&] { runMode(folder / "bad.js", folder / "o.cb", std::nullopt, out, err); }).empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "o.cb"));
}

TEST(ScriptMode, DispatchedFromTheCommandLine) {
    test::TempFolder folder;
    test::writeAll(folder / "s.js", "print('x'); rect(0, 0, 1, 1);");
    // This starts the program itself, so the reading of the arguments and the exit status are
    // covered too, which runMode bypasses.
    const auto run = test::runQuorvane("--run-script " + (folder / "s.js").string() + " " + (folder / "o.cb").string());
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(run.out.starts_with("x\nOK ")) << run.out;
    test::writeAll(folder / "f.js", "throw new Error('zle')");
    const auto failed = test::runQuorvane("--run-script " + (folder / "f.js").string() + " " + (folder / "o2.cb").string());
    EXPECT_EQ(failed.status, 2);
    // The whole text is compared: the error carries the script's line number, and nothing else is
    // printed.
    EXPECT_EQ(failed.out, "BŁĄD: Linia 1: Error: zle\n");
}

}  // namespace
}  // namespace qv
