// The process-wide cache of model height grids and their previews, and the per-kind builders.
#include "threed/ReliefCache.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "document/DrawingNumber.h"
#include "document/EditLimits.h"
#include "document/NumberText.h"
#include "document/V.h"
#include "platform/CAMError.h"
#include "platform/Cores.h"
#include "platform/MainThread.h"
#include "platform/WorkerPool.h"
#include "threed/MeshPlacement.h"
#include "threed/STLFile.h"

namespace qv {

namespace {

constexpr const char* kBadGrid = "Uszkodzona powierzchnia ze skryptu.";
constexpr std::int64_t kMaxGridPoints = 4'000'000;

// A whole count parameter cut toward zero, or none when it is not finite or outside 2 ... 4,000,000.
std::optional<int> gridCount(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double whole = std::trunc(value);
    if (whole < 2 || whole > kMaxGridPoints) return std::nullopt;
    return static_cast<int>(whole);
}

// A position (mm), 0 when missing; one that does not read, or of 10,000,000 mm or more in size, is refused.
double reliefPosition(const ReliefModel& model, const std::string& key) {
    const double value = model.checkedNumber(key, 0);
    if (!belowLimit(value)) throw CAMError(std::string(coordinateTooLargeMessage));
    return value;
}

Relief buildGrid(const ReliefModel& model) {
    const auto nx = gridCount(model.number("nx", 0)), ny = gridCount(model.number("ny", 0));
    const double cell = model.number("cell", 0);
    if (!nx || !ny || static_cast<std::int64_t>(*nx) * *ny > kMaxGridPoints || !(cell > 0) || !std::isfinite(cell) ||
        model.bytes().size() != static_cast<size_t>(*nx) * static_cast<size_t>(*ny) * 4)
        throw CAMError(kBadGrid);
    static_assert(std::endian::native == std::endian::little, "grid heights are little-endian floats");
    std::vector<float> heights(static_cast<size_t>(*nx) * static_cast<size_t>(*ny));
    std::memcpy(heights.data(), model.bytes().data(), model.bytes().size());
    for (float h : heights)
        if (!std::isfinite(h) || h > 0.000001f || h <= -1000.0f)
            throw CAMError("Powierzchnia ze skryptu ma wysokości poza zakresem (Z od −1000 do 0).");
    return Relief{reliefPosition(model, "x"), reliefPosition(model, "y"), cell, *nx, *ny, std::move(heights)};
}

Relief buildMesh(const ReliefModel& model, std::optional<double> cell) {
    STLFile::Triangles read = STLFile::read(model.bytes());
    std::vector<Tri3>& mesh = read.kept;
    MeshPlacement placement;
    placement.scale = model.checkedNumber("scale", 1);
    if (auto up = model.params.find("up"); up != model.params.end()) placement.up = up->second;
    placement.x = reliefPosition(model, "x");
    placement.y = reliefPosition(model, "y");
    placement.top = reliefPosition(model, "top");
    if (auto down = model.params.find("down"); down != model.params.end()) {
        const std::optional<V> direction = V::parse(down->second);
        if (!direction) throw CAMError(badNumberMessage("down", down->second));
        const double length = direction->length3();
        if (length > 1e-9) placement.down = *direction * (1 / length);
    }
    placement.tiltX = model.checkedNumber("tiltX", 0);
    placement.tiltY = model.checkedNumber("tiltY", 0);
    if (!std::isfinite(placement.scale) || !(placement.scale > 0 && placement.scale < 10000))
        throw CAMError("Nieprawidłowa skala modelu.");
    Relief relief = Relief::fromMesh(placement.apply(std::move(mesh)), cell, ReliefCache::maxCells);
    relief.droppedTriangles = read.dropped;
    return relief;
}

Relief buildImage(const ReliefModel& model) {
    const double width = model.checkedNumber("width", 100);
    // A picture whose relief would not fit the machine is refused from its header, before it is decoded.
    const Image image = ImageDecoder::decode(model.bytes(), [width](std::uint64_t columns, std::uint64_t rows) {
        return Relief::imageSizeRefusal(width, columns, rows);
    });
    const auto invert = model.params.find("invert");
    // Passes beyond 0 ... 10 make no difference; the value is bounded before it becomes an integer.
    const double smooth = model.checkedNumber("smooth", 1);
    const int passes = static_cast<int>(std::trunc(std::clamp(smooth, -1.0, 11.0)));
    return Relief::fromImage(image, width, model.checkedNumber("depth", 5),
                             invert != model.params.end() && invert->second == "1", passes, reliefPosition(model, "x"),
                             reliefPosition(model, "y"), reliefPosition(model, "top"), ReliefCache::maxCells);
}

// The grid when its corners and heights are of a size the drawing and the G-code writer take; a stored
// cell, position, height or scale that puts any of them at 10,000,000 mm or more is refused here. The
// cutter is led over the whole grid, which reaches past the model by up to a cell, so a model under the
// limit may still be refused: the message says how far the placed model reaches with its grid.
Relief withinLimits(Relief relief) {
    const std::pair<const char*, double> reaches[] = {{"X", relief.minX},     {"Y", relief.minY},
                                                      {"X", relief.maxX()},   {"Y", relief.maxY()},
                                                      {"Z", relief.lowest()}, {"Z", relief.highest()}};
    for (const auto& [axis, v] : reaches) {
        if (belowLimit(v)) continue;
        if (!std::isfinite(v)) throw CAMError(std::string(coordinateTooLargeMessage));
        const std::string reach = std::string(axis) + " " + exactDrawingNumber(v);
        throw CAMError("Umieszczony model z obszarem pracy frezu sięga " + reach + " mm. " +
                       std::string(coordinateTooLargeMessage));
    }
    return relief;
}

}  // namespace

ReliefCache& ReliefCache::shared() {
    static ReliefCache* const instance = new ReliefCache();  // never destroyed: background builds may run at exit
    return *instance;
}

ReliefCache::ReliefCache() = default;

ReliefCache::~ReliefCache() { pool_.reset(); }

std::shared_ptr<const Relief> ReliefCache::relief(const ReliefModel& model) {
    const std::string key = model.cacheKey();
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (auto it = reliefs_.find(key); it != reliefs_.end()) return it->second;
    }
    auto grid = std::make_shared<const Relief>(build(model));
    std::shared_ptr<const Image> preview;
    if (auto shaded = grid->shadedImage()) preview = std::make_shared<const Image>(std::move(*shaded));
    std::lock_guard<std::mutex> guard(lock_);
    reliefs_[key] = grid;
    if (preview) images_[key] = preview;
    else images_.erase(key);
    if (reliefs_.size() > maxEntries) {
        reliefs_.clear();
        images_.clear();
        reliefs_[key] = grid;
        if (preview) images_[key] = preview;
    }
    return grid;
}

