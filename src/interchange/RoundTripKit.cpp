// The CamBam round-trip kit: a sample drawing, a machining project with five operations, their G-code,
// a copy of the sample project and the instructions, written into one folder.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
#include <unistd.h>

#include "cam/AdvancedCAM.h"
#include "cam/CreateOperation.h"
#include "constraints/ConstraintEdits.h"
#include "constraints/DrivingDimensions.h"
#include "constraints/LinkConstraints.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "interchange/RoundTrip.h"
#include "platform/CAMError.h"
#include "platform/Files.h"
#include "sketch/Fillet.h"
#include "sketch/SketchEdits.h"

namespace qv::RoundTrip {

namespace fs = std::filesystem;

const std::string_view instructions =
    "TEST WYMIANY PLIKÓW Quorvane ⇄ CamBam (Windows)\n"
    "================================================\n"
    "Przenieś cały ten folder do Windows (np. przeciągnij do maszyny wirtualnej albo przez pendrive).\n"
    "\n"
    "A. Otwieranie w CamBam\n"
    "  1. Otwórz 01-szkic.cb. Zapisz uwagi: czy otworzył się bez błędu, czy kształty wyglądają jak w Quorvane\n"
    "     (płyta z zaokrągleniami R8 i R4, otwór w środku łuku R8, kształt „D” i jego odbicie, linia z łukiem).\n"
    "  2. Plik → Zapisz jako… → 01-szkic-z-CamBam.cb (w tym samym folderze).\n"
    "  3. Otwórz 02-obrobka.cb. Sprawdź listę operacji (5) i ich parametry (wejście rampą/styczne, wykończenie,\n"
    "     szerokość cięcia, mostki, dogbone, wiercenie z odwiertami, grawerowanie).\n"
    "     Zanotuj komunikaty CamBam o nieznanych lub błędnych wartościach.\n"
    "  4. Zapisz jako… → 02-obrobka-z-CamBam.cb.\n"
    "  5. Dla każdej operacji: Utwórz G-kod (postprocesor Mach3, mm) i zapisz jako\n"
    "     02-op1-CamBam.nc … 02-op5-CamBam.nc (kolejność jak w drzewie).\n"
    "  6. Otwórz 03-vorel.cb i zapisz jako 03-vorel-z-CamBam.cb (bez zmian).\n"
    "\n"
    "B. Z powrotem na Linuksie\n"
    "  Skopiuj folder z powrotem i w Quorvane wybierz Narzędzia → Porównaj z plikiem z CamBam…\n"
    "  (najpierw oryginał, potem plik „-z-CamBam”) albo w Terminalu:\n"
    "    quorvane --compare 02-obrobka.cb 02-obrobka-z-CamBam.cb\n"
    "    quorvane --compare-nc 02-op1-Quorvane.nc 02-op1-CamBam.nc\n"
    "  (polecenia uruchom w tym folderze; quorvane to program zainstalowany w systemie)\n"
    "  Raport pokaże: czy zachowały się obiekty, ID, geometria i operacje, czy CamBam usunął komentarze\n"
    "  z wymiarami/więzami, oraz jak daleko ścieżki CamBam leżą od ścieżek Quorvane.\n"
    "\n"
    "Uwaga: różnice w ścieżkach są spodziewane (inne punkty wejścia, kolejność, sposób mostków).\n"
    "Liczy się, czy frez idzie po tych samych konturach i na te same głębokości.";

namespace {

// The file name of the sample keyboard-plate project among the resources.
constexpr const char* sampleName = "Vorel-klawiatura.cb";

}  // namespace

// In "resources" beside the executable, in the installed share folder, or in the source tree's resources.
fs::path sampleProject() {
    std::vector<fs::path> candidates;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        candidates.push_back(exe.parent_path() / "resources" / sampleName);
        candidates.push_back(exe.parent_path().parent_path() / "share" / "quorvane" / sampleName);
    }
#ifdef QUORVANE_SOURCE_RESOURCES
    candidates.push_back(fs::path(QUORVANE_SOURCE_RESOURCES) / sampleName);
#endif
    for (const fs::path& candidate : candidates)
        if (fs::is_regular_file(candidate, ec)) return candidate;
    return fs::path("/nonexistent-quorvane-resource") / sampleName;
}

