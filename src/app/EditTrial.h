// Edits whose check grows with the drawing: tried whole on a copy of the document, then made without it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/PendingBytes.h"
#include "platform/CAMError.h"
#include "platform/DialogModel.h"
#include "platform/TrialCheck.h"

namespace qv {

class CAMCancellation;
class DialogCheckRun;
class DocumentSession;
class Project;
class WorkerPool;

// An edit tried first, whole, on a copy of the open document read from its bytes: the work that grows with
// the drawing (the test generation of a new operation, the tool rings of holding tabs) runs there, on a
// worker or in place, and the edit is then made on the document itself without that work while the
// document is still the one tried. Nothing is stored before the trial passed. The trial's refusal is the
// edit's: it is shown as the edit path shows refusals, once the trial has ended.
class EditTrial {
public:
    // The edit, made three ways: on the copy with its work (TrialCheck with the trial's token), where it may
    // stop early once the token is cancelled (a cancelled trial is never committed); on the document tried
    // without that work (TrialCheck::alreadyPassed); and whole, with its work, as an ordinary edit
    // (TrialCheck{}). Throws CAMError to refuse.
    using Edit = std::function<void(Project& project, TrialCheck check)>;

    // What commit makes on a document changed since the trial: nothing, or the whole edit.
    enum class OnChanged { nothing, wholeEdit };

    // The open document's bytes (DocumentSession::documentBytesLater, awaited by the check) and identity,
    // taken on the main thread; without an open document the trial tries nothing and commits nothing.
    explicit EditTrial(DocumentSession& session);
    EditTrial(const EditTrial&) = delete;
    EditTrial& operator=(const EditTrial&) = delete;

    // The long check that tries the edit on a copy read from the bytes, showing `progress` while it runs;
    // one run per trial. The edit's refusal is kept for commit, not
    // thrown, so a dialog running the check closes as it does for values it takes, and the command shows
    // the refusal where it showed it before. Holds the trial.
    static LongCheck check(std::shared_ptr<EditTrial> trial, std::string progress, Edit edit);

    // The open document is still the one tried: the same project at the same revision.
    bool current(const DocumentSession& session) const;
    // On the main thread, once the check passed. On the document tried, the trial's refusal is shown as
    // the edit path shows refusals and nothing changes (false); else the edit without the work the trial did
    // (TrialCheck::alreadyPassed) is made as one undoable step named `name`, its undo step the trial's bytes
    // (true when kept). On a document changed since, the whole edit is made instead as an ordinary
    // edit on this thread when `changed` asks for it; else nothing is (false).
    bool commit(DocumentSession& session, std::string_view name, const Edit& edit,
                OnChanged changed = OnChanged::nothing);

private:
    const Project* project_ = nullptr;  // identity only
    std::uint64_t revision_ = 0;
    PendingBytes bytes_;
    // Written by the check, on a worker, before its outcome is handed back; read on the main thread after.
    bool tried_ = false;
    std::optional<CAMError> refusal_;
};

// A long check that an edit waits for without a dialog. With a sheet to show it runs on a worker: the window
// shows the check's line with "Anuluj" meanwhile, and the edit follows on the main thread once the check
// passed. Without one (headless runs, the command line, tests) it runs in place (checkInPlace) and the edit
// follows at once.
class EditCheck {
public:
    // What the window shows while a check runs on the worker; absent headless.
    struct View {
        std::function<void(const std::string& text)> showSheet;  // the progress sheet with "Anuluj"
        std::function<void()> hideSheet;
        // Runs `then` once the sheet shown last has painted (absent: at once).
        std::function<void(std::function<void()> then)> whenPainted = {};
        // Runs the check's outcome now, or, while the sheet's "Anuluj" is being pressed, once the press has
        // ended (absent: at once); an outcome that waited does nothing once the check was cancelled.
        std::function<void(std::function<void()> outcome)> deliver = {};
    };

