// The edit session of the desktop program: the open project, the single edit path with snapshot undo,
// the document commands (load, save, new, export, conversion), the input form and the title and status
// texts. No Qt: the main window turns menu actions into calls and listens to the session's events.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/AutosaveScheduler.h"
#include "app/ModelImport.h"
#include "app/PendingBytes.h"
#include "app/SessionOptions.h"
#include "app/SnapshotHistory.h"
#include "cam/NCProgram.h"
#include "cam/RegionRules.h"
#include "document/DisplayUnit.h"
#include "document/Project.h"
#include "interchange/DXFImport.h"
#include "platform/CAMCancellation.h"
#include "platform/Loc.h"
#include "platform/PlatformServices.h"
#include "platform/WorkerPool.h"
#include "tools/CAMRunContext.h"
#include "tools/CAMStyleEnvironment.h"
#include "tools/CAMStyleResolution.h"

namespace qv {

class Settings;

// What the project tree had selected when an edit started: the operation's element and the shape's id.
struct SessionSelection {
    const xmlNode* operation = nullptr;
    std::optional<std::string> shapeID;
    const xmlNode* layer = nullptr;  // the layer element of a layer row
};

// What a CAM run's programs are for: shown in the NC preview to be saved (the default; `export` is a C++
// keyword), the stock simulation, or only the toolpaths on the canvas.
enum class CAMPurpose { export_, simulate, toolpaths };

// Moments the window, the canvas, the tree and the CAM windows react to.
enum class SessionEvent {
    beforeEdit,      // an edit is about to run and the canvas is not applying it: cancel half-done gestures
    replaced,        // the open project is another object (load, new, undo, redo, rollback)
    edited,          // an edit was kept: rebuild the tree and inspector
    camInvalidated,  // every CAM result is void: close the NC preview and the progress sheet, drop the toolpath
    updated,         // title, edited mark and status line changed
    commitEdits,     // end the editing of any text field so its value reaches the document first
    busyStarted,     // a long read or write starts (show the wait cursor)
    busyEnded,
    loadingChanged,  // a background load started or ended (show or hide the progress line)
    rescaled,        // the whole drawing changed its scale (converted to millimetres): frame it again
    displayUnit,     // the display unit changed: every open window relabels and reconverts the lengths it shows
};

// A project or drawing read from a file and checked, not yet the open document.
struct LoadedDocument {
    std::unique_ptr<Project> project;
    std::optional<DXFImportReport> dxfReport;
    // An STL file opened as a document: read and parsed before anything is replaced, imported into the
    // blank project once it is the open one.
    std::shared_ptr<const STLSource> stl;
};

// How a background load ended.
enum class LoadOutcome {
    loaded,      // the file is the open document
    failed,      // the error was shown; the document open before is unchanged
    cancelled,   // the user cancelled it, or kept the changes made meanwhile; nothing changed
    superseded,  // another load started meanwhile; nothing changed
};

// The document launch opens first: a file named on the command line or handed over by the system, else
// the last project used; a named file that is not a project or drawing is refused with a message.
struct LaunchPlan {
    std::vector<std::filesystem::path> candidates;  // tried in order until one opens
    std::optional<std::string> refusal;
};

class DocumentSession {
public:
    inline static const std::string initialCamSourceLabel = "Quorvane (plik + biblioteka)";
    inline static const std::string windowTitleSuffix = " — Quorvane 0.5";

    explicit DocumentSession(PlatformServices services, SessionOptions options = {});
    DocumentSession(PlatformServices services, Settings& settings, SessionOptions options = {});
    // Waits for a background load still reading; its result is dropped.
    ~DocumentSession();
    DocumentSession(const DocumentSession&) = delete;
    DocumentSession& operator=(const DocumentSession&) = delete;

    PlatformServices& services() { return services_; }
    Settings& settings() { return settings_; }
    const SessionOptions& options() const { return options_; }

