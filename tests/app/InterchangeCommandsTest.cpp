// The interchange commands on headless panels: a DXF drawing read and joined on the worker and applied as
// one undoable edit (kept apart from the open project until then, restarted after an edit meanwhile,
// dropped on cancel; what the windows derive from the copy is prepared there too), its refusals, the DXF R12 export with its question and proposed names, the
// round-trip kit and the comparison of two files.
#include <gtest/gtest.h>

#include <thread>

#include "app/InterchangeCommands.h"
#include "app/SessionTestSupport.h"
#include "constraints/LinkConstraints.h"
#include "document/Xml.h"
#include "interchange/DXFTestSupport.h"
#include "interchange/EzdxfOracle.h"
#include "platform/LanguageScope.h"
#include "tools/ToolLibrary.h"

namespace qv::test {
namespace {

// The four sides of a 40 x 30 rectangle as loose lines on the layer "Rama".
std::string rectangleDXF() {
    // The ends of the lines coincide and the last line returns to 0,0, so joining can turn the
    // four into one closed contour.
    return dxfFile(dxfLine(0, 0, 40, 0, "Rama") + dxfLine(40, 0, 40, 30, "Rama") + dxfLine(40, 30, 0, 30, "Rama") +
                   dxfLine(0, 30, 0, 0, "Rama"),
                   4, {}, {{"Rama", 1}});
}

// Compares names exactly, among the direct children of the layers element.
bool hasLayer(const Project& project, const std::string& name) {
    for (xmlNode* layer : elements(child(project.root(), "layers")))
        if (attr(layer, "name") == name) return true;
    return false;
}

// A blank project holding one circle, and the commands over it.
struct Commands : SessionFixture {
    // The members declared further down are already built when this body runs, so the callbacks
    // can be installed here. They capture this, so the fixture has to stay where it was created.
    Commands() {
        openBlank();
        // Leaves one shape and one edit in the project, so the tests count shapes from 1 and
        // compare undo groups with a number taken beforehand.
        EXPECT_TRUE(session.mutate("Okrąg", [](Project& p) { p.addCircle(V(100, 100), 10); }));
        commands.view.selectAndFit = [this](const std::vector<std::string>& ids) { selected = ids; };
        commands.view.showReport = [this](const std::string& title, const std::string& text, const std::vector<std::string>& names) {
            // Reports accumulate until a test clears them, while the names are replaced by those
            // of the latest report.
            reports.emplace_back(title, text);
            reportNames = names;
        };
    }
    // Lets the worker end and runs what it handed back.
    void finish() {
        // The worker's result is applied by the main queue, so the drain has to follow the wait.
        // Tests that need to look between the two steps call them separately.
        commands.waitForWorker();
        platform.mainThread.drain();
    }
    // Chooses the file in the open panel with the box on or off and starts the import.
    void import(const std::string& name, const std::string& bytes, std::optional<bool> join = std::nullopt) {
        writeAll(folder / name, bytes);
        platform.panels.openAnswers.push_back(folder / name);
        // Without a value for join no answer is queued for the box.
        if (join) platform.panels.checkBoxAnswers.push_back(*join);
        // Only starts the import. The project changes later, when the main queue is drained after
        // the worker has ended.
        commands.importDXFFile();
    }
    size_t shapes() const { return session.project()->shapes().size(); }

