// Loading, saving, new project, CamBam export, conversion to millimetres and the unsaved-changes question.
#include <gtest/gtest.h>

#include "app/NCExport.h"
#include "app/SessionTestSupport.h"
#include "document/UnopenableProject.h"
#include "document/Xml.h"

namespace qv::test {
namespace {

// Drives a document session through SessionFixture and checks what a user would notice: title,
// status, alerts, files on disk and the undo history. Test files go into the fixture's folder, and
// the fixture's platform stands in for the alerts, file panels and main thread. Answers are queued
// before the call that asks for them and are taken in order, while a file panel without a queued
// answer counts as cancelled. Work the session posts to the main loop runs only on drain(), so a
// delayed alert is checked before and after it. Fixtures are local to a test or loop pass, so no
// document or setting leaks from one into another.
const std::string kVersion1 =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<QuorvaneProject Format=\"1\" units=\"Millimeters\"><layers>"
    "<layer name=\"L\" color=\"1,2,3\"><objects/></layer></layers><parts/></QuorvaneProject>\n";

// Each piece of state is first moved away from its starting value (an undo step, the CAM source,
// an overlap decision, a finished CAM run), so the checks after the load prove a reset and not an
// untouched default.
TEST(SessionFiles, LoadingReplacesTheDocumentAndResetsItsState) {
    SessionFixture f;
    f.openBlank();
    ASSERT_TRUE(f.session.mutate("A", [](Project& p) { p.addCircle(V(0, 0), 1); }));
    f.session.setCamSource(CAMDefaultPolicy::useImportedStyles, "inne");
    f.session.decideOverlap(f.session.project()->root(), CAMOverlapPolicy::evenOdd);
    EXPECT_TRUE(f.finishCAMRun());
    // The name carries a non-ASCII letter and an upper-case extension at once; both must come
    // through unchanged in the title and in the remembered path.
    const std::filesystem::path file = f.openFile("Płyta.CB", drawingInUnits("Millimeters"));
    EXPECT_EQ(f.session.windowTitle(), "Płyta.CB — Quorvane 0.5");
    EXPECT_FALSE(f.session.history().canUndo());
    EXPECT_EQ(f.session.camSourceLabel(), "Quorvane (plik + biblioteka)");
    EXPECT_EQ(f.session.camPolicy(), CAMDefaultPolicy::useDrawingCache);
    EXPECT_TRUE(f.session.overlapDecisions().empty());
    EXPECT_FALSE(f.session.generated());
    // The extension is compared lower-cased: an upper-case CB is remembered.
    EXPECT_EQ(f.settings.string("lastDocumentPath"), file.string());
}

// load() throws and leaves the reporting to its caller, while openProject() turns the same failure
// into an alert. On both routes the new file has to be read completely before the current document
// is given up; otherwise a bad file would cost the user the open project.
TEST(SessionFiles, FailedLoadKeepsTheDocumentAndItsHistory) {
    SessionFixture f;
    f.openBlank();
    ASSERT_TRUE(f.session.mutate("A", [](Project& p) { p.addCircle(V(0, 0), 1); }));
    const std::string bytes = f.session.project()->data();
    EXPECT_TRUE(f.finishCAMRun());
    // Taken after the edit and the CAM run, so a different number at the end could only come from
    // one of the refused loads.
    const auto revision = f.session.documentRevision();
    // The elements are never closed, so the XML parser rejects the text. The next path, brak.qvx,
    // is never written and covers the missing file.
    writeAll(f.folder / "zly.cb", "<CADFile><layers>");
    EXPECT_THROW(f.session.load(f.folder / "zly.cb"), CAMError);
    EXPECT_THROW(f.session.load(f.folder / "brak.qvx"), CAMError);
    // A damaged drawing or mesh is refused with the reader's message before the document is replaced.
    writeAll(f.folder / "rysunek.DXF", "0\nSECTION\n2\nENTITIES\n0\nLINE\nLINE\n10\n");
    EXPECT_EQ(thrownMessage([&] { f.session.load(f.folder / "rysunek.DXF"); }),
              "To nie jest poprawny plik DXF (wiersz 7).");
    // An empty drawing, and one whose every object the damage took, are refused, never opened empty.
    writeAll(f.folder / "pusty.dxf", "");
    EXPECT_EQ(thrownMessage([&] { f.session.load(f.folder / "pusty.dxf"); }), "Plik DXF jest pusty.");
    // The start point 1,1 is complete, but the file ends after group code 11 with no value for the
    // end point. The only object is therefore cut off, and nothing is left to import.
    writeAll(f.folder / "urwany.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n1\n20\n1\n11\n");
    EXPECT_TRUE(thrownMessage([&] { f.session.load(f.folder / "urwany.dxf"); })
                    .starts_with("Plik DXF jest uszkodzony i nie zostało z niego nic do zaimportowania: LINE urwany"));
    // A well-formed STL frame without a single facet: the syntax is fine, so the refusal comes
    // from the missing triangles.
    writeAll(f.folder / "model.stl", "solid x\nendsolid x\n");
    EXPECT_EQ(thrownMessage([&] { f.session.load(f.folder / "model.stl"); }), "Plik STL nie zawiera trójkątów.");
    EXPECT_EQ(f.session.project()->data(), bytes);
    // The undo step and the generated result belong to the document that stayed, so a refused load
    // must not clear them either.
    EXPECT_TRUE(f.session.history().canUndo());
    EXPECT_TRUE(f.session.generated());
    EXPECT_EQ(f.session.documentRevision(), revision);
    EXPECT_FALSE(f.settings.contains("lastDocumentPath"));
    // The document has unsaved changes, so openProject() asks about them before it shows its
    // panel. Two calls follow, hence two answers; 2 is the index of the third button.
    f.platform.alerts.answers = {2, 2};  // Odrzuć zmiany
    f.session.openProject();  // the headless open panel cancels
    f.platform.panels.openAnswers.push_back(f.folder / "zly.cb");
    f.session.openProject();
    // Both calls got as far as the panel. The check is an ASSERT because the next line indexes the
    // list.
    ASSERT_EQ(f.platform.panels.openShown.size(), 2u);
    EXPECT_EQ(f.platform.panels.openShown[0].extensions, (std::vector<std::string>{"qvx", "cb", "dxf", "stl"}));
    EXPECT_EQ(f.alertTexts().size(), 3u);  // two discard questions, then the load error
    EXPECT_EQ(f.session.project()->data(), bytes);
}

// The sample carries Format="1". Opening it is enough to announce the upgrade, so the user learns
// of the format change before the first save.
TEST(SessionFiles, VersionOneProjectsAnnounceTheirUpgrade) {
    SessionFixture f;
    f.openFile("stary.qvx", kVersion1);
    EXPECT_EQ(f.session.status(),
              "Projekt z formatu .qvx 1. Przy zapisie zostanie zapisany w formacie 2 (stary plik zostaje jako .qvx.bak).");
}

// An imported drawing has no project file behind it. It therefore has no url and counts as changed
// from the start, which makes closing it ask about saving, and its title shows the name without
// the extension.
TEST(SessionFiles, DrawingsOpenAsANewUnsavedProject) {
    SessionFixture f;
    // Codes 10/20 give a start or centre, 11/21 an end and 40 a radius. The lines run 0,0 to 10,0
    // and 10,0 to 10,10; they share the point 10,0 and so become one shape, while the circle at
    // 50,50 stays separate.
    f.openFile("Płyta.dxf",
               "0\nSECTION\n2\nENTITIES\n"
               "0\nLINE\n8\nA\n10\n0\n20\n0\n11\n10\n21\n0\n"
               "0\nLINE\n8\nA\n10\n10\n20\n0\n11\n10\n21\n10\n"
               "0\nCIRCLE\n8\nA\n10\n50\n20\n50\n40\n5\n"
               "0\nENDSEC\n0\nEOF\n");
    const Project& project = *f.session.project();
    EXPECT_FALSE(project.url);
    EXPECT_TRUE(project.changed());
    EXPECT_EQ(project.shapes().size(), 2u);  // the two touching lines joined, and the circle
    EXPECT_EQ(f.session.windowTitle(), "Płyta — Quorvane 0.5");
    // The count is of shapes after joining: three entities in the file, two objects in the
    // message.
    EXPECT_EQ(f.session.status(), "DXF Płyta.dxf: 2 obiekty. Zapisz jako .qvx (Ctrl+Shift+S).");
    EXPECT_FALSE(f.settings.contains("lastDocumentPath"));
    EXPECT_FALSE(f.session.history().canUndo());
}

// A drawing from which nothing is imported (its only object a circle standing in the YZ plane or of a
// negative radius, or a frame in paper space; its objects in a section whose name is damaged) is refused
// like a drawing lost to damage: the open project and its title stay, and the alert names what was left out.
TEST(SessionFiles, ADrawingThatGivesNothingIsRefusedAndTheOpenProjectStays) {
    // A row holds the file name, its DXF text and the complete alert text. In the first row codes
    // 210/220/230 give the direction 1,0,0, so the circle's axis lies along X; in the last row the
    // pair 67/1 puts the frame in paper space.
    const struct {
        const char* file;
        std::string bytes;
        const char* named;
    } cases[] = {
        {"pion.dxf", "0\nSECTION\n2\nENTITIES\n0\nCIRCLE\n8\nA\n10\n0\n20\n0\n40\n5\n210\n1\n220\n0\n230\n0\n0\nENDSEC\n0\nEOF\n",
         "W pliku DXF nie ma nic do zaimportowania.\nPominięto: CIRCLE poza płaszczyzną rysunku ×1"},
        {"ujemny.dxf", "0\nSECTION\n2\nENTITIES\n0\nCIRCLE\n8\nA\n10\n0\n20\n0\n40\n-5\n0\nENDSEC\n0\nEOF\n",
         "W pliku DXF nie ma nic do zaimportowania.\nPominięto: CIRCLE bez rozmiaru ×1"},
        {"sekcja.dxf", "0\nSECTION\n2\nENTITIEF\n0\nLINE\n8\nA\n10\n0\n20\n0\n11\n10\n21\n0\n0\nENDSEC\n0\nEOF\n",
         "Plik DXF jest uszkodzony i nie zostało z niego nic do zaimportowania: SECTION ENTITIEF o nieznanej nazwie ×1."},
        {"arkusz.dxf",
         "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n67\n1\n8\nA\n70\n1\n10\n0\n20\n0\n10\n297\n20\n0\n10\n297\n20\n210\n"
         "0\nENDSEC\n0\nEOF\n",
         "Obszar modelu jest pusty: rysunek ma obiekty tylko w obszarze papieru.\nPominięto obszar papieru: LWPOLYLINE ×1 "
         "(import czyta tylko obszar modelu)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        SessionFixture f;
        // An empty units name makes a drawing that counts as millimetres, so no conversion offer
        // gets mixed up with the alerts checked below.
        f.openFile("Płyta.cb", drawingInUnits(""));
        const std::string bytes = f.session.project()->data();
        const std::string title = f.session.windowTitle();
        writeAll(f.folder / c.file, c.bytes);
        // Starts as the opposite of the expected value, so the check also proves that the callback
        // ran, and that it ran before open() returned.
        LoadOutcome outcome = LoadOutcome::loaded;
        f.session.open(f.folder / c.file, [&outcome](LoadOutcome o) { outcome = o; });
        EXPECT_EQ(outcome, LoadOutcome::failed);
        EXPECT_EQ(f.session.project()->data(), bytes);
        EXPECT_EQ(f.session.windowTitle(), title);
        // The whole list is compared: one alert, with exactly this text. Unlike load(), open()
        // reports the failure itself and does not throw.
        EXPECT_EQ(f.alertTexts(), (std::vector<std::string>{c.named}));
    }
}

// What a damaged drawing lost on opening is named in an alert, as the import command names it; a whole
// drawing is opened without one.
TEST(SessionFiles, ADrawingOpenedWithLossesNamesThem) {
    // Block KW has no ENDBLK but its line is still usable, so the INSERT yields an object. With
    // the circle at 20,20 that makes two; the other circle has the axis 1,0,0 and is left out.
    SessionFixture f;
    f.openFile("Uszkodzony.dxf",
               "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nKW\n70\n0\n10\n0\n20\n0\n"
               "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n5\n21\n0\n0\nENDSEC\n"
               "0\nSECTION\n2\nENTITIES\n"
               "0\nCIRCLE\n8\nA\n10\n20\n20\n20\n40\n5\n"
               "0\nCIRCLE\n8\nA\n10\n60\n20\n20\n40\n3\n210\n1\n220\n0\n230\n0\n"
               "0\nINSERT\n8\nA\n2\nKW\n10\n10\n20\n10\n0\nENDSEC\n0\nEOF\n");
    EXPECT_EQ(f.session.status(), "DXF Uszkodzony.dxf: 2 obiekty. Zapisz jako .qvx (Ctrl+Shift+S).");
    EXPECT_TRUE(f.platform.alerts.shown.empty());  // the report waits for the main loop
    // The alert appears during drain(), so its answer has to be queued first.
    f.platform.alerts.answers.push_back(0);
    f.platform.mainThread.drain();
    ASSERT_EQ(f.platform.alerts.shown.size(), 1u);
    const AlertRequest& alert = f.platform.alerts.shown[0];
    EXPECT_EQ(alert.message, "Import DXF: Uszkodzony.dxf");
    // Only fragments are searched for, because the report lists several losses; the text is
    // streamed so that a failure shows the whole report.
    EXPECT_NE(alert.informative.find("BLOCK bez ENDBLK"), std::string::npos) << alert.informative;
    EXPECT_NE(alert.informative.find("CIRCLE poza płaszczyzną rysunku ×1"), std::string::npos) << alert.informative;
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{"OK"}));

