// The process-wide cache of model height grids and their shaded previews, keyed by the model's cacheKey:
// built on demand on the calling thread, or in the background for the canvas.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Image.h"
#include "threed/Relief.h"
#include "threed/ReliefModel.h"

namespace qv {

class MainThread;
class WorkerPool;

class ReliefCache {
public:
    // The one instance of the program, made on first use and kept until the process ends.
    static ReliefCache& shared();

    // A separate cache (tests); its destructor waits for its background builds.
    ReliefCache();
    ~ReliefCache();
    ReliefCache(const ReliefCache&) = delete;
    ReliefCache& operator=(const ReliefCache&) = delete;

    // More entries than this empty the cache, keeping only the newest.
    static constexpr size_t maxEntries = 12;
    // The cell budget of every model grid.
    static constexpr int maxCells = 1'500'000;

    // The grid, cached or built now on the calling thread (the build's CAMError is thrown and nothing is
    // stored). Cached grids are shared, never changed; copy one to change it.
    std::shared_ptr<const Relief> relief(const ReliefModel& model);
    // The cached grid or preview; never builds.
    std::shared_ptr<const Relief> cached(const ReliefModel& model) const;
    std::shared_ptr<const Image> image(const ReliefModel& model) const;
    // Starts a background build unless the model is cached or its build runs; when a started build ends,
    // successful or not, queues done on the main thread. A failed build is not remembered. mainThread
    // must outlive the build.
    void prepare(const ReliefModel& model, std::function<void()> done, MainThread& mainThread);
    // Blocks until no background build is queued or running.
    void waitIdle();

    // The grid of a model by its kind, without caching. An STL model is read with STLFile::readModel, so
    // a mesh with triangles that do not read is refused naming them, and its grid refuses a mesh with a hole
    // the cutter would go down through (Relief::fromMesh), naming the triangle's line or record. Throws CAMError: "Współrzędne i wymiary muszą być
    // mniejsze niż 10 000 000 mm." for a stored value of that size, and for a grid whose corners or heights
    // reach it "Umieszczony model z obszarem pracy frezu sięga <axis> <reach> mm. " before that message.
    static Relief build(const ReliefModel& model);
    // Every parameter build reads for a kind of model ("stl", "image", "grid"); a stored value of one that
    // does not read is refused with its key's name.
    static const std::vector<std::string>& parameterKeys(std::string_view kind);
    // The parameters of parameterKeys that every stored model of the kind holds, as every writer of the
    // kind writes them; a model record without one is refused by name. Of an STL model's parameters,
    // "down" is written only for a face chosen to lie on the table, and "cell", "tiltX" and "tiltY" are
    // not in the models --machine-3d stored before it wrote them (their absence means what they mean at
    // 0: no requested cell, no tilt).
    static const std::vector<std::string>& requiredParameterKeys(std::string_view kind);

private:
    mutable std::mutex lock_;
    std::map<std::string, std::shared_ptr<const Relief>> reliefs_;
    std::map<std::string, std::shared_ptr<const Image>> images_;
    std::set<std::string> building_;
    std::unique_ptr<WorkerPool> pool_;  // last: destroyed first, finishing the builds that use the maps
};

}  // namespace qv
