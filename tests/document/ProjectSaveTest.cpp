// Serialising and saving projects: edited trees keep untouched bytes, backups, formats, failures, xmllint.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "document/UnopenableProject.h"
#include "platform/CAMError.h"
#include "document/Project.h"
#include "document/Xml.h"

namespace qv {
namespace {

using test::readAll;
using test::TempFolder;
using test::writeAll;

// Saves projects to disk and checks what reaches the file, what happens to the old one, and what
// the project remembers afterwards. Many cases load this small CamBam text, edit its tree and call
// setChanged(true), because data() of an unchanged project hands back its original bytes. The
// result comes from data(), in either format, or from a file that save() wrote in a temporary
// folder. The sample mixes unsorted attributes, a comment, CDATA, an escaped ampersand, a
// non-ASCII name and an empty element spelled as a tag pair, because untouched parts must come
// back byte for byte.
const std::string kCamBam =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<CADFile b=\"2\" a=\"1\" units=\"Millimeters\">\n"
    "  <!-- a comment -->\n"
    "  <layers>\n"
    "    <layer name=\"\" color=\"1,2,3\">\n"
    "      <objects>\n"
    "        <circle z=\"1\" id=\"1\" c=\"5,5,0\" d=\"4\"/>\n"
    "      </objects>\n"
    "    </layer>\n"
    "  </layers>\n"
    "  <Unknown q=\"&amp;\"><![CDATA[raw <text>]]></Unknown>\n"
    "  <parts><part><machineops><profile Enabled=\"true\"><Name>Ząb</Name><CutFeedrate state=\"Default\">100"
    "</CutFeedrate></profile></machineops></part></parts>\n"
    "  <ActiveLayer></ActiveLayer>\n"
    "</CADFile>\n";

TEST(ProjectSave, EditedTreeKeepsUntouchedPartsAsParsed) {
    Project project(kCamBam);
    // The final true also switches the element's state from Default to Value, which the expected
    // text below has to reflect.
    put(project.operations()[0].node(), "CutFeedrate", "1234", true);
    project.setChanged(true);
    const std::string bytes = project.data();
    std::string expected = kCamBam;
    // The 19 replaced characters are the attribute with its value (15), the closing bracket (1)
    // and 100 (3); all other bytes must match the input.
    expected.replace(expected.find("state=\"Default\">100"), 19, "state=\"Value\">1234");
    EXPECT_EQ(bytes, expected);

    Project reread(bytes);
    EXPECT_EQ(reread.shapes()[0].id(), "1");
    EXPECT_EQ(text(reread.operations()[0].node(), "CutFeedrate"), "1234");
    EXPECT_EQ(attr(elements(child(reread.root(), "layers"))[0], "name"), "");
}

TEST(ProjectSave, NewCamBamFileHasNoBackupAndTheProjectRemembersIt) {
    TempFolder folder;
    Project project(kCamBam);
    project.setChanged(true);
    const auto path = folder / "nowy.cb";
    project.save(path);
    // A successful save replaces the project's original bytes with the ones written, and leaves
    // both the changed and the autosave flag cleared.
    EXPECT_EQ(readAll(path), project.original());
    EXPECT_FALSE(std::filesystem::exists(folder / "nowy.cb.bak"));
    EXPECT_FALSE(project.changed());
    EXPECT_FALSE(project.autosaveDirty);
    EXPECT_EQ(project.url, path);
    EXPECT_EQ(project.sourceFormat, ProjectFormat::cambam);
    EXPECT_EQ(project.data(), readAll(path));  // unchanged again: the bytes just written
}

TEST(ProjectSave, OverwritingKeepsTheOldBytesAsBackup) {
    TempFolder folder;
    const auto path = folder / "p.cb";
    writeAll(path, "old bytes");
    Project project(kCamBam);
    project.save(path);
    EXPECT_EQ(readAll(path), kCamBam);  // unchanged project: its original bytes
    EXPECT_EQ(readAll(folder / "p.cb.bak"), "old bytes");

    put(project.root(), "ActiveLayer", "x");
    project.setChanged(true);
    project.save(path);
    EXPECT_EQ(readAll(folder / "p.cb.bak"), kCamBam);  // a second save replaces the backup
    EXPECT_EQ(readAll(path), project.data());
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names.size(), 2u);  // no temporary files left behind
}

TEST(ProjectSave, ExtensionChoosesTheFormat) {
    TempFolder folder;
    const auto source = folder / "zrodlo.cb";
    writeAll(source, kCamBam);
    Project project(kCamBam, source);

    // The capital letters check that the extension is compared without regard to case: .QVX must
    // select the own format.
    const auto own = folder / "Kopia.QVX";
    project.save(own);
    EXPECT_EQ(readAll(source), kCamBam);  // the CamBam file is untouched
    // No backup appears beside the source, because a backup belongs to the target path and
    // Kopia.QVX did not exist before.
    EXPECT_FALSE(std::filesystem::exists(folder / "zrodlo.cb.bak"));
    EXPECT_EQ(project.sourceFormat, ProjectFormat::quorvane);
    const std::string ownBytes = readAll(own);
    // The own format renames the root, keeps its attributes in their order and appends Format and
    // Generator.
    EXPECT_NE(ownBytes.find("<QuorvaneProject b=\"2\" a=\"1\" units=\"Millimeters\" Format=\"2\" Generator=\"Quorvane 0.5\">"),
              std::string::npos);
    EXPECT_EQ(nodeName(project.root()), "CADFile");
    Project reread(ownBytes);
    EXPECT_EQ(reread.sourceFormat, ProjectFormat::quorvane);
    // Reading the own format and writing it again must give the same bytes, so Format and
    // Generator are not added a second time.
    EXPECT_EQ(reread.data(ProjectFormat::quorvane), ownBytes);

    // The two other extensions and a name with none all select CamBam, and the save sets
    // sourceFormat back from the own format.
    for (const char* name : {"kopia.xml", "kopia.cb", "kopia"}) {
        project.save(folder / name);
        EXPECT_EQ(project.sourceFormat, ProjectFormat::cambam) << name;
        EXPECT_NE(readAll(folder / name).find("<CADFile b=\"2\""), std::string::npos) << name;
    }
}

TEST(ProjectSave, OwnFormatLeavesTheLiveTreeAlone) {
    Project project(kCamBam);
    project.setChanged(true);
    const std::string camBam = project.data();
    // Asking for the other format must work on a copy: the next data() call has to return the same
    // CamBam bytes as before.
    const std::string own = project.data(ProjectFormat::quorvane);
    EXPECT_EQ(project.data(), camBam);
    std::string expected = camBam;
    const std::string camBamTag = "<CADFile b=\"2\" a=\"1\" units=\"Millimeters\">";
    expected.replace(expected.find(camBamTag), camBamTag.size(),
                     "<QuorvaneProject b=\"2\" a=\"1\" units=\"Millimeters\" Format=\"2\" Generator=\"Quorvane 0.5\">");
    // 10 is the length of the closing CADFile tag.
    expected.replace(expected.find("</CADFile>"), 10, "</QuorvaneProject>");
    EXPECT_EQ(own, expected);

    // A CamBam root that already carries the attributes gets them overwritten in place, in the copy only.
    Project carrying("<CADFile Generator=\"CamBam\" x=\"1\" Format=\"7\"/>");
    EXPECT_NE(carrying.data(ProjectFormat::quorvane)
                  .find("<QuorvaneProject Generator=\"Quorvane 0.5\" x=\"1\" Format=\"2\"/>"),
              std::string::npos);
    // The live root keeps Format 7 and its own Generator, though the copy shows new values in the
    // same attribute positions.
    EXPECT_EQ(attr(carrying.root(), "Format"), "7");
    EXPECT_EQ(attr(carrying.root(), "Generator"), "CamBam");
    EXPECT_EQ(nodeName(carrying.root()), "CADFile");
}

TEST(ProjectSave, UpgradedProjectForgetsItsOldVersionOnlyInTheOwnFormat) {
    TempFolder folder;
    const std::string v1 = "<QuorvaneProject><layers/><parts/></QuorvaneProject>";
    // A root without a Format attribute is read as version 1 and upgraded on loading.
    Project project(v1);
    project.save(folder / "a.cb");
    // The CamBam save leaves migratedFrom at 1; the .qvx save below clears it, since that one
    // writes the own format in its new version.
    EXPECT_EQ(project.migratedFrom, 1);
    project.save(folder / "a.qvx");
    EXPECT_FALSE(project.migratedFrom);
    EXPECT_EQ(project.data(ProjectFormat::quorvane), readAll(folder / "a.qvx"));

    // Saving the upgraded file over itself keeps the version-1 bytes as ".qvx.bak".
    writeAll(folder / "old.qvx", v1);
    Project upgraded(v1, folder / "old.qvx");
    // No setChanged call is needed here: an upgraded project writes its version 2 tree, not the
    // version 1 bytes it was read from.
    upgraded.save(folder / "old.qvx");
    EXPECT_EQ(readAll(folder / "old.qvx.bak"), v1);
    EXPECT_NE(readAll(folder / "old.qvx").find("Format=\"2\""), std::string::npos);
}

TEST(ProjectSave, FailedSaveLeavesTheProjectAsItWas) {
    TempFolder folder;
    Project project(kCamBam, folder / "src.cb");
    project.setChanged(true);
    const std::string before = project.original();

    // The target's folder does not exist: the write fails.
    EXPECT_THROW(project.save(folder / "brak" / "x.qvx"), CAMError);
    // The target is a folder: its old contents cannot be backed up.
    std::filesystem::create_directory(folder / "dir.cb");
    EXPECT_THROW(project.save(folder / "dir.cb"), CAMError);
    // A failed backup must not leave a .bak entry behind.
    EXPECT_FALSE(std::filesystem::exists(folder / "dir.cb.bak"));

    // The flag, path, format and original bytes may be updated only after the write has succeeded,
    // so both failures leave them as they were.
    EXPECT_TRUE(project.changed());
    EXPECT_EQ(project.url, folder / "src.cb");
    EXPECT_EQ(project.sourceFormat, ProjectFormat::cambam);
    EXPECT_EQ(project.original(), before);
}

// A project the loader would refuse is never written: the refusal says why before anything is touched,
// the file and its backup stay byte for byte, and the project stays changed.
TEST(ProjectSave, ProjectsTheLoaderWouldRefuseAreNotWritten) {
    // libxml2 takes text as unsigned xmlChar, so plain literals need this cast.
    const auto xc = [](const char* text) { return reinterpret_cast<const xmlChar*>(text); };
    const std::string refused = "Nie zapisano projektu, bo nie dałoby się go ponownie otworzyć: ";
    struct Case {
        const char* name;
        // Runs on a project that has already loaded correctly, so the damage exists only in the
        // live tree.
        std::function<void(Project&)> spoil;
        std::string message;
    };
    // Each entry pairs one kind of damage with the full message expected. Size has a message of
    // its own; the other cases share the prefix in refused and add the reason.
    const std::vector<Case> cases = {
        {"too large", [](Project& p) { test::makeTooLargeToOpen(p); }, test::tooLargeToOpenMessage("50,1")},
        {"DTD marker",
         [&](Project& p) { xmlAddChild(p.root(), xmlNewDocComment(p.xml(), xc(" <!doctype x> "))); },
         refused + std::string(dtdRefusedMessage)},
        {"not UTF-8", [&](Project& p) { xmlAddChild(p.root(), xmlNewDocComment(p.xml(), xc("\xff"))); },
         refused + "Obsługiwane kodowanie pliku: UTF-8."},
        {"nested too deep",
         [&](Project& p) {
             // 300 nested elements under the circle pass the depth limit of 256 whatever the
             // number of levels above it.
             xmlNode* level = p.shapes()[0].node();
             for (int i = 0; i < 300; ++i) level = xmlNewChild(level, nullptr, xc("n"), nullptr);
         },
         refused + "Elementy projektu są zagnieżdżone zbyt głęboko (dopuszczalna głębokość: 256)."},
        {"repeated id",
         [](Project& p) {
             // Needs two shapes: the circle from the sample and the one added in the loop below.
             // reload() then brings the project's shape list in line with the edited tree.
             setAttr(p.shapes()[1].node(), "id", p.shapes()[0].id());
             p.reload();
         },
         refused + "Obiekty mają brakujące lub powtórzone identyfikatory."},
        {"missing id",
         [](Project& p) {
             removeAttr(p.shapes()[1].node(), "id");
             p.reload();
         },
         refused + "Obiekty mają brakujące lub powtórzone identyfikatory."},
    };
    for (const Case& c : cases) {
        // Both formats must refuse alike, since the extension decides which bytes would be
        // written.
        for (const char* name : {"p.cb", "p.qvx"}) {
            TempFolder folder;
            const std::filesystem::path path = folder / name;
            writeAll(path, "earlier project");
            // A backup already in place shows whether a refused save touches it: backing up before
            // the check would replace it with the earlier project.
            writeAll(path.string() + ".bak", "earlier backup");
            Project project(kCamBam, path);
            // Gives the project a second shape, which the two id cases rely on.
            project.addCircle(V(1, 1), 2);
            c.spoil(project);
            project.setChanged(true);
            EXPECT_EQ(test::thrownMessage([&] { project.save(path); }), c.message) << c.name << " " << name;
            EXPECT_EQ(readAll(path), "earlier project") << c.name;
            EXPECT_EQ(readAll(path.string() + ".bak"), "earlier backup") << c.name;
            // Two entries, the file and its backup, mean that no temporary file was left.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()), 2)
                << c.name;
            EXPECT_TRUE(project.changed()) << c.name;
            // original() still holds the loaded text, so neither the added circle nor the damage
            // has been taken over as saved content.
            EXPECT_EQ(project.original(), kCamBam) << c.name;
            // The loader refuses the same bytes.
            const ProjectFormat format = Project::formatFor(path);
            EXPECT_THROW(Project(project.data(format)), CAMError) << c.name;
            // fileData() refuses too, and with a type of its own.
            EXPECT_THROW(project.fileData(format), UnopenableProjectError) << c.name;
        }
    }
}

// A project exactly at the limit is written and opens again.
TEST(ProjectSave, AProjectAtTheSizeLimitIsWritten) {
    TempFolder folder;
    Project project = Project::blank();
    // One character goes in first so that the size measured below already includes the element's
    // tags.
    put(project.root(), "Notatki", "x");
    // Must come before the measurement: data() of an unchanged project returns the original bytes,
    // without the new element.
    project.setChanged(true);
    // The x already counted is replaced, hence + 1. With a measured size S the rest takes S - 1
    // bytes, so a text of maxBytes - S + 1 brings the total to exactly maxBytes.
    put(project.root(), "Notatki", std::string(Project::maxBytes - project.data().size() + 1, 'x'));
    project.save(folder / "p.cb");
    EXPECT_EQ(std::filesystem::file_size(folder / "p.cb"), Project::maxBytes);
    EXPECT_NO_THROW(Project(readAll(folder / "p.cb")));
}

TEST(ProjectSave, SavedFilesAreWellFormedForXmllint) {
    // Without the tool the test is reported as skipped, not as passed.
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint (libxml2-utils) is missing: saved projects were NOT checked by it";
    TempFolder folder;
    Project project(kCamBam);
    // The opening angle bracket and the ampersand have to be escaped in the file, or xmllint would
    // reject it.
    put(project.operations()[0].node(), "Name", "Kieszeń <1> & \"2\"");
    project.operations()[0].setVAngle(60);
    project.setChanged(true);
    for (const char* name : {"a.cb", "a.qvx"}) {
        project.save(folder / name);
        // Single quotes keep spaces in the temporary path from splitting the shell argument.
        std::string command = "xmllint --noout '" + (folder / name).string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << name;
    }
    Project blank = Project::blank();
    blank.save(folder / "blank.cb");
    EXPECT_EQ(std::system(("xmllint --noout '" + (folder / "blank.cb").string() + "'").c_str()), 0);
}

TEST(ProjectSave, DetachedElementsStayReadableUntilTheProjectDies) {
    Project project(kCamBam);
    // These views point into the tree, so they show whether detached elements are kept alive
    // instead of freed.
    const Shape shape = project.shapes()[0];
    const Operation operation = project.operations()[0];
    project.detach(shape.node());
    project.detach(operation.node());
    project.setChanged(true);
    // Brings the shape and operation lists in line with the tree, which no longer holds the
    // detached elements.
    project.reload();
    EXPECT_TRUE(project.shapes().empty());
    EXPECT_TRUE(project.operations().empty());
    // The old views still read their elements, which now have no parent.
    EXPECT_EQ(shape.id(), "1");
    EXPECT_EQ(shape.sampled().size(), 161u);
    EXPECT_EQ(operation.name(), "Ząb");
    EXPECT_EQ(operation.node()->parent, nullptr);
    EXPECT_EQ(project.data().find("<circle"), std::string::npos);

    // An element put back into the tree belongs to the document again.
    xmlAddChild(child(operation.part(), "machineops"), operation.node());
    // The operation still knew its part although its node had no parent, which is how it found its
    // way back. Now that the tree owns the node again, the project must not also free it as a
    // detached one.
    project.reload();
    EXPECT_EQ(project.operations().size(), 1u);
    // Removing a text node frees it at once.
    project.detach(child(project.root(), "layers")->prev);
}

TEST(ProjectSave, MovedProjectKeepsItsViews) {
    Project first(kCamBam);
    const Shape shape = first.shapes()[0];
    // A detached element lies outside the tree, so the move has to carry it along as well as the
    // document.
    first.detach(first.operations()[0].node());
    Project second = std::move(first);
    // The same node address shows that moving hands over the document instead of copying it.
    EXPECT_EQ(second.shapes()[0].node(), shape.node());
    EXPECT_EQ(shape.id(), "1");
    // Assigning over a project replaces its document, so shape must not be read after this.
    second = Project::blank();
    EXPECT_TRUE(second.shapes().empty());
}

TEST(ProjectSave, DeclaredUnchangedAfterEditsKeepsItsContent) {
    for (const bool cambam : {true, false}) {
        SCOPED_TRACE(cambam ? "cb" : "qvx");
        Project project = cambam ? Project(kCamBam) : Project::blank();
        const std::string id = project.addRect(V(0, 0), 20, 10);
        // Clearing the flag after an edit must take the edited tree over as the current bytes;
        // falling back to the loaded ones would lose the rectangle.
        project.setChanged(false);
        EXPECT_FALSE(project.changed());
        // The bytes other threads build from hold the edit, also in the own format.
        Project copy(project.data());
        EXPECT_EQ(copy.shapes().size(), project.shapes().size());
        EXPECT_NE(project.data().find("id=\"" + id + "\""), std::string::npos);
    }
    // An unedited project keeps the bytes it was read from exactly.
    Project untouched(kCamBam);
    untouched.setChanged(false);
    EXPECT_EQ(untouched.data(), kCamBam);
}

}  // namespace
}  // namespace qv
