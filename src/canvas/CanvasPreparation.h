// What the canvas draws of a large drawing and of a large toolpath, prepared off the window's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/PendingBytes.h"
#include "canvas/CanvasState.h"
#include "canvas/CanvasToolpath.h"
#include "document/DerivedData.h"

namespace qv {

class MainThread;
class WorkerPool;

// Prepares a revision's LoadedCanvasData (sampled outlines, snap candidates and the vertex handles of the
// shapes asked for) on a worker of its own: the revision's bytes (DocumentSession::documentBytesLater) are
// awaited and read into a copy there, so the window's thread neither serialises, reads nor samples the
// drawing. The newest revision asked for wins: a preparation overtaken before it starts is skipped, and its
// result, or that of one overtaken while it ran, is never handed back. Results come back on the main thread;
// none once this object is gone (its worker finishes the preparation under way first). Main thread only.
// The lines of a large toolpath at one view are made in the same way on a worker of their own and painted
// there: only their picture comes back. A revision may be painted there too, its picture handed back with its
// data. The painting is the window's part, run on the worker.
class CanvasPreparation {
public:
    // A picture of the prepared revision, painted from the copy and its data; null when none was painted.
    using Picture = std::shared_ptr<const DerivedData>;
    using Paint = std::function<Picture(const Project& copy, const LoadedCanvasData& data)>;
    using Ready =
        std::function<void(std::uint64_t revision, std::shared_ptr<const LoadedCanvasData> data, Picture picture)>;

    explicit CanvasPreparation(MainThread& mainThread);
    ~CanvasPreparation();
    CanvasPreparation(const CanvasPreparation&) = delete;
    CanvasPreparation& operator=(const CanvasPreparation&) = delete;

    // Prepares the revision of the document (identity only) from its bytes, with the handles of `handleIDs`,
    // and its picture when `paint` is given; `ready` runs on the main thread with the result. Bytes that fail
    // or do not read give nothing back; a picture that fails to paint is null.
    void prepare(const void* document, std::uint64_t revision, PendingBytes bytes,
                 std::set<std::string, std::less<>> handleIDs, Ready ready, Paint paint = {});
    // Whether this revision of the document is the one last asked for.
    bool asked(const void* document, std::uint64_t revision) const;

    // The picture `paint` makes of the moves' lines seen through the camera in a view `height` points high
    // (toolpathLines); the newest toolpath asked for wins, and `ready` runs on the main thread with the picture
    // (null when it failed to paint).
    using PaintLines = std::function<Picture(const ToolpathLines& lines)>;
    using LinesReady = std::function<void(Picture picture)>;
    void prepareToolpath(std::shared_ptr<const std::vector<Move>> moves, const ViewportCamera::Projection& camera,
                         double height, LinesReady ready, PaintLines paint);

    // Tests and measurements: waits until the workers have nothing left to run (a result is then posted).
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
    // The toolpath requests' numbers and worker.
    std::shared_ptr<std::atomic<std::uint64_t>> latestLines_ = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::unique_ptr<WorkerPool> linesPool_;
};

}  // namespace qv
