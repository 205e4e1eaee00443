// The edit path: kept and refused changes, link propagation, snapshot undo and redo, grouping, the
// history bound, reselection, CAM invalidation, titles and the status line; a large document's bytes
// serialised off the window's thread while every change of its tree waits for them.
#include <gtest/gtest.h>

#include <libxml/tree.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/CAMRunner.h"
#include "app/EditCommands.h"
#include "app/ExtrudeCommands.h"
#include "app/SetupCommands.h"
#include "app/InterchangeCommands.h"
#include "app/NCExport.h"
#include "app/SessionTestSupport.h"
#include "nc/MachineProfile.h"
#include "nc/SamplePrograms.h"
#include "platform/FilePanels.h"
#include "platform/LanguageScope.h"
#include "tools/ToolLibrary.h"
#include "constraints/LinkConstraints.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/ProjectFormat.h"
#include "document/Xml.h"
#include "platform/CAMError.h"

namespace qv::test {
namespace {

// Adds a link marker comment to the object element (the stored form of a link between objects).
void addLinkMarker(Project& project, const std::string& id, const std::string& key) {
    xmlNode* node = project.shape(id)->node();
    xmlAddChild(node, xmlNewComment(reinterpret_cast<const xmlChar*>(("VorelCAM.Dimension.v1:" + key).c_str())));
}

TEST(DocumentSession, KeptChangeIsOneNamedStepAndMarksTheDocument) {
    SessionFixture f;
    f.openBlank();
    int edited = 0, before = 0;
    f.session.listen(SessionEvent::edited, [&] { ++edited; });
    f.session.listen(SessionEvent::beforeEdit, [&] { ++before; });
    EXPECT_TRUE(f.session.mutate("Dodaj prostokąt", [](Project& p) { p.addRect(V(0, 0), 60, 40); }));
    EXPECT_EQ(f.session.project()->shapes().size(), 1u);
    EXPECT_TRUE(f.session.project()->changed());
    EXPECT_TRUE(f.session.project()->autosaveDirty);
    EXPECT_EQ(f.session.history().undoName(), "Dodaj prostokąt");
    EXPECT_EQ(edited, 1);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(f.session.status(), "1 obiekt  ·  0 operacji  ·  Niezapisane zmiany  ·  mm  ·  CAM: Quorvane (plik + biblioteka)");
    EXPECT_TRUE(f.platform.alerts.shown.empty());
}

TEST(DocumentSession, WithoutProjectNothingRuns) {
    SessionFixture f;
    bool ran = false;
    EXPECT_FALSE(f.session.mutate("X", [&](Project&) { ran = true; }));
    EXPECT_FALSE(ran);
    EXPECT_EQ(f.session.windowTitle(), "Quorvane");
    f.session.update();
    EXPECT_EQ(f.session.status(), "");
    EXPECT_TRUE(f.session.confirmDiscard());
}

// Every failing change, whether the change or the link propagation after it throws, and whether the
// document had unsaved changes or not, rolls back to the same bytes with one alert and no step.
TEST(DocumentSession, RefusedChangesLeaveTheDocumentAsItWas) {
    struct Case {
        const char* what;
        std::function<void(Project&)> change;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"change throws at once", [](Project&) { throw CAMError("Nieprawidłowa liczba: x"); }, "Nieprawidłowa liczba: x"},
        {"change edits, then throws",
         [](Project& p) {
             p.addCircle(V(5, 5), 3);
             p.move({"1"}, 7, 7);
             throw CAMError("Za duże.");
         },
         "Za duże."},
        {"propagation throws after the change",
         [](Project& p) {
             const std::string a = p.addCircle(V(0, 0), 4), b = p.addCircle(V(9, 0), 4);
             addLinkMarker(p, a, "lconc:" + b + ":c:c");
             addLinkMarker(p, b, "lconc:" + a + ":c:c");
             p.reload();
         },
         std::string(linkCycleMessage)},
    };
    for (bool changedBefore : {false, true}) {
        for (const Case& c : cases) {
            SessionFixture f;
            f.openFile("Płyta.cb", drawingInUnits("Millimeters"));
            if (changedBefore) {
                ASSERT_TRUE(f.session.mutate("Dodaj okrąg", [](Project& p) { p.addCircle(V(1, 1), 2); }));
            }
            const std::string bytes = f.session.project()->data();
            const size_t steps = f.session.history().undoGroups();
            EXPECT_FALSE(f.session.mutate("Zmiana", c.change)) << c.what;
            EXPECT_EQ(f.session.project()->data(), bytes) << c.what;
            EXPECT_EQ(f.session.project()->changed(), changedBefore) << c.what;
            EXPECT_EQ(f.session.project()->autosaveDirty, changedBefore) << c.what;
            EXPECT_EQ(f.session.history().undoGroups(), steps) << c.what;
            ASSERT_EQ(f.platform.alerts.shown.size(), 1u) << c.what;
            EXPECT_EQ(f.platform.alerts.shown[0].message, "Nie można wykonać operacji");
            EXPECT_EQ(f.platform.alerts.shown[0].informative, c.message);
            EXPECT_EQ(f.platform.alerts.shown[0].buttons, std::vector<std::string>{"Rozumiem"});
            EXPECT_EQ(f.session.project()->shapes().size(), changedBefore ? 2u : 1u) << c.what;
        }
    }
}

TEST(DocumentSession, LinkedObjectsFollowEveryChange) {
    SessionFixture f;
    f.openBlank();
    std::string a, b;
    ASSERT_TRUE(f.session.mutate("Dodaj", [&](Project& p) {
        a = p.addCircle(V(0, 0), 4);
        b = p.addCircle(V(0, 0), 8);
        addLinkMarker(p, b, "lconc:" + a + ":c:c");
        p.reload();
    }));
    ASSERT_TRUE(f.session.mutate("Przesuń", [&](Project& p) { p.move({a}, 12, 5); }));
    EXPECT_EQ(*pointRef(*f.session.project(), b, "c"), V(12, 5));
}

TEST(DocumentSession, UndoRedoUndoGivesBeforeAfterBefore) {
    SessionFixture f;
    f.openFile("Płyta.cb", drawingInUnits("Millimeters"));
    const std::string before = f.session.project()->data();
    ASSERT_TRUE(f.session.mutate("Dodaj okrąg", [](Project& p) { p.addCircle(V(3, 4), 5); }));
    const std::string after = f.session.project()->data();
    int replaced = 0;
    f.session.listen(SessionEvent::replaced, [&] { ++replaced; });

    f.session.undo();
    EXPECT_EQ(f.session.project()->data(), before);
    // Undoing the only change of a freshly opened file brings back the file as it was read.
    EXPECT_FALSE(f.session.project()->changed());
    EXPECT_EQ(f.session.history().redoName(), "Dodaj okrąg");
    f.session.redo();
    EXPECT_EQ(f.session.project()->data(), after);
    EXPECT_EQ(f.session.history().undoName(), "Dodaj okrąg");
    f.session.undo();
    EXPECT_EQ(f.session.project()->data(), before);
    EXPECT_EQ(f.session.project()->shapes().size(), 1u);
    EXPECT_EQ(replaced, 3);
    // The file stays the document's file; nothing to undo any more is no error.
    EXPECT_EQ(f.session.windowTitle(), "Płyta.cb — Quorvane 0.5");
    f.session.undo();
    EXPECT_EQ(f.session.project()->data(), before);
    EXPECT_TRUE(f.platform.alerts.shown.empty());
}

// The changed mark follows the history: a step back to the saved state (the file as opened, or as last
// saved) clears it, any step away sets it, and a save makes its own state the saved one. Each row: the
// action, then whether the document has unsaved changes.
TEST(DocumentSession, ChangedMarkFollowsTheHistoryToTheSavedState) {
    for (const std::string name : {"Płyta.cb", "Płyta.qvx"}) {
        SessionFixture f;
        if (name.ends_with(".cb")) {
            f.openFile(name, drawingInUnits("Millimeters"));
        } else {
            f.openFile("Płyta.cb", drawingInUnits("Millimeters"));
            f.platform.panels.saveAnswers.push_back(f.folder / name);
            ASSERT_TRUE(f.session.saveProject(true));
        }
        int circles = 0;
        const auto edit = [&] { ASSERT_TRUE(f.session.mutate("Dodaj okrąg", [&](Project& p) { p.addCircle(V(3, 4), ++circles); })); };
        const auto save = [&] {
            f.platform.panels.saveAnswers.push_back(f.folder / "Zapis.qvx");
            ASSERT_TRUE(f.session.saveProject(false));
        };
        const struct {
            const char* action;
            std::function<void()> run;
            bool changed;
        } steps[] = {
            {"edit", edit, true},         {"edit", edit, true},         {"undo", [&] { f.session.undo(); }, true},
            {"undo", [&] { f.session.undo(); }, false}, {"redo", [&] { f.session.redo(); }, true},
            {"undo", [&] { f.session.undo(); }, false}, {"edit", edit, true},         {"save", save, false},
            {"undo", [&] { f.session.undo(); }, true},  {"redo", [&] { f.session.redo(); }, false},
            {"edit", edit, true},         {"undo", [&] { f.session.undo(); }, false},
        };
        int updated = 0;
        f.session.listen(SessionEvent::updated, [&] { ++updated; });
        for (size_t i = 0; i < std::size(steps); ++i) {
            const int before = updated;
            steps[i].run();
            EXPECT_EQ(f.session.project()->changed(), steps[i].changed) << name << " step " << i << " " << steps[i].action;
            // The window hears every change of the mark.
            EXPECT_GT(updated, before) << name << " step " << i;
        }
        EXPECT_TRUE(f.platform.alerts.shown.empty()) << name;
    }
}

TEST(DocumentSession, PlainAndCompressedSnapshotsUndoAlike) {
    for (bool compressed : {true, false}) {
        SessionFixture f;
        f.session.setSnapshotCompression(compressed);
        f.openBlank();
        const std::string before = f.session.project()->data();
        ASSERT_TRUE(f.session.mutate("Dodaj", [](Project& p) { p.addRect(V(1, 2), 3, 4); }));
        f.session.undo();
        EXPECT_EQ(f.session.project()->data(), before);
    }
    const std::string text(100000, 'a');
    EXPECT_LT(Snapshot::make(text).storedSize(), 2000u);
    EXPECT_EQ(Snapshot::make(text).bytes(), text);
    EXPECT_EQ(Snapshot::make(text, false).storedSize(), text.size());
}

// The shared document bytes are the document's after every edit, undo, redo, refused edit and save; an undo
// step kept plain while its compression runs on a worker is swapped for the compressed one, and undoes alike.
TEST(DocumentSession, SharedBytesFollowEveryChangeAndStepsCompressOnAWorker) {
    SessionFixture f;
    f.session.setSnapshotCompression(true);
    f.openBlank();
    const auto same = [&] { return *f.session.documentBytes() == f.session.project()->data(); };
    ASSERT_TRUE(same());
    const std::string before = f.session.project()->data();
    std::vector<V> points;
    for (int i = 0; i < 20000; ++i) points.emplace_back(i * 0.01, (i % 7) * 0.1);
    ASSERT_TRUE(f.session.mutate("Linia", [&](Project& p) { p.addPolyline(points, false); }));
    EXPECT_TRUE(same());
    ASSERT_TRUE(f.session.mutate("Okrąg", [](Project& p) { p.addCircle(V(1, 1), 1); }));
    EXPECT_TRUE(same());
    EXPECT_FALSE(f.session.mutate("Odmowa", [](Project& p) {
        p.addCircle(V(2, 2), 1);
        throw CAMError("nie");
    }));
    EXPECT_TRUE(same());
    const size_t plain = f.session.history().storedBytes();
    f.session.waitForSnapshots();
    EXPECT_EQ(f.session.history().compressing(), 0u);
    EXPECT_LT(f.session.history().storedBytes(), plain);
    f.session.undo();
    EXPECT_TRUE(same());
    EXPECT_EQ(f.session.project()->shapes().size(), 1u);
    f.session.undo();
    EXPECT_EQ(f.session.project()->data(), before);
    EXPECT_TRUE(same());
    f.session.redo();
    EXPECT_TRUE(same());
    f.platform.panels.saveAnswers = {f.folder / "zapis.cb"};
    ASSERT_TRUE(f.session.saveProject(true));
    EXPECT_TRUE(same());
}

// Each change Project makes to its tree, run on another thread while a serialisation of the tree is held:
// the serialisation, run after the change was started, still reads the tree as it was, and the change is
// made once it has run.
TEST(TreeSerialisation, ReadsTheTreeAsItWasWhileEveryChangeWaitsForIt) {
    const std::string drawing = drawingOfOnePolylineOf(20000);
    const struct {
        const char* name;
        std::function<void(std::unique_ptr<Project>&)> change;
        std::function<void(std::unique_ptr<Project>&)> check;
    } changes[] = {
        {"restoreSnapshot", [](std::unique_ptr<Project>& p) { p->restoreSnapshot(Project::blank().data()); },
         [](std::unique_ptr<Project>& p) { EXPECT_EQ(p->shapes().size(), 0u); }},
        {"detach", [](std::unique_ptr<Project>& p) { p->detach(p->shapes().at(1).node()); },
         [](std::unique_ptr<Project>& p) {
             p->reload();
             EXPECT_EQ(p->shapes().size(), 1u);
         }},
        {"destruction", [](std::unique_ptr<Project>& p) { p.reset(); },
         [](std::unique_ptr<Project>& p) { EXPECT_FALSE(p); }},
        {"replacement", [](std::unique_ptr<Project>& p) { *p = Project::blank(); },
         [](std::unique_ptr<Project>& p) { EXPECT_EQ(p->shapes().size(), 0u); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        auto project = std::make_unique<Project>(drawing);
        project->setChanged(true);
        const std::string before = project->data();
        Project::TreeSerialisation held = project->serialiseTreeLater();
        std::atomic<bool> starting{false}, changed{false};
        std::thread changer([&] {
            starting = true;
            c.change(project);
            changed = true;
        });
        while (!starting) std::this_thread::yield();
        // The change waits for this: the tree is the one it was asked of.
        EXPECT_FALSE(changed);
        EXPECT_TRUE(sameBytes(held.run(), before));
        changer.join();
        EXPECT_TRUE(changed);
        c.check(project);
    }
    // The own format only reads the tree: it is written while a serialisation is held, which still reads
    // the tree as it was.
    {
        Project project(drawing);
        project.setChanged(true);
        const std::string before = project.data();
        Project::TreeSerialisation held = project.serialiseTreeLater();
        EXPECT_TRUE(project.data(ProjectFormat::quorvane).starts_with(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<QuorvaneProject "));
        EXPECT_TRUE(sameBytes(held.run(), before));
    }
    // A serialisation dropped without running frees the tree as well.
    Project project(drawing);
    { Project::TreeSerialisation dropped = project.serialiseTreeLater(); }
    project.restoreSnapshot(Project::blank().data());
    EXPECT_EQ(project.shapes().size(), 0u);
}

// The bytes of every state of a large document, handed out before the next edit was made, are data() of
// that state; an edit, a refused edit, undo and redo made while they are being serialised see the state
// they saw before; the saved state is recognised again.
TEST(DocumentBytes, ALargeDocumentsBytesAreItsDataWhateverFollowsThem) {
    SessionFixture f;
    f.openFile("Duży.cb", drawingOfOnePolylineOf());
    const std::string opened = f.session.project()->data();
    ASSERT_GE(opened.size(), DocumentSession::serialisedElsewhereFrom);
    std::vector<std::string> states{opened};
    std::vector<PendingBytes> handed{f.session.documentBytesLater()};
    for (int k = 1; k <= 3; ++k) {
        ASSERT_TRUE(f.session.mutate("Okrąg", [k](Project& p) { p.addCircle(V(k, k), 1); }));
        // Asked for at once, and the next edit follows at once: the serialisation may still be running.
        handed.push_back(f.session.documentBytesLater());
        states.push_back(f.session.project()->data());
    }
    for (size_t i = 0; i < states.size(); ++i) EXPECT_TRUE(sameBytes(*handed[i].get(), states[i])) << "state " << i;
    // Everyone reading the state they share one copy.
    EXPECT_EQ(handed.back().get(), f.session.documentBytes());

    // A refused edit right after an edit leaves the document as it was, still unsaved.
    ASSERT_TRUE(f.session.mutate("Okrąg", [](Project& p) { p.addCircle(V(9, 9), 1); }));
    const std::string kept = f.session.project()->data();
    const PendingBytes asked = f.session.documentBytesLater();
    EXPECT_FALSE(f.session.mutate("Odmowa", [](Project& p) {
        p.addCircle(V(8, 8), 1);
        throw CAMError("nie");
    }));
    EXPECT_TRUE(sameBytes(f.session.project()->data(), kept));
    EXPECT_TRUE(sameBytes(*asked.get(), kept));
    EXPECT_TRUE(f.session.project()->changed());
    EXPECT_TRUE(sameBytes(*f.session.documentBytes(), kept));
    states.push_back(kept);

    // Undo and redo, each at once after the last, walk the states back and forth; the file as opened counts
    // as saved again.
    for (size_t i = states.size() - 1; i-- > 0;) {
        f.session.undo();
        EXPECT_TRUE(sameBytes(f.session.project()->data(), states[i])) << "undo to " << i;
        EXPECT_TRUE(sameBytes(*f.session.documentBytesLater().get(), states[i])) << "undo to " << i;
    }
    EXPECT_FALSE(f.session.project()->changed());
    for (size_t i = 1; i < states.size(); ++i) {
        f.session.redo();
        EXPECT_TRUE(sameBytes(*f.session.documentBytes(), states[i])) << "redo to " << i;
    }
    EXPECT_TRUE(f.session.project()->changed());
    EXPECT_TRUE(sameBytes(f.session.project()->data(), kept));
    EXPECT_TRUE(f.alertTexts().size() == 1 && f.alertTexts().front() == "nie");
}

// A CamBam file not yet changed hands out the bytes it was read from; a reader of the tree gets the tree as
// it stands, serialised as data() would once the project is changed.
TEST(DocumentBytes, AnUnchangedFileGivesItsBytesAndItsTreeApart) {
    SessionFixture f;
    const std::string file = drawingOfOnePolylineOf();
    f.openFile("Duży.cb", file);
    EXPECT_TRUE(sameBytes(*f.session.documentBytesLater().get(), file));
    const std::string tree = *f.session.treeBytesLater().get();
    f.session.project()->setChanged(true);
    EXPECT_TRUE(sameBytes(tree, f.session.project()->data()));
}

TEST(DocumentSession, ChangesOfOneUserEventUndoTogether) {
    SessionFixture f;
    f.openBlank();
    const std::string before = f.session.project()->data();
    f.session.beginUserEvent();
    ASSERT_TRUE(f.session.mutate("A", [](Project& p) { p.addCircle(V(0, 0), 1); }));
    ASSERT_TRUE(f.session.mutate("B", [](Project& p) { p.addCircle(V(5, 0), 1); }));
    f.session.endUserEvent();
    ASSERT_TRUE(f.session.mutate("C", [](Project& p) { p.addCircle(V(9, 0), 1); }));
    EXPECT_EQ(f.session.history().undoGroups(), 2u);
    f.session.undo();
    EXPECT_EQ(f.session.project()->shapes().size(), 2u);
    f.session.undo();
    EXPECT_EQ(f.session.project()->data(), before);
    f.session.redo();
    EXPECT_EQ(f.session.project()->shapes().size(), 2u);
    // A new change drops the redo steps.
    ASSERT_TRUE(f.session.mutate("D", [](Project& p) { p.addCircle(V(20, 0), 1); }));
    EXPECT_FALSE(f.session.history().canRedo());
}

TEST(DocumentSession, HistoryStaysWithinItsBoundDroppingTheOldestSteps) {
    SessionFixture f;
    f.openBlank();
    f.session.setSnapshotCompression(false);
    f.session.setHistoryLimit(20000);
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(f.session.mutate("Dodaj " + std::to_string(i), [i](Project& p) { p.addCircle(V(i, 0), 1); }));
    EXPECT_LE(f.session.history().storedBytes(), 20000u);
    EXPECT_GT(f.session.history().undoGroups(), 0u);
    EXPECT_LT(f.session.history().undoGroups(), 60u);
    EXPECT_EQ(f.session.history().undoName(), "Dodaj 59");
    // The remaining steps still undo, each to its own state.
    f.session.undo();
    EXPECT_EQ(f.session.project()->shapes().size(), 59u);
}

TEST(DocumentSession, SelectionComesBackAfterAChangeNotAfterUndo) {
    SessionFixture f;
    f.openFile("Płyta.cb", drawingInUnits("Millimeters"));
    std::vector<SessionSelection> reselected;
    f.session.reselect = [&](const SessionSelection& s) { reselected.push_back(s); };
    f.session.selectTreeItem({f.session.project()->operations()[0].node(), std::nullopt});
    ASSERT_TRUE(f.session.mutate("Dodaj okrąg", [](Project& p) { p.addCircle(V(3, 4), 5); }));
    ASSERT_EQ(reselected.size(), 1u);
    EXPECT_EQ(reselected[0].operation, f.session.project()->operations()[0].node());
    f.session.selectTreeItem({nullptr, "1"});
    ASSERT_TRUE(f.session.mutate("Przesuń", [](Project& p) { p.move({"1"}, 1, 0); }));
    ASSERT_EQ(reselected.size(), 2u);
    EXPECT_EQ(reselected[1].shapeID, "1");
    f.session.undo();
    EXPECT_EQ(reselected.size(), 2u);
    EXPECT_FALSE(f.session.selectedItem().shapeID);
}

// A refused change lets go of the tree row before the document its nodes point into is replaced, whether
// the row was selected before the change or by the change itself; the commands that read the row's nodes
// then find none (a kept pointer would be read after it was freed, which AddressSanitizer reports).
TEST(DocumentSession, RefusedChangeLeavesNoSelectionIntoTheOldDocument) {
    SessionFixture f;
    f.openFile("Płyta.cb", drawingInUnits("Millimeters"));
    EditCommands commands(f.session);
    for (bool selectedByTheChange : {false, true}) {
        const Project& before = *f.session.project();
        if (!selectedByTheChange)
            f.session.selectTreeItem({before.operations()[0].node(), "1", before.shapes()[0].layer()});
        EXPECT_FALSE(f.session.mutate("Zmiana", [&](Project& p) {
            p.addCircle(V(5, 5), 3);
            if (selectedByTheChange) f.session.selectTreeItem({p.operations()[0].node(), "1", p.shapes().back().layer()});
            throw CAMError("Nie.");
        }));
        const SessionSelection& left = f.session.selectedItem();
        EXPECT_EQ(left.operation, nullptr) << selectedByTheChange;
        EXPECT_EQ(left.layer, nullptr) << selectedByTheChange;
        EXPECT_FALSE(left.shapeID) << selectedByTheChange;
        EditContext context;
        context.selectedOperation = left.operation;
        context.selectedLayer = left.layer;
        commands.toggleOperation(context);
        commands.toggleLayer(context);
        EXPECT_FALSE(f.session.history().canUndo()) << selectedByTheChange;
        EXPECT_EQ(f.session.project()->shapes().size(), 1u);
    }
}

TEST(DocumentSession, CanvasCommandsKeepTheirInteraction) {
    SessionFixture f;
    f.openBlank();
    int before = 0;
    f.session.listen(SessionEvent::beforeEdit, [&] { ++before; });
    f.session.beginCanvasCommand();
    f.session.beginCanvasCommand();
    f.session.endCanvasCommand();
    ASSERT_TRUE(f.session.mutate("Rysuj", [](Project& p) { p.addCircle(V(0, 0), 1); }));
    EXPECT_EQ(before, 0);
    f.session.endCanvasCommand();
    EXPECT_FALSE(f.session.applyingCanvasCommand());
    ASSERT_TRUE(f.session.mutate("Rysuj", [](Project& p) { p.addCircle(V(0, 0), 1); }));
    EXPECT_EQ(before, 1);
}

TEST(DocumentSession, InvalidatingCAMDropsResultsAndRenewsTheRevision) {
    SessionFixture f;
    f.openBlank();
    int invalidated = 0;
    f.session.listen(SessionEvent::camInvalidated, [&] { ++invalidated; });
    for (bool reset : {false, true}) {
        EXPECT_TRUE(f.finishCAMRun());
        const std::shared_ptr<CAMCancellation> token = f.session.startCAMRun();
        f.session.decideOverlap(f.session.project()->root(), CAMOverlapPolicy::evenOdd);
        const auto revision = f.session.documentRevision();
        f.session.invalidateCAM(reset);
        EXPECT_NE(f.session.documentRevision(), revision);
        EXPECT_TRUE(token->isCancelled());
        EXPECT_FALSE(f.session.camCancellation());
        EXPECT_FALSE(f.session.generated());
        EXPECT_EQ(f.session.overlapDecisions().empty(), reset);
        // The invalidated run's result comes too late.
        EXPECT_FALSE(f.session.finishCAMRun(token, NCProgram{}));
        EXPECT_FALSE(f.session.generated());
    }
    EXPECT_EQ(invalidated, 2);
    // Every change invalidates, whether it is kept or not; what a kept change produced itself goes too.
    f.session.mutate("X", [&](Project& p) {
        p.addCircle(V(0, 0), 1);
        EXPECT_TRUE(f.finishCAMRun());
    });
    EXPECT_FALSE(f.session.generated());
    EXPECT_EQ(invalidated, 4);
    f.session.mutate("Y", [](Project&) { throw CAMError("Nie."); });
    EXPECT_EQ(invalidated, 5);
}

TEST(DocumentSession, OnlyTheLatestCAMRunKeepsItsProgram) {
    SessionFixture f;
    f.openBlank();
    const std::shared_ptr<CAMCancellation> first = f.session.startCAMRun();
    const std::shared_ptr<CAMCancellation> second = f.session.startCAMRun();
    EXPECT_TRUE(first->isCancelled());
    EXPECT_EQ(f.session.camCancellation(), second);
    NCProgram late, latest;
    late.text = "late";
    latest.text = "latest";
    EXPECT_FALSE(f.session.finishCAMRun(first, late));
    EXPECT_FALSE(f.session.generated());
    EXPECT_FALSE(f.session.finishCAMRun(nullptr, late));
    EXPECT_TRUE(f.session.finishCAMRun(second, latest));
    ASSERT_TRUE(f.session.generated());
    EXPECT_EQ(f.session.generated()->text, "latest");
    EXPECT_FALSE(f.session.camCancellation());
    // A run cancelled by the user keeps nothing either.
    const std::shared_ptr<CAMCancellation> cancelled = f.session.startCAMRun();
    cancelled->cancel();
    EXPECT_FALSE(f.session.finishCAMRun(cancelled, late));
    EXPECT_EQ(f.session.generated()->text, "latest");
}

TEST(DocumentSession, TitleAndStatusFollowTheDocument) {
    SessionFixture f;
    f.openBlank();
    EXPECT_EQ(f.session.windowTitle(), "Nowy projekt — Quorvane 0.5");
    EXPECT_EQ(f.session.status(), "0 obiektów  ·  0 operacji  ·  Zapisano / oryginał  ·  mm  ·  CAM: Quorvane (plik + biblioteka)");
    f.session.setProject(std::make_unique<Project>(std::string("<CADFile units=\"Inches\"><layers/></CADFile>")));
    EXPECT_EQ(f.session.windowTitle(), "Nowy projekt — Quorvane 0.5");
    EXPECT_EQ(f.session.statusLine(), "0 obiektów  ·  0 operacji  ·  Zapisano / oryginał  ·  Inches  ·  CAM: Quorvane (plik + biblioteka)");
    f.openFile("Płyta.cb", drawingInUnits(""));
    EXPECT_EQ(f.session.windowTitle(), "Płyta.cb — Quorvane 0.5");
    EXPECT_EQ(f.session.status(), "1 obiekt  ·  1 operacja  ·  Zapisano / oryginał  ·  mm  ·  CAM: Quorvane (plik + biblioteka)");
}

}  // namespace
// A name from the document or the user (a file, a machine, an operation) is shown as stored in every
// language, also when it is a text the tables translate; the words the program puts around it translate.
TEST(DocumentSession, StoredNamesInStatusLinesAndPanelsShowAsStored) {
    struct AnsweredAsShown {
        UntouchedForm untouched;
    };
    struct Names : AnsweredAsShown, SessionFixture {
        Names() : SessionFixture(untouched) {}
        ToolLibrary library{folder / "narzedzia.json"};
        CAMRunner runner{session, library};
        InterchangeCommands interchange{session, library};
        SetupCommands setup{session, library, runner};
        void nameOperation(const std::string& name) {
            session.mutate("Nazwa", [&](Project& project) { put(project.operations().back().node(), "Name", name); });
        }
        ~Names() { runner.waitForWorkers(); }
        std::string panelMessage() const {
            const SavePanelRequest& request = platform.panels.saveShown.back();
            return shownMessage(request.message, request.messageValues);
        }
    };
    struct Case {
        std::string place;
        // Runs the command on a project whose names are `name`; gives back the text as shown.
        std::function<std::string(Names&, const std::string& name)> shown;
        // The words of the program that the shown text holds in the interface language.
        std::string words;
    };
    const auto saveAs = [](Names& f, const std::string& name) { f.platform.panels.saveAnswers = {f.folder / name}; };
    const std::vector<Case> cases = {
        {"G-code save panel",
         [&](Names& f, const std::string& name) {
             MachineProfile profile;
             profile.name = name;
             EXPECT_TRUE(MachineProfile::store(f.settings, profile));
             exportNC(f.session, selfTestCombinedProgram(), "plyta.nc");
             return f.panelMessage();
         },
         ""},
        {"G-code saved",
         [&](Names& f, const std::string& name) {
             saveAs(f, name);
             exportNC(f.session, selfTestCombinedProgram(), "plyta.nc");
             return f.session.shownStatus();
         },
         "Zapisano G-kod (%@): %@"},
        {"G-code files saved in a folder",
         [&](Names& f, const std::string& name) {
             MachineProfile profile;
             profile.toolChange = ToolChangeMode::separateFiles;
             EXPECT_TRUE(MachineProfile::store(f.settings, profile));
             std::filesystem::create_directory(f.folder / name);
             f.platform.panels.folderAnswers = {f.folder / name};
             exportNC(f.session, selfTestCombinedProgram(), "plyta.nc");
             return f.session.shownStatus();
         },
         "Zapisano {%@ plik G-kodu|%@ pliki G-kodu|%@ plików G-kodu|%@ pliku G-kodu} (%@) w %@"},
        {"CamBam export",
         [&](Names& f, const std::string& name) {
             saveAs(f, name);
             f.session.exportCamBamFile();
             return f.session.shownStatus();
         },
         "Wyeksportowano do CamBam: %@"},
        {"DXF export",
         [&](Names& f, const std::string& name) {
             saveAs(f, name);
             f.interchange.exportDXFFile({});
             return f.session.shownStatus();
         },
         "Zapisano DXF R12: {%@ obiekt|%@ obiekty|%@ obiektów|%@ obiektu} → %@"},
        {"toolpaths of an operation",
         [&](Names& f, const std::string& name) {
             f.platform.dialogs.answers.emplace_back(ModelDialogAnswer{});
             f.setup.createCAM(0, {"1"});
             f.nameOperation(name);
             f.session.setCamPurpose(CAMPurpose::toolpaths);
             f.runner.runCAM({f.session.project()->operations().back()}, f.session.project()->operations().back().name());
             f.runner.waitForWorkers();
             f.platform.mainThread.drain();
             return f.session.shownStatus();
         },
         "Ścieżki: %@ · {%@ ruch|%@ ruchy|%@ ruchów|%@ ruchu} · zielone = skrawanie, żółte przerywane = szybkie G0"},
        {"feeds written into an operation",
         [&](Names& f, const std::string& name) {
             f.nameOperation(name);
             f.session.selectTreeItem({f.session.project()->operations().back().node(), std::nullopt, nullptr});
             f.platform.alerts.answers.push_back(0);
             f.setup.feedsCalculator();
             return f.session.shownStatus();
         },
         "Wpisano do „%@”: %@ obr/min, %@ mm/min, %@ mm/przejście."},
        {"extrusion",
         [&](Names& f, const std::string& name) {
             f.platform.dialogs.answers.emplace_back(ModelDialogAnswer{std::pair<std::string, std::string>{"name", name}});
             extrudeSelection(f.session, f.library, {"1"});
             return f.session.shownStatus();
         },
         "Wyciągnięcie „%@”: %@ + operacja CAM"},
    };
    for (const std::string code : {"en", "de"}) {
        LanguageScope language(code);
        for (const std::string name : {"Kieszeń", "Płyta klawiatury"}) {
            ASSERT_NE(Loc::t(name), name);
            for (const Case& c : cases) {
                SCOPED_TRACE(code + " · " + name + " · " + c.place);
                Names f;
                f.openFile("plyta.cb", drawingInUnits("Millimeters"));
                const std::string shown = c.shown(f, name);
                EXPECT_NE(shown.find(name), std::string::npos) << shown;
                if (!c.words.empty()) {
                    // The longest run of the translated template's own words is in the line.
                    std::string words;
                    const std::string translated = Loc::format(c.words, {"\n", "\n", "\n", "\n"});
                    for (size_t begin = 0, end = 0; begin <= translated.size(); begin = end + 1) {
                        end = std::min(translated.find('\n', begin), translated.size());
                        if (end - begin > words.size()) words = translated.substr(begin, end - begin);
                    }
                    EXPECT_NE(translated, Loc::format(c.words, {}).empty() ? c.words : c.words + "\n");
                    EXPECT_NE(shown.find(words), std::string::npos) << shown << " / " << words;
                }
            }
        }
    }
}

}  // namespace qv::test
