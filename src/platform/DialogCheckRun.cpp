// A dialog's long check on a worker, its outcome handed back on the main thread.
#include "platform/DialogCheckRun.h"

#include <utility>

#include "platform/CAMCancellation.h"
#include "platform/MainThread.h"
#include "platform/WorkerPool.h"

namespace qv {

DialogCheckRun::DialogCheckRun(WorkerPool& pool, MainThread& mainThread) : pool_(pool), mainThread_(mainThread) {}

DialogCheckRun::~DialogCheckRun() { cancel(); }

void DialogCheckRun::start(LongCheck check, std::function<void(Outcome)> done) {
    QV_ASSERT(!running() && check.run && done);
    token_ = std::make_shared<CAMCancellation>();
    pool_.submit([run = std::move(check.run), token = token_, done = std::move(done), &mainThread = mainThread_,
                  alive = std::weak_ptr<int>(alive_), this]() mutable {
        Outcome outcome;
        if (!token->isCancelled()) {
            try {
                run(*token);
            } catch (const CAMError& refusal) {
                outcome = refusal;
            } catch (const std::exception& error) {
                // A pool job must not throw; a failure that is no refusal is still told as what it is.
                outcome = CAMError(error.what());
            }
        }
        mainThread.post([outcome = std::move(outcome), token = std::move(token), done = std::move(done),
                         alive = std::move(alive), this] {
            // The runner is gone, or this check was cancelled or superseded: nobody waits for it.
            if (!alive.lock() || token != token_ || token->isCancelled()) return;
            token_.reset();
            done(outcome);
        });
    });
}

void DialogCheckRun::cancel() {
    if (!token_) return;
    token_->cancel();
    token_.reset();
}

}  // namespace qv
