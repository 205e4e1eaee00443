// --audit-cam: what --export-nc and --export-3d will do with a project, line by line, without touching the file.
#include "cli/AuditMode.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "cam/AdvancedCAM.h"
#include "cli/ExportMode.h"
#include "cli/Machining3DModes.h"
#include "document/NamedErrors.h"
#include "document/Project.h"
#include "document/TextLines.h"
#include "document/Xml.h"
#include "nc/StockCheck.h"
#include "platform/LocPlural.h"

namespace qv {

namespace {

std::string moves(size_t count) {
    return Loc::counted("{%@ ruch|%@ ruchy|%@ ruchów|%@ ruchu}", {std::to_string(count)});
}

// One line of the report: "<mark> | <what> | <text>", the name and the text each kept on the line (oneLine),
// so that a name read from the project never starts a line of its own.
std::string reportLine(std::string_view mark, std::string_view what, std::string_view text) {
    return std::string(mark) + " | " + oneLine(what) + " | " + oneLine(text) + "\n";
}

}  // namespace

int runAuditCam(const std::filesystem::path& file, const ToolSnapshot& tools, ReliefCache& reliefs, std::ostream& out) {
    Project project = loadProjectFile(file);
    auditProject(project, CAMRunContext::capture(tools), reliefs, out);
    return 0;
}

void auditProject(Project& project, const CAMRunContext& context, ReliefCache& reliefs, std::ostream& out) {
    // The export refuses a drawing in other units; the operations are still tried as millimetres.
    const std::optional<std::string> units = AdvancedCAM::unitsRefusal(project);
    setAttr(project.root(), "units", "Millimeters");
    out << "AUDYT: jawnie wybrane jednostki mm i zapisany cache; bez zmiany pliku.\n";
    if (units) out << reportLine("BLOKADA", "Projekt", *units);
    out << std::flush;
    const ExportCheck check = checkExport(project, context);
    for (const ExportItem& item : check.items) {
        if (!item.program) {
            out << reportLine("BLOKADA", item.name, item.reason);
            continue;
        }
        out << reportLine("OK", item.name, moves(item.program->moves.size()));
        if (!item.operation) continue;
        const StockWarnings stock = stockWarnings(project, *item.operation, *item.program);
        for (const std::optional<std::string>& warning : {stock.box, stock.rapids})
            if (warning) out << reportLine("UWAGA", item.name, *warning);
    }
    // A refusal of the whole project that both exports make (a tool number with two cutters in it) is
    // printed once.
    std::set<std::string> whole;
    for (const ExportItem& item : check.whole) {
        const std::string line = reportLine("BLOKADA", item.name, item.reason);
        out << line;
        whole.insert(line);
    }
    out << std::flush;
    const Export3DCheck models = checkExport3D(project, reliefs, context.tools, context.control);
    for (const std::vector<Export3DItem>* list : {&models.items, &models.whole})
        for (const Export3DItem& item : *list) {
            if (!item.reason.empty()) {
                const std::string line = reportLine("BLOKADA", item.name, item.reason);
                if (list == &models.items || !whole.contains(line)) out << line;
                continue;
            }
            out << reportLine("OK", item.name, moves(item.moves));
        }
    out << std::flush;
}

}  // namespace qv
