// The stored script and last-output records of a project.
#include <gtest/gtest.h>

#include <tuple>

#include "document/Project.h"
#include "document/Model3DMarker.h"
#include "document/TextList.h"
#include "document/Xml.h"
#include "platform/CAMError.h"
#include "scripting/DesignScript.h"
#include "scripting/ScriptTestSupport.h"
#include "app/Machining3DTestSupport.h"
#include "camsetup/VCarveJobs.h"
#include "threed/ExtrudeFeature.h"
#include "threed/Models3D.h"

namespace qv {
namespace {

// Checks how a project keeps two records as XML comments under its root: the last script, with its
// source in Base64, and the identifiers of what its run made. Tests either plant record text with
// addRootComment or let DesignScript write it, then read it back through stored and lastOutput.
// Further tests run scripts one after another, because a run removes what the output record lists
// before it leaves its own result. That makes the record the border between the script's things
// and the user's. Several tests parse project.data() again, since the records have to survive
// saving.
void addRootComment(Project& project, const std::string& text) {
    xmlAddChild(project.root(), xmlNewDocComment(project.xml(), reinterpret_cast<const xmlChar*>(text.c_str())));
}

// Counts back from the end over nodes that are not text: 0 is the last one, 1 the one before it.
// Gives an empty string when the root has too few.
std::string lastChildText(const Project& project, int fromEnd) {
    xmlNode* node = xmlGetLastChild(project.root());
    // A text node is passed without lowering fromEnd, because || does not reach the decrement
    // then. Indentation between records therefore never shifts the count.
    while (node && (node->type == XML_TEXT_NODE || fromEnd-- > 0)) {
        node = node->prev;
        while (node && node->type == XML_TEXT_NODE) node = node->prev;
    }
    return node ? std::string(commentText(node)) : "";
}

TEST(ScriptStorage, StoreLeavesOneRecordAsLastChild) {
    Project project = Project::blank();
    addRootComment(project, "Quorvane.Script.v1 path=;b64=YQ==");
    // A record planted by hand reads like a written one: YQ== gives "a", and a path key with
    // nothing after it gives no path.
    auto first = DesignScript::stored(project);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->source, "a");
    EXPECT_FALSE(first->path);
    // A second record makes the stored script ambiguous. Storing still works and clears both, so
    // exactly one record is left.
    addRootComment(project, "Quorvane.Script.v1 path=b;b64=Yg==");