    ToolLibrary library{folder / "narzedzia.json"};
    // Declared after the library it refers to, so it is destroyed first.
    InterchangeCommands commands{session, library};
    std::vector<std::string> selected;
    std::vector<std::pair<std::string, std::string>> reports;
    std::vector<std::string> reportNames;  // the names the last report holds
};

TEST(InterchangeCommands, ImportReadsOnTheWorkerAndAppliesAsOneUndoStep) {
    struct Case {
        bool join;
        // Counts what the import adds, without the circle already in the project; closed is the
        // number of those that form closed contours.
        size_t objects, closed;
        std::string summary;
    };
    // The four lines stay four open objects without joining and become one closed contour with it.
    // The second line of the summary is expected only in the joined case.
    for (const Case& c : {Case{false, 4, 0, "Zaimportowano obiektów: 4"},
                          Case{true, 1, 1, "Zaimportowano obiektów: 1\nPołączono w kontury: 1"}}) {
        SCOPED_TRACE(c.join);
        Commands f;
        const std::string before = f.session.project()->data();
        // A count is compared instead of an absolute number, since the fixture's own circle has
        // already made a step.
        const size_t steps = f.session.history().undoGroups();
        f.import("rama.dxf", rectangleDXF(), c.join);

        const OpenPanelRequest& panel = f.platform.panels.openShown.back();
        EXPECT_EQ(panel.message, "Wybierz rysunek DXF (ASCII). Zostanie dodany do bieżącego projektu.");
        EXPECT_EQ(panel.extensions, std::vector<std::string>{"dxf"});
        // Stops the test before the optional is dereferenced below.
        ASSERT_TRUE(panel.checkBox);
        EXPECT_EQ(panel.checkBox->title, "Połącz stykające się linie i łuki w kontury");
        // The box is offered switched on in both cases, so the case with join false also shows
        // that the user's choice overrides the default.
        EXPECT_TRUE(panel.checkBox->on);
        // Behind the progress line, the open project untouched until the result is back.
        ASSERT_TRUE(f.session.loading());
        EXPECT_EQ(f.session.loadingText(), "Import rysunku rama.dxf…");
        // Waits without draining, so the worker has finished but its result is still queued. An
        // unchanged document at this point shows that the reading works apart from the open
        // project.
        f.commands.waitForWorker();
        EXPECT_EQ(f.session.project()->data(), before);
        f.platform.mainThread.drain();

        EXPECT_FALSE(f.session.loading());
        EXPECT_FALSE(f.commands.importing());
        // The original circle plus the imported objects, so 5 shapes without joining and 2 with
        // it.
        ASSERT_EQ(f.shapes(), 1 + c.objects);
        size_t closed = 0;
        // The ids given to the view are looked up in the live project, so they have to name shapes
        // that exist there after the import.
        for (const std::string& id : f.selected) closed += f.session.project()->shape(id)->closed();
        EXPECT_EQ(f.selected.size(), c.objects);
        EXPECT_EQ(closed, c.closed);
        EXPECT_TRUE(hasLayer(*f.session.project(), "Rama"));
        ASSERT_EQ(f.platform.alerts.shown.size(), 1u);
        EXPECT_EQ(f.platform.alerts.shown[0].message, "Import DXF: rama.dxf");
        EXPECT_EQ(f.platform.alerts.shown[0].informative, c.summary);
        // The new layer and the objects together form a single undo group, so one undo below
        // restores the earlier document.
        EXPECT_EQ(f.session.history().undoGroups(), steps + 1);

        // One undo takes the objects and the layer the import made.
        f.session.undo();
        EXPECT_EQ(f.session.project()->data(), before);
        EXPECT_FALSE(hasLayer(*f.session.project(), "Rama"));
    }
}

TEST(InterchangeCommands, HeaderOnlyFilesReportAndBinaryFilesAreRefusedUnchanged) {
    struct Case {
        std::string bytes;
        std::string message, informative;
        // True for a file that could be read, even when it brought no shapes; a refused file must
        // leave the history alone.
        bool stepAdded;
    };
    // Into the open project a drawing that gives nothing still reports what it left out.
    const test::DXFLines standing = {"0", "CIRCLE", "10", "0", "20", "0", "40", "5", "210", "1", "220", "0", "230", "0"};
    // The circle in the second case has the extrusion direction 1,0,0, so it stands upright to the
    // drawing plane and is skipped. The binary header is built with an explicit length of 22
    // because it ends in a zero byte, which a plain C string would lose.
    for (const Case& c : {Case{dxfFile({}), "Import DXF: plik.dxf", "Plik nie zawiera geometrii (tylko nagłówek i tabele).", true},
                          Case{dxfFile(standing), "Import DXF: plik.dxf",
                               "Zaimportowano obiektów: 0\nPominięto: CIRCLE poza płaszczyzną rysunku ×1", true},
                          // Header variables outside any section are no object lost.
                          Case{readAll(std::string(QUORVANE_FIXTURES) + "/header-variables-outside-sections.dxf"),
                               "Import DXF: plik.dxf",
                               "Plik nie zawiera geometrii (tylko nagłówek i tabele).\nPominięto: dane bez początku rekordu ×1",
                               true},
                          Case{std::string("AutoCAD Binary DXF\r\n\x1a\0", 22), "Nie można wykonać operacji",
                               "Binarny DXF nie jest obsługiwany — zapisz plik jako DXF ASCII.", false},
                          Case{"", "Nie można wykonać operacji", "Plik DXF jest pusty.", false}}) {
        SCOPED_TRACE(c.informative);
        Commands f;
        const size_t steps = f.session.history().undoGroups();
        const size_t shapes = f.shapes();
        f.import("plik.dxf", c.bytes);
        f.finish();
        // The number of shapes stays the same in these cases, whether the file was read or
        // refused.
        EXPECT_EQ(f.shapes(), shapes);
        ASSERT_EQ(f.platform.alerts.shown.size(), 1u);  // only the summary, or only the error
        EXPECT_EQ(f.platform.alerts.shown[0].message, c.message);
        EXPECT_EQ(f.platform.alerts.shown[0].informative, c.informative);
        // The history grows by one step for the three readable files and by none for the binary
        // and the empty one.
        EXPECT_EQ(f.session.history().undoGroups(), steps + (c.stepAdded ? 1 : 0));
        EXPECT_FALSE(f.session.loading());
    }
}

TEST(InterchangeCommands, CancelDropsTheImportAndAnEditMeanwhileImportsIntoTheEditedProject) {
    {
        Commands f;
        const std::string before = f.session.project()->data();
        f.import("rama.dxf", rectangleDXF());
        // Cancels before the main queue has been drained, so whatever the worker still delivers
        // arrives after the cancellation.
        f.session.cancelLoad();
        EXPECT_FALSE(f.session.loading());
        EXPECT_FALSE(f.commands.importing());
        EXPECT_EQ(f.session.status(), "Import przerwany: projekt bez zmian.");
        // Lets the late result through the queue; the unchanged document and the absence of alerts
        // below show that it was dropped.
        f.finish();
        EXPECT_EQ(f.session.project()->data(), before);
        EXPECT_TRUE(f.platform.alerts.shown.empty());
    }
    {
        // The user draws while the file is read: both the drawing and the import are kept, each its own step.
        Commands f;
        f.import("rama.dxf", rectangleDXF(), false);
        f.commands.waitForWorker();
        // The edit falls between the end of the worker and the drain, so the queued result was
        // computed from a project that has since changed.
        EXPECT_TRUE(f.session.mutate("Okrąg", [](Project& p) { p.addCircle(V(-50, 0), 4); }));
        const std::string edited = f.session.project()->data();
        f.platform.mainThread.drain();  // the stale result starts the import again
        // The restarted import has a worker of its own, so waiting and draining are needed once
        // more.
        f.finish();
        // Two circles, the fixture's and the one drawn meanwhile, plus the four lines that were
        // not joined.
        EXPECT_EQ(f.shapes(), 2u + 4u);
        f.session.undo();
        // One undo removes the import and keeps the circle drawn meanwhile, so the two were not
        // merged into one step.
        EXPECT_EQ(f.session.project()->data(), edited);
    }
    {
        // Another document opened meanwhile: the import is dropped with the document it was for.
        Commands f;
        f.import("rama.dxf", rectangleDXF());
        f.commands.waitForWorker();
        // Replaces the document while a finished result is still queued, and loading has to end at
        // once, without waiting for the drain.
        f.openFile("inny.cb", drawingInUnits("Millimeters"));
        EXPECT_FALSE(f.session.loading());
        f.platform.mainThread.drain();
        // The one shape belongs to the newly opened drawing; a result applied to the wrong
        // document would add to it.
        EXPECT_EQ(f.shapes(), 1u);
        EXPECT_FALSE(hasLayer(*f.session.project(), "Rama"));
    }
}

// What the windows derive from a drawing, as the session's prepareLoaded leaves it with a project.
struct PreparedMark final : DerivedData {
    size_t shapes = 0;
    std::thread::id thread;
};

TEST(InterchangeCommands, WhatIsPreparedOnTheWorkerStaysWithTheImportedDocumentUnlessALinkCouldMoveIt) {
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked);
        Commands f;
        if (linked) {
            // The second circle is tied to the first by a link constraint. Such a link could move
            // shapes when the import is applied, so data prepared earlier on the worker might no
            // longer fit.
            ASSERT_TRUE(f.session.mutate("Okręgi", [](Project& p) {
                const std::string a = p.addCircle(V(0, 0), 5), b = p.addCircle(V(20, 0), 3);
                addLinkConstraint(p, b, "lconc:" + a + ":c:c");
            }));
        }
        size_t prepared = 0;
        // Set after the linked circles were added, so the counter starts with the import. The
        // callback writes a local variable from the worker's thread; the test reads it only after
        // finish has waited for that worker.
        f.session.prepareLoaded = [&prepared](Project& project) {
            auto mark = std::make_shared<PreparedMark>();
            mark->shapes = project.shapes().size();
            mark->thread = std::this_thread::get_id();
            // Attaches the mark to the project being prepared, from which it has to reach the open
            // project when the result is applied.
            project.keepDerived<PreparedMark>(mark);
            ++prepared;
        };
        f.import("rama.dxf", rectangleDXF(), true);
        f.finish();
        const std::shared_ptr<const PreparedMark> mark = f.session.project()->derived<PreparedMark>();
        if (linked) {
            // With a link present the preparation is not run at all, so there is no mark to find
            // either.
            EXPECT_EQ(prepared, 0u);
            EXPECT_EQ(mark, nullptr);
        } else {
            EXPECT_EQ(prepared, 1u);
            ASSERT_NE(mark, nullptr);
            // The mark counted the shapes on the worker. Equality with the open project means that
            // the imported contour was already in the copy when it was prepared.
            EXPECT_EQ(mark->shapes, f.shapes());
            // A different thread id shows that the preparation did not run on the test's own
            // thread, which stands for the main one here.
            EXPECT_NE(mark->thread, std::this_thread::get_id());
        }
        // The next edit reloads the document: what was built from the tree before goes with it.
        EXPECT_TRUE(f.session.mutate("Okrąg", [](Project& p) { p.addCircle(V(-50, 0), 4); }));
        EXPECT_EQ(f.session.project()->derived<PreparedMark>(), nullptr);
    }
}