    // ---- The document.
    Project* project() { return project_.get(); }
    const Project* project() const { return project_.get(); }
    // Makes the project the open one (no history change, no reset): the tree selection, whose nodes point
    // into the old document, is cleared; the caller resets the rest of what belongs to the old document.
    void setProject(std::unique_ptr<Project> project);

    // ---- The edit path.

    // Runs the change on the open project, then link propagation, as one undoable step named `name`.
    // True when the change was kept. A change or propagation that throws leaves the document
    // byte-identical with its changed mark as before, registers no step and shows the error once.
    // Without an open project nothing runs (false).
    // The document's bytes before the change are documentBytes() (no serialisation when some reader of
    // this state already took them), kept plain as the undo step and compressed on a worker meanwhile.
    bool mutate(std::string_view name, const std::function<void(Project&)>& change);
    // The open project's data() as shared bytes, serialised at most once per state of its tree
    // (Project::treeVersion, and Project::dataIsTree: the tree's bytes or the bytes it was read from): the
    // edit path's undo step, edit trials, CAM runs, dialogs, scripts and the canvas's preparation all read
    // the same copy, on any thread, so a large document is serialised once after each edit, never once per
    // reader. Waits for them while documentBytesLater is making them. Null without a project.
    std::shared_ptr<const std::string> documentBytes();
    // The same bytes for a reader on another thread: a large tree (serialisedElsewhereFrom) is serialised on
    // the session's worker (Project::serialiseTreeLater), so this thread neither makes nor waits for them; the
    // tree changes only once they are made (the edit path, undo and redo wait for them). Every edit, undo and
    // redo of a large document starts them for the state it brings. Invalid without a project.
    PendingBytes documentBytesLater();
    // The tree as it stands serialised in the same way, off this thread when large, for a reader that needs
    // the tree even while data() is still the bytes a CamBam file was read from; made for each call.
    PendingBytes treeBytesLater();
    // The open project's Project::fileData in the format for a reader on another thread, made and checked on
    // the session's worker as documentBytesLater's bytes are (the tree changes only once they are made); a
    // refusal (UnopenableProjectError) reaches get(). Invalid without a project.
    PendingBytes fileDataLater(ProjectFormat format);
    // Whether the open project is large enough for its serialisations to be made on the worker.
    bool serialisesElsewhere() const { return project_ && serialiseElsewhere(); }
    // Serialised on the worker from this many bytes on (the size of the document's last bytes, or of those
    // it was read from): about as long as a frame to serialise here.
    static constexpr size_t serialisedElsewhereFrom = size_t{1} << 20;
    // One step of the history: the snapshot swapped in, the opposite step registered.
    void restore(const Snapshot& snapshot, const std::string& name);
    void undo();
    void redo();
    // The user event that the following edits belong to; its edits are undone together.
    void beginUserEvent() { history_.beginEvent(); }
    void endUserEvent() { history_.endEvent(); }

    // Voids every CAM result: overlap answers (with resetRegions), revision, running computation, the
    // last program; the listeners close the preview and clear the canvas toolpath.
    void invalidateCAM(bool resetRegions = true);

    // The error alert "Nie można wykonać operacji" with the error's text and the button "Rozumiem".
    void showError(const std::exception& error);
    // The names are those from the document or the user that the message holds, shown as stored.
    void showError(const std::string& message, std::vector<std::string> names = {});
    // Asks the desktop to open the link (a web address, a file or a folder URL); when no program opens it,
    // the error alert says "Nie można otworzyć: " and names what was asked for (`shown`: the address or the
    // file's path). True when it opened.
    bool openLink(const std::string& url, const std::string& shown);

    // ---- The input form.
    // Length and feed fields are shown in the display unit and answered in millimetres. A shorter answer
    // list is completed with the fields' defaults. None when cancelled.
    std::optional<std::vector<std::string>> prompt(const std::string& title, const std::string& message,
                                                   const std::vector<std::pair<std::string, std::string>>& fields);

