// G-code export on the headless services: file names, one file and per-tool files, the replace question, a
// folder that refuses writes, notes only after a save; every written file read back by LinuxCNC's rs274.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/NCExport.h"
#include "app/SessionTestSupport.h"
#include "nc/MachineProfile.h"
#include "nc/Rs274.h"
#include "nc/SamplePrograms.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

struct ExportFixture : SessionFixture {
    ExportFixture() { openBlank(); }
    void useProfile(Controller controller, ToolChangeMode mode) {
        MachineProfile profile;
        profile.controller = controller;
        profile.toolChange = mode;
        ASSERT_TRUE(MachineProfile::store(settings, profile));
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const AlertRequest& alert : platform.alerts.shown) out.push_back(alert.message);
        return out;
    }
};

TEST(NCExport, NamesAreOnePathComponent) {
    const std::pair<std::string, std::string> cases[] = {
        {"plyta", "plyta"}, {"a/b", "a_b"}, {"x\ny\tz\x7F", "x_y_z_"}, {"..", "__"}, {".", "_"}, {"Płyta 2", "Płyta 2"}};
    for (const auto& [name, expected] : cases) EXPECT_EQ(fileComponent(name), expected) << name;
    EXPECT_EQ(suggestedNCName(nullptr), "Operacja.nc");
    Project project = Project::blank();
    EXPECT_EQ(suggestedNCName(&project), "Operacja.nc");
    project.drawingFile = fs::path("/tmp/x/Rysunek.dxf");
    EXPECT_EQ(suggestedNCName(&project), "Rysunek.nc");
    project.url = fs::path("/tmp/x/Plyta.qvx");
    EXPECT_EQ(suggestedNCName(&project), "Plyta.nc");
}

// The file and folder panels open beside the drawing the project was opened from; a blank project leaves
// the folder to the panel.
TEST(NCExport, PanelsOpenBesideTheProject) {
    for (const bool drawing : {false, true}) {
        ExportFixture f;
        if (drawing) f.openFile("plyta.dxf", kCircleDXF);
        const std::optional<fs::path> expected = drawing ? std::optional<fs::path>(f.folder.path()) : std::nullopt;
        exportNC(f.session, selfTestCombinedProgram(), suggestedNCName(f.session.project()));
        f.useProfile(Controller::grbl, ToolChangeMode::separateFiles);
        exportNC(f.session, selfTestCombinedProgram(), suggestedNCName(f.session.project()));
        ASSERT_EQ(f.platform.panels.saveShown.size(), 1u);
        EXPECT_EQ(f.platform.panels.saveShown[0].proposedName, drawing ? "plyta.nc" : "Operacja.nc");
        EXPECT_EQ(f.platform.panels.saveShown[0].directory, expected);
        ASSERT_EQ(f.platform.panels.folderShown.size(), 1u);
        EXPECT_EQ(f.platform.panels.folderShown[0].directory, expected);
    }
}

// Every controller and tool-change mode: the panel, the files written, the status line, and each file
// read whole by rs274.
TEST(NCExport, WrittenFilesParseForEveryController) {
    const std::optional<fs::path> rs274 = findRs274();
    if (!rs274) GTEST_SKIP() << kMissingRs274;
    const NCProgram program = selfTestCombinedProgram();
    for (Controller controller : Controller::allCases()) {
        for (ToolChangeMode mode : {ToolChangeMode::manualM0, ToolChangeMode::separateFiles}) {
            ExportFixture f;
            f.useProfile(controller, mode);
            const fs::path folder = f.folder / "out";
            fs::create_directory(folder);
            f.platform.panels.saveAnswers = {folder / "plyta.nc"};
            f.platform.panels.folderAnswers = {folder};
            f.platform.alerts.defaultAnswer = 0;
            exportNC(f.session, program, "plyta.nc");
            const std::string title(controller.title());
            std::vector<std::string> names;
            if (mode == ToolChangeMode::separateFiles) {
                ASSERT_EQ(f.platform.panels.folderShown.size(), 1u);
                EXPECT_EQ(shownMessage(f.platform.panels.folderShown[0].message, f.platform.panels.folderShown[0].messageValues),
                          "Osobny plik na każdy frez: 2 pliki (plyta-1-T1.nc, plyta-2-T2.nc)");
                EXPECT_EQ(f.session.status(), "Zapisano 2 pliki G-kodu (" + title + ") w out");
                names = {"plyta-1-T1.nc", "plyta-2-T2.nc"};
            } else {
                ASSERT_EQ(f.platform.panels.saveShown.size(), 1u);
                EXPECT_EQ(f.platform.panels.saveShown[0].proposedName, "plyta.nc");
                EXPECT_EQ(shownMessage(f.platform.panels.saveShown[0].message, f.platform.panels.saveShown[0].messageValues),
                          "Moja frezarka · " + title + " · mm");
                EXPECT_EQ(f.session.status(), "Zapisano G-kod (" + title + "): plyta.nc");
                names = {"plyta.nc"};
            }
            for (const std::string& name : names) {
                const Rs274Run run = runRs274(*rs274, f.folder.path(), "check", readAll(folder / name));
                EXPECT_EQ(run.complaint, "") << title << " " << name;
            }
        }
    }
}