TEST(InterchangeCommands, ExportAsksForTwoSelectedAndWritesWhatWasChosen) {
    struct Case {
        // An empty set means nothing is selected; then no question is asked and the whole drawing
        // is written.
        std::set<std::string> selected;
        std::optional<int> answer;  // to "Zaznaczone" / "Cały rysunek" / "Anuluj"
        std::optional<int> entities;  // none: nothing written
        std::string objects = "";    // the count as the status line says it
    };
    // With two objects selected, answer 0 writes those two, answer 1 the three of the whole
    // drawing, and answer 2 cancels before a file is chosen.
    for (const Case& c : {Case{{}, std::nullopt, 3, "3 obiekty"}, Case{{"1", "2"}, 0, 2, "2 obiekty"},
                          Case{{"1", "2"}, 1, 3, "3 obiekty"}, Case{{"1", "2"}, 2, std::nullopt}}) {
        // Gives each case its own number: 9 for the empty selection without an answer, then 20, 21
        // and 22 for two selected objects with answers 0, 1 and 2.
        SCOPED_TRACE(c.selected.size() * 10 + c.answer.value_or(9));
        Commands f;
        // With the fixture's circle this makes three shapes, so a whole export can be told from
        // one of two selected shapes.
        ASSERT_TRUE(f.session.mutate("Dwa", [](Project& p) {
            p.addRect(V(0, 0), 20, 10);
            p.addCircle(V(50, 5), 6);
        }));
        if (c.answer) f.platform.alerts.answers.push_back(*c.answer);
        const std::filesystem::path target = f.folder / "wynik.dxf";
        // Queued in the cancelled case too. There it stays unused, and the check that no save
        // panel was shown proves that the export stopped earlier.
        f.platform.panels.saveAnswers.push_back(target);
        f.commands.exportDXFFile(c.selected);

        if (c.selected.empty()) EXPECT_TRUE(f.platform.alerts.shown.empty());
        else {
            ASSERT_EQ(f.platform.alerts.shown.size(), 1u);
            const AlertRequest& asked = f.platform.alerts.shown[0];
            EXPECT_EQ(asked.message, "Eksport DXF");
            EXPECT_EQ(asked.informative, "Zapisać zaznaczone obiekty (2) czy cały widoczny rysunek?");
            EXPECT_EQ(asked.buttons, (std::vector<std::string>{"Zaznaczone", "Cały rysunek", "Anuluj"}));
        }
        if (!c.entities) {
            EXPECT_TRUE(f.platform.panels.saveShown.empty());
            EXPECT_FALSE(std::filesystem::exists(target));
            continue;
        }
        ASSERT_EQ(f.platform.panels.saveShown.size(), 1u);
        EXPECT_EQ(f.platform.panels.saveShown[0].proposedName, "Rysunek.dxf");
        EXPECT_EQ(f.platform.panels.saveShown[0].extensions, std::vector<std::string>{"dxf"});
        EXPECT_EQ(f.session.status(), "Zapisano DXF R12: " + c.objects + " → wynik.dxf");
        const std::string written = readAll(target);
        // AC1009 is the version tag of the R12 format in the DXF header.
        EXPECT_NE(written.find("AC1009"), std::string::npos);
        // The exports of two objects end here, checked by the status line and the version tag; the
        // outside reader is asked about the whole drawings.
        if (*c.entities != 3) continue;
        // The independent reader sees the three objects.
        const auto counted = ezdxf("import sys, ezdxf\nprint(len(ezdxf.readfile(sys.argv[1]).modelspace()))\n",
                                   target.string());
        // A missing reader counts as a failure and not as a skip, so a run without it cannot pass
        // as a checked export.
        if (!counted) {
            ADD_FAILURE() << "MISSING ORACLE: /usr/bin/python3 cannot import ezdxf (python3-ezdxf); the export was NOT checked";
            continue;
        }
        // Python's print ends its output with a line break, which is part of the expected text.
        EXPECT_EQ(*counted, "3\n");
    }
}

