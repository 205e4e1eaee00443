// The canvas's per-revision preparation on a worker.
#include "canvas/CanvasPreparation.h"

#include <exception>
#include <utility>

#include "document/Project.h"
#include "platform/MainThread.h"
#include "platform/WorkerPool.h"

namespace qv {

CanvasPreparation::CanvasPreparation(MainThread& mainThread) : mainThread_(mainThread) {}

// The pool goes first: its destructor finishes the job under way, whose result then finds itself overtaken.
CanvasPreparation::~CanvasPreparation() {
    ++*latest_;
    pool_.reset();
}

bool CanvasPreparation::asked(const void* document, std::uint64_t revision) const {
    return *latest_ > 0 && document_ == document && revision_ == revision;
}

void CanvasPreparation::prepare(const void* document, std::uint64_t revision, PendingBytes bytes,
                                std::set<std::string, std::less<>> handleIDs, Ready ready) {
    QV_ASSERT(bytes.valid() && ready);
    document_ = document;
    revision_ = revision;
    const std::uint64_t number = ++*latest_;
    if (!pool_) pool_ = std::make_unique<WorkerPool>(1);
    pool_->submit([number, latest = latest_, texts = texts_, bytes = std::move(bytes), ids = std::move(handleIDs),
                   revision, ready = std::move(ready), &mainThread = mainThread_] {
        if (*latest != number) return;
        std::shared_ptr<const LoadedCanvasData> data;
        try {
            // Read as the edit path reads its own snapshots: the program's serialisation, whatever its size.
            const std::shared_ptr<const std::string> read = bytes.get();
            if (!read || *latest != number) return;
            Project copy = Project::blank();
            copy.restoreSnapshot(*read);
            data = canvasData(copy, ids, texts.get());
        } catch (const std::exception&) {
            // Nothing to hand back: the canvas samples the drawing itself when it needs it.
            return;
        }
        if (*latest != number) return;
        mainThread.post([number, latest, revision, ready, data = std::move(data)] {
            if (*latest == number) ready(revision, data);
        });
    });
}

void CanvasPreparation::waitIdle() {
    if (pool_) pool_->waitIdle();
}

}  // namespace qv
