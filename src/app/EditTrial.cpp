// Edits tried on a copy of the document on a worker, and the checks an edit waits for behind a sheet.
#include "app/EditTrial.h"

#include <exception>
#include <utility>

#include "app/DocumentSession.h"
#include "document/Project.h"
#include "platform/CAMCancellation.h"
#include "platform/DialogCheckRun.h"
#include "platform/WorkerPool.h"

namespace qv {

EditTrial::EditTrial(DocumentSession& session)
    : project_(session.project()), revision_(session.documentRevision()), bytes_(session.documentBytesLater()) {}

LongCheck EditTrial::check(std::shared_ptr<EditTrial> trial, std::string progress, Edit edit) {
    QV_ASSERT(trial && edit);
    return LongCheck{std::move(progress), [trial = std::move(trial), edit = std::move(edit)](const CAMCancellation& token) {
                         QV_ASSERT(!trial->tried_);
                         trial->tried_ = true;
                         if (!trial->project_) return;
                         try {
                             // Read as the edit path reads its own snapshots: the program's serialisation,
                             // whatever its size.
                             Project copy = Project::blank();
                             copy.restoreSnapshot(*trial->bytes_.get());
                             copy.setChanged(true);
                             edit(copy, TrialCheck{&token});
                         } catch (const CAMError& refusal) {
                             trial->refusal_ = refusal;
                             return;
                         } catch (const std::exception& error) {
                             trial->refusal_ = CAMError(error.what());
                             return;
                         }
                     }};
}

bool EditTrial::current(const DocumentSession& session) const {
    return project_ && session.project() == project_ && session.documentRevision() == revision_;
}

bool EditTrial::commit(DocumentSession& session, std::string_view name, const Edit& edit, OnChanged changed) {
    QV_ASSERT(tried_ && edit);
    if (!current(session))
        return changed == OnChanged::wholeEdit && session.mutate(name, [&](Project& project) { edit(project, {}); });
    if (refusal_) {
        session.showError(*refusal_);
        return false;
    }
    // The document is in the state tried: its bytes are the trial's, so the undo step costs nothing here.
    return session.mutate(name, [&](Project& project) { edit(project, TrialCheck::alreadyPassed()); });
}

bool commitTried(DocumentSession& session, EditTrial* trial, std::string_view name, const EditTrial::Edit& edit) {
    if (trial) return trial->commit(session, name, edit, EditTrial::OnChanged::wholeEdit);
    return session.mutate(name, [&](Project& project) { edit(project, {}); });
}

EditCheck::EditCheck(DocumentSession& session) : session_(session) {
    // Every edit, undo, redo and new document moves the revision on and voids what was checked.
    session_.listen(SessionEvent::camInvalidated, [this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.lock()) cancel();
    });
}

// The window's sheet may be gone already: only the check is dropped.
EditCheck::~EditCheck() {
    if (run_) run_->cancel();
}

void EditCheck::start(LongCheck check, std::function<void()> passed) {
    std::string progress = check.progress;
    startMade(std::move(progress), [check = std::move(check)] { return check; }, std::move(passed));
}

void EditCheck::startMade(std::string progress, std::function<LongCheck()> make, std::function<void()> passed) {
    QV_ASSERT(make && passed);
    cancel();
    if (!view.showSheet) {
        try {
            checkInPlace(make());
        } catch (const CAMError& refusal) {
            session_.showError(refusal);
            return;
        }
        passed();
        return;
    }
    if (!pool_) pool_ = std::make_unique<WorkerPool>(1);
    if (!run_) run_ = std::make_unique<DialogCheckRun>(*pool_, session_.services().mainThread);
    const std::uint64_t number = ++checkNumber_;
    // The sheet first, and the check once it has painted: a person sees what runs before the work starts.
    sheetShown_ = true;
    starting_ = true;
    view.showSheet(progress);
    auto begin = [this, number, alive = std::weak_ptr<int>(alive_), make = std::move(make), passed = std::move(passed)] {
        if (!alive.lock() || number != checkNumber_) return;
        starting_ = false;
        run_->start(make(), [this, number, passed](DialogCheckRun::Outcome outcome) {
            // A cancel being given on the sheet as the outcome arrives decides first: the outcome may wait.
            auto finish = [this, number, alive = std::weak_ptr<int>(alive_), passed, outcome = std::move(outcome)] {
                if (!alive.lock() || number != checkNumber_) return;
                hideSheet();
                if (outcome) {
                    session_.showError(*outcome);
                    return;
                }
                passed();
            };
            if (sheetShown_ && view.deliver) view.deliver(std::move(finish));
            else finish();
        });
    };
    if (view.whenPainted) view.whenPainted(std::move(begin));
    else begin();
}

void EditCheck::tryEdit(std::string name, std::string progress, EditTrial::Edit edit,
                        std::function<void(const Commit& commit)> passed) {
    QV_ASSERT(edit && passed);
    // The trial copies the document when the check starts, after the sheet painted.
    auto trial = std::make_shared<std::shared_ptr<EditTrial>>();
    auto make = [this, trial, progress, edit] {
        *trial = std::make_shared<EditTrial>(session_);
        return EditTrial::check(*trial, progress, edit);
    };
    startMade(std::move(progress), std::move(make),
              [this, trial, name = std::move(name), edit = std::move(edit), passed = std::move(passed)] {
                  passed([&] { return (*trial)->commit(session_, name, edit); });
              });
}

void EditCheck::cancel() {
    if (run_) run_->cancel();
    ++checkNumber_;
    starting_ = false;
    hideSheet();
}

bool EditCheck::running() const { return starting_ || (run_ && run_->running()); }

void EditCheck::waitForWorker() {
    if (pool_) pool_->waitIdle();
}

void EditCheck::hideSheet() {
    if (!std::exchange(sheetShown_, false)) return;
    if (view.hideSheet) view.hideSheet();
}

}  // namespace qv