TEST(InterchangeCommands, ExportProposesTheProjectNameAndChangesNothing) {
    EXPECT_EQ(InterchangeTexts::exportName(std::nullopt), "Rysunek.dxf");
    {
        // A name the program proposes is in the interface language.
        const test::LanguageScope czech("cs");
        EXPECT_EQ(InterchangeTexts::exportName(std::nullopt), "Výkres.dxf");
        EXPECT_EQ(InterchangeTexts::exportName(std::filesystem::path("/tmp/x/plate.qvx")), "plate.dxf");
    }
    EXPECT_EQ(InterchangeTexts::exportName(std::filesystem::path("/tmp/x/plate.qvx")), "plate.dxf");

    Commands f;
    // Saving gives the project a path, from which the proposed name and folder are taken, and
    // clears the changed state that is checked at the end.
    f.session.project()->save(f.folder / "plate.qvx");
    const std::string before = f.session.project()->data();
    const size_t steps = f.session.history().undoGroups();
    // An empty answer stands for a cancelled panel. The panel is still recorded, so its proposals
    // can be examined without writing a file.
    f.platform.panels.saveAnswers.push_back(std::nullopt);  // cancelled
    f.commands.exportDXFFile({});
    ASSERT_EQ(f.platform.panels.saveShown.size(), 1u);
    EXPECT_EQ(f.platform.panels.saveShown[0].proposedName, "plate.dxf");
    EXPECT_EQ(f.platform.panels.saveShown[0].directory, f.folder.path());
    EXPECT_EQ(f.session.project()->data(), before);
    EXPECT_EQ(f.session.history().undoGroups(), steps);
    EXPECT_FALSE(f.session.project()->changed());
}