namespace {

// The sample drawing: a plate with driven size, fillets and a linked hole, a trimmed and joined "D"
// and its mirror image, and an open line with an arc.
Project sketch() {
    Project project = Project::blank();
    const std::string plate = project.addRect(V(0, 0), 80, 50);
    addConstraintMarkers(project, plate, {"ch:0", "cv:1", "ch:2", "cv:3"});
    setDimension(project, plate, "edge:0", 84);
    filletCorner(project, plate, 2, 8);
    filletCorner(project, plate, 0, 4);

    const std::string hole = project.addCircle(V(0, 0), 6);
    addLinkConstraint(project, hole, "lconc:" + plate + ":a3:c");

    const std::string rect = project.addRect(V(100, 0), 40, 20);
    const std::string circle = project.addCircle(V(140, 10), 10);
    trim(project, rect, V(140, 10));
    trim(project, circle, V(135, 10));
    const std::string d = join(project, {rect, circle});
    mirror(project, {d}, V(160, 0), V(160, 10));

    project.addPolyline({V(0, 70, 0, 0.4), V(30, 70), V(30, 90)}, false);
    propagateLinks(project);
    project.setChanged(true);
    return project;
}

CAMSettings settings(double depth, double increment, double diameter, double tool) {
    CAMSettings s;
    s.depth = depth;
    s.increment = increment;
    s.diameter = diameter;
    s.feed = 600;
    s.plunge = 150;
    s.spindle = 18000;
    s.tool = tool;
    return s;
}

void named(const Operation& operation, std::string_view name) { put(operation.node(), "Name", name); }

// The machining project: an outer profile with a ramp, finish, cut width and tabs; a pocket with an
// island; a dogbone hole with a tangent lead; pecked drilling; an engraved line with an arc.
Project machining(const ToolSnapshot& tools) {
    Project project = Project::blank();
    const std::string outer = project.addRect(V(0, 0), 60, 40);
    const std::string pocket = project.addRect(V(10, 10), 25, 20);
    const std::string island = project.addCircle(V(22.5, 20), 6);
    const std::string drill1 = project.addCircle(V(45, 10), 5);
    const std::string drill2 = project.addCircle(V(45, 30), 5);
    const std::string dogbone = project.addRect(V(40, 16), 12, 8);
    const std::string line = project.addPolyline({V(5, -10), V(20, -10, 0, 0.5), V(35, -10)}, false);

    CAMSettings profile = settings(-6, 2, 3, 1);
    profile.leadType = "Spiral";
    profile.leadValue = 10;
    profile.cutWidth = 4;
    profile.finish = 0.3;
    const Operation first = createOperation(project, "profile", {outer}, profile, false, tools);
    named(first, "Profil zewn. rampa+wykończenie+CutWidth+mostki");
    xmlNode* tabs = ensure(first.node(), "HoldingTabs");
    setAttr(tabs, "state", "Value");
    for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"TabMethod", "Automatic"}, {"Width", "4"}, {"Height", "1.5"}, {"MinimumTabs", "4"},
             {"MaximumTabs", "4"}, {"TabDistance", "0"}, {"SizeThreshold", "0"}, {"TabStyle", "Triangle"},
             {"UseLeadIns", "False"}})
        put(tabs, key, value);
    project.setChanged(true);
    project.reload();

    CAMSettings pocketing = settings(-3, 2, 3, 1);
    pocketing.leadType = "Spiral";
    pocketing.leadValue = 8;
    pocketing.finish = 0.2;
    named(createOperation(project, "pocket", {pocket, island}, pocketing, false, tools),
          "Kieszeń z wyspą + wykończenie");

    CAMSettings hole = settings(-4, 2, 3, 1);
    hole.leadType = "Tangent";
    hole.leadValue = 2;
    hole.dogbone = true;
    named(createOperation(project, "profile", {dogbone}, hole, true, tools), "Otwór dogbone + wejście styczne");

    CAMSettings drilling = settings(-8, 2, 3, 7);
    drilling.peck = 2;
    drilling.toolProfile = "Drill";
    named(createOperation(project, "drill", {drill1, drill2}, drilling, false, tools, "CannedCycle"),
          "Wiercenie z odwiertami");

    CAMSettings engraving = settings(-0.4, 0.2, 0.2, 5);
    engraving.toolProfile = "VCutter";
    named(createOperation(project, "engrave", {line}, engraving, false, tools), "Grawerowanie linii z łukiem");
    project.setChanged(true);
    return project;
}

