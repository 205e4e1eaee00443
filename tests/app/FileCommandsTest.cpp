// The document commands of the File menu around their panels: cancelling, exporting a CamBam copy and
// what that copy leaves alone.
#include <gtest/gtest.h>

#include "app/SessionTestSupport.h"
#include "document/Xml.h"

namespace qv::test {
namespace {

TEST(FileCommands, CancelledOpenPanelKeepsTheDocumentSavedThroughTheQuestion) {
    SessionFixture f;
    f.openBlank();
    ASSERT_TRUE(f.session.mutate("A", [](Project& p) { p.addCircle(V(0, 0), 1); }));
    f.platform.alerts.answers.push_back(0);  // Zapisz
    f.platform.panels.saveAnswers.push_back(f.folder / "a.qvx");
    f.session.openProject();  // the open panel is cancelled
    ASSERT_EQ(f.platform.panels.openShown.size(), 1u);
    EXPECT_EQ(f.platform.panels.openShown[0].message,
              "Projekt Quorvane (.qvx), plik CamBam (.cb), rysunek DXF albo model 3D STL — zapiszesz go potem jako .qvx.");
    EXPECT_EQ(f.session.project()->shapes().size(), 1u);
    EXPECT_FALSE(f.session.project()->changed());
    EXPECT_EQ(f.session.windowTitle(), "a.qvx — Quorvane 0.5");
    EXPECT_TRUE(f.session.history().canUndo());

    // "Anuluj" in the question: no panel at all.
    ASSERT_TRUE(f.session.mutate("B", [](Project& p) { p.addCircle(V(5, 0), 1); }));
    f.platform.alerts.answers.push_back(1);
    f.session.openProject();
    EXPECT_EQ(f.platform.panels.openShown.size(), 1u);
    EXPECT_EQ(f.session.project()->shapes().size(), 2u);
}

TEST(FileCommands, CamBamExportLeavesTitleMarkHistoryAndAutosaveAlone) {
    SessionFixture f;
    f.openBlank();
    f.session.exportCamBamFile();  // cancelled
    EXPECT_EQ(f.platform.panels.saveShown.back().proposedName, "Projekt.cb");
    ASSERT_TRUE(f.session.mutate("A", [](Project& p) { p.addCircle(V(0, 0), 1); }));
    f.platform.panels.saveAnswers.push_back(f.folder / "plyta.qvx");
    ASSERT_TRUE(f.session.saveProject(false));
    // A field under edit reaches the document before the copy is made.
    f.session.listen(SessionEvent::commitEdits, [&] {
        if (f.session.project()->shapes().size() == 1)
            f.session.mutate("Zmiana parametru", [](Project& p) { p.addCircle(V(9, 9), 2); });
    });
    const size_t steps = f.session.history().undoGroups();
    f.platform.panels.saveAnswers.push_back(f.folder / "plyta.cb");
    f.session.exportCamBamFile();
    const SavePanelRequest& panel = f.platform.panels.saveShown.back();
    EXPECT_EQ(panel.proposedName, "plyta.cb");
    EXPECT_EQ(panel.extensions, std::vector<std::string>{"cb"});
    EXPECT_EQ(panel.directory, f.folder.path());
    EXPECT_EQ(f.session.status(), "Wyeksportowano do CamBam: plyta.cb");
    EXPECT_EQ(Project(readAll(f.folder / "plyta.cb")).shapes().size(), 2u);
    EXPECT_EQ(f.session.windowTitle(), "plyta.qvx — Quorvane 0.5");
    EXPECT_EQ(f.session.project()->url, f.folder / "plyta.qvx");
    EXPECT_TRUE(f.session.project()->changed());  // from the committed field, not from the export
    EXPECT_EQ(f.session.history().undoGroups(), steps + 1);

    // Exporting an unchanged document keeps it unchanged and not due for an autosave.
    f.platform.panels.saveAnswers.push_back(f.folder / "plyta.qvx");
    ASSERT_TRUE(f.session.saveProject(false));
    f.session.project()->autosaveDirty = false;
    f.platform.panels.saveAnswers.push_back(f.folder / "plyta.cb");
    f.session.exportCamBamFile();
    EXPECT_FALSE(f.session.project()->changed());
    EXPECT_FALSE(f.session.project()->autosaveDirty);
}

TEST(FileCommands, FailedCamBamExportIsShownAndReportsNothing) {
    SessionFixture f;
    f.openBlank();
    f.session.setStatus("przed");
    f.platform.panels.saveAnswers.push_back(f.folder / "brak" / "plyta.cb");
    f.session.exportCamBamFile();
    ASSERT_EQ(f.alertTexts().size(), 1u);
    EXPECT_EQ(f.platform.alerts.shown[0].message, "Nie można wykonać operacji");
    EXPECT_EQ(f.session.status(), "przed");
    EXPECT_FALSE(std::filesystem::exists(f.folder / "brak"));

    // Without a project there is nothing to export and no panel.
    SessionFixture none;
    none.session.exportCamBamFile();
    EXPECT_TRUE(none.platform.panels.saveShown.empty());
}

}  // namespace
}  // namespace qv::test