TEST(InterchangeCommands, RoundTripKitIsWrittenIntoItsFolderWithTheSummary) {
    Commands f;
    // Cancelling the choice of folder has to end quietly, so no alert may appear.
    f.platform.panels.folderAnswers.push_back(std::nullopt);
    f.commands.makeRoundTripKit();
    EXPECT_TRUE(f.platform.alerts.shown.empty());

    f.platform.panels.folderAnswers.push_back(f.folder.path());
    f.commands.makeRoundTripKit();
    EXPECT_EQ(f.platform.panels.folderShown.back().message, "Wybierz folder na zestaw testu CamBam (Windows).");
    const std::filesystem::path kit = f.folder / "Quorvane-test-CamBam";
    size_t files = 0;
    // Counts the entries of the kit folder itself, without descending into subfolders. The summary
    // is compared with this count, so adding a file to the kit needs no new number here.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(kit)) ++files;
    ASSERT_EQ(f.platform.alerts.shown.size(), 1u);
    EXPECT_EQ(f.platform.alerts.shown[0].message, "Zestaw testu gotowy");
    EXPECT_EQ(f.platform.alerts.shown[0].informative, "Folder Quorvane-test-CamBam: " + std::to_string(files) +
                                                          " plików. Instrukcja: INSTRUKCJA-CamBam-Windows.txt");
    EXPECT_TRUE(std::filesystem::exists(kit / "INSTRUKCJA-CamBam-Windows.txt"));

    // A file where the chosen folder should be: the error alone.
    writeAll(f.folder / "plik", "x");
    f.platform.panels.folderAnswers.push_back(f.folder / "plik");
    f.commands.makeRoundTripKit();
    // The second alert is the error; the first is still the summary of the kit written before, so
    // no further summary was shown for the failed attempt.
    ASSERT_EQ(f.platform.alerts.shown.size(), 2u);
    EXPECT_EQ(f.platform.alerts.shown[1].message, "Nie można wykonać operacji");
}

