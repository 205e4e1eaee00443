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
    ++*latestLines_;
    pool_.reset();
    linesPool_.reset();
}

bool CanvasPreparation::asked(const void* document, std::uint64_t revision) const {
    return *latest_ > 0 && document_ == document && revision_ == revision;
}

namespace {

// The picture `paint` makes, or none when it fails: the prepared data is handed back without it.
template <class Paint, class... Arguments>
CanvasPreparation::Picture pictureOf(const Paint& paint, const Arguments&... arguments) {
    if (!paint) return nullptr;
    try {
        return paint(arguments...);
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

void CanvasPreparation::prepare(const void* document, std::uint64_t revision, PendingBytes bytes,
                                std::set<std::string, std::less<>> handleIDs, Ready ready, Paint paint) {
    QV_ASSERT(bytes.valid() && ready);
    document_ = document;
    revision_ = revision;
    const std::uint64_t number = ++*latest_;
    if (!pool_) pool_ = std::make_unique<WorkerPool>(1);
    pool_->submit([number, latest = latest_, texts = texts_, bytes = std::move(bytes), ids = std::move(handleIDs),
                   revision, ready = std::move(ready), paint = std::move(paint), &mainThread = mainThread_] {
        if (*latest != number) return;
        std::shared_ptr<const LoadedCanvasData> data;
        Picture picture;
        try {
            // Read as the edit path reads its own snapshots: the program's serialisation, whatever its size.
            const std::shared_ptr<const std::string> read = bytes.get();
            if (!read || *latest != number) return;
            Project copy = Project::blank();
            copy.restoreSnapshot(*read);
            data = canvasData(copy, ids, texts.get());
            if (*latest == number) picture = pictureOf(paint, copy, *data);
        } catch (const std::exception&) {
            // Nothing to hand back: the canvas samples the drawing itself when it needs it.
            return;
        }
        if (*latest != number) return;
        mainThread.post([number, latest, revision, ready, data = std::move(data), picture = std::move(picture)] {
            if (*latest == number) ready(revision, data, picture);
        });
    });
}

void CanvasPreparation::prepareToolpath(std::shared_ptr<const std::vector<Move>> moves,
                                        const ViewportCamera::Projection& camera, double height, LinesReady ready,
                                        PaintLines paint) {
    QV_ASSERT(moves && ready && paint);
    const std::uint64_t number = ++*latestLines_;
    if (!linesPool_) linesPool_ = std::make_unique<WorkerPool>(1);
    linesPool_->submit([number, latest = latestLines_, moves = std::move(moves), camera, height,
                        ready = std::move(ready), paint = std::move(paint), &mainThread = mainThread_] {
        if (*latest != number) return;
        const ToolpathLines lines = toolpathLines(*moves, camera, height);
        if (*latest != number) return;
        Picture picture = pictureOf(paint, lines);
        if (*latest != number) return;
        mainThread.post([number, latest, ready, picture = std::move(picture)] {
            if (*latest == number) ready(picture);
        });
    });
}

void CanvasPreparation::waitIdle() {
    if (pool_) pool_->waitIdle();
    if (linesPool_) linesPool_->waitIdle();
}

}  // namespace qv