    // The queue is drained here as well: without that, an empty alert list would prove nothing,
    // since a report could still be waiting.
    SessionFixture whole;
    whole.openFile("Cały.dxf", "0\nSECTION\n2\nENTITIES\n0\nCIRCLE\n8\nA\n10\n20\n20\n20\n40\n5\n0\nENDSEC\n0\nEOF\n");
    whole.platform.mainThread.drain();
    EXPECT_TRUE(whole.platform.alerts.shown.empty());
    // Paper space left out is named too.
    SessionFixture framed;
    // The circle is in model space and the LINE carries 67/1, so one object is imported and one is
    // reported as left out.
    framed.openFile("Arkusz.dxf", "0\nSECTION\n2\nENTITIES\n0\nCIRCLE\n8\nA\n10\n20\n20\n20\n40\n5\n"
                                  "0\nLINE\n67\n1\n8\nA\n10\n0\n20\n0\n11\n297\n21\n0\n0\nENDSEC\n0\nEOF\n");
    framed.platform.alerts.answers.push_back(0);
    framed.platform.mainThread.drain();
    ASSERT_EQ(framed.platform.alerts.shown.size(), 1u);
    EXPECT_EQ(framed.platform.alerts.shown[0].informative,
              "Zaimportowano obiektów: 1\nPominięto obszar papieru: LINE ×1 (import czyta tylko obszar modelu)");
    // A scripted run is never interrupted.
    SessionOptions scripted;
    scripted.scriptedRun = true;
    SessionFixture g(scripted);
    g.openFile("Uszkodzony.dxf", "0\nSECTION\n2\nENTITIES\n0\nCIRCLE\n8\nA\n10\n60\n20\n20\n40\n3\n210\n1\n220\n0\n230\n0\n"
                                 "0\nCIRCLE\n8\nA\n10\n20\n20\n20\n40\n5\n0\nENDSEC\n0\nEOF\n");
    // The queue itself is checked and not drained: in a scripted run the report is not even
    // posted, although this drawing does lose a circle.
    EXPECT_EQ(g.platform.mainThread.queued(), 0u);
    EXPECT_TRUE(g.platform.alerts.shown.empty());
}

// The program folder has to be set before the file is opened, because the load is what decides
// whether the path is remembered. A path inside that folder is skipped, so a bundled example does
// not become the document reopened at the next launch.
TEST(SessionFiles, ProgramResourcesAreNotRememberedAsTheLastDocument) {
    SessionFixture f;
    std::filesystem::create_directories(f.folder / "zasoby");
    f.session.setProgramFolder(f.folder / "zasoby");
    f.openFile("zasoby/Przyklad.qvx", kVersion1);
    EXPECT_FALSE(f.settings.contains("lastDocumentPath"));
}

// The offer is posted to the main loop and accepted there. Conversion is an ordinary undoable
// edit: one undo brings back the units attribute of the file.
TEST(SessionFiles, DrawingsInOtherUnitsAreOfferedTheConversionOnce) {
    SessionFixture f;
    f.openFile("cale.cb", drawingInUnits("Inches"));
    EXPECT_TRUE(f.platform.alerts.shown.empty());  // the offer waits for the main loop
    // Answer 0 is the first button, which converts.
    f.platform.alerts.answers.push_back(0);
    f.platform.mainThread.drain();
    ASSERT_EQ(f.platform.alerts.shown.size(), 1u);
    EXPECT_EQ(f.platform.alerts.shown[0].message, "Rysunek jest w jednostkach: Inches");
    EXPECT_EQ(f.platform.alerts.shown[0].buttons, (std::vector<std::string>{"Przelicz na mm", "Nie teraz"}));
    EXPECT_TRUE(f.session.project()->isMillimeters());
    EXPECT_EQ(f.session.status(), "Przeliczono na mm (× 25,4).");
    EXPECT_EQ(f.session.history().undoName(), "Przelicz na mm");
    f.session.undo();
    EXPECT_EQ(attr(f.session.project()->root(), "units"), "Inches");

    // Millimetre drawings are not asked about, and a scripted run is never interrupted.
    f.openFile("mm.cb", drawingInUnits(""));
    f.platform.mainThread.drain();
    // Still the one alert from the inch drawing, as the list was not cleared in between.
    EXPECT_EQ(f.platform.alerts.shown.size(), 1u);
    SessionOptions scripted;
    scripted.scriptedRun = true;
    SessionFixture g(scripted);
    g.openFile("cale2.cb", drawingInUnits("Inches"));
    EXPECT_EQ(g.platform.mainThread.queued(), 0u);
    EXPECT_TRUE(g.platform.alerts.shown.empty());
}

// The first half pairs each known unit with the factor shown in the status; the second half covers
// the two cases in which no rescaled event may be sent, because the geometry keeps its size.
TEST(SessionFiles, ConversionFactorsAndUnknownUnits) {
    struct Case {
        std::string units;
        std::string status;
    };
    // An inch is 25.4 mm, so a length of 2 becomes 50.8. A thousandth of an inch is 0.0254 mm,
    // which the status shows as 0,025. The decimal comma is part of the expected text.
    for (const Case& c : std::vector<Case>{{"Inches", "Przeliczono na mm (× 25,4)."},
                                           {"Thousandths", "Przeliczono na mm (× 0,025)."},
                                           {"Centimeters", "Przeliczono na mm (× 10)."}}) {
        SessionFixture f;
        int rescaled = 0;
        f.session.listen(SessionEvent::rescaled, [&rescaled] { ++rescaled; });
        // setProject() hands over a document directly, with no file involved. It must not send the
        // rescaled event itself, or the count below would be 2.
        f.session.setProject(std::make_unique<Project>(drawingInUnits(c.units)));
        f.session.setMillimeters();
        EXPECT_EQ(f.session.status(), c.status) << c.units;
        EXPECT_EQ(rescaled, 1) << "the converted drawing is framed again";
    }
    // A drawing in millimetres already and a refused conversion keep the view.
    SessionFixture f;
    int rescaled = 0;
    f.session.listen(SessionEvent::rescaled, [&rescaled] { ++rescaled; });
    f.session.setProject(std::make_unique<Project>(drawingInUnits("Millimeters")));
    f.session.update();
    f.session.setMillimeters();
    // Even with nothing to scale, the command leaves an undo step and marks the project as
    // changed.
    EXPECT_EQ(f.session.history().undoName(), "Przelicz na mm");
    EXPECT_TRUE(f.session.project()->changed());
    // rfind with position 0 tests only the beginning of the text. The status is the usual summary
    // of the document here, not a conversion message with a factor.
    EXPECT_EQ(f.session.status().rfind("1 obiekt ", 0), 0u);
    // Unit names are matched with their exact letter case: Inches is known, inches is not. The
    // refusal must leave the bytes as they were.
    f.session.setProject(std::make_unique<Project>(drawingInUnits("inches")));
    const std::string bytes = f.session.project()->data();
    f.session.setMillimeters();
    EXPECT_EQ(f.alertTexts(), std::vector<std::string>{"Nieznane jednostki rysunku: inches."});
    EXPECT_EQ(f.session.project()->data(), bytes);
    // One listener watched both cases, so this zero covers the millimetre drawing and the refused
    // one.
    EXPECT_EQ(rescaled, 0);
}

// The steps build on each other: the .cb file is saved as Płyta.qvx, and the loop further down
// then saves that project in place. Moving a step changes which file the session regards as its
// own.
TEST(SessionFiles, SavingWritesTheOwnFormatAndNeverTheCamBamFile) {
    SessionFixture f;
    // A never-saved project proposes Projekt.qvx; a cancelled panel changes nothing.
    f.openBlank();
    // No panel answer is queued, so the panel is cancelled and the save returns false.
    EXPECT_FALSE(f.session.saveProject(false));
    ASSERT_EQ(f.platform.panels.saveShown.size(), 1u);
    EXPECT_EQ(f.platform.panels.saveShown[0].proposedName, "Projekt.qvx");
    EXPECT_EQ(f.platform.panels.saveShown[0].message,
              "Projekt Quorvane (.qvx). Plik dla CamBam: Plik → Eksportuj do CamBam (.cb)…");

    // A .cb file proposes the same name with .qvx and stays untouched.
    const std::string camBam = drawingInUnits("Millimeters");
    const std::filesystem::path cb = f.openFile("Płyta.cb", camBam);
    ASSERT_TRUE(f.session.mutate("A", [](Project& p) { p.addCircle(V(0, 0), 1); }));
    // Although the project came from a file, a plain save still needs an answer here: a .cb is a
    // source that must not be written to, so the session asks for a new place.
    f.platform.panels.saveAnswers.push_back(f.folder / "Płyta.qvx");
    EXPECT_TRUE(f.session.saveProject(false));
    EXPECT_EQ(f.platform.panels.saveShown.back().proposedName, "Płyta.qvx");
    EXPECT_EQ(readAll(cb), camBam);
    EXPECT_EQ(f.session.windowTitle(), "Płyta.qvx — Quorvane 0.5");
    EXPECT_FALSE(f.session.project()->changed());
    EXPECT_EQ(f.session.status().find("Zapisano / oryginał") != std::string::npos, true);
    EXPECT_EQ(f.settings.string("lastDocumentPath"), (f.folder / "Płyta.qvx").string());

    // A .qvx (in any letter case) saves in place and leaves the previous contents in ".bak".
    for (const char* name : {"Płyta.qvx", "DUZE.QVX"}) {
        // Płyta.qvx is already the project's file at this point; DUZE.QVX does not exist yet and
        // has to be created through Save As before it can be saved in place.
        if (std::string(name) == "DUZE.QVX") {
            f.platform.panels.saveAnswers.push_back(f.folder / name);
            ASSERT_TRUE(f.session.saveProject(true));
        }
        // Read before the next save, which moves this content to the backup. The edit that follows
        // makes old and new bytes differ, so the comparison can tell which of them the .bak file
        // holds.
        const std::string previous = readAll(f.folder / name);
        const size_t panels = f.platform.panels.saveShown.size();
        ASSERT_TRUE(f.session.mutate("B", [](Project& p) { p.addCircle(V(2, 0), 1); }));
        EXPECT_TRUE(f.session.saveProject(false)) << name;
        // An unchanged panel count shows that the save went straight to the known file.
        EXPECT_EQ(f.platform.panels.saveShown.size(), panels) << name;
        EXPECT_EQ(readAll(f.folder / (std::string(name) + ".bak")), previous) << name;
    }
    // "Zapisz jako" always asks.
    const size_t panels = f.platform.panels.saveShown.size();
    // The project has its own file, yet the argument true opens the panel again; with no answer
    // queued it is cancelled.
    EXPECT_FALSE(f.session.saveProject(true));
    EXPECT_EQ(f.platform.panels.saveShown.size(), panels + 1);
}

// A name typed with the CamBam extension (or any other) still saves the own format, under .qvx; the
// panel only asked about the typed name, so an existing .qvx is replaced only after a question.
TEST(SessionFiles, ATypedCamBamNameSavesTheOwnFormatAsQvx) {
    SessionFixture f;
    const std::string camBam = drawingInUnits("Millimeters");
    const std::filesystem::path cb = f.openFile("Płyta.cb", camBam);
    ASSERT_TRUE(f.session.mutate("A", [](Project& p) { p.addCircle(V(0, 0), 1); }));
    f.platform.panels.saveAnswers.push_back(f.folder / "kopia.cb");
    ASSERT_TRUE(f.session.saveProject(false));
    EXPECT_FALSE(std::filesystem::exists(f.folder / "kopia.cb"));
    EXPECT_EQ(readAll(cb), camBam);
    const std::string saved = readAll(f.folder / "kopia.qvx");
    EXPECT_NE(saved.find("<QuorvaneProject"), std::string::npos);
    // The project takes the name that was written, not the one that was typed; later saves in
    // place depend on it.
    EXPECT_EQ(f.session.project()->url, f.folder / "kopia.qvx");
    EXPECT_EQ(f.session.windowTitle(), "kopia.qvx — Quorvane 0.5");
    // kopia.qvx did not exist yet, so there was nothing to ask about.
    EXPECT_TRUE(f.platform.alerts.shown.empty());

    // "Zapisz jako" with the same typed name: kopia.qvx exists, so it is asked about; "Anuluj" keeps it.
    ASSERT_TRUE(f.session.mutate("B", [](Project& p) { p.addCircle(V(5, 0), 1); }));
    // Cancel comes first and replace second. After answer 1 the file still equals the first save
    // and the document stays changed; after answer 0 both are reversed. In the other order the
    // cancelled pass would have nothing left to compare.
    for (int answer : {1, 0}) {
        f.platform.alerts.answers = {answer};
        f.platform.panels.saveAnswers.push_back(f.folder / "kopia.CB");
        EXPECT_EQ(f.session.saveProject(true), answer == 0);
        ASSERT_FALSE(f.platform.alerts.shown.empty());
        EXPECT_EQ(f.platform.alerts.shown.back().message, "Zastąpić istniejące pliki?");
        EXPECT_EQ(f.platform.alerts.shown.back().informative, "kopia.qvx");
        EXPECT_EQ(readAll(f.folder / "kopia.qvx") == saved, answer == 1);
        EXPECT_EQ(f.session.project()->changed(), answer == 1);
    }
    EXPECT_FALSE(std::filesystem::exists(f.folder / "kopia.CB"));

    // Other names keep what was typed and get the extension.
    for (const auto& [typed, written] : std::vector<std::pair<std::string, std::string>>{
             {"rysunek.dxf", "rysunek.qvx"}, {"wersja.2", "wersja.2.qvx"}, {"bez", "bez.qvx"}, {"duze.QVX", "duze.QVX"}}) {
        // A foreign extension such as .dxf is exchanged, but the .2 in wersja.2 is kept and .qvx
        // added after it. An upper-case .QVX already counts as the own extension and stays as
        // typed, so it is the one case where the typed file exists.
        f.platform.panels.saveAnswers.push_back(f.folder / typed);
        ASSERT_TRUE(f.session.saveProject(true)) << typed;
        EXPECT_EQ(f.session.project()->url, f.folder / written) << typed;
        EXPECT_EQ(std::filesystem::exists(f.folder / typed), typed == written) << typed;
    }
}

// Saving first sends commitEdits, so that a value still being typed can enter the document. The
// listener plays such a field; were the event sent after the bytes are made, its circle would be
// missing from the file.
TEST(SessionFiles, AFieldUnderEditIsCommittedBeforeSaving) {
    SessionFixture f;
    f.openBlank();
    f.session.listen(SessionEvent::commitEdits, [&] {
        f.session.mutate("Zmiana parametru", [](Project& p) { p.addCircle(V(7, 7), 2); });
    });
    f.platform.panels.saveAnswers.push_back(f.folder / "a.qvx");
    ASSERT_TRUE(f.session.saveProject(false));
    // The project started blank, so the single shape read back from disk can only be the
    // listener's.
    EXPECT_EQ(Project(readAll(f.folder / "a.qvx")).shapes().size(), 1u);
}

TEST(SessionFiles, FailedSaveIsShownAndKeepsTheDocumentChanged) {
    SessionFixture f;
    f.openBlank();
    ASSERT_TRUE(f.session.mutate("A", [](Project& p) { p.addCircle(V(0, 0), 1); }));
    // The folder brak does not exist, so writing fails after the panel has been answered.
    f.platform.panels.saveAnswers.push_back(f.folder / "brak" / "a.qvx");
    EXPECT_FALSE(f.session.saveProject(false));
    EXPECT_EQ(f.alertTexts().size(), 1u);
    EXPECT_TRUE(f.session.project()->changed());
    // The url is taken over only once the file is written; otherwise the next plain save would aim
    // at a file that was never made.
    EXPECT_FALSE(f.session.project()->url);
}

// Save, Save As and the CamBam export refuse a project that could not be opened again, saying so; the
// files already there stay byte for byte and the document stays changed.
TEST(SessionFiles, AProjectTooLargeToOpenIsNeitherSavedNorExported) {
    SessionFixture f;
    f.openBlank();
    ASSERT_TRUE(f.session.mutate("A", [](Project& p) { p.addCircle(V(0, 0), 1); }));
    // This save, made while the project is still small, gives it a file of its own, so the first
    // refusal below is a save in place without a panel.
    f.platform.panels.saveAnswers.push_back(f.folder / "p.qvx");
    ASSERT_TRUE(f.session.saveProject(false));
    const std::string saved = readAll(f.folder / "p.qvx");
    writeAll(f.folder / "inny.qvx", "earlier");
    writeAll(f.folder / "kopia.cb", "earlier");
    ASSERT_TRUE(f.session.mutate("B", [](Project& p) { makeTooLargeToOpen(p); }));
    // Cleared so that the check near the end shows that none of the three refusals left a success
    // message behind.
    f.session.setStatus("");
    const std::string refusal = tooLargeToOpenMessage("50,1");
    EXPECT_FALSE(f.session.saveProject(false));
    f.platform.panels.saveAnswers.push_back(f.folder / "inny.qvx");
    EXPECT_FALSE(f.session.saveProject(true));
    f.platform.panels.saveAnswers.push_back(f.folder / "kopia.cb");
    f.session.exportCamBamFile();
    EXPECT_EQ(f.alertTexts(), (std::vector<std::string>{refusal, refusal, refusal}));
    EXPECT_EQ(readAll(f.folder / "p.qvx"), saved);
    EXPECT_EQ(readAll(f.folder / "inny.qvx"), "earlier");
    EXPECT_EQ(readAll(f.folder / "kopia.cb"), "earlier");
    // No backup either: the size is checked before the existing file is touched in any way.
    EXPECT_FALSE(std::filesystem::exists(f.folder / "p.qvx.bak"));
    EXPECT_FALSE(std::filesystem::exists(f.folder / "inny.qvx.bak"));
    EXPECT_EQ(f.session.status(), "");
    EXPECT_TRUE(f.session.project()->changed());
    // inny.qvx was chosen in the panel, but a refused Save As must not move the project there.
    EXPECT_EQ(f.session.project()->url, f.folder / "p.qvx");
}

TEST(SessionFiles, DiscardQuestionAnswers) {
    // The fields are the index of the pressed button, whether the save panel gets a file, and
    // whether the caller may go on and drop the document.
    struct Case {
        int button;
        bool saveAnswered;
        bool expected;
    };
    // Zapisz with a file chosen, Zapisz with the panel cancelled, Anuluj, Odrzuć zmiany.
    for (const Case& c : std::vector<Case>{{0, true, true}, {0, false, false}, {1, false, false}, {2, false, true}}) {
        SessionFixture f;
        f.openBlank();
        EXPECT_TRUE(f.session.confirmDiscard());  // nothing to lose
        ASSERT_TRUE(f.session.mutate("A", [](Project& p) { p.addCircle(V(0, 0), 1); }));
        f.platform.alerts.answers.push_back(c.button);
        // With {0, false, false} Save is pressed but the panel is cancelled. Nothing was written,
        // so the result must be false, or the caller would throw the changes away.
        if (c.saveAnswered) f.platform.panels.saveAnswers.push_back(f.folder / "a.qvx");
        EXPECT_EQ(f.session.confirmDiscard(), c.expected) << c.button;
        // Exactly one alert, which also shows that the earlier call on the unchanged project asked
        // nothing.
        ASSERT_EQ(f.platform.alerts.shown.size(), 1u);
        EXPECT_EQ(f.platform.alerts.shown[0].message, "Zapisać zmiany w projekcie?");
        EXPECT_EQ(f.platform.alerts.shown[0].informative, "Niezapisane zmiany zostaną utracone.");
        EXPECT_EQ(f.platform.alerts.shown[0].buttons, (std::vector<std::string>{"Zapisz", "Anuluj", "Odrzuć zmiany"}));
        EXPECT_EQ(std::filesystem::exists(f.folder / "a.qvx"), c.saveAnswered);
    }
}

// Runs the same command twice: cancelled, it must change nothing; confirmed, it has to clear the
// history, the CAM result, the name and the CAM source.
TEST(SessionFiles, NewProjectStartsAfresh) {
    SessionFixture f;
    f.openFile("Płyta.cb", drawingInUnits("Millimeters"));
    ASSERT_TRUE(f.session.mutate("A", [](Project& p) { p.addCircle(V(0, 0), 1); }));
    f.platform.alerts.answers.push_back(1);  // Anuluj
    f.session.newProject();
    EXPECT_TRUE(f.session.history().canUndo());
    EXPECT_EQ(f.session.windowTitle(), "Płyta.cb — Quorvane 0.5");
    f.platform.alerts.answers.push_back(2);  // Odrzuć zmiany
    // The policy equals the one a session starts with, so the label inne is what shows in the
    // final status whether the source was reset.
    f.session.setCamSource(CAMDefaultPolicy::useDrawingCache, "inne");
    EXPECT_TRUE(f.finishCAMRun());
    f.session.newProject();
    EXPECT_FALSE(f.session.history().canUndo());
    EXPECT_FALSE(f.session.generated());
    EXPECT_EQ(f.session.windowTitle(), "Nowy projekt — Quorvane 0.5");
    EXPECT_EQ(f.session.status(), "0 obiektów  ·  0 operacji  ·  Zapisano / oryginał  ·  mm  ·  CAM: Quorvane (plik + biblioteka)");
}

// Save panels open beside the file the project came from and propose its name: a drawing (never saved) as
// much as a project file; a blank project proposes the program's names and leaves the folder to the panel.
TEST(SessionFiles, SavePanelsStartBesideTheOpenFile) {
    SessionFixture f;
    // A folder below the fixture's own, so the drawing and the .cb file expect different
    // directories and a fixed start folder could not satisfy both.
    const std::filesystem::path drawings = f.folder / "rysunki";
    std::filesystem::create_directory(drawings);
    const std::filesystem::path dxf = drawings / "płyta.dxf";
    writeAll(dxf, kCircleDXF);
    const std::filesystem::path cb = f.folder / "wzór.cb";
    writeAll(cb, drawingInUnits("Millimeters"));
    struct Case {
        std::optional<std::filesystem::path> file;  // none: a blank project
        std::string stem;
        std::optional<std::filesystem::path> folder;
    };
    const Case cases[] = {{std::nullopt, "Projekt", std::nullopt}, {dxf, "płyta", drawings}, {cb, "wzór", f.folder.path()}};
    for (const Case& c : cases) {
        if (c.file) f.session.load(*c.file);
        else f.openBlank();
        // Emptied for each case so that index 0 is the save panel and index 1 the export panel.
        // Both are cancelled, which leaves the project without a new file name between the two.
        f.platform.panels.saveShown.clear();
        f.session.saveProject(false);
        f.session.exportCamBamFile();
        ASSERT_EQ(f.platform.panels.saveShown.size(), 2u);
        EXPECT_EQ(f.platform.panels.saveShown[0].proposedName, c.stem + ".qvx");
        EXPECT_EQ(f.platform.panels.saveShown[1].proposedName, c.stem + ".cb");
        for (const SavePanelRequest& request : f.platform.panels.saveShown) EXPECT_EQ(request.directory, c.folder) << c.stem;
        // The NC name follows the same stem, but a blank project falls back to Operacja here and
        // not to Projekt.
        EXPECT_EQ(suggestedNCName(f.session.project()), (c.file ? c.stem : std::string("Operacja")) + ".nc");
    }
    // Once saved elsewhere, the project's own file takes over from the drawing.
    f.session.load(dxf);
    f.platform.panels.saveAnswers.push_back(f.folder / "nowy.qvx");
    ASSERT_TRUE(f.session.saveProject(false));
    // Cancelled as well; only the proposed name and folder in the recorded request matter.
    f.session.saveProject(true);
    EXPECT_EQ(f.platform.panels.saveShown.back().proposedName, "nowy.qvx");
    EXPECT_EQ(f.platform.panels.saveShown.back().directory, f.folder.path());
}

TEST(SessionFiles, CamBamExportIsACopy) {
    SessionFixture f;
    f.openBlank();
    ASSERT_TRUE(f.session.mutate("A", [](Project& p) { p.addCircle(V(0, 0), 1); }));
    f.session.exportCamBamFile();
    EXPECT_EQ(f.platform.panels.saveShown.back().proposedName, "Projekt.cb");
    f.platform.panels.saveAnswers.push_back(f.folder / "plyta.qvx");
    ASSERT_TRUE(f.session.saveProject(false));
    // An edit after the save, so the export has something that plyta.qvx on disk lacks, and the
    // project is changed when the export runs.
    ASSERT_TRUE(f.session.mutate("B", [](Project& p) { p.addCircle(V(3, 0), 1); }));
    f.platform.panels.saveAnswers.push_back(f.folder / "kopia.cb");
    f.session.exportCamBamFile();
    EXPECT_EQ(f.platform.panels.saveShown.back().proposedName, "plyta.cb");
    EXPECT_EQ(f.platform.panels.saveShown.back().extensions, std::vector<std::string>{"cb"});
    EXPECT_EQ(f.session.status(), "Wyeksportowano do CamBam: kopia.cb");
    const Project exported(readAll(f.folder / "kopia.cb"));
    // Both circles are in the copy: the export writes the document as it stands in memory, not the
    // last saved file.
    EXPECT_EQ(exported.shapes().size(), 2u);
    EXPECT_EQ(reinterpret_cast<const char*>(exported.root()->name), std::string("CADFile"));
    EXPECT_EQ(f.session.windowTitle(), "plyta.qvx — Quorvane 0.5");
    // An export does not count as a save, so the title, the changed mark and the history stay with
    // the .qvx project.
    EXPECT_TRUE(f.session.project()->changed());
    EXPECT_TRUE(f.session.history().canUndo());
}

}  // namespace
}  // namespace qv::test