TEST(InterchangeCommands, ComparisonPicksProjectsOrGCodeByExtensionAndShowsTheReport) {
    // One G-code name on either side is enough, and upper or lower case does not matter. The
    // extension has to match as a whole, so ncx and cnc do not count.
    EXPECT_TRUE(RoundTrip::comparesNC("a.nc", "b.cb"));
    EXPECT_TRUE(RoundTrip::comparesNC("a.cb", "b.NC"));
    EXPECT_FALSE(RoundTrip::comparesNC("a.cb", "b.qvx"));
    EXPECT_FALSE(RoundTrip::comparesNC("a.ncx", "b.cnc"));

    Commands f;
    const std::string project = drawingInUnits("Millimeters");
    const std::string gcode = "G21 G90\nG0 X0 Y0 Z5\nG1 Z-1 F300\nG1 X10 Y0\nG1 X10 Y10\nM2\n";
    writeAll(f.folder / "a.cb", project);
    writeAll(f.folder / "b.cb", project);
    writeAll(f.folder / "a.nc", gcode);
    writeAll(f.folder / "B.NC", gcode);
    struct Case {
        std::string a, b;
        RoundTripReport expected;
    };
    const Project parsed(project);
    // The expected reports come from the comparison functions themselves, called on the same
    // contents. The test thus covers the choice of comparison, the reading of the files and the
    // text shown, not the rules of comparing.
    for (const Case& c : {Case{"a.cb", "b.cb", RoundTrip::compareProjects(parsed, parsed)},
                          Case{"a.nc", "B.NC", RoundTrip::compareNC(gcode, gcode)}}) {
        SCOPED_TRACE(c.a + " " + c.b);
        // One fixture serves both cases, so the report of the previous one is removed before the
        // count is checked.
        f.reports.clear();
        // The answers are used in the order they are queued: the original file first, then the one
        // to compare with it.
        f.platform.panels.openAnswers.push_back(f.folder / c.a);
        f.platform.panels.openAnswers.push_back(f.folder / c.b);
        f.commands.compareWithCamBam();
        f.finish();
        ASSERT_EQ(f.reports.size(), 1u);
        EXPECT_EQ(f.reports[0].first, "Porównanie: " + c.a + " ⇄ " + c.b);
        EXPECT_EQ(f.reports[0].second, InterchangeTexts::compareText(c.expected));
    }
    const auto& asked = f.platform.panels.openShown;
    // The first two panels belong to the first comparison, and the list keeps the later ones
    // behind them.
    EXPECT_EQ(asked[0].message, "Plik oryginalny (z Quorvane): .cb albo .nc");
    EXPECT_EQ(asked[1].message, "Plik po CamBam: .cb albo .nc");
    EXPECT_TRUE(f.platform.alerts.shown.empty());

    // With one G-code file both are read as G-code: a project is no G-code and is refused, naming it, not
    // compared.
    f.reports.clear();
    f.platform.panels.openAnswers.push_back(f.folder / "a.cb");
    f.platform.panels.openAnswers.push_back(f.folder / "B.NC");
    f.commands.compareWithCamBam();
    f.finish();
    EXPECT_TRUE(f.reports.empty());
    ASSERT_EQ(f.platform.alerts.shown.size(), 1u);
    EXPECT_EQ(f.platform.alerts.shown[0].informative,
              "Plik " + (f.folder / "a.cb").string() + ": Linia 1: znak „<” — sterownik nie wykona tego wiersza.");
}

