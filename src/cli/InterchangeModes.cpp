// The interchange modes of the command line.
#include "cli/InterchangeModes.h"

#include <set>
#include <string>
#include <vector>

#include "cli/ExportMode.h"
#include "document/NamedErrors.h"
#include "document/Project.h"
#include "document/Utf8.h"
#include "document/Xml.h"
#include "interchange/DXF.h"
#include "interchange/DXFImport.h"
#include "interchange/RoundTrip.h"
#include "platform/CAMError.h"
#include "platform/Files.h"

namespace qv {

namespace {

// A project built from the file's bytes without a URL; a refusal names the file.
Project projectFromFile(const std::filesystem::path& path) {
    try {
        return Project(Project::readFile(path));
    } catch (const CAMError& error) {
        throw CAMError(fileMessage(path, error.message()));
    }
}

std::string latin1(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) appendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

}  // namespace

int runImportDxf(const std::filesystem::path& dxf, const std::optional<std::filesystem::path>& out,
                 std::ostream& output) {
    if (out) refuseInputAsOutput(dxf, *out, "Plik projektu nie może zastąpić pliku DXF: ");
    Project project = Project::blank();
    const std::string bytes = readFileLimited(dxf, DXF::maxBytes, DXF::tooLargeMessage);
    const DXFImportReport report = importDXF(project, bytes, true);
    const std::set<std::string> created(report.created.begin(), report.created.end());
    int closed = 0, open = 0;
    std::set<std::string> layers;
    for (const Shape& shape : project.shapes()) {
        if (!created.contains(shape.id())) continue;
        (shape.closed() ? closed : open) += 1;
        layers.insert(shape.layer() ? attr(shape.layer(), "name").value_or("") : "");
    }
    std::string layerList;
    for (const std::string& name : layers) layerList += (layerList.empty() ? "" : ", ") + name;
    output << report.text() << "\n"
           << "Zamknięte kontury: " << closed << ", otwarte: " << open << ", warstwy: " << layerList << "\n"
           << std::flush;
    if (out) {
        project.save(*out);
        output << "Zapisano .cb\n" << std::flush;
    }
    return 0;
}

int runCompare(const std::filesystem::path& a, const std::filesystem::path& b, std::ostream& output) {
    const Project first = projectFromFile(a);
    const Project second = projectFromFile(b);
    const RoundTripReport report = RoundTrip::compareProjects(first, second);
    output << report.text() << "\n" << std::flush;
    return report.problems == 0 ? 0 : 2;
}

int runCompareNc(const std::filesystem::path& a, const std::filesystem::path& b, std::ostream& output) {
    const std::string first = readFileLimited(a, RoundTrip::maxNCBytes, RoundTrip::tooLargeNCMessage);
    if (!isValidUtf8(first)) throw CAMError(fileMessage(a, "Obsługiwane kodowanie pliku: UTF-8."));
    const std::string second = latin1(readFileLimited(b, RoundTrip::maxNCBytes, RoundTrip::tooLargeNCMessage));
    const RoundTripReport report = RoundTrip::compareNC(first, second);
    output << report.text() << "\n" << std::flush;
    return report.problems == 0 ? 0 : 2;
}

int runRoundTripKit(const std::filesystem::path& dir, const ToolSnapshot& tools, std::ostream& output) {
    const std::vector<std::string> names = RoundTrip::buildKit(dir, tools);
    std::string block;
    for (const std::string& name : names) block += name + "\n";
    output << block << std::flush;
    return 0;
}

}  // namespace qv
