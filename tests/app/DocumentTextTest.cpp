// Text the project file cannot hold never enters the open document, so that the saved file, the undo
// snapshots and the autosave copy always read back.
#include <gtest/gtest.h>

#include "app/AutosaveTestSupport.h"
#include "document/Xml.h"

namespace qv::test {
namespace {

xmlNode* profileOf(Project& project) { return project.operations().at(0).node(); }

TEST(DocumentText, ForbiddenCharactersAreRefusedAndEveryCopyOfTheDocumentStillReads) {
    AutosaveFixture f;
    f.openFile("Płyta.cb", drawingInUnits("Millimeters"));
    const std::string opened = f.session.project()->data();

    // Refused: an operation name, a layer name and a text parameter; the document stays byte-identical.
    const std::vector<std::function<void(Project&)>> refused = {
        [](Project& p) { put(profileOf(p), "Name", "Profil\x01"); },
        [](Project& p) { setAttr(child(child(p.root(), "layers"), "layer"), "name", "L\x1b[0m"); },
        [](Project& p) { put(profileOf(p), "StartPoint", std::string("1\0", 2), true); },
    };
    for (const auto& change : refused) {
        EXPECT_FALSE(f.session.mutate("Zmiana parametru", change));
        EXPECT_EQ(f.session.project()->data(), opened);
    }
    EXPECT_EQ(f.alertTexts(), std::vector<std::string>(3, "Tekst zawiera znak niedozwolony w pliku projektu."));
    EXPECT_FALSE(f.session.project()->changed());

    // Kept: tabs, line breaks and letters beyond ASCII. Save, undo, redo and the autosave copy all read.
    const std::string name = "Profil\t2\r\nŻółw ∅";
    ASSERT_TRUE(f.session.mutate("Zmiana parametru", [&](Project& p) { put(profileOf(p), "Name", name); }));
    f.platform.panels.saveAnswers.push_back(f.folder / "Płyta.qvx");
    ASSERT_TRUE(f.session.saveProject(false));
    EXPECT_EQ(Project(readAll(f.folder / "Płyta.qvx")).operations().at(0).name(), name);
    ASSERT_TRUE(f.session.mutate("Zmiana parametru", [](Project& p) { put(profileOf(p), "Name", "B"); }));
    f.session.autosave().autosaveNow();
    f.session.autosave().waitForQueue();
    ASSERT_TRUE(f.store.pending());
    EXPECT_EQ(Project(f.store.pending()->data).operations().at(0).name(), "B");
    f.session.undo();
    EXPECT_EQ(f.session.project()->operations().at(0).name(), name);
    f.session.redo();
    EXPECT_EQ(f.session.project()->operations().at(0).name(), "B");
    f.session.undo();
    f.session.undo();
    EXPECT_EQ(f.session.project()->operations().at(0).name(), "Profil 1");
}

}  // namespace
}  // namespace qv::test
