// Model dialogs answered as the window runs them: the quick check in place, the long check on a worker.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/CAMError.h"
#include "platform/DialogCheckRun.h"
#include "platform/ModelDialogs.h"
#include "platform/WorkerPool.h"
#include "platform/headless/HeadlessDialogs.h"
#include "platform/headless/HeadlessMainThread.h"

namespace qv::test {

// Model dialogs as the window runs them: the quick check in place, the long check on a worker whose
// outcome comes back through the session's main-thread queue, drained as the window's event loop would.
// Each answer sets its fields and presses the apply button; `cancel` presses "Anuluj" while the check runs.
class WorkerDialogs final : public ModelDialogs {
public:
    struct Answer {
        ModelDialogAnswer fields;
        bool cancel = false;
    };
    std::deque<Answer> answers;
    HeadlessMainThread* mainThread = nullptr;
    // Runs while each long check is on the worker, before its outcome can arrive.
    std::function<void()> duringCheck;
    std::vector<std::string> refusals;
    std::vector<std::string> progress;  // the line each check showed

    bool run(DialogModel& model) override {
        QV_ASSERT(mainThread);
        DialogCheckRun checks(pool_, *mainThread);
        while (!answers.empty()) {
            const Answer answer = std::move(answers.front());
            answers.pop_front();
            std::optional<LongCheck> slow;
            try {
                for (const auto& [key, text] : answer.fields) setFieldText(model, key, text);
                model.check();
                slow = model.longCheck();
            } catch (const CAMError& error) {
                refusals.push_back(error.message());
                continue;
            }
            if (!slow) return true;
            progress.push_back(slow->progress);
            std::optional<DialogCheckRun::Outcome> arrived;
            checks.start(std::move(*slow), [&](DialogCheckRun::Outcome outcome) { arrived = std::move(outcome); });
            if (duringCheck) duringCheck();
            if (answer.cancel) checks.cancel();
            pool_.waitIdle();
            mainThread->drain();
            if (answer.cancel) {
                EXPECT_FALSE(arrived) << "a cancelled check's outcome arrived";
                return false;
            }
            EXPECT_TRUE(arrived) << "the check's outcome did not arrive";
            if (!arrived) return false;
            if (!*arrived) return true;
            refusals.push_back((*arrived)->message());
        }
        return false;
    }

private:
    WorkerPool pool_{1};
};

}  // namespace qv::test