    // ---- Title and status.
    // The title for the open document; "Quorvane" without one.
    std::string windowTitle() const;
    // The status line built from the open document (empty without one).
    std::string statusLine() const;
    // Recomputes the status line and tells the window.
    void update();
    // The status line in Polish, with the values of a template put in as given.
    const std::string& status() const { return status_; }
    // The status line in the interface language: a template's names as stored, its other values translated.
    std::string shownStatus() const;
    // A one-line report that stays until the next update().
    void setStatus(std::string text);
    // A value of a status template: a name from the document or the user is shown as stored in every
    // language; any other value is an interface text.
    using StatusValue = Loc::Value;
    // The same for a template ("%@" for each value) whose names must never be looked up in the tables.
    void setStatus(std::string key, std::vector<StatusValue> values);

    // ---- Document commands.
    // Makes the file the open document; throws before anything changes when it cannot be read.
    void load(const std::filesystem::path& file);
    // Reads, checks and prepares a file (the program's own project, CamBam, or DXF into a blank project) on
    // any thread, then runs `prepare` on the result (what windows derive from it, kept with keepDerived).
    // Throws when the file cannot be opened; touches no session.
    static LoadedDocument readDocument(const std::filesystem::path& file,
                                       const std::function<void(Project&)>& prepare = {});
    // Opens the file the way load() does, read on a worker: the open document stays untouched until the
    // result is back on the main thread. A load already running is superseded. `done` hears how it ended
    // (after the error alert of a failed load). With background loading off it is load() at once.
    void open(const std::filesystem::path& file, std::function<void(LoadOutcome)> done = {});
    // Background loads for open(), launch() and the open commands; off by default (tests and headless runs).
    void setBackgroundLoading(bool on) { backgroundLoading_ = on; }
    // Run on the loading worker with every loaded project before it is handed over: windows prepare
    // their drawing data there. Set once, before any load; it must not touch the session.
    std::function<void(Project&)> prepareLoaded;
    // Shows a 3D model the user has just imported (the canvas fitted, the 3D machining window on it);
    // set by the window, absent headless.
    std::function<void(std::int64_t)> showModel3D;
    // Imports an STL file opened as a document into its blank project (the window builds the grid on a
    // worker); absent, importSTL runs on the spot.
    std::function<void(std::shared_ptr<const STLSource>)> importOpenedSTL;
    // The background load that is running: the file and whether it may be cancelled (DXF imports).
    struct Loading {
        std::filesystem::path file;
        bool cancellable = false;
    };
    const std::optional<Loading>& loading() const { return loading_; }
    // The text of the progress line while a background load runs.
    std::string loadingText() const;
    // Cancels the running import: the open document stays as it was; its result is dropped when it comes.
    void cancelLoad();
    // A command's work on a worker (a drawing imported into the open project) shows the progress line of
    // a cancellable load of the file; `cancel` runs when the user cancels it, a load starts or another
    // document becomes the open one. A task or load already shown is cancelled first.
    void startBackgroundTask(std::filesystem::path file, std::function<void()> cancel);
    // The task's progress line ends (it finished or was dropped); nothing when no task is shown.
    void endBackgroundTask();
    // Writes the own format (asking for a file unless the project already has a .qvx file and forceAs is
    // false); true when written. Failures are shown.
    bool saveProject(bool forceAs);
    // True when the open document may be discarded: nothing to lose, saved, or discarded by the user.
    bool confirmDiscard();
    void newProject();
    void openProject();
    void exportCamBamFile();
    void setMillimeters();
    // After opening a drawing in other units: asks once whether to convert it.
    void offerMillimetres();