    DesignScript::store("print(\"zażółć — ok\")", std::nullopt, project);
    EXPECT_EQ(commentChildren(project.root(), DesignScript::scriptMarker).size(), 1u);
    // The Base64 holds the UTF-8 bytes of the source, so Polish letters, quotes and the dash need
    // no escaping inside the XML comment.
    EXPECT_EQ(lastChildText(project, 0), "Quorvane.Script.v1 path=;b64=cHJpbnQoInphxbzDs8WCxIcg4oCUIG9rIik=");
    Project reloaded(project.data());
    EXPECT_EQ(DesignScript::stored(reloaded)->source, "print(\"zażółć — ok\")");
}

// A project holding the record twice, or once with one of its keys given again (the records are the ones
// the program writes, so every key they carry is tried), or a script record that does not read.
struct DamagedRecord {
    // Text of one or more root comments, one for each line.
    std::string record;
    // The whole message expected from both the reader and the run, compared word for word.
    std::string message;
};

// Starts from records that DesignScript itself writes, so a key added to the format later is tried
// without touching this list. Hand-written bodies cover what the program would not write: missing
// keys, bad Base64 and bad numbers.
std::vector<DamagedRecord> damagedRecords() {
    Project project = Project::blank();
    DesignScript::store("x", std::string("a.js"), project);
    const std::string script(commentText(commentChildren(project.root(), DesignScript::scriptMarker).front()));
    ScriptOutput output;
    output.shapes = {"3"};
    output.models = {1};
    output.extrudes = {2};
    output.vcarve = {4};
    const std::string last = DesignScript::outputRecord(output);
    std::vector<DamagedRecord> cases;
    for (const auto& [record, marker, repeated] :
         {std::tuple{script, DesignScript::scriptMarker,
                     "Więcej niż jeden zapis skryptu (Quorvane.Script.v1). Popraw lub usuń zbędny zapis w pliku projektu."},
          std::tuple{last, DesignScript::outMarker,
                     "Więcej niż jeden zapis wyniku skryptu (Quorvane.ScriptOut.v1). Popraw lub usuń zbędny zapis w pliku "
                     "projektu."}}) {
        // The line break makes projectWith plant two separate comments, each a good record on its
        // own.
        cases.push_back({record + "\n" + record, repeated});
        // The marker is cut off first, so only the key=value pairs are parsed.
        const Model3DMarker::Fields fields = Model3DMarker::fields(std::string_view(record).substr(marker.size()));
        // Without this check an empty field list would skip the loop below and the repeated keys
        // would go untested unnoticed.
        EXPECT_GE(fields.size(), 2u);
        for (const auto& [key, value] : fields)
            cases.push_back({record + ";" + key + "=" + value, Model3DMarker::repeatedKeyMessage(marker, key)});
    }
    // A record without one of its keys.
    cases.push_back({std::string(DesignScript::scriptMarker) + "path=x",
                     Model3DMarker::missingKeyMessage(DesignScript::scriptMarker, "b64")});
    // The value is good Base64, so the absent path key is the only reason to refuse. A path that
    // is merely empty is accepted.
    cases.push_back({std::string(DesignScript::scriptMarker) + "b64=YQ==",
                     Model3DMarker::missingKeyMessage(DesignScript::scriptMarker, "path")});
    // An empty list still needs its key: three empty lists are fine, the absent fourth is the
    // fault reported.
    cases.push_back({std::string(DesignScript::outMarker) + "shapes=;models=;extrudes=",
                     Model3DMarker::missingKeyMessage(DesignScript::outMarker, "vcarve")});
    // A script that does not read back: not Base64, not UTF-8; a number of the last run that is not one.
    for (const char* body : {"path=;b64=YQ", "path=;b64=/w=="})
        cases.push_back({std::string(DesignScript::scriptMarker) + body,
                         "Nieprawidłowe pole b64 zapisu skryptu (Quorvane.Script.v1). Popraw lub usuń ten zapis w pliku "
                         "projektu."});
    // One bad entry refuses the whole list, and the message names that entry, x, not the good 2
    // after it.
    cases.push_back({std::string(DesignScript::outMarker) + "shapes=;models=;extrudes=x,2;vcarve=",
                     Model3DMarker::badRecordIDMessage(DesignScript::outMarker, "extrudes", "x")});
    // Zero is a number, yet it is refused as an identifier just as a letter is.
    cases.push_back({std::string(DesignScript::outMarker) + "shapes=;models=0;extrudes=;vcarve=",
                     Model3DMarker::badRecordIDMessage(DesignScript::outMarker, "models", "0")});
    return cases;
}

// Each line of the text as one root comment.
Project projectWith(const std::string& records) {
    Project project = Project::blank();
    for (std::string_view line : splitKeepingEmpty(records, '\n')) addRootComment(project, std::string(line));
    // The comments went straight into the XML tree, past Project's own methods, so the change has
    // to be marked by hand before data() is taken.
    project.setChanged(true);
    // Parsing the text again gives the project as it would come from a file.
    return Project(project.data());
}

TEST(ScriptStorage, ASecondRecordAKeyGivenTwiceOrAScriptThatDoesNotReadIsRefusedByNameAndRefusesTheRun) {
    for (const DamagedRecord& damaged : damagedRecords()) {
        Project project = projectWith(damaged.record);
        const bool script = damaged.record.starts_with(DesignScript::scriptMarker);
        try {
            if (script)
                DesignScript::stored(project);
            else
                DesignScript::lastOutput(project);
            // Reached only when the damaged record was read without an error. The failure is not
            // fatal, so the remaining cases still run.
            ADD_FAILURE() << "read: " << damaged.record;
        } catch (const CAMError& error) {
            EXPECT_EQ(std::string(error.what()), damaged.message) << damaged.record;
        }
        // The run would replace both records: it is refused with the same words and changes nothing.
        const std::string before = project.data();
        // The script itself is harmless, so the error can come only from the records already in
        // the project.
        const ScriptRun run = test::runScript("circle(0, 0, 5);", project);
        EXPECT_EQ(run.error, damaged.message) << damaged.record;
        // Comparing the whole text shows that no circle was added and neither record was replaced.
        EXPECT_EQ(project.data(), before) << damaged.record;
    }
}

TEST(ScriptStorage, PathIsEscapedAndReadBack) {
    Project project = Project::blank();
    // The path has everything that could break the record: "--", which XML forbids inside a
    // comment, ";" and "=", which separate fields and values, and a letter outside ASCII.
    DesignScript::store("x", std::string("/home/ja/skrypty/płyta--1;a=b.js"), project);
    const std::string record(commentText(commentChildren(project.root(), DesignScript::scriptMarker).front()));
    EXPECT_EQ(record.find("--"), std::string::npos);
    // Escaping must undo itself exactly; the check above only shows that the double hyphen is gone
    // from the stored text.
    EXPECT_EQ(DesignScript::stored(project)->path, "/home/ja/skrypty/płyta--1;a=b.js");
}

TEST(ScriptStorage, LastOutputReadsItsListsWhole) {
    Project project = Project::blank();
    project.addRect(V(0, 0), 5, 5);
    project.addRect(V(10, 0), 5, 5);
    // The extrudes list begins with an empty entry. It is skipped, so ",2" reads as the single
    // number 2.
    addRootComment(project, "Quorvane.ScriptOut.v1 shapes=1,2;models=;extrudes=,2;vcarve=");
    const ScriptOutput output = DesignScript::lastOutput(project);
    EXPECT_EQ(output.shapes, (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(output.models.empty());
    EXPECT_EQ(output.extrudes, std::vector<std::int64_t>{2});
    EXPECT_TRUE(output.vcarve.empty());
    // The record has no key for operations, so their count reads back as 0.
    EXPECT_EQ(output.operations, 0);
    // A project with no output record is not an error; it reads as an empty output.
    EXPECT_EQ(DesignScript::lastOutput(Project::blank()), ScriptOutput());
}

TEST(ScriptStorage, RecordOfAnEmptyRunKeepsTheFourKeys) {
    // Empty lists are written out because the reader refuses a record that lacks one of its keys.
    EXPECT_EQ(DesignScript::outputRecord(ScriptOutput()), "Quorvane.ScriptOut.v1 shapes=;models=;extrudes=;vcarve=");
    ScriptOutput output;
    // The hyphen in "a-b" becomes %2D, its hexadecimal code, so identifiers cannot bring a double
    // hyphen into the comment either.
    output.shapes = {"3", "a-b"};
    output.models = {1};
    EXPECT_EQ(DesignScript::outputRecord(output), "Quorvane.ScriptOut.v1 shapes=3,a%2Db;models=1;extrudes=;vcarve=");
}

TEST(ScriptStorage, EmptyScriptStillRecordsAndStores) {
    Project project = Project::blank();
    const ScriptRun run = test::runScript("", project);
    EXPECT_FALSE(run.error);
    EXPECT_TRUE(run.log.empty());
    EXPECT_EQ(run.output, ScriptOutput());
    // The output record stands just before the script record, which stays the last child even when
    // both are empty.
    EXPECT_EQ(lastChildText(project, 1), "Quorvane.ScriptOut.v1 shapes=;models=;extrudes=;vcarve=");
    EXPECT_EQ(lastChildText(project, 0), "Quorvane.Script.v1 path=;b64=");
    EXPECT_FALSE(project.targetLayer);
}

// Makes at least one of each kind that inventory counts: shapes, operations, extrusions, a V-carve
// job and a model.
const char* kScript =
    "stock({ thickness: 8 });\n"
    "const r = rect(0, 0, 50, 30, { r: 2 });\n"
    "extrude(r, { kind: 'outline', tool: 2 });\n"
    "extrude(circle(10, 10, 4), { kind: 'boss', depth: 2 });\n"
    "operation('drill', circle(40, 20, 3), { tool: 1 });\n"
    "vcarve(text('A', { height: 8, x: 20, y: 10 }), { tool: 5 });\n"
    "surface({ width: 4, height: 4, cell: 1, z: () => -1 });\n";

// Counts of everything a script can make, so re-runs can be compared.
std::vector<size_t> inventory(Project& project) {
    // Jobs and models are counted as raw root comments, so a record left behind by an earlier run
    // would show up here.
    return {project.shapes().size(), project.operations().size(), extrudes(project).size(),
            commentChildren(project.root(), "Quorvane.VCarve.v1 ").size(),
            commentChildren(project.root(), "Quorvane.Model3D.v1 ").size()};
}

TEST(ScriptStorage, RerunsNeverDuplicateAlsoAfterSaveAndLoad) {
    Project project = Project::blank();
    ASSERT_FALSE(test::runScript(kScript, project).error);
    const auto once = inventory(project);
    const auto ids = project.shapeIDs();
    ASSERT_FALSE(test::runScript(kScript, project).error);
    EXPECT_EQ(inventory(project), once);
    // The same identifiers, not just as many: the second run frees those of the first and takes
    // them again.
    EXPECT_EQ(project.shapeIDs(), ids);
    // The reloaded project knows the earlier output only from the saved record.
    Project reloaded(project.data());
    ASSERT_FALSE(test::runScript(kScript, reloaded).error);
    EXPECT_EQ(inventory(reloaded), once);
}

TEST(ScriptStorage, OnlyTheTagMarksAScriptOperationAndMovedShapesStay) {
    Project project = Project::blank();
    const std::string user = project.addRect(V(100, 100), 10, 10);
    ASSERT_FALSE(test::runScript("operation('profile', rect(0, 0, 5, 5), { name: 'a' }); move('" + user + "', 1, 0);",
                                 project).error);
    // The user renames the script's operation: it is still the script's.
    setText(child(project.operations().front().node(), "Name"), "moja");
    // The name was changed in the XML directly, so the project has to read its tree again.
    project.reload();
    // An empty script makes nothing, so this run only removes what the previous one made.
    ASSERT_FALSE(test::runScript("", project).error);
    EXPECT_TRUE(project.operations().empty());
    // The script moved the user's rectangle but did not make it, so it stays, while the script's
    // own rectangle goes.
    EXPECT_EQ(project.shapeIDs(), std::vector<std::string>{user});
}

TEST(ScriptStorage, UserRemovalPrunesTheRecordSoAReusedIdSurvives) {
    Project project = Project::blank();
    const ScriptRun run = test::runScript("circle(0, 0, 5); circle(10, 0, 5);", project);
    ASSERT_EQ(run.output.shapes, (std::vector<std::string>{"1", "2"}));
    // Removing the shape must also take "1" out of the output record.
    project.removeShapes({"1"});
    const std::string reused = project.addRect(V(50, 50), 5, 5);
    // The test proves something only if the freed identifier really is given out again.
    ASSERT_EQ(reused, "1");
    // Were "1" still in the record, this run would delete the user's rectangle; only the script's
    // circle "2" may go.
    ASSERT_FALSE(test::runScript("", project).error);
    EXPECT_EQ(project.shapeIDs(), std::vector<std::string>{"1"});
}

// Removing the script's model, extrusion or V-carve job takes its number out of the record, so the one
// the user makes next under the same number is never removed by the script's next run.
TEST(ScriptStorage, UserRemovalOfAModelExtrusionOrJobPrunesTheRecordSoAReusedNumberSurvives) {
    Project project = Project::blank();
    const ScriptRun run = test::runScript(
        "extrude(rect(0, 0, 20, 20), { kind: 'cut', depth: 2 });\n"
        "vcarve(rect(30, 0, 10, 10), { tool: 5 });\n"
        "surface({ name: 'S', width: 4, height: 4, cell: 1, z: (u, v) => -1 });",
        project);
    ASSERT_FALSE(run.error) << *run.error;
    // Extrusions, jobs and models are numbered separately, so the first of each is 1.
    ASSERT_EQ(run.output.extrudes, std::vector<std::int64_t>{1});
    ASSERT_EQ(run.output.vcarve, std::vector<std::int64_t>{1});
    ASSERT_EQ(run.output.models, std::vector<std::int64_t>{1});
    removeExtrude(project, 1, true);
    removeVCarveJob(project, 1);
    removeModel3D(project, 1);
    project.reload();
    // Checked before anything new is made, so a number left in the record is caught here and not
    // only through its effect below.
    EXPECT_EQ(DesignScript::lastOutput(project).extrudes, std::vector<std::int64_t>{});
    EXPECT_EQ(DesignScript::lastOutput(project).vcarve, std::vector<std::int64_t>{});
    EXPECT_EQ(DesignScript::lastOutput(project).models, std::vector<std::int64_t>{});

    const std::string square = project.addRect(V(50, 50), 10, 10);
    // As with shapes, each new item has to get the freed number 1, or the last run would prove
    // nothing.
    ASSERT_EQ(addExtrude(project, "moje", "cut", 1, {square}).id, 1);
    ASSERT_EQ(saveVCarveJob(project, {0, "moje", {square}, {}, true}), 1);
    ReliefCache reliefs;
    const auto [bytes, params] = test::gridModel(2, 2, [](int, int) { return -1.0f; });
    ASSERT_EQ(addModel3D(project, reliefs, "grid", "moje", bytes, params), 1);
    // Would remove all three of the user's items if their numbers were still listed.
    ASSERT_FALSE(test::runScript("", project).error);
    EXPECT_EQ(extrudes(project).size(), 1u);
    EXPECT_EQ(vcarveJobs(project).size(), 1u);
    EXPECT_EQ(models3D(project).size(), 1u);
}

}  // namespace
}  // namespace qv