    // The session outlives the checks.
    explicit EditCheck(DocumentSession& session);
    // A running check is dropped; a worker still finishing it reads only the check's own copies.
    ~EditCheck();
    EditCheck(const EditCheck&) = delete;
    EditCheck& operator=(const EditCheck&) = delete;

    View view;

    // Runs the check, then `passed` on the main thread, unless the check was cancelled (the sheet's
    // "Anuluj", cancel()) or the document changed meanwhile: any edit, undo, redo or other document drops
    // the check, as it drops a CAM run; a cancel being pressed on the sheet as the outcome arrives is waited
    // for (View::deliver). A check still running is dropped first. A refusal the check throws is shown as
    // the edit path shows refusals. On a worker, `passed` never runs inside this call, and the check starts
    // once the sheet has painted (View::whenPainted).
    void start(LongCheck check, std::function<void()> passed);
    // The commit of a tried edit (EditTrial::commit): true when the edit was kept.
    using Commit = std::function<bool()>;
    // Tries `edit` on a copy of the open document (EditTrial::check, showing `progress`; the copy is taken
    // when the check starts), then, once that
    // passed, hands `passed` on the main thread the commit that makes the edit on the document as one
    // undoable step named `name`, without the work tried; the document changed since makes nothing.
    // Nothing follows a trial refused, cancelled or overtaken, as with start.
    void tryEdit(std::string name, std::string progress, EditTrial::Edit edit,
                 std::function<void(const Commit& commit)> passed);
    // Drops the running check and hides its sheet; nothing without one.
    void cancel();
    bool running() const;

    // Tests: waits until the worker has nothing left to run (an outcome is then queued on the main thread).
    void waitForWorker();

private:
    void hideSheet();
    // start, with the check made when it starts.
    void startMade(std::string progress, std::function<LongCheck()> make, std::function<void()> passed);

    DocumentSession& session_;
    // One worker, made at the first check that runs on it; declared before the runner that uses it.
    std::unique_ptr<WorkerPool> pool_;
    std::unique_ptr<DialogCheckRun> run_;
    // The number of the latest check; a cancel moves it on, so an outcome that waited knows it was dropped.
    std::uint64_t checkNumber_ = 0;
    bool sheetShown_ = false;
    // The sheet shows and the check waits for it to paint.
    bool starting_ = false;
    // The session's listeners hold this weakly: they do nothing once the checks are gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The edit after its trial: committed from the trial (whole on a document changed since), or without one
// made whole as an ordinary edit. True when kept.
bool commitTried(DocumentSession& session, EditTrial* trial, std::string_view name, const EditTrial::Edit& edit);

// The trial a dialog makes of the values it confirms (its long check), kept for the edit made with the values
// the dialog returns: that edit leaves out the work tried when they are the values tried last.
template <class Values>
class DialogTrial {
public:
    // The session outlives the trial.
    explicit DialogTrial(DocumentSession& session) : session_(session) {}

    // The dialog's long check of `values`: `edit` with them tried on a copy of the open document, showing
    // `progress`. A later check replaces this one.
    LongCheck check(std::string progress, const Values& values, EditTrial::Edit edit) {
        trial_ = std::make_shared<EditTrial>(session_);
        tried_ = values;
        return EditTrial::check(trial_, std::move(progress), std::move(edit));
    }

    // `edit` with the values the dialog returned, as one undoable step named `name`: committed from the trial
    // when they are the values tried (EditTrial::commit, whole on a document changed since), else made whole
    // as an ordinary edit. True when kept.
    bool commit(std::string_view name, const Values& values, const EditTrial::Edit& edit) {
        return commitTried(session_, trial_ && tried_ == values ? trial_.get() : nullptr, name, edit);
    }

private:
    DocumentSession& session_;
    std::shared_ptr<EditTrial> trial_;
    std::optional<Values> tried_;
};

}  // namespace qv
