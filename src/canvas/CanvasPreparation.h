// What the canvas draws of a large drawing, prepared off the window's thread for each revision.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "app/PendingBytes.h"
#include "canvas/CanvasState.h"

namespace qv {

class MainThread;
class WorkerPool;

// Prepares a revision's LoadedCanvasData (sampled outlines, snap candidates and the vertex handles of the
// shapes asked for) on a worker of its own: the revision's bytes (DocumentSession::documentBytesLater) are
// awaited and read into a copy there, so the window's thread neither serialises, reads nor samples the drawing. The newest revision
// asked for wins: a preparation overtaken before it starts is skipped, and its result, or that of one
// overtaken while it ran, is never handed back. Results come back on the main thread; none once this object
// is gone (its worker finishes the preparation under way first). Main thread only.
class CanvasPreparation {
public:
    using Ready = std::function<void(std::uint64_t revision, std::shared_ptr<const LoadedCanvasData> data)>;

    explicit CanvasPreparation(MainThread& mainThread);
    ~CanvasPreparation();
    CanvasPreparation(const CanvasPreparation&) = delete;
    CanvasPreparation& operator=(const CanvasPreparation&) = delete;

    // Prepares the revision of the document (identity only) from its bytes, with the handles of `handleIDs`;
    // `ready` runs on the main thread with the result. Bytes that fail or do not read give nothing back.
    void prepare(const void* document, std::uint64_t revision, PendingBytes bytes,
                 std::set<std::string, std::less<>> handleIDs, Ready ready);
    // Whether this revision of the document is the one last asked for.
    bool asked(const void* document, std::uint64_t revision) const;
    // Tests and measurements: waits until the worker has nothing left to run (a result is then posted).
    void waitIdle();

private:
    MainThread& mainThread_;
    const void* document_ = nullptr;
    std::uint64_t revision_ = 0;
    // Numbers the requests; a job goes on only while its number is the newest.
    std::shared_ptr<std::atomic<std::uint64_t>> latest_ = std::make_shared<std::atomic<std::uint64_t>>(0);
    // Text outlines kept across revisions, used on the worker only.
    std::shared_ptr<CanvasTextCache> texts_ = std::make_shared<CanvasTextCache>();
    std::unique_ptr<WorkerPool> pool_;
};

}  // namespace qv
