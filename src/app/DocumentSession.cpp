// The edit path of the desktop program: mutate with whole-document snapshots, undo and redo, CAM
// invalidation, error alerts, the input form and the title and status texts.
#include "app/DocumentSession.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <utility>

#include "app/RaisedFlag.h"
#include "constraints/LinkConstraints.h"
#include "document/DisplayUnit.h"
#include "document/Xml.h"
#include "platform/Alerts.h"
#include "platform/CAMError.h"
#include "platform/InputForm.h"
#include "platform/LinkOpener.h"
#include "platform/Loc.h"
#include "platform/LocPlural.h"
#include "platform/MainThread.h"
#include "platform/Settings.h"

namespace qv {

DocumentSession::DocumentSession(PlatformServices services, SessionOptions options)
    : DocumentSession(services, Settings::shared(), std::move(options)) {
    // The program's own session: the user's display unit lives in the program's settings.
    DisplayUnit::keepIn(&Settings::shared());
}

DocumentSession::DocumentSession(PlatformServices services, Settings& settings, SessionOptions options)
    : services_(services), settings_(settings), options_(std::move(options)) {}

void DocumentSession::setProject(std::unique_ptr<Project> project) {
    // Work started for the document open before does not land in another one.
    if (taskCancel_) dropBackgroundTask();
    selectedItem_ = {};
    savedStates_.clear();
    project_ = std::move(project);
}

DocumentSession::Fingerprint DocumentSession::fingerprint(std::string_view bytes) {
    return {bytes.size(), std::hash<std::string_view>{}(bytes)};
}

void DocumentSession::rememberIfSaved(std::string_view bytes) {
    if (project_->changed()) return;
    const Fingerprint print = fingerprint(bytes);
    if (std::find(savedStates_.begin(), savedStates_.end(), print) == savedStates_.end()) savedStates_.push_back(print);
}

void DocumentSession::endCanvasCommand() {
    QV_ASSERT(canvasCommandDepth_ > 0);
    --canvasCommandDepth_;
}

std::shared_ptr<CAMCancellation> DocumentSession::startCAMRun() {
    if (camCancellation_) camCancellation_->cancel();
    camCancellation_ = std::make_shared<CAMCancellation>();
    return camCancellation_;
}

bool DocumentSession::finishCAMRun(const std::shared_ptr<CAMCancellation>& token, NCProgram program) {
    if (!token || token != camCancellation_ || token->isCancelled()) return false;
    camCancellation_.reset();
    generated_ = std::move(program);
    return true;
}

bool DocumentSession::endCAMRun(const std::shared_ptr<CAMCancellation>& token) {
    if (!token || token != camCancellation_) return false;
    camCancellation_.reset();
    return true;
}

void DocumentSession::setCamSource(CAMDefaultPolicy policy, std::string label) {
    camPolicy_ = policy;
    camSourceLabel_ = std::move(label);
}

void DocumentSession::listen(SessionEvent event, std::function<void()> listener) {
    listeners_[event].push_back(std::move(listener));
}

void DocumentSession::notify(SessionEvent event) {
    const auto found = listeners_.find(event);
    if (found == listeners_.end()) return;
    // A listener may add listeners (a window rebuilt for a new unit): each is called from its own copy.
    for (size_t i = 0; i < found->second.size(); ++i) {
        const std::function<void()> listener = found->second[i];
        listener();
    }
}

void DocumentSession::setDisplayUnit(DisplayUnit unit) {
    DisplayUnit::setCurrent(unit);
    notify(SessionEvent::displayUnit);
}

DocumentSession::BytesKey DocumentSession::bytesKey() const {
    return {project_.get(), project_->treeVersion(), project_->dataIsTree()};
}

bool DocumentSession::serialiseElsewhere() const {
    const size_t last = bytes_ && bytesKey_.project == project_.get() ? bytes_->size() : 0;
    return std::max(last, project_->original().size()) >= serialisedElsewhereFrom;
}

std::shared_ptr<const std::string> DocumentSession::documentBytes() {
    if (!project_) return nullptr;
    const BytesKey key = bytesKey();
    if (bytes_ && bytesKey_ == key) return bytes_;
    std::shared_ptr<const std::string> made;
    if (pending_.valid() && pendingKey_ == key) {
        try {
            made = pending_.get();
        } catch (const std::exception&) {
            // Made again here, where a failure reaches the caller.
        }
    }
    pending_ = {};
    if (!made) made = std::make_shared<const std::string>(project_->data());
    bytes_ = std::move(made);
    bytesKey_ = key;
    return bytes_;
}

PendingBytes DocumentSession::documentBytesLater() {
    if (!project_) return {};
    const BytesKey key = bytesKey();
    if (pending_.valid() && pendingKey_ == key) return pending_;
    if ((bytes_ && bytesKey_ == key) || !project_->dataIsTree() || !serialiseElsewhere())
        return readyBytes(documentBytes());
    pending_ = serialiseOnWorker();
    pendingKey_ = key;
    return pending_;
}

PendingBytes DocumentSession::treeBytesLater() {
    if (!project_) return {};
    if (project_->dataIsTree()) return documentBytesLater();
    if (!serialiseElsewhere())
        return readyBytes(std::make_shared<const std::string>(project_->serialiseTreeLater().run()));
    return serialiseOnWorker();
}

PendingBytes DocumentSession::serialiseOnWorker() {
    return onSerialiser([job = std::make_shared<Project::TreeSerialisation>(project_->serialiseTreeLater())] {
        return job->run();
    });
}

PendingBytes DocumentSession::fileDataLater(ProjectFormat format) {
    if (!project_) return {};
    return onSerialiser([job = std::make_shared<Project::FileSerialisation>(project_->fileDataLater(format))] {
        return job->run();
    });
}

PendingBytes DocumentSession::onSerialiser(std::function<std::string()> make) {
    auto made = std::make_shared<std::promise<std::shared_ptr<const std::string>>>();
    PendingBytes bytes = made->get_future().share();
    if (!serialiser_) serialiser_ = std::make_unique<WorkerPool>(1);
    // A job dropped unrun breaks its promise: the waiting reader hears a failure (documentBytes then makes
    // the bytes itself; the autosave reports it and tries again at the next tick).
    serialiser_->submit([made, make = std::move(make)] {
        try {
            made->set_value(std::make_shared<const std::string>(make()));
        } catch (...) {
            made->set_exception(std::current_exception());
        }
    });
    return bytes;
}

void DocumentSession::registerStep(std::shared_ptr<const std::string> bytes, std::string name) {
    UndoHistory::Step step{Snapshot::plain(bytes), std::move(name)};
    if (!compressSnapshots_) {
        history_.registerStep(std::move(step));
        return;
    }
    auto compression = std::make_shared<SnapshotCompression>(std::move(bytes));
    if (step.snapshot.plainSize() < compressedHere) {
        // When zlib fails the plain snapshot stays: exact, only larger.
        compression->run();
        if (std::optional<Snapshot> made = compression->take()) step.snapshot = std::move(*made);
    } else {
        step.compression = std::move(compression);
        if (!compressor_) compressor_ = std::make_unique<WorkerPool>(1);
        // Swapped in at the history's next step, or sooner when the window's loop takes the hand-off.
        compressor_->submit([compression = step.compression, &mainThread = services_.mainThread,
                             alive = std::weak_ptr<int>(alive_), this] {
            compression->run();
            mainThread.post([alive, this] {
                if (alive.lock()) history_.adoptCompressed();
            });
        });
    }
    history_.registerStep(std::move(step));
}

void DocumentSession::waitForSnapshots() {
    if (compressor_) compressor_->waitIdle();
    history_.adoptCompressed();
}

bool DocumentSession::mutate(std::string_view name, const std::function<void(Project&)>& change) {
    if (!project_) return false;
    if (!applyingCanvasCommand()) notify(SessionEvent::beforeEdit);
    invalidateCAM(true);
    const std::shared_ptr<const std::string> before = documentBytes();
    project_->waitForTreeReads();
    const bool wasChanged = project_->changed();
    rememberIfSaved(*before);
    const bool wasAutosaveDirty = project_->autosaveDirty;
    SessionSelection remembered = selectedItem_;
    try {
        change(*project_);
        propagateLinks(*project_);
    } catch (const std::exception& error) {
        rollBack(*before, wasChanged, wasAutosaveDirty);
        showError(error);
        return false;
    }
    project_->setChanged(true);
    project_->reload();
    // Ids are handed out again smallest first: a removed object's id would select the next new object.
    forgetRemovedShape(remembered);
    forgetRemovedShape(selectedItem_);
    registerStep(before, std::string(name));
    // The next edit's undo step and the windows' copies of this state: a large tree is serialised meanwhile.
    if (serialiseElsewhere()) documentBytesLater();
    // A program or preview that the change itself produced does not outlive it either.
    generated_.reset();
    notify(SessionEvent::camInvalidated);
    notify(SessionEvent::edited);
    update();
    if (reselect && (remembered.operation || remembered.shapeID)) reselect(remembered);
    return true;
}

void DocumentSession::forgetRemovedShape(SessionSelection& selection) const {
    if (selection.shapeID && !project_->shape(*selection.shapeID)) selection.shapeID.reset();
}

void DocumentSession::rollBack(const std::string& before, bool wasChanged, bool wasAutosaveDirty) {
    // The tree row's nodes belong to the document the restore frees: nothing may read them afterwards.
    selectedItem_ = {};
    // The snapshot is our own serialisation: read back without the file size limit, so a change that made
    // the document too large for a file is still undone. Should it not read back, the document would stay
    // as the change left it; no edit may go on from there.
    bool restored = false;
    try {
        project_->restoreSnapshot(before);
        restored = true;
    } catch (...) {
        // judged by the assertion below
    }
    QV_ASSERT(restored && "the document before a refused edit reads back from its snapshot");
    project_->setChanged(wasChanged);
    project_->autosaveDirty = wasAutosaveDirty;
    try {
        const RaisedFlag rolling(rollingBack_);
        notify(SessionEvent::replaced);
    } catch (const std::exception&) {
        // The document is whole again; a window that fails to follow it does not keep the refusal from being
        // shown.
    }
    try {
        update();
    } catch (const std::exception&) {
        // as above
    }
}

void DocumentSession::restore(const Snapshot& snapshot, const std::string& name) {
    if (!project_) return;
    notify(SessionEvent::beforeEdit);
    invalidateCAM(true);
    const std::shared_ptr<const std::string> current = documentBytes();
    rememberIfSaved(*current);
    // The swap frees the nodes the tree row points to.
    selectedItem_ = {};
    bool saved = false;
    try {
        std::string bytes = snapshot.bytes();
        const Fingerprint print = fingerprint(bytes);
        saved = std::find(savedStates_.begin(), savedStates_.end(), print) != savedStates_.end();
        project_->restoreSnapshot(std::move(bytes));
    } catch (const std::exception& error) {
        showError(error);
        return;
    }
    // Back at the saved state the document has no unsaved changes; any other step has them.
    project_->setChanged(!saved);
    registerStep(current, name);
    if (serialiseElsewhere()) documentBytesLater();
    {
        const RaisedFlag stepping(steppingHistory_);
        notify(SessionEvent::replaced);
    }
    update();
}

void DocumentSession::undo() {
    notify(SessionEvent::commitEdits);
    history_.undo([this](const UndoHistory::Step& step) { restore(step.snapshot, step.name); });
}

void DocumentSession::redo() {
    notify(SessionEvent::commitEdits);
    history_.redo([this](const UndoHistory::Step& step) { restore(step.snapshot, step.name); });
}

void DocumentSession::invalidateCAM(bool resetRegions) {
    if (resetRegions) overlapDecisions_.clear();
    ++documentRevision_;
    if (camCancellation_) camCancellation_->cancel();
    camCancellation_.reset();
    generated_.reset();
    notify(SessionEvent::camInvalidated);
}

void DocumentSession::showError(const std::exception& error) { showError(std::string(error.what()), namesOf(error)); }

void DocumentSession::showError(const std::string& message, std::vector<std::string> names) {
    services_.alerts.run({AlertStyle::warning, "Nie można wykonać operacji", message, {"Rozumiem"}, std::move(names)});
}

bool DocumentSession::openLink(const std::string& url, const std::string& shown) {
    if (services_.links.open(url)) return true;
    showError(Loc::t("Nie można otworzyć: ") + shown);
    return false;
}

std::optional<std::vector<std::string>> DocumentSession::prompt(
    const std::string& title, const std::string& message,
    const std::vector<std::pair<std::string, std::string>>& fields) {
    std::vector<UnitKind> kinds;
    std::vector<FormField> shown;
    for (const auto& [label, text] : fields) {
        const UnitKind kind = DisplayUnits::kindOfLabel(label);
        kinds.push_back(kind);
        shown.push_back({DisplayUnits::label(label), DisplayUnits::show(text, kind)});
    }
    std::optional<std::vector<std::string>> answers = services_.form.run({title, message, shown});
    if (!answers) return std::nullopt;
    const size_t given = answers->size();
    // A field left as shown returns its own default: read back from the rounded display-unit text it
    // would come back slightly off (170 mm shown as 6,6929 in reads 169.99966 mm) and count as changed.
    for (size_t i = 0; i < given && i < kinds.size(); ++i)
        (*answers)[i] = (*answers)[i] == shown[i].text ? fields[i].second
                                                       : DisplayUnits::toMillimetres((*answers)[i], kinds[i]);
    // Callers read one answer per field: a shorter list is completed with the fields' own default texts
    // (already in millimetres, so nothing is lost to the rounding of the shown value).
    for (size_t i = given; i < fields.size(); ++i) answers->push_back(fields[i].second);
    return answers;
}

std::string DocumentSession::windowTitle() const {
    if (!project_) return "Quorvane";
    std::string name;
    if (project_->url) name = project_->url->filename().string();
    else name = attr(project_->root(), "Name").value_or("Nowy projekt");
    return name + windowTitleSuffix;
}

std::string DocumentSession::statusLine() const {
    if (!project_) return "";
    std::string units = "mm";
    if (!project_->isMillimeters()) units = attr(project_->root(), "units").value_or("");
    return Loc::counted("{%@ obiekt|%@ obiekty|%@ obiektów|%@ obiektu}", {std::to_string(project_->shapes().size())}) + "  ·  " +
           Loc::counted("{%@ operacja|%@ operacje|%@ operacji|%@ operacji}", {std::to_string(project_->operations().size())}) + "  ·  " +
           (project_->changed() ? "Niezapisane zmiany" : "Zapisano / oryginał") + "  ·  " + units +
           "  ·  CAM: " + camSourceLabel_;
}

void DocumentSession::update() {
    if (!project_) return;
    status_ = statusLine();
    statusKey_.clear();
    statusValues_.clear();
    notify(SessionEvent::updated);
}

void DocumentSession::setStatus(std::string text) {
    status_ = std::move(text);
    statusKey_.clear();
    statusValues_.clear();
    notify(SessionEvent::updated);
}

void DocumentSession::setStatus(std::string key, std::vector<StatusValue> values) {
    // The Polish line as the key reads with its values, each plural block in the form of its count.
    status_ = Loc::counted(key, values);
    statusKey_ = std::move(key);
    statusValues_ = std::move(values);
    notify(SessionEvent::updated);
}

std::string DocumentSession::shownStatus() const {
    return statusKey_.empty() ? Loc::t(status_) : Loc::shown(statusKey_, statusValues_);
}

}  // namespace qv
