// DXF import and export, the CamBam round-trip kit and the comparison of two files, as window commands.
#include "app/InterchangeCommands.h"

#include <future>
#include <utility>

#include "app/DocumentSession.h"
#include "constraints/LinkConstraints.h"
#include "interchange/DXF.h"
#include "interchange/DXFExport.h"
#include "platform/Alerts.h"
#include "platform/CAMCancellation.h"
#include "platform/CAMError.h"
#include "platform/FilePanels.h"
#include "platform/Files.h"
#include "platform/LocPlural.h"
#include "platform/MainThread.h"
#include "platform/WorkerPool.h"
#include "tools/ToolLibrary.h"

#include <libxml/parser.h>

namespace qv {

namespace fs = std::filesystem;

namespace InterchangeTexts {

std::string exportName(const std::optional<fs::path>& projectFile) {
    return (projectFile ? projectFile->stem().string() : Loc::t("Rysunek")) + ".dxf";
}

std::string compareTitle(const fs::path& a, const fs::path& b) {
    return "Porównanie: " + a.filename().string() + " ⇄ " + b.filename().string();
}

std::string compareText(const RoundTripReport& report) {
    const std::string head = report.problems > 0 ? "Uwagi: " + std::to_string(report.problems) : "Bez uwag.";
    return head + "\n\n" + report.text();
}

}  // namespace InterchangeTexts

InterchangeCommands::InterchangeCommands(DocumentSession& session, const ToolLibrary& library)
    : session_(session), library_(library) {}

InterchangeCommands::~InterchangeCommands() {
    if (importToken_) importToken_->cancel();
    worker_.reset();  // finishes the running job; what it posts finds the commands gone
}

WorkerPool& InterchangeCommands::worker() {
    if (!worker_) {
        xmlInitParser();  // the parser's global state is set up here, before a worker parses
        worker_ = std::make_unique<WorkerPool>(1);
    }
    return *worker_;
}

void InterchangeCommands::waitForWorker() {
    if (!worker_) return;
    std::promise<void> reached;
    std::future<void> done = reached.get_future();
    // One worker takes jobs in order: this one runs once every earlier job has ended.
    worker_->submit([&reached] { reached.set_value(); });
    done.wait();
}

ImportedDrawing InterchangeCommands::importIntoCopy(const std::string& document, const std::optional<TargetLayer>& target,
                                                    const std::string& dxf, bool joinPieces) {
    ImportedDrawing imported;
    // The copy is built from this program's own serialisation, so the file size limit does not apply.
    imported.project = std::make_unique<Project>(Project::blank());
    imported.project->restoreSnapshot(document);
    imported.project->targetLayer = target;
    imported.report = importDXF(*imported.project, dxf, joinPieces);
    return imported;
}

void InterchangeCommands::importDXFFile() {
    OpenPanelRequest request;
    request.message = "Wybierz rysunek DXF (ASCII). Zostanie dodany do bieżącego projektu.";
    request.extensions = {"dxf"};
    request.checkBox = PanelCheckBox{"Połącz stykające się linie i łuki w kontury", true};
    const std::optional<OpenPanelChoice> choice = session_.services().panels.openWithCheckBox(request);
    if (!choice || !session_.project()) return;
    startImport({choice->file, choice->checked, nullptr, nullptr, 0});
}

void InterchangeCommands::startImport(Import import) {
    import.token = std::make_shared<CAMCancellation>();
    import.revision = session_.documentRevision();
    importToken_ = import.token;
    session_.startBackgroundTask(import.file, [this, token = import.token, alive = std::weak_ptr<int>(alive_)] {
        token->cancel();
        if (alive.lock() && importToken_ == token) importToken_.reset();
    });
    Project& project = *session_.project();
    worker().submit([import, document = project.data(), target = project.targetLayer,
                     prepare = session_.prepareLoaded, &mainThread = session_.services().mainThread,
                     alive = std::weak_ptr<int>(alive_), this]() mutable {
        std::optional<ImportedDrawing> result;
        std::string error;
        if (!import.token->isCancelled()) {
            try {
                if (!import.bytes)
                    import.bytes = std::make_shared<const std::string>(
                        readFileLimited(import.file, DXF::maxBytes, DXF::tooLargeMessage));
                result = importIntoCopy(document, target, *import.bytes, import.join);
                // The outlines a large drawing is painted from are built here too, unless a link could move
                // an object once the copy is adopted (the edit settles links afterwards).
                if (prepare && !import.token->isCancelled() && linkDependencies(*result->project).empty()) {
                    prepare(*result->project);
                    result->prepared = true;
                }
            } catch (const std::exception& failure) {
                error = failure.what();
            }
        }
        // Shared, because the posted work is copyable; only the main thread takes the copy out.
        auto shared = std::make_shared<std::optional<ImportedDrawing>>(std::move(result));
        mainThread.post([this, import = std::move(import), shared, error = std::move(error), alive] {
            if (alive.lock()) finishImport(import, std::move(*shared), error);
        });
    });
}

void InterchangeCommands::finishImport(const Import& import, std::optional<ImportedDrawing> result,
                                       const std::string& error) {
    if (import.token != importToken_ || import.token->isCancelled()) return;  // cancelled or dropped
    // The project was edited meanwhile: the copy no longer matches it, so the drawing goes into it afresh.
    if (session_.documentRevision() != import.revision && session_.project()) {
        Import again = import;
        startImport(std::move(again));
        return;
    }
    importToken_.reset();
    session_.endBackgroundTask();
    if (!result || !session_.project()) {
        if (!error.empty()) session_.showError(error);
        return;
    }
    session_.beginUserEvent();
    // The tree row's nodes belong to the tree the import replaces; the new objects are selected instead.
    session_.clearTreeSelection();
    const Project::DerivedValues prepared = result->prepared ? result->project->derivedValues() : Project::DerivedValues();
    const bool kept =
        session_.mutate("Import DXF", [&result](Project& project) { project.adoptTree(std::move(*result->project)); });
    session_.endUserEvent();
    if (!kept) return;
    // The document is the copy's tree as it was prepared: the edit's reloads dropped what was built from it.
    if (Project* project = session_.project(); project && !prepared.empty()) project->keepDerivedValues(prepared);
    if (view.selectAndFit) view.selectAndFit(result->report.created);
    session_.services().alerts.run(
        {AlertStyle::informational, "Import DXF: " + import.file.filename().string(), result->report.text(), {"OK"}});
}

void InterchangeCommands::exportDXFFile(const std::set<std::string>& selected) {
    Project* project = session_.project();
    if (!project) return;
    std::optional<std::set<std::string>> ids;
    if (!selected.empty()) {
        const int answer = session_.services().alerts.run(
            {AlertStyle::informational, "Eksport DXF",
             "Zapisać zaznaczone obiekty (" + std::to_string(selected.size()) + ") czy cały widoczny rysunek?",
             {"Zaznaczone", "Cały rysunek", "Anuluj"}});
        if (answer != 0 && answer != 1) return;
        if (answer == 0) ids = selected;
    }
    SavePanelRequest request;
    request.extensions = {"dxf"};
    request.proposedName = InterchangeTexts::exportName(project->namingFile());
    request.directory = project->namingFolder();
    const std::optional<fs::path> target = session_.services().panels.save(request);
    if (!target) return;
    // The text is ASCII but for names the drawing gave it: those are written as UTF-8. It goes to the file
    // as it is made, so a large drawing's text never stands whole in memory.
    int entities = 0;
    try {
        streamFileAtomically(*target, [&](const ByteSink& sink) { entities = exportDXF(*project, ids, sink); });
    } catch (const std::exception& failure) {
        session_.showError(failure);
        return;
    }
    session_.setStatus("Zapisano DXF R12: {%@ obiekt|%@ obiekty|%@ obiektów|%@ obiektu} → %@",
                       {{std::to_string(entities)}, {target->filename().string()}});
}

void InterchangeCommands::makeRoundTripKit() {
    const std::optional<fs::path> folder =
        session_.services().panels.folder({"Wybierz folder na zestaw testu CamBam (Windows)."});
    if (!folder) return;
    std::vector<std::string> names;
    try {
        names = RoundTrip::buildKit(*folder / "Quorvane-test-CamBam", library_.snapshot());
    } catch (const std::exception& failure) {
        session_.showError(failure);
        return;
    }
    session_.services().alerts.run({AlertStyle::informational, "Zestaw testu gotowy",
                                    Loc::counted("Folder Quorvane-test-CamBam: {%@ plik|%@ pliki|%@ plików|%@ pliku}. Instrukcja: INSTRUKCJA-CamBam-Windows.txt",
                                                 {std::to_string(names.size())}),
                                    {"OK"}});
}

void InterchangeCommands::compareWithCamBam() {
    FilePanels& panels = session_.services().panels;
    const std::optional<fs::path> a = panels.open({"Plik oryginalny (z Quorvane): .cb albo .nc", {}});
    if (!a) return;
    const std::optional<fs::path> b = panels.open({"Plik po CamBam: .cb albo .nc", {}});
    if (!b) return;
    worker().submit([a = *a, b = *b, &mainThread = session_.services().mainThread, alive = std::weak_ptr<int>(alive_),
                     this] {
        std::optional<RoundTripReport> report;
        std::string error;
        try {
            report = RoundTrip::compareFiles(a, b);
        } catch (const std::exception& failure) {
            error = failure.what();
        }
        mainThread.post([this, a, b, report = std::move(report), error = std::move(error), alive] {
            if (!alive.lock()) return;
            if (!report) {
                session_.showError(error);
                return;
            }
            std::vector<std::string> names = report->names;
            names.push_back(a.filename().string());
            names.push_back(b.filename().string());
            if (view.showReport) view.showReport(InterchangeTexts::compareTitle(a, b), InterchangeTexts::compareText(*report), names);
        });
    });
}

}  // namespace qv
