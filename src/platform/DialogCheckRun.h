// A dialog's long check on a worker: started from the main thread, its outcome handed back there.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/CAMError.h"
#include "platform/DialogModel.h"

namespace qv {

class CAMCancellation;
class MainThread;
class WorkerPool;

// Runs one long check at a time on the pool and posts its outcome to the main thread. A cancelled check,
// or one whose runner is gone (the dialog closed), drops its outcome there: `done` is never called for it.
// Everything but the worker's part runs on the main thread.
class DialogCheckRun {
public:
    // None when the values passed, else the refusal.
    using Outcome = std::optional<CAMError>;

    // The pool and the hand-off outlive the runner; a worker still finishing a dropped check reads only
    // the check's own copies.
    DialogCheckRun(WorkerPool& pool, MainThread& mainThread);
    // Cancels the running check.
    ~DialogCheckRun();
    DialogCheckRun(const DialogCheckRun&) = delete;
    DialogCheckRun& operator=(const DialogCheckRun&) = delete;

    // Queues the check; `done` gets its outcome later on the main thread, never inside this call. A check
    // may not start while another runs.
    void start(LongCheck check, std::function<void(Outcome)> done);
    // The running check's outcome is dropped; its token is cancelled so it may stop early. Idempotent.
    void cancel();
    bool running() const { return token_ != nullptr; }

private:
    WorkerPool& pool_;
    MainThread& mainThread_;
    // The running check's token, compared by identity; none when no check runs.
    std::shared_ptr<CAMCancellation> token_;
    // Outcomes handed back hold this weakly: they do nothing once the runner is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace qv