std::shared_ptr<const Relief> ReliefCache::cached(const ReliefModel& model) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = reliefs_.find(model.cacheKey());
    return it == reliefs_.end() ? nullptr : it->second;
}

std::shared_ptr<const Image> ReliefCache::image(const ReliefModel& model) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = images_.find(model.cacheKey());
    return it == images_.end() ? nullptr : it->second;
}

void ReliefCache::prepare(const ReliefModel& model, std::function<void()> done, MainThread& mainThread) {
    const std::string key = model.cacheKey();
    WorkerPool* pool = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (building_.contains(key) || reliefs_.contains(key)) return;
        building_.insert(key);
        if (!pool_) pool_ = std::make_unique<WorkerPool>(std::min(2u, usableCores()));
        pool = pool_.get();
    }
    pool->submit([this, model, key, done = std::move(done), &mainThread]() mutable {
        try {
            relief(model);
        } catch (...) {
            // A model that cannot be built simply stays without a grid; the next prepare tries again.
        }
        {
            std::lock_guard<std::mutex> guard(lock_);
            building_.erase(key);
        }
        mainThread.post(std::move(done));
    });
}

void ReliefCache::waitIdle() {
    WorkerPool* pool = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock_);
        pool = pool_.get();
    }
    if (pool) pool->waitIdle();
}

Relief ReliefCache::build(const ReliefModel& model) {
    // A grid's cell is judged with its counts (a damaged grid); a mesh's cell places every point.
    const double asked = model.kind == "stl" ? model.checkedNumber("cell", 0) : model.number("cell", 0);
    if (std::isfinite(asked) && asked >= coordinateLimit) throw CAMError(std::string(coordinateTooLargeMessage));
    const std::optional<double> cell = asked > 0 ? std::optional<double>(asked) : std::nullopt;
    if (model.kind == "stl") return withinLimits(buildMesh(model, cell));
    if (model.kind == "image") return withinLimits(buildImage(model));
    if (model.kind == "grid") return withinLimits(buildGrid(model));
    throw CAMError("Nieznany typ modelu 3D.");
}

}  // namespace qv
