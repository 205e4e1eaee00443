// The document commands of the session: loading, saving, new project, CamBam export, conversion to
// millimetres, and the unsaved-changes question.
#include "app/DocumentSession.h"

#include <libxml/parser.h>

#include <utility>

#include "document/DrawingNumber.h"
#include "document/ProjectFormat.h"
#include "document/Utf8.h"
#include "document/Xml.h"
#include "interchange/DXF.h"
#include "interchange/DXFImport.h"
#include "platform/Alerts.h"
#include "platform/CAMError.h"
#include "platform/FilePanels.h"
#include "platform/Files.h"
#include "platform/Loc.h"
#include "platform/LocPlural.h"
#include "platform/MainThread.h"
#include "platform/Settings.h"
#include "platform/WorkerPool.h"

#include <nlohmann/json.hpp>

namespace qv {

namespace fs = std::filesystem;

namespace {

std::string lowerExtension(const fs::path& file) {
    std::string extension = asciiLowercase(file.extension().string());
    if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
    return extension;
}

// Whether the file lies below the folder (both made absolute, compared by path components).
bool isInside(const fs::path& file, const fs::path& folder) {
    const std::string inner = fs::absolute(file).lexically_normal().string();
    std::string outer = fs::absolute(folder).lexically_normal().string();
    if (outer.empty() || outer.back() != '/') outer += '/';
    return inner.rfind(outer, 0) == 0;
}

// The file a project is saved to for a name chosen in the save panel: the own format's extension always,
// so a project never lands under a CamBam (or drawing, or mesh) name. Such an extension is replaced;
// any other part of the name stays and gets the extension added.
fs::path ownFormatFile(const fs::path& chosen) {
    const std::string own(ProjectFormat::fileExtension);
    const std::string extension = lowerExtension(chosen);
    if (extension == own) return chosen;
    fs::path file = chosen;
    if (extension == "cb" || extension == "dxf" || extension == "stl") file.replace_extension("." + own);
    else file += "." + own;
    return file;
}

}  // namespace

void DocumentSession::resetForNewDocument() {
    invalidateCAM(true);
    camPolicy_ = CAMDefaultPolicy::useDrawingCache;
    camSourceLabel_ = initialCamSourceLabel;
    history_.removeAll();
    selectedItem_ = {};
    notify(SessionEvent::replaced);
    update();
}

DocumentSession::~DocumentSession() = default;

LoadedDocument DocumentSession::readDocument(const fs::path& file, const std::function<void(Project&)>& prepare) {
    const std::string extension = lowerExtension(file);
    LoadedDocument loaded;
    if (extension == "stl") {
        // The mesh is read and parsed first, so a damaged or oversized file leaves the open document alone;
        // the model enters a blank project named after the file.
        loaded.stl = std::make_shared<const STLSource>(readSTLSource(file));
        loaded.project = std::make_unique<Project>(Project::blank(file.stem().string()));
        loaded.project->drawingFile = file;
    } else if (extension == "dxf") {
        // A drawing comes in as a blank project that has never been saved.
        loaded.project = std::make_unique<Project>(Project::blank(file.stem().string()));
        loaded.project->drawingFile = file;
        loaded.dxfReport = importDXF(*loaded.project, readFileLimited(file, DXF::maxBytes, DXF::tooLargeMessage), true);
        // A drawing that gives no object is refused: the open project stays.
        requireImportedObjects(*loaded.dxfReport);
        loaded.project->setChanged(true);
    } else {
        loaded.project = std::make_unique<Project>(Project::readFile(file), file);
    }
    if (prepare) prepare(*loaded.project);
    return loaded;
}

void DocumentSession::load(const fs::path& file) {
    LoadedDocument loaded;
    {
        notify(SessionEvent::busyStarted);
        struct BusyEnd {
            DocumentSession* session;
            ~BusyEnd() { session->notify(SessionEvent::busyEnded); }
        } busyEnd{this};
        loaded = readDocument(file, prepareLoaded);
    }
    adopt(std::move(loaded), file);
}

void DocumentSession::adopt(LoadedDocument loaded, const fs::path& file) {
    const std::string extension = lowerExtension(file);
    autosave_.clearAutosave();
    notify(SessionEvent::beforeEdit);
    setProject(std::move(loaded.project));
    resetForNewDocument();
    if ((extension == "qvx" || extension == "cb") && !(programFolder_ && isInside(file, *programFolder_))) {
        try {
            settings_.setValue("lastDocumentPath", file.string());
        } catch (const CAMError&) {
            // An unwritable settings file only costs the reopening at the next launch.
        }
    }
    if (!options_.scriptedRun)
        services_.mainThread.post([this, alive = std::weak_ptr<int>(alive_)] {
            if (alive.lock()) offerMillimetres();
        });
    if (project_->migratedFrom)
        setStatus("Projekt z formatu .qvx " + std::to_string(*project_->migratedFrom) +
                  ". Przy zapisie zostanie zapisany w formacie " + std::to_string(ProjectFormat::current) +
                  " (stary plik zostaje jako .qvx.bak).");
    if (loaded.stl)
        services_.mainThread.post([this, source = loaded.stl, alive = std::weak_ptr<int>(alive_)] {
            if (!alive.lock()) return;
            if (importOpenedSTL)
                importOpenedSTL(source);
            else
                importSTL(*this, *source);
        });
    if (loaded.dxfReport) {
        setStatus("DXF %@: {%@ obiekt|%@ obiekty|%@ obiektów|%@ obiektu}. Zapisz jako .qvx (Ctrl+Shift+S).",
                  {{file.filename().string()}, {std::to_string(loaded.dxfReport->created.size())}});
        // What the drawing lost (objects skipped, containers the file left open, paper space) is named as the
        // import command names it; a scripted run is never interrupted.
        const DXFImportReport& report = *loaded.dxfReport;
        if (!options_.scriptedRun && (!report.skipped.empty() || !report.noted.empty() || !report.paperSpace.empty()))
            services_.mainThread.post([this, name = file.filename().string(), text = report.text(),
                                       alive = std::weak_ptr<int>(alive_)] {
                if (alive.lock())
                    services_.alerts.run({AlertStyle::informational, "Import DXF: " + name, text, {"OK"}, {name}});
            });
    }
}

void DocumentSession::open(const fs::path& file, std::function<void(LoadOutcome)> done) {
    if (!backgroundLoading_) {
        LoadOutcome outcome = LoadOutcome::loaded;
        try {
            load(file);
        } catch (const std::exception& error) {
            showError(error);
            outcome = LoadOutcome::failed;
        }
        if (done) done(outcome);
        return;
    }
    if (taskCancel_) dropBackgroundTask();
    // A load still running is superseded: its result is dropped when it comes.
    if (loadToken_) {
        std::function<void(LoadOutcome)> earlier = std::exchange(loadDone_, {});
        endLoading(LoadOutcome::superseded);
        if (earlier) earlier(LoadOutcome::superseded);
    }
    auto token = std::make_shared<CAMCancellation>();
    loadToken_ = token;
    loadDone_ = std::move(done);
    loadStartRevision_ = documentRevision_;
    loading_ = Loading{file, lowerExtension(file) == "dxf"};
    if (!loader_) {
        xmlInitParser();  // the parser's global state is set up here, before a worker parses
        loader_ = std::make_unique<WorkerPool>(1);
    }
    loader_->submit([this, file, token, prepare = prepareLoaded, &mainThread = services_.mainThread,
                     alive = std::weak_ptr<int>(alive_)]() mutable {
        std::optional<LoadedDocument> document;
        std::string error;
        if (!token->isCancelled()) {
            try {
                document = readDocument(file, prepare);
            } catch (const std::exception& failure) {
                error = failure.what();
            }
        }
        // Shared, because the posted work is copyable; only the main thread takes the document out.
        auto result = std::make_shared<std::optional<LoadedDocument>>(std::move(document));
        mainThread.post([this, token, result, error = std::move(error), alive] {
            if (alive.lock()) finishLoad(token, std::move(*result), error);
        });
    });
    notify(SessionEvent::loadingChanged);
}

void DocumentSession::finishLoad(const std::shared_ptr<CAMCancellation>& token, std::optional<LoadedDocument> document,
                                 const std::string& error) {
    if (token != loadToken_) return;  // cancelled or superseded: already reported
    const fs::path file = loading_->file;
    if (!document) {
        endLoading(LoadOutcome::failed);
        showError(error);
        if (auto done = std::exchange(loadDone_, {})) done(LoadOutcome::failed);
        return;
    }
    // The window answered while the file was read: changes made meanwhile are not discarded unasked.
    loadToken_.reset();
    std::function<void(LoadOutcome)> done = std::exchange(loadDone_, {});
    const bool editedMeanwhile = project_ && project_->changed() && documentRevision_ != loadStartRevision_;
    if (editedMeanwhile && !confirmDiscard()) {
        endLoading(LoadOutcome::cancelled);
        if (done) done(LoadOutcome::cancelled);
        return;
    }
    endLoading(LoadOutcome::loaded);
    adopt(std::move(*document), file);
    if (done) done(LoadOutcome::loaded);
}

void DocumentSession::endLoading(LoadOutcome outcome) {
    // A load that did not end by its own result is cancelled, so that its worker skips what it has not begun.
    if (loadToken_ && outcome != LoadOutcome::loaded && outcome != LoadOutcome::failed) loadToken_->cancel();
    loadToken_.reset();
    loading_.reset();
    notify(SessionEvent::loadingChanged);
}

std::string DocumentSession::loadingText() const {
    if (!loading_) return {};
    const std::string name = loading_->file.filename().string();
    // A cancellable task on another file than a drawing reads a 3D model (a mesh or a picture for a relief).
    if (loading_->cancellable && lowerExtension(loading_->file) != "dxf") return "Import modelu 3D " + name + "…";
    return loading_->cancellable ? "Import rysunku " + name + "…" : "Wczytywanie " + name + "…";
}

void DocumentSession::startBackgroundTask(fs::path file, std::function<void()> cancel) {
    if (taskCancel_) dropBackgroundTask();
    if (loadToken_) {
        std::function<void(LoadOutcome)> earlier = std::exchange(loadDone_, {});
        endLoading(LoadOutcome::cancelled);
        if (earlier) earlier(LoadOutcome::cancelled);
    }
    loading_ = Loading{std::move(file), true};
    taskCancel_ = std::move(cancel);
    notify(SessionEvent::loadingChanged);
}

void DocumentSession::endBackgroundTask() {
    if (!taskCancel_) return;
    taskCancel_ = {};
    loading_.reset();
    notify(SessionEvent::loadingChanged);
}

void DocumentSession::dropBackgroundTask() {
    std::function<void()> cancel = std::exchange(taskCancel_, {});
    loading_.reset();
    notify(SessionEvent::loadingChanged);
    if (cancel) cancel();
}

void DocumentSession::cancelLoad() {
    if (taskCancel_) {
        dropBackgroundTask();
        setStatus("Import przerwany: projekt bez zmian.");
        return;
    }
    if (!loading_ || !loading_->cancellable) return;
    std::function<void(LoadOutcome)> done = std::exchange(loadDone_, {});
    endLoading(LoadOutcome::cancelled);
    setStatus("Import przerwany: projekt bez zmian.");
    if (done) done(LoadOutcome::cancelled);
}

bool DocumentSession::saveProject(bool forceAs) {
    notify(SessionEvent::commitEdits);
    if (!project_) return false;
    const std::string own(ProjectFormat::fileExtension);
    fs::path target;
    if (!forceAs && project_->url && lowerExtension(*project_->url) == own) {
        target = *project_->url;
    } else {
        SavePanelRequest request;
        request.message = "Projekt Quorvane (.qvx). Plik dla CamBam: Plik → Eksportuj do CamBam (.cb)…";
        request.extensions = {own};
        const std::optional<fs::path> named = project_->namingFile();
        request.proposedName = (named ? named->stem().string() : Loc::t("Projekt")) + "." + own;
        request.directory = project_->namingFolder();
        const std::optional<fs::path> chosen = services_.panels.save(request);
        if (!chosen) return false;
        target = ownFormatFile(*chosen);
        // The panel asked about the name typed, not about the one the project is saved under.
        if (target != *chosen && fs::exists(target) &&
            services_.alerts.run({AlertStyle::warning, "Zastąpić istniejące pliki?", target.filename().string(),
                                  {"Zastąp", "Anuluj"}}) != 0)
            return false;
    }
    try {
        notify(SessionEvent::busyStarted);
        struct BusyEnd {
            DocumentSession* session;
            ~BusyEnd() { session->notify(SessionEvent::busyEnded); }
        } busyEnd{this};
        project_->save(target);
    } catch (const std::exception& error) {
        showError(error);
        return false;
    }
    // The state just written is the saved one now; the next snapshot of it is remembered as such.
    savedStates_.clear();
    try {
        settings_.setValue("lastDocumentPath", target.string());
    } catch (const CAMError&) {
        // The project is saved; only its reopening at the next launch is lost.
    }
    autosave_.clearAutosave();
    update();
    return true;
}

bool DocumentSession::confirmDiscard() {
    if (!project_ || !project_->changed()) return true;
    const int answer = services_.alerts.run({AlertStyle::informational, "Zapisać zmiany w projekcie?",
                                             "Niezapisane zmiany zostaną utracone.",
                                             {"Zapisz", "Anuluj", "Odrzuć zmiany"}});
    if (answer == 0) return saveProject(false);
    return answer == 2;
}

void DocumentSession::newProject() {
    if (!confirmDiscard()) return;
    notify(SessionEvent::beforeEdit);
    invalidateCAM(true);
    std::unique_ptr<Project> blank;
    try {
        blank = std::make_unique<Project>(Project::blank());
    } catch (const std::exception& error) {
        showError(error);
        return;
    }
    autosave_.clearAutosave();
    setProject(std::move(blank));
    resetForNewDocument();
}

void DocumentSession::openProject() {
    if (!confirmDiscard()) return;
    const std::optional<fs::path> file = services_.panels.open(
        {"Projekt Quorvane (.qvx), plik CamBam (.cb), rysunek DXF albo model 3D STL — zapiszesz go potem jako .qvx.",
         {"qvx", "cb", "dxf", "stl"}});
    if (file) open(*file);
}

void DocumentSession::exportCamBamFile() {
    notify(SessionEvent::commitEdits);
    if (!project_) return;
    SavePanelRequest request;
    request.extensions = {"cb"};
    const std::optional<fs::path> named = project_->namingFile();
    request.proposedName = (named ? named->stem().string() : Loc::t("Projekt")) + ".cb";
    request.directory = project_->namingFolder();
    const std::optional<fs::path> target = services_.panels.save(request);
    if (!target) return;
    try {
        writeFileAtomically(*target, project_->fileData(ProjectFormat::cambam));
    } catch (const std::exception& error) {
        showError(error);
        return;
    }
    setStatus("Wyeksportowano do CamBam: %@", {{target->filename().string()}});
}

void DocumentSession::setMillimeters() {
    if (!project_) return;
    double factor = 1;
    const bool kept = mutate("Przelicz na mm", [&factor](Project& project) { factor = project.convertToMillimeters(); });
    if (!kept || factor == 1) return;
    // The view aimed at the drawing before shows a scaled one far off or a speck of it.
    notify(SessionEvent::rescaled);
    setStatus("Przeliczono na mm (× " + drawingNumber(factor) + ").");
}

void DocumentSession::offerMillimetres() {
    if (!project_ || project_->isMillimeters()) return;
    const int answer = services_.alerts.run(
        {AlertStyle::informational, "Rysunek jest w jednostkach: " + attr(project_->root(), "units").value_or(""),
         "Quorvane pracuje w milimetrach. Przeliczyć cały rysunek i obróbkę (wymiary, głębokości, posuwy, mostki) na mm?",
         {"Przelicz na mm", "Nie teraz"}});
    if (answer == 0) setMillimeters();
}

}  // namespace qv