// A converted program is written exactly as converted, named after the name given at the save; the
// preview's text is its files one after another.
TEST(NCExport, SavingAConvertedProgramWritesItsBytes) {
    ExportFixture f;
    f.useProfile(Controller::linuxcnc, ToolChangeMode::separateFiles);
    const MachineProgram converted = machineProgram(f.session, selfTestCombinedProgram(), "stara.nc");
    ASSERT_EQ(converted.files.size(), 2u);
    EXPECT_EQ(converted.files[0].name, "stara-1-T1.nc");
    EXPECT_EQ(converted.text(), converted.files[0].text + converted.files[1].text);
    f.useProfile(Controller::grbl, ToolChangeMode::manualM0);  // changed after the conversion
    f.platform.panels.folderAnswers = {f.folder.path()};
    exportNC(f.session, converted, "nowa.nc");
    EXPECT_EQ(shownMessage(f.platform.panels.folderShown.at(0).message, f.platform.panels.folderShown.at(0).messageValues),
              "Osobny plik na każdy frez: 2 pliki (nowa-1-T1.nc, nowa-2-T2.nc)");
    EXPECT_EQ(readAll(f.folder / "nowa-1-T1.nc"), converted.files[0].text);
    EXPECT_EQ(readAll(f.folder / "nowa-2-T2.nc"), converted.files[1].text);
    EXPECT_EQ(f.session.status(), "Zapisano 2 pliki G-kodu (LinuxCNC) w " + f.folder.path().filename().string());
}

// Existing files are replaced only after one question; "Anuluj" leaves them as they were.
TEST(NCExport, FolderAsksOnceBeforeReplacing) {
    for (int answer : {1, 0}) {
        ExportFixture f;
        f.useProfile(Controller::grbl, ToolChangeMode::separateFiles);
        writeAll(f.folder / "plyta-2-T2.nc", "old");
        f.platform.panels.folderAnswers = {f.folder.path()};
        f.platform.alerts.answers = {answer};
        exportNC(f.session, selfTestCombinedProgram(), "plyta.nc");
        ASSERT_FALSE(f.platform.alerts.shown.empty());
        EXPECT_EQ(f.platform.alerts.shown[0].message, "Zastąpić istniejące pliki?");
        EXPECT_EQ(f.platform.alerts.shown[0].buttons, (std::vector<std::string>{"Zastąp", "Anuluj"}));
        EXPECT_EQ(readAll(f.folder / "plyta-2-T2.nc") == "old", answer == 1);
        EXPECT_EQ(fs::exists(f.folder / "plyta-1-T1.nc"), answer == 0);
    }
}

// A save that cannot be written: the error, no file, no status; the notes only come after a save.
TEST(NCExport, FailedOrCancelledSaveShowsNoNotes) {
    ExportFixture f;
    MachineProfile profile;
    profile.maxRPM = 12000;  // the program's 24000 is clamped: a note
    ASSERT_TRUE(MachineProfile::store(f.settings, profile));
    // A folder that cannot take the file, also for a user whom permissions do not stop.
    const fs::path locked = f.folder / "locked";
    writeAll(locked, "");
    f.platform.panels.saveAnswers = {std::nullopt, locked / "plyta.nc", f.folder / "plyta.nc"};
    const std::string status = f.session.status();
    const NCProgram program = selfTestCombinedProgram();
    const auto count = [&](const std::string& message) {
        const std::vector<std::string> shown = f.messages();
        return std::count(shown.begin(), shown.end(), message);
    };
    exportNC(f.session, program, "plyta.nc");
    EXPECT_EQ(count("Uwagi postprocesora"), 0);
    exportNC(f.session, program, "plyta.nc");
    ASSERT_EQ(count("Nie można wykonać operacji"), 1);
    EXPECT_EQ(count("Uwagi postprocesora"), 0);
    EXPECT_TRUE(f.alertTexts().back().starts_with("Nie można zapisać pliku: ")) << f.alertTexts().back();
    EXPECT_EQ(std::distance(fs::directory_iterator(f.folder.path()), fs::directory_iterator()), 2);  // settings, locked
    EXPECT_EQ(f.session.status(), status);
    exportNC(f.session, program, "plyta.nc");
    EXPECT_EQ(f.messages().back(), "Uwagi postprocesora");
    EXPECT_NE(f.alertTexts().back().find("• "), std::string::npos);
    EXPECT_EQ(f.session.status(), "Zapisano G-kod (Mach3): plyta.nc");
}

// A stored profile with its safe Z under the stock top and limits that clamp nothing is not written for:
// the check names it as set aside, and the file ends at the default safe Z.
TEST(NCExport, SetsAsideAStoredProfileTheDialogWouldRefuse) {
    ExportFixture f;
    nlohmann::json stored = *MachineProfile{}.toJson();
    stored["safeZ"] = -50;
    stored["maxRPM"] = 0;
    stored["maxFeed"] = 0;
    f.settings.setValue(MachineProfile::key, stored);
    f.platform.panels.saveAnswers = {f.folder / "plyta.nc"};
    f.platform.alerts.defaultAnswer = 0;
    exportNC(f.session, selfTestCombinedProgram(), "plyta.nc");
    ASSERT_FALSE(f.platform.alerts.shown.empty());
    EXPECT_EQ(f.platform.alerts.shown[0].message, "Sprawdź program przed zapisem");
    EXPECT_EQ(f.platform.alerts.shown[0].informative,
              "• Ustawienie machine.profile w pliku ustawień " + (f.folder / "settings.json").string() +
                  " jest nieprawidłowe (Pole robocze, obroty, posuw i bezpieczne Z muszą być dodatnie). Zachowano je "
                  "jako machine.profile.uszkodzony; używane są ustawienia domyślne.");
    const std::string written = readAll(f.folder / "plyta.nc");
    EXPECT_TRUE(written.ends_with("M5\nG0 Z5\nM30\n")) << written.substr(written.size() - 40);
    EXPECT_EQ(f.settings.value("machine.profile.uszkodzony"), stored);
}

}  // namespace
}  // namespace qv::test
