// Self-test suites of the project files: the two formats (.qvx round trips byte for byte, CamBam export
// stays plain, other XML is refused) and the .qvx format versions with the autosaved copy.
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "document/Xml.h"
#include "cam/CAMSettings.h"
#include "cam/CreateOperation.h"
#include "cam/Mach3.h"
#include "platform/selftest/SelfTestChecks.h"
#include "document/AutosaveStore.h"
#include "platform/CAMError.h"
#include "document/selftest/DocumentSelfTests.h"
#include "document/Project.h"
#include "platform/Files.h"
#include "tools/selftest/SampleTools.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

// Two suites write project files into temporary folders of their own, read them back and compare
// the text and the reopened objects. The first takes one drawing with a machining operation
// through save, reopen, export and re-import. The second starts from a hand-written format 1 text,
// upgrades and saves it, then moves on to the autosave store. Steps build on the files and flags
// left by earlier ones, so their order matters. FolderRemoval deletes the folder when a suite
// returns or throws.
std::string readWhole(const fs::path& path) { return Project::readFile(path); }

// Removes the suite's folder however the suite ends.
struct FolderRemoval {
    // Deleted with everything in it, so it must be a folder created for the suite alone.
    fs::path folder;
    ~FolderRemoval() {
        // The overload with an error code reports a failed removal without an exception; one
        // leaving a destructor would end the program.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

// The text carries the attribute Format with the version in double or single quotes.
bool hasFormat(std::string_view text, int version) {
    // The closing quote is part of the search, so version 1 does not match Format="10".
    const std::string v = std::to_string(version);
    return text.find("Format=\"" + v + "\"") != std::string_view::npos ||
           text.find("Format='" + v + "'") != std::string_view::npos;
}

}  // namespace

std::int64_t runProjectFormatTests() {
    SuiteChecks checks("Format .qvx", "Format .qvx: ", "Format .qvx: ");
    // Declared before the projects, so it is destroyed after them and the folder goes last.
    const FolderRemoval folder{createTemporaryFolder("quorvane-qvx-")};
    const fs::path qvx = folder.folder / "projekt.qvx";
    const fs::path cb = folder.folder / "projekt.cb";

    Project project = Project::blank();
    // The id is kept because the profile operation below refers to the rectangle by it; the circle
    // stays without an operation.
    const std::string rect = project.addRect(V(0, 0), 30, 20);
    project.addCircle(V(5, 5), 4);
    CAMSettings settings;
    settings.diameter = 3;
    settings.tool = 1;
    createOperation(project, "profile", {rect}, settings, false, sampleTools());

    project.save(qvx);
    const std::string saved = readWhole(qvx);
    // The version is compared with ProjectFormat::current, so the check follows when the current
    // format number is raised.
    checks.check(saved.find("<QuorvaneProject") != std::string::npos && hasFormat(saved, ProjectFormat::current) &&
                     saved.find("<CADFile") == std::string::npos,
                 "main file has Quorvane's own root");

    Project own(readWhole(qvx), qvx);
    // On disk the root is QuorvaneProject, yet the opened tree must have CADFile as its root name.
    checks.check(own.sourceFormat == ProjectFormat::quorvane && own.shapes().size() == 2 &&
                     own.operations().size() == 1 && nodeName(own.root()) == "CADFile",
                 "Quorvane project opens with all objects and operations");
    // A rough lower bound: it shows that the reopened operation still yields a path without
    // pinning the exact program.
    checks.check(Mach3::generate(own, own.operations().front(), sampleRun()).moves.size() > 4,
                 "G-code from a .qvx project");

    {
        // The inner block closes the stream, which flushes the text before it is read back below.
        // Binary mode keeps line ends as data() produced them.
        std::ofstream out(cb, std::ios::binary | std::ios::trunc);
        out << project.data(ProjectFormat::cambam);
    }
    const std::string exported = readWhole(cb);
    // The search for Format= takes no version number, so a leftover attribute fails the check
    // whatever its value.
    checks.check(exported.find("<CADFile") != std::string::npos &&
                     exported.find("QuorvaneProject") == std::string::npos &&
                     exported.find("Format=") == std::string::npos,
                 "export to CamBam writes a plain CADFile");

    // The project is built from the text already in memory; the path goes along with it, as it
    // does for the .qvx above.
    Project fromCamBam(exported, cb);
    checks.check(fromCamBam.sourceFormat == ProjectFormat::cambam && fromCamBam.shapes().size() == 2, ".cb still opens");

    const fs::path converted = folder.folder / "z-cb.qvx";
    fromCamBam.save(converted);
    // The .cb is read again and compared with the text taken before the save, which would reveal a
    // write to the source file.
    checks.check(readWhole(cb) == exported && readWhole(converted).find("<QuorvaneProject") != std::string::npos,
                 "an opened .cb saved as .qvx; the .cb stays untouched");

    const std::string bytes = readWhole(qvx);
    Project again(bytes, qvx);
    // Comparing bytes also catches changed whitespace, quoting or attribute order, which a
    // comparison of objects would miss.
    checks.check(again.data(ProjectFormat::quorvane) == bytes, "unchanged .qvx is written back byte for byte");

    // The text is well-formed XML, so the refusal has to come from the unknown root element and
    // not from a parse error.
    checks.rejects("other XML refused", [] { Project("<?xml version=\"1.0\"?><Other/>"); });
    return checks.passed();
}

std::int64_t runFormatVersionTests() {
    SuiteChecks checks("Wersja .qvx", "Wersja .qvx: ", "Wersja .qvx: ");
    const FolderRemoval folder{createTemporaryFolder("quorvane-ver-")};
    const fs::path old = folder.folder / "stary.qvx";
    // A version-1 file: no units and no parts element yet.
    const std::string version1 =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><QuorvaneProject Version=\"0.9.8.0\" Name=\"Stary\" "
        "Format=\"1\" Generator=\"Quorvane 0.4\"><layers><layer name=\"Rysunek\" color=\"60,180,230\"><objects>"
        "<circle id=\"1\" c=\"10,10,0\" d=\"6\"><mat m=\"Identity\"/></circle></objects></layer></layers>"
        "</QuorvaneProject>";
    writeFileAtomically(old, version1);
    // The store works in a subfolder of the temporary folder, so its copies disappear with the
    // rest.
    const AutosaveStore store(folder.folder / "auto");

    Project upgraded(readWhole(old), old);
    // The version 1 text has neither units nor parts, so finding both shows that the upgrade added
    // them.
    checks.check(upgraded.migratedFrom == 1 && upgraded.shapes().size() == 1 &&
                     attr(upgraded.root(), "units") == "Millimeters" && child(upgraded.root(), "parts") != nullptr,
                 "format 1 opens and is upgraded (mm, parts)");
    // This is the exception to the byte-for-byte rule of the first suite: an upgraded project is
    // unchanged by the user but still has to come out in the current format.
    checks.check(hasFormat(upgraded.data(ProjectFormat::quorvane), ProjectFormat::current),
                 "an upgraded unchanged file is not written back in the old format");

    upgraded.save(old);
    // The suffix is appended to the full name, giving stary.qvx.bak. Once saved, the project no
    // longer counts as migrated.
    checks.check(hasFormat(readWhole(old), ProjectFormat::current) && hasFormat(readWhole(old.string() + ".bak"), 1) &&
                     !upgraded.migratedFrom,
                 "save writes the current format, the old file stays as .qvx.bak");
    Project current(readWhole(old), old);
    checks.check(!current.migratedFrom && current.shapes().size() == 1, "current format opens without migration");

    const auto withFormat = [&](std::string_view value) {
        std::string text = version1;
        const std::string attribute = "Format=\"1\"";
        text.replace(text.find(attribute), attribute.size(), "Format=\"" + std::string(value) + "\"");
        return text;
    };
    // Stays empty when the constructor accepts the file, and then the search below finds nothing
    // and the check fails.
    std::string newerRefusal;
    try {
        Project newer(withFormat("99"));
    } catch (const std::exception& e) {
        newerRefusal = e.what();
    }
    // The fragment is matched in Polish, so rewording the refusal message means changing this
    // check too.
    checks.check(newerRefusal.find("nowszej wersji") != std::string::npos,
                 "a file from a newer Quorvane is refused with a clear message");
    checks.rejects("an unreadable format version is refused", [&] { Project unreadable(withFormat("x")); });

    // The baseline for the later checks: a copy left in the store from the start would make them
    // meaningless.
    checks.check(!store.pending(), "no autosave → nothing to recover");
    Project project = Project::blank();
    checks.check(!project.autosaveDirty, "a new project has nothing to autosave");
    project.addCircle(V(1, 1), 3);
    // The two flags are separate, and one edit has to raise both.
    checks.check(project.autosaveDirty && project.changed(), "a change marks the project for autosave");

    store.write(project.data(ProjectFormat::quorvane), project.autosaveInfo());
    const auto copy = store.pending();
    // Throws instead of recording a failed check, because the lines below dereference the copy.
    if (!copy) throw CAMError("Wersja .qvx: autosave missing");
    const Project restored(copy->data);
    // The project has not been saved yet, so the description must hold no original path.
    checks.check(copy->info.objects == 1 && !copy->info.originalPath && restored.shapes().size() == 1 &&
                     restored.sourceFormat == ProjectFormat::quorvane,
                 "the autosave copy is a complete .qvx with a description");

    const auto archived = store.archive();
    std::error_code ec;
    // The test of archived comes first and guards the dereference. With the error code a missing
    // file gives false instead of an exception.
    checks.check(archived && fs::is_regular_file(*archived, ec) && !store.pending(),
                 "keep copy: moved aside, no longer offered");

    // Archiving emptied the store, so a copy is written again; otherwise the check after clear()
    // would pass without clear() doing anything.
    store.write(project.data(ProjectFormat::quorvane), project.autosaveInfo());
    store.clear();
    checks.check(!store.pending(), "clear removes the autosave");

    project.save(folder.folder / "q.qvx");
    checks.check(!project.autosaveDirty && !project.changed(), "saving clears the autosave mark");
    return checks.passed();
}

}  // namespace qv
