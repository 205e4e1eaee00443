// Choosing what the stock simulation runs, and the arc-fitting switch.
#include "app/StockCommands.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/CAMRunner.h"
#include "app/DocumentSession.h"
#include "camsetup/VCarveJobs.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/CAMError.h"
#include "platform/LocPlural.h"
#include "platform/ModelDialogs.h"
#include "platform/Settings.h"

namespace qv {

// Decides what a stock simulation covers and starts it, and switches arc fitting for the G-code.
// simulateStock() gathers enabled parts with their enabled operations and the enabled V-carve
// jobs, settles on one part or the whole project, and hands the result to runSimulation(). The
// list of parts and the dialog's options share one order, with one extra option at the end for the
// whole project, so an index means the same in both.
std::vector<SimulationPart> simulationParts(const Project* project) {
    std::vector<SimulationPart> result;
    if (!project) return result;
    const xmlNode* parts = child(project->root(), "parts");
    if (!parts) return result;
    for (xmlNode* part : elements(parts)) {
        if (!enabledXML(part)) continue;
        SimulationPart entry{part, {}};
        for (const Operation& operation : project->operations())
            if (operation.part() == part && operation.isEnabled()) entry.operations.push_back(operation);
        // A part with no enabled operation is left out, so each entry has at least one and an
        // empty result means there is nothing to mill.
        if (!entry.operations.empty()) result.push_back(std::move(entry));
    }
    return result;
}

SimulationPartModel::SimulationPartModel(const std::vector<SimulationPart>& parts, size_t vcarveJobs) {
    // A part without a name is listed as "bez nazwy", an interface text; a part's name is shown as stored.
    for (const SimulationPart& entry : parts) {
        const std::optional<std::string> name = attr(entry.part, "Name");
        part.options.push_back((name ? *name : std::string("bez nazwy")) + " · " +
                               Loc::counted("{%@ operacja|%@ operacje|%@ operacji|%@ operacji}", {std::to_string(entry.operations.size())}));
        // Holds stored names only, so with an unnamed part it is shorter than `options` and its
        // indices do not match.
        if (name) part.names.push_back(*name);
    }
    // Comes last, at index parts.size(), which simulateStock() reads as the whole project. Two
    // jobs end the text with " + 2 V-carving)", none with ")".
    part.options.push_back("Cały projekt (wszystkie części razem" +
                           (vcarveJobs > 0 ? " + " + std::to_string(vcarveJobs) + " V-carving)" : std::string(")")));
}

void runSimulation(DocumentSession& session, CAMRunner& runner, const std::vector<Operation>& operations,
                   const CAMRunName& name, const std::vector<VCarveJob>& jobs) {
    // Set before the run starts, so that it is in place while runCAM() works.
    session.setCamPurpose(CAMPurpose::simulate);
    runner.runCAM(operations, name, jobs);
    // Without a cancellation handle after the call no run is left going, so the purpose returns to
    // export; one changed in the meantime is left alone.
    if (!session.camCancellation() && session.camPurpose() == CAMPurpose::simulate)
        session.setCamPurpose(CAMPurpose::export_);
}

void simulateStock(DocumentSession& session, CAMRunner& runner, const xmlNode* selectedPart) {
    std::vector<SimulationPart> parts;
    try {
        parts = simulationParts(session.project());
    } catch (const std::exception& error) {
        session.showError(error);
        return;
    }
    std::vector<VCarveJob> jobs;
    if (session.project())
        for (VCarveJob& job : vcarveJobs(*session.project()))
            if (job.enabled) jobs.push_back(std::move(job));
    // V-carve jobs can run without any operation; only when both are lacking is it an error.
    if (parts.empty()) {
        if (jobs.empty()) {
            session.showError(CAMError("Brak włączonych operacji."));
            return;
        }
        runSimulation(session, runner, {},
                      CAMRunName::counted(
                          [](size_t, size_t count) {
                              return Loc::counted("V-carving · {%@ zadanie|%@ zadania|%@ zadań|%@ zadania}", {std::to_string(count)});
                          },
                          0, jobs.size()),
                      jobs);
        return;
    }
    // The chosen part's index, or parts.size() for the whole project.
    size_t chosen = parts.size();
    // A null selection matches nothing. A selected part that is disabled or has no enabled
    // operation is not in the list either, so the choice falls to the branches below.
    const auto selected = std::find_if(parts.begin(), parts.end(),
                                       [&](const SimulationPart& entry) { return selectedPart && entry.part == selectedPart; });
    if (selected != parts.end()) {
        // A selected part is run without asking, even when other parts or V-carve jobs exist.
        chosen = static_cast<size_t>(selected - parts.begin());
    } else if (parts.size() == 1 && jobs.empty()) {
        // One part and no jobs: the part and the whole project would be the same run, so there is
        // nothing to ask.
        chosen = 0;
    } else {
        const std::optional<SimulationPartModel> answer =
            ask(session.services().dialogs, SimulationPartModel(parts, jobs.size()));
        // A dialog closed without an answer starts nothing and leaves the purpose as it was.
        if (!answer) return;
        // With three parts, 0 to 2 name a part and 3 the whole project.
        chosen = static_cast<size_t>(answer->part.index);
    }
    if (chosen < parts.size()) {
        const SimulationPart& entry = parts[chosen];
        // A single part runs without V-carve jobs; these join only the whole-project run.
        runSimulation(session, runner, entry.operations,
                      CAMRunName::ofPart(entry.part, entry.operations.size()), {});
        return;
    }
    // Operations are joined part by part, keeping the project's order within each part.
    std::vector<Operation> operations;
    for (const SimulationPart& entry : parts)
        operations.insert(operations.end(), entry.operations.begin(), entry.operations.end());
    runSimulation(session, runner, operations, CAMTexts::wholeProjectName(operations.size(), jobs.size()), jobs);
}

void toggleArcFitting(DocumentSession& session) {
    // A copy is changed and stored first; if the setting cannot be saved, the session keeps its
    // old options.
    NCOutputOptions options = session.ncOptions();
    options.fitArcs = !options.fitArcs;
    try {
        session.settings().setValue("nc.arcs", options.fitArcs);
    } catch (const std::exception& error) {
        session.showError(error);
        return;
    }
    session.setNcOptions(options);
    // Follows the new options, because results computed under the other setting no longer match
    // them.
    session.invalidateCAM();
    session.setStatus(options.fitArcs ? "G-kod: łuki G2/G3 włączone (dopasowanie 0,0025 mm)" : "G-kod: tylko odcinki G1");
}

}  // namespace qv