    // ---- Launch and quit.
    // The one-time copy of the former product's settings; returns whether it ran.
    static bool migrateSettings(Settings& current, Settings& former);
    // The message of a settings file that did not read (once), the migration, then the output options
    // read from the settings ("nc.arcs").
    void prepareLaunch(Settings& former);
    // The documents launch tries: the pending path (consumed), else the first argument that is a .qvx,
    // .cb or .dxf file; then the last project used when it still exists. Options (starting with "-")
    // are skipped; another named file is refused with a message.
    LaunchPlan launchPlan(const std::vector<std::string>& arguments);
    // Steps after the window exists: recovery is the autosave's; then the launch plan, each file tried in
    // turn (a failure shown, then the next), else a blank project. Loads in the background when set.
    void launch(const std::vector<std::string>& arguments);
    // Files the system hands over; before the window exists the first is remembered for launch().
    void openFiles(const std::vector<std::string>& paths, bool windowExists);
    bool windowShouldClose();
    bool applicationShouldTerminate();

    // ---- Display unit.
    // Lengths and feeds are shown and typed in the unit from now on (stored values never change); every
    // window that shows them hears it through SessionEvent::displayUnit.
    void setDisplayUnit(DisplayUnit unit);

    // ---- Listeners.
    // Ends the editing of any text field so its value reaches the document first.
    void commitEdits() { notify(SessionEvent::commitEdits); }
    void listen(SessionEvent event, std::function<void()> listener);
    std::function<void(const SessionSelection&)> reselect;

    // ---- The undo history.
    const UndoHistory& history() const { return history_; }
    // Plain snapshots trade memory for speed (comparisons, measurements); compressed by default.
    void setSnapshotCompression(bool compress) { compressSnapshots_ = compress; }
    bool snapshotCompression() const { return compressSnapshots_; }
    // The bound on the stored bytes of the whole history (UndoHistory::defaultLimitBytes by default).
    void setHistoryLimit(size_t bytes) { history_.limitBytes = bytes; }
    // Tests and measurements: waits until the history's snapshots queued for compression are compressed,
    // and swaps them in.
    void waitForSnapshots();

    // ---- Edits committed from the canvas.
    // Between begin and end the edits come from a canvas command: no beforeEdit, so the drafting tool and
    // its gesture stay. Pairs nest.
    void beginCanvasCommand() { ++canvasCommandDepth_; }
    void endCanvasCommand();
    bool applyingCanvasCommand() const { return canvasCommandDepth_ > 0; }
    // True while a refused edit's rollback announces `replaced`: the document is byte for byte the one
    // before the edit (same objects, ids and row order), only its nodes are new, so a selection held by
    // ids or places stays.
    bool rollingBack() const { return rollingBack_; }
    // True while undo or redo announces `replaced`: the same document at another step of its history,
    // read back from bytes, so its nodes are new but its layers and parts keep their places and names.
    bool steppingHistory() const { return steppingHistory_; }

    // ---- The project tree's selected row, which a kept edit selects again.
    const SessionSelection& selectedItem() const { return selectedItem_; }
    // Its nodes must belong to the open project.
    void selectTreeItem(SessionSelection selection) { selectedItem_ = std::move(selection); }
    void clearTreeSelection() { selectedItem_ = {}; }

