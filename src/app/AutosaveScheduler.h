// The session's side of autosave: a repeating timer that hands a copy of the changed project to the
// autosave store on one background thread, the removal of that copy, the offer at launch to bring back a
// copy a crash left behind, the interval dialog and the folder command.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/AutosaveStore.h"
#include "platform/Timers.h"

namespace qv {

class DocumentSession;
class Project;
class WorkerPool;

// What the user (or a scripted run) answered to the recovery offer.
enum class RecoveryAnswer { recover, discard, keep };

// "recover", "discard"; any other text keeps a copy.
RecoveryAnswer recoveryAnswer(std::string_view text);
// The local date and time as the recovery texts show them ("1 mar 2026, 10:15").
std::string recoveryDateText(std::chrono::sys_seconds date);
// The name a recovered project gets: the description's name without its extension ("plyta.qvx" → "plyta").
std::string recoveredProjectName(std::string_view name);
// Longest name and original path (in code points) the recovery question shows whole; longer ones lose
// their middle, so that a name up to the file system's limit keeps the question within the screen.
inline constexpr size_t recoveryNameLimit = 60;
inline constexpr size_t recoveryPathLimit = 100;
// The text when it has at most `limit` code points, else its first and last code points around "…", in
// all `limit` of them (the head gets the odd one). Never splits a UTF-8 sequence; limit is at least 2.
std::string elidedInMiddle(std::string_view text, size_t limit);

class AutosaveScheduler {
public:
    // Interval limits of the dialog, in seconds (0 switches autosave off).
    static constexpr double minimumInterval = 5;
    static constexpr double maximumInterval = 3600;

    explicit AutosaveScheduler(DocumentSession& session);
    // Finishes the queued writes and removals.
    ~AutosaveScheduler();
    AutosaveScheduler(const AutosaveScheduler&) = delete;
    AutosaveScheduler& operator=(const AutosaveScheduler&) = delete;

    // Autosave is off for the whole run (SessionOptions::autosaveOff): no timer, no copies, no removals and
    // no recovery offer, so the user's own pending copy is never touched.
    bool offForRun() const;
    // The store of the running program, resolved anew at each use.
    static AutosaveStore store() { return AutosaveStore::forRunningProgram(); }

    // (Re)starts the repeating timer at the stored interval; no timer for an interval of 0.
    void startAutosave();
    void stopAutosave();
    bool timerRunning() const { return timer_.has_value(); }

    // One tick: queues a copy of a changed project marked since the last copy, or removes the copy of a
    // project whose changes were dropped without a save.
    void autosaveNow();
    // Queues the removal of the copy behind every queued write.
    void clearAutosave();
    // Waits for every queued write and removal, then removes the copy.
    void clearAutosaveNow();
    // At launch: offers a pending copy back, unless the session's options carry the answer. True when the
    // copy is now the open project.
    bool offerCrashRecovery();
    // The interval dialog.
    void editAutosave();
    // Creates the folder and opens it in the file manager.
    void showAutosaveFolder();

    // Waits until every queued task has run (tests and quitting).
    void waitForQueue();
    // Writes and removals queued so far. A large project's copy, made on a worker, counts once its bytes
    // are made and would open again.
    std::uint64_t writesQueued() const { return writesQueued_; }
    std::uint64_t clearsQueued() const { return clearsQueued_; }

private:
    void submit(std::function<void()> task);
    // A large project's copy: its bytes are made and checked on the session's worker, then written on the
    // queue in turn; a refusal or failure reaches the status line from there.
    void copyLater(Project& project, AutosaveInfo info);
    // From the queue: the status line reports the failed copy, and while the same changed project is open
    // it stays marked, so the next tick tries again.
    void reportFailureLater(Project* project, std::string message);
    bool recover(const PendingAutosave& copy);

    DocumentSession& session_;
    Timers* timers_ = nullptr;  // the service that runs timer_
    std::optional<Timers::ID> timer_;
    std::unique_ptr<WorkerPool> queue_;  // one thread: tasks run in submission order
    std::atomic<std::uint64_t> writesQueued_{0};
    std::uint64_t clearsQueued_ = 0;
    // Work handed back to the main thread holds this weakly: it does nothing once the scheduler is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace qv