// Writes the files into the folder, all or none. A new folder is filled under a temporary name beside it
// and renamed at the end; into an existing one the files go together (writeFilesTogether), the two
// projects keeping a ".bak" of the files they replace. A folder that cannot be made is refused with the
// reason (folderFailureMessage).
void writeKitFiles(const fs::path& dir, const std::vector<std::pair<std::string, std::string>>& files) {
    std::error_code ec;
    const fs::file_status status = fs::status(dir, ec);
    if (fs::is_directory(status)) {
        std::vector<std::pair<fs::path, std::string>> placed;
        for (const auto& [name, bytes] : files) {
            if (name.ends_with(".cb") && name != "03-vorel.cb") Project::keepBackup(dir / name);
            placed.emplace_back(dir / name, bytes);
        }
        writeFilesTogether(placed);
        return;
    }
    if (fs::exists(status)) throw CAMError(folderFailureMessage(dir, EEXIST));
    if (ec && status.type() != fs::file_type::not_found) throw CAMError(folderFailureMessage(dir, ec.value()));
    fs::path whole = fs::absolute(dir, ec);
    if (ec) throw CAMError(folderFailureMessage(dir, ec.value()));
    // A name written with a closing slash names the same folder.
    if (whole.filename().empty()) whole = whole.parent_path();
    if (whole.filename().empty()) throw CAMError(folderFailureMessage(dir, EINVAL));
    const fs::path parent = whole.parent_path();
    fs::create_directories(parent, ec);
    // A part of the path that is a file reads as such, whatever the library's code for it.
    if (ec && fs::exists(parent) && !fs::is_directory(parent)) throw CAMError(folderFailureMessage(dir, ENOTDIR));
    if (ec) throw CAMError(folderFailureMessage(dir, ec.value()));
    const fs::path temp = parent / ("." + whole.filename().string() + ".tmp-" + newUUIDText());
    if (::mkdir(temp.c_str(), 0777) != 0) throw CAMError(folderFailureMessage(dir, errno));
    try {
        for (const auto& [name, bytes] : files) writeFileAtomically(temp / name, bytes);
        // The name is taken only if nothing has appeared there meanwhile (checked first where the file
        // system cannot refuse a taken name itself).
        bool renamed = ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, whole.c_str(), RENAME_NOREPLACE) == 0;
        int error = renamed ? 0 : errno;
        if (!renamed && error == EINVAL && !fs::exists(fs::symlink_status(whole, ec))) {
            renamed = ::rename(temp.c_str(), whole.c_str()) == 0;
            error = renamed ? 0 : errno;
        }
        if (!renamed) throw CAMError(folderFailureMessage(dir, error));
    } catch (...) {
        fs::remove_all(temp, ec);
        throw;
    }
}

}  // namespace

std::vector<std::string> buildKit(const fs::path& dir, const ToolSnapshot& tools, const fs::path& sample) {
    // Every file is made in memory first; nothing is written until all of them are.
    std::vector<std::pair<std::string, std::string>> files;
    files.emplace_back("01-szkic.cb", sketch().fileData(ProjectFormat::cambam));
    files.emplace_back("02-obrobka.cb", machining(tools).fileData(ProjectFormat::cambam));

    // The programs come from the project as it reads back from its own bytes.
    const Project reread(files.back().second);
    const CAMRunContext context = CAMRunContext::capture(tools);
    int k = 0;
    for (const Operation& operation : reread.operations())
        files.emplace_back("02-op" + std::to_string(++k) + "-Quorvane.nc",
                           AdvancedCAM::generate(reread, operation, context).text);

    std::error_code ec;
    if (fs::exists(sample, ec))
        files.emplace_back("03-vorel.cb", readFileLimited(sample, Project::maxBytes, Project::tooLargeMessage));
    files.emplace_back("INSTRUKCJA-CamBam-Windows.txt", std::string(instructions));

    writeKitFiles(dir, files);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) names.push_back(name);
    return names;
}

}  // namespace qv::RoundTrip