    // ---- CAM state; every invalidation voids it.
    // Renewed by every invalidation: results computed for an older revision are stale.
    std::uint64_t documentRevision() const { return documentRevision_; }
    // The last program a CAM run produced for the current revision.
    const std::optional<NCProgram>& generated() const { return generated_; }
    // The token of the running computation; none when nothing runs.
    const std::shared_ptr<CAMCancellation>& camCancellation() const { return camCancellation_; }
    // A fresh token for a computation that starts now; the one it supersedes is cancelled.
    std::shared_ptr<CAMCancellation> startCAMRun();
    // Keeps the program of the run with this token (compared by identity) as the last program; false, and
    // nothing kept, when another run or an invalidation superseded it meanwhile.
    bool finishCAMRun(const std::shared_ptr<CAMCancellation>& token, NCProgram program);
    // Ends the run with this token (compared by identity) when it is still the current one: the token is
    // cleared, so a new run may start. False, and nothing changes, when it was superseded.
    bool endCAMRun(const std::shared_ptr<CAMCancellation>& token);
    // The last program of the current revision, read by the NC preview's save command.
    void setGenerated(NCProgram program) { generated_ = std::move(program); }
    // What the next run's programs are for; a run takes it when it starts.
    CAMPurpose camPurpose() const { return camPurpose_; }
    void setCamPurpose(CAMPurpose purpose) { camPurpose_ = purpose; }
    CAMDefaultPolicy camPolicy() const { return camPolicy_; }
    // What the status line names as the source of the CAM values.
    const std::string& camSourceLabel() const { return camSourceLabel_; }
    // Where CAM values come from and its name in the status line; a new document resets both.
    void setCamSource(CAMDefaultPolicy policy, std::string label);
    // The user's answers for pockets with overlapping contours, by the operation's element (identity). An
    // edit clears them before any element can be freed, so a key never names a reused node.
    const std::map<const xmlNode*, CAMOverlapPolicy>& overlapDecisions() const { return overlapDecisions_; }
    void decideOverlap(const xmlNode* operation, CAMOverlapPolicy policy) { overlapDecisions_[operation] = policy; }
    // The NC output options read from the settings at launch.
    const NCOutputOptions& ncOptions() const { return ncOptions_; }
    void setNcOptions(NCOutputOptions options) { ncOptions_ = options; }
    // The imported CAM styles the values fall back to; kept across documents. Read and imported on the
    // main thread; a run takes its own snapshot().
    const CAMStyleEnvironment& camEnvironment() const { return camEnvironment_; }
    CAMStyleEnvironment& camEnvironment() { return camEnvironment_; }

    // ---- Launch state.
    // The file handed over before the window existed, opened by launch().
    const std::optional<std::string>& pendingOpenPath() const { return pendingOpenPath_; }
    // The unsaved-changes question was answered for closing: quitting does not ask it again.
    bool closeConfirmed() const { return closeConfirmed_; }
    // For a caller that asked the question itself (confirmDiscard) and now quits.
    void confirmClose() { closeConfirmed_ = true; }
    // Files below this folder (the program's own resources) are never remembered as the last document.
    const std::optional<std::filesystem::path>& programFolder() const { return programFolder_; }
    void setProgramFolder(std::filesystem::path folder) { programFolder_ = std::move(folder); }

    // The background copy of unsaved work and its recovery.
    AutosaveScheduler& autosave() { return autosave_; }

private:
    friend class AutosaveScheduler;
    void notify(SessionEvent event);
    // Registers the undo step of the bytes: plain, and compressed when compression is on; here below
    // compressedHere bytes (zlib's fastest level takes about a millisecond for them, less than a hand-over
    // costs), else on the worker.
    void registerStep(std::shared_ptr<const std::string> bytes, std::string name);
    static constexpr size_t compressedHere = size_t{256} << 10;
    // Drops the selection's object when the open project no longer has an object with its id.
    void forgetRemovedShape(SessionSelection& selection) const;
    // Clears what belonged to the previous document after a new one became the open project.
    void resetForNewDocument();
    // The saved state: the bytes of a snapshot taken while the document had no unsaved changes are
    // remembered by their size and hash, so a step of the history that brings those bytes back clears the
    // changed mark and a step away from them sets it. Forgotten when another document opens or a save
    // makes another state the saved one.
    using Fingerprint = std::pair<size_t, size_t>;
    static Fingerprint fingerprint(std::string_view bytes);
    void rememberIfSaved(std::string_view bytes);
    // Puts back the document from before a refused change, with its changed and autosave marks; the tree
    // selection is cleared first. A snapshot that does not read back is a broken invariant (QV_ASSERT).
    void rollBack(const std::string& before, bool wasChanged, bool wasAutosaveDirty);
    // Opens the first file that loads (each failure shown), else a blank project when none is open.
    void openFirstOf(std::vector<std::filesystem::path> files);
    void openBlankAtLaunch();
    // Steps 5 on of a load: the read document becomes the open one. Nothing fails here.
    void adopt(LoadedDocument document, const std::filesystem::path& file);
    // The result of a background load back on the main thread.
    void finishLoad(const std::shared_ptr<CAMCancellation>& token, std::optional<LoadedDocument> document,
                    const std::string& error);
    void endLoading(LoadOutcome outcome);
    // Hides the running task's progress line and runs its cancel.
    void dropBackgroundTask();