TEST(InterchangeCommands, ReportTextsAndOversizedFilesAreRefusedBeforeReading) {
    RoundTripReport clean;
    clean.ok("Obiekty: 2 = 2");
    // Without warnings the heading says there are no remarks; the full text of the report follows
    // in either case.
    EXPECT_EQ(InterchangeTexts::compareText(clean), "Bez uwag.\n\n" + clean.text());
    RoundTripReport warned = clean;
    warned.warn("Warstwy różne");
    warned.warn("Brak operacji");
    // Only warnings are counted: the report has three entries, one ok and two warnings, and the
    // heading says 2.
    EXPECT_EQ(InterchangeTexts::compareText(warned), "Uwagi: 2\n\n" + warned.text());

    // Sparse files one byte over each limit: refused by size, never read.
    Commands f;
    struct Case {
        std::string name;
        std::uintmax_t size;
        std::string message;
    };
    writeAll(f.folder / "ok.cb", drawingInUnits("Millimeters"));
    for (const Case& c : {Case{"duzy.cb", Project::maxBytes + 1, "Plik jest większy niż 50 MB."},
                          Case{"duzy.nc", RoundTrip::maxNCBytes + 1, "Plik G-code jest większy niż 256 MB."}}) {
        SCOPED_TRACE(c.name);
        writeAll(f.folder / c.name, "");
        // Growing the empty file sets its size without writing the contents, so a file one byte
        // over 256 MB costs little time, and little space where sparse files are supported.
        std::filesystem::resize_file(f.folder / c.name, c.size);
        // The fixture is shared by both cases, so the alert of the first has to go before the
        // count of one is checked again.
        f.platform.alerts.shown.clear();
        f.platform.panels.openAnswers.push_back(f.folder / c.name);
        // The second file is small and readable; the refusal has to come from the size of the
        // first.
        f.platform.panels.openAnswers.push_back(f.folder / "ok.cb");
        f.commands.compareWithCamBam();
        f.finish();
        EXPECT_TRUE(f.reports.empty());
        ASSERT_EQ(f.platform.alerts.shown.size(), 1u);
        // Searches for the reason within the alert, so the alert may also carry other text, such
        // as the name of the file.
        EXPECT_NE(f.platform.alerts.shown[0].informative.find(c.message), std::string::npos)
            << f.platform.alerts.shown[0].informative;
    }
}

}  // namespace
}  // namespace qv::test
