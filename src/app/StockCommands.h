// The stock simulation commands of the desktop program without a window: which CAM part to simulate
// (asking when it must), and the G2/G3 arc-fitting switch.
#pragma once

#include <string>
#include <vector>

#include "camsetup/VCarveJob.h"
#include "document/Operation.h"
#include "platform/DialogModel.h"

namespace qv {

class CAMRunner;
struct CAMRunName;
class DocumentSession;
class Project;

// A CAM part of the project and its enabled operations, in document order.
struct SimulationPart {
    xmlNode* part = nullptr;
    std::vector<Operation> operations;
};

// The enabled parts (children of the root's "parts") that have enabled operations, in order; empty
// without a project. Throws CAMError for an unreadable Enabled flag.
std::vector<SimulationPart> simulationParts(const Project* project);

// The question which part to simulate: one item per part ("<name> · N operacji"), then the whole project.
class SimulationPartModel final : public DialogModel {
public:
    static constexpr const char* message = "Którą część symulować?";
    static constexpr const char* informative =
        "Każda część CamBam to zwykle osobny arkusz lub zamocowanie. Symulacja całego projektu nakłada wszystkie "
        "części na jeden materiał. Możesz też zaznaczyć część lub operację w drzewie przed uruchomieniem.";

    SimulationPartModel(const std::vector<SimulationPart>& parts, size_t vcarveJobs);

    Choice part;

    std::string title() const override { return message; }
    void fields(DialogFields& visit) override { visit.choice("part", part); }
    void check() const override {}
};

// Runs the operations and jobs for the stock preview (the simulate purpose); a run that did not start
// leaves the default purpose behind.
void runSimulation(DocumentSession& session, CAMRunner& runner, const std::vector<Operation>& operations,
                   const CAMRunName& name, const std::vector<VCarveJob>& jobs = {});

// Picks what to simulate and starts the run with the simulate purpose: the part of the tree selection
// (selectedPart, or null), else the only part when there are no enabled V-carve jobs, else the user's
// choice; without parts the enabled V-carve jobs. Errors and "Brak włączonych operacji." are shown. The
// purpose is back to export whenever no run started.
void simulateStock(DocumentSession& session, CAMRunner& runner, const xmlNode* selectedPart);

// Inverts G2/G3 arc fitting, stores it as "nc.arcs", voids every CAM result and says so on the status line.
void toggleArcFitting(DocumentSession& session);

}  // namespace qv