    PlatformServices services_;
    Settings& settings_;
    const SessionOptions options_;
    std::unique_ptr<Project> project_;
    UndoHistory history_;
    bool compressSnapshots_ = true;
    int canvasCommandDepth_ = 0;
    bool rollingBack_ = false;
    bool steppingHistory_ = false;
    // Its nodes point into project_: cleared before the document they belong to is freed or replaced.
    SessionSelection selectedItem_;
    std::uint64_t documentRevision_ = 1;
    std::optional<NCProgram> generated_;
    std::shared_ptr<CAMCancellation> camCancellation_;
    CAMDefaultPolicy camPolicy_ = CAMDefaultPolicy::useDrawingCache;
    std::string camSourceLabel_ = initialCamSourceLabel;
    std::map<const xmlNode*, CAMOverlapPolicy> overlapDecisions_;
    CAMPurpose camPurpose_ = CAMPurpose::export_;
    NCOutputOptions ncOptions_;
    CAMStyleEnvironment camEnvironment_;
    std::optional<std::string> pendingOpenPath_;
    bool closeConfirmed_ = false;
    std::optional<std::filesystem::path> programFolder_;
    bool backgroundLoading_ = false;
    std::optional<Loading> loading_;
    // The running background load's token (compared by identity), its caller and the revision it started at.
    std::shared_ptr<CAMCancellation> loadToken_;
    std::function<void(LoadOutcome)> loadDone_;
    std::uint64_t loadStartRevision_ = 0;
    // The cancel of the command task that shows the progress line; empty when none does.
    std::function<void()> taskCancel_;
    std::string status_;
    // The template and values of a status set from them; an empty key for a plain text.
    std::string statusKey_;
    std::vector<StatusValue> statusValues_;
    // Fingerprints of the saved state's snapshot bytes (one, or two when its serialisation changed form).
    std::vector<Fingerprint> savedStates_;
    std::map<SessionEvent, std::vector<std::function<void()>>> listeners_;
    // Work queued for later holds this weakly: it does nothing once the session is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    // The loading worker; its jobs touch no session member, their results come back through the main thread.
    std::unique_ptr<WorkerPool> loader_;
    // documentBytes() and the state of the tree they were taken from.
    struct BytesKey {
        const Project* project = nullptr;
        std::uint64_t treeVersion = 0;
        bool dataIsTree = false;  // Project::dataIsTree: else the bytes are the original ones
        friend bool operator==(const BytesKey&, const BytesKey&) = default;
    };
    BytesKey bytesKey() const;
    // Whether the open project's bytes are large enough to be serialised on the worker.
    bool serialiseElsewhere() const;
    // The open project's tree serialised on the worker.
    PendingBytes serialiseOnWorker();
    // Runs `make` on the worker; its bytes, or its failure, reach the readers of the result. A job dropped
    // unrun breaks its promise, so the waiting reader hears a failure.
    PendingBytes onSerialiser(std::function<std::string()> make);
    std::shared_ptr<const std::string> bytes_;
    BytesKey bytesKey_;
    // The bytes being serialised on the worker, and their state; invalid when none are.
    PendingBytes pending_;
    BytesKey pendingKey_;
    // The worker that serialises large documents; its jobs read only the tree they were given, which waits
    // for them before it changes.
    std::unique_ptr<WorkerPool> serialiser_;
    // The worker that compresses undo steps; its jobs touch only their SnapshotCompression.
    std::unique_ptr<WorkerPool> compressor_;
    // Last: its destructor finishes the queued writes while the session is still whole.
    AutosaveScheduler autosave_{*this};
};

}  // namespace qv
