// --audit-cam: every enabled operation generated once, reported as usable or blocked.
#include "cli/AuditMode.h"

#include <exception>
#include <string>

#include "cam/AdvancedCAM.h"
#include "document/NamedErrors.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "nc/StockCheck.h"
#include "platform/LocPlural.h"

namespace qv {

int runAuditCam(const std::filesystem::path& file, const ToolSnapshot& tools, std::ostream& out) {
    Project project = loadProjectFile(file);
    setAttr(project.root(), "units", "Millimeters");
    out << "AUDYT: jawnie wybrane jednostki mm i zapisany cache; bez zmiany pliku.\n" << std::flush;
    const CAMRunContext context = CAMRunContext::capture(tools);
    for (const Operation& operation : project.operations()) {
        if (!operation.enabled()) continue;
        try {
            const NCProgram program = AdvancedCAM::generate(project, operation, context, CAMStyleEnvironment(),
                                                            CAMDefaultPolicy::useDrawingCache,
                                                            CAMOverlapPolicy::reject);
            out << "OK | " << operation.name() << " | " << Loc::counted("{%@ ruch|%@ ruchy|%@ ruchów|%@ ruchu}", {std::to_string(program.moves.size())}) << "\n";
            const StockWarnings stock = stockWarnings(project, operation, program);
            for (const std::optional<std::string>& warning : {stock.box, stock.rapids})
                if (warning) out << "UWAGA | " << operation.name() << " | " << *warning << "\n";
        } catch (const std::exception& error) {
            out << "BLOKADA | " << operation.name() << " | " << error.what() << "\n";
        }
        out << std::flush;
    }
    return 0;
}

}  // namespace qv
