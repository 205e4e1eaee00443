// The edit session of the desktop program: the open project, the single edit path with snapshot undo,
// the document commands (load, save, new, export, conversion), the input form and the title and status
// texts. No Qt: the main window turns menu actions into calls and listens to the session's events.
#pragma once

#include <cstdint>
#include <deque>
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
#include "app/SnapshotHistory.h"
#include "cam/NCProgram.h"
#include "cam/RegionRules.h"
#include "document/Project.h"
#include "platform/CAMCancellation.h"
#include "platform/PlatformServices.h"
#include "tools/CAMRunContext.h"
#include "tools/CAMStyleResolution.h"

namespace qv {

class Settings;

// What the project tree had selected when an edit started: the operation's element and the shape's id.
struct SessionSelection {
    const xmlNode* operation = nullptr;
    std::optional<std::string> shapeID;
    const xmlNode* layer = nullptr;  // the layer element of a layer row
};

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
};

class DocumentSession {
public:
    inline static const std::string initialCamSourceLabel = "Quorvane (plik + biblioteka)";
    inline static const std::string windowTitleSuffix = " — Quorvane 0.5";

    explicit DocumentSession(PlatformServices services);
    DocumentSession(PlatformServices services, Settings& settings);
    DocumentSession(const DocumentSession&) = delete;
    DocumentSession& operator=(const DocumentSession&) = delete;

    PlatformServices& services() { return services_; }
    Settings& settings() { return settings_; }

    // ---- The document.
    Project* project() { return project_.get(); }
    const Project* project() const { return project_.get(); }
    // Makes the project the open one (no history change, no reset): the caller resets what belongs to
    // the old document.
    void setProject(std::unique_ptr<Project> project);

    // ---- The edit path.

    // Runs the change on the open project, then link propagation, as one undoable step named `name`.
    // True when the change was kept. A change or propagation that throws leaves the document
    // byte-identical with its changed mark as before, registers no step and shows the error once.
    // Without an open project nothing runs (false).
    bool mutate(std::string_view name, const std::function<void(Project&)>& change);
    // One step of the history: the snapshot swapped in, the opposite step registered.
    void restore(const Snapshot& snapshot, const std::string& name);
    void undo();
    void redo();
    // The user event that the following edits belong to; its edits are undone together.
    void beginUserEvent() { history.beginEvent(); }
    void endUserEvent() { history.endEvent(); }

    // Voids every CAM result: overlap answers (with resetRegions), revision, running computation, the
    // last program; the listeners close the preview and clear the canvas toolpath.
    void invalidateCAM(bool resetRegions = true);

    // The error alert "Nie można wykonać operacji" with the error's text and the button "Rozumiem".
    void showError(const std::exception& error);
    void showError(const std::string& message);

    // ---- The input form.
    // Length and feed fields are shown in the display unit and answered in millimetres; a queued entry of
    // testPromptAnswers answers without a form and logs one "PROMPT " line. None when cancelled.
    std::optional<std::vector<std::string>> prompt(const std::string& title, const std::string& message,
                                                   const std::vector<std::pair<std::string, std::string>>& fields);

    // ---- Title and status.
    // The title for the open document; "Quorvane" without one.
    std::string windowTitle() const;
    // The status line built from the open document (empty without one).
    std::string statusLine() const;
    // Recomputes the status line and tells the window.
    void update();
    const std::string& status() const { return status_; }
    // A one-line report that stays until the next update().
    void setStatus(std::string text);

    // ---- Document commands.
    // Makes the file the open document; throws before anything changes when it cannot be read.
    void load(const std::filesystem::path& file);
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
    // Migration, then the output options read from the settings ("nc.arcs").
    void prepareLaunch(Settings& former);
    // Steps after the window exists: recovery is the autosave's; then the pending path, the first
    // argument ending in ".cb", "lastDocumentPath", else a blank project.
    void launch(const std::vector<std::string>& arguments);
    // Files the system hands over; before the window exists the first is remembered for launch().
    void openFiles(const std::vector<std::string>& paths, bool windowExists);
    bool windowShouldClose();
    bool applicationShouldTerminate();

    // ---- Listeners.
    void listen(SessionEvent event, std::function<void()> listener);
    std::function<void(const SessionSelection&)> reselect;

    // ---- State.
    UndoHistory history;
    bool compressSnapshots = true;
    bool applyingCanvasCommand = false;
    SessionSelection selectedItem;
    std::deque<std::vector<std::string>> testPromptAnswers;
    std::vector<std::string> testLog;
    std::uint64_t documentRevision = 1;
    std::optional<NCProgram> generated;
    std::shared_ptr<CAMCancellation> camCancellation;
    CAMDefaultPolicy camPolicy = CAMDefaultPolicy::useDrawingCache;
    std::string camSourceLabel = initialCamSourceLabel;
    std::map<std::string, CAMOverlapPolicy> overlapDecisions;
    NCOutputOptions ncOptions;
    std::optional<std::string> pendingOpenPath;
    bool closeConfirmed = false;
    // Files below this folder (the program's own resources) are never remembered as the last document.
    std::optional<std::filesystem::path> programFolder;
    // The background copy of unsaved work and its recovery.
    AutosaveScheduler autosave{*this};

private:
    friend class AutosaveScheduler;
    void notify(SessionEvent event);
    // Clears what belonged to the previous document after a new one became the open project.
    void resetForNewDocument();
    // Opens the file at launch; a failure is shown and leaves no project open.
    void openAtLaunch(const std::filesystem::path& file);
    void openBlankAtLaunch();

    PlatformServices services_;
    Settings& settings_;
    std::unique_ptr<Project> project_;
    std::string status_;
    std::map<SessionEvent, std::vector<std::function<void()>>> listeners_;
    // Work queued for later holds this weakly: it does nothing once the session is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace qv
