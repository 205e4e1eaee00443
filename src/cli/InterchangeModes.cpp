// The interchange modes of the command line.
#include "cli/InterchangeModes.h"

#include <set>
#include <string>
#include <vector>

#include "cli/ExportMode.h"
#include "document/Project.h"
#include "document/TextLines.h"
#include "document/Xml.h"
#include "interchange/DXF.h"
#include "interchange/DXFImport.h"
#include "interchange/RoundTrip.h"
#include "platform/Files.h"

namespace qv {

int runImportDxf(const std::filesystem::path& dxf, const std::optional<std::filesystem::path>& out,
                 std::ostream& output) {
    if (out) refuseInputAsOutput(dxf, *out, "Plik projektu nie może zastąpić pliku DXF: ");
    Project project = Project::blank();
    const std::string bytes = readFileLimited(dxf, DXF::maxBytes, DXF::tooLargeMessage);
    const DXFImportReport report = importDXF(project, bytes, true);
    // A drawing that gives no object is refused, not saved as an empty project.
    requireImportedObjects(report);
    const std::set<std::string> created(report.created.begin(), report.created.end());
    // Points are no contours, open or closed: they are counted on their own where the drawing has any.
    int closed = 0, open = 0, points = 0;
    std::set<std::string> layers;
    for (const Shape& shape : project.shapes()) {
        if (!created.contains(shape.id())) continue;
        (shape.kind() == "points" ? points : shape.closed() ? closed : open) += 1;
        layers.insert(shape.layer() ? attr(shape.layer(), "name").value_or("") : "");
    }
    // Every line of the report holds one line, the names of the file's layers and object kinds kept on it.
    std::string layerList;
    for (const std::string& name : layers) layerList += (layerList.empty() ? "" : ", ") + oneLine(name);
    const std::string text = report.text();
    for (const std::string_view line : splitLines(text)) output << oneLine(line) << "\n";
    output << "Zamknięte kontury: " << closed << ", otwarte: " << open
           << (points > 0 ? ", punkty: " + std::to_string(points) : std::string()) << ", warstwy: " << layerList << "\n"
           << std::flush;
    if (out) {
        project.save(*out);
        output << "Zapisano .cb\n" << std::flush;
    }
    return 0;
}

int runCompare(const std::filesystem::path& a, const std::filesystem::path& b, std::ostream& output) {
    const RoundTripReport report = RoundTrip::compareProjectFiles(a, b);
    output << report.text() << "\n" << std::flush;
    return report.problems == 0 ? 0 : 2;
}

int runCompareNc(const std::filesystem::path& a, const std::filesystem::path& b, std::ostream& output) {
    const RoundTripReport report = RoundTrip::compareNCFiles(a, b);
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
