// Self-test suite of the two project file formats: .qvx round trips byte for byte, CamBam export stays
// plain, and other XML is refused.
#include <filesystem>
#include <fstream>
#include <string>

#include "cam/CAMSettings.h"
#include "cam/Mach3.h"
#include "cli/SelfTestChecks.h"
#include "document/DocumentSelfTests.h"
#include "document/Project.h"
#include "platform/Files.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

std::string readWhole(const fs::path& path) { return readFileLimited(path, Project::maxBytes, Project::tooLargeMessage); }

// Removes the suite's folder however the suite ends.
struct FolderRemoval {
    fs::path folder;
    ~FolderRemoval() {
        // The error_code overload reports a failed removal instead of throwing it. An exception
        // leaving this destructor would end the program, above all while another one is already
        // unwinding the suite.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

}  // namespace

// Plain text search that accepts either quote style. The closing quote belongs to the search text,
// so version 2 does not match Format="20".
bool hasFormat(std::string_view text, int version) {
    const std::string v = std::to_string(version);
    return text.find("Format=\"" + v + "\"") != std::string_view::npos ||
           text.find("Format='" + v + "'") != std::string_view::npos;
}

std::int64_t runProjectFormatTests() {
    SuiteChecks checks("Format .qvx", "Format .qvx: ");
    // Declared before the projects and streams, so it is destroyed after them and the folder goes
    // last.
    const FolderRemoval folder{createTemporaryFolder("quorvane-qvx-")};
    const fs::path qvx = folder.folder / "projekt.qvx";
    const fs::path cb = folder.folder / "projekt.cb";

    Project project = Project::blank();
    const std::string rect = project.addRect(V(0, 0), 30, 20);
    project.addCircle(V(5, 5), 4);
    CAMSettings settings;
    settings.diameter = 3;
    settings.tool = 1;
    // Only the rectangle is a source of the operation; the circle stays unreferenced. The checks
    // below therefore expect two shapes and one operation.
    project.createOperation("profile", {rect}, settings, false);

    project.save(qvx);
    const std::string saved = readWhole(qvx);
    checks.check(saved.find("<QuorvaneProject") != std::string::npos && hasFormat(saved, ProjectFormat::current) &&
                     saved.find("<CADFile") == std::string::npos,
                 "main file has Quorvane's own root");

    Project own(readWhole(qvx), qvx);
    // The root is called CADFile in memory even though the file on disk has the other root name.
    checks.check(own.sourceFormat == ProjectFormat::quorvane && own.shapes().size() == 2 &&
                     own.operations().size() == 1 && nodeName(own.root()) == "CADFile",
                 "Quorvane project opens with all objects and operations");
    checks.check(Mach3::generate(own, own.operations().front()).moves.size() > 4, "G-code from a .qvx project");

    {
        // The block closes the stream, so everything is flushed before the file is read back.
        // Binary mode keeps line ends untranslated.
        std::ofstream out(cb, std::ios::binary | std::ios::trunc);
        out << project.data(ProjectFormat::cambam);
    }
    const std::string exported = readWhole(cb);
    checks.check(exported.find("<CADFile") != std::string::npos &&
                     exported.find("QuorvaneProject") == std::string::npos &&
                     exported.find("Format=") == std::string::npos,
                 "export to CamBam writes a plain CADFile");

    Project fromCamBam(exported, cb);
    checks.check(fromCamBam.sourceFormat == ProjectFormat::cambam && fromCamBam.shapes().size() == 2, ".cb still opens");

    const fs::path converted = folder.folder / "z-cb.qvx";
    fromCamBam.save(converted);
    // The .cb is read again and compared with its content from before the save.
    checks.check(readWhole(cb) == exported && readWhole(converted).find("<QuorvaneProject") != std::string::npos,
                 "an opened .cb saved as .qvx; the .cb stays untouched");

    const std::string bytes = readWhole(qvx);
    Project again(bytes, qvx);
    checks.check(again.data(ProjectFormat::quorvane) == bytes, "unchanged .qvx is written back byte for byte");

    // The text is well-formed, so it is the unknown root that has to be refused and not a syntax
    // error.
    checks.rejects("other XML refused", [] { Project("<?xml version=\"1.0\"?><Other/>"); });
    return checks.passed();
}

}  // namespace qv
