// The process-wide cache of model height grids and their previews, and the per-kind builders.
#include "threed/ReliefCache.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "document/DrawingNumber.h"
#include "document/EditLimits.h"
#include "document/NcNumber.h"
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

// A position (mm), 0 when missing; one that does not read, or of 10,000,000 mm or more in size, is refused.
double reliefPosition(const ReliefModel& model, const std::string& key) {
    const double value = model.checkedNumber(key, 0);
    if (!belowLimit(value)) model.refuseParameter(key, std::string(coordinateTooLargeMessage));
    return value;
}

// A grid count: a whole number from 2 to 4,000,000; anything else is refused with the key's name.
int gridCountParam(const ReliefModel& model, const std::string& key) {
    const double value = model.checkedNumber(key, 0);
    if (std::trunc(value) != value || value < 2 || value > kMaxGridPoints)
        model.refuseParameter(key, badNumberMessage(key, model.params.at(key)));
    return static_cast<int>(value);
}

Relief buildGrid(const ReliefModel& model) {
    if (!model.params.contains("nx") || !model.params.contains("ny") || !model.params.contains("cell"))
        throw CAMError(kBadGrid);
    const int nx = gridCountParam(model, "nx"), ny = gridCountParam(model, "ny");
    const double cell = model.checkedNumber("cell", 0);
    if (!(cell > 0)) model.refuseParameter("cell", badNumberMessage("cell", model.params.at("cell")));
    // Each count reads on its own; together they must make a grid a model holds, of the stored heights'
    // size. The refusal names the larger count, or the heights, with both counts beside it.
    const std::string counts = std::to_string(nx) + " × " + std::to_string(ny);
    if (static_cast<std::int64_t>(nx) * ny > kMaxGridPoints)
        model.refuseParameter(ny > nx ? "ny" : "nx", "Siatka nx × ny = " + counts + " przekracza 4 000 000 punktów.");
    const size_t needed = static_cast<size_t>(nx) * static_cast<size_t>(ny) * 4;
    if (model.bytes().size() != needed)
        model.refuseParameter("data", "Dane mają " + std::to_string(model.bytes().size()) + " B, a siatka nx × ny = " +
                                          counts + " wymaga " + std::to_string(needed) + " B.");
    static_assert(std::endian::native == std::endian::little, "grid heights are little-endian floats");
    std::vector<float> heights(static_cast<size_t>(nx) * static_cast<size_t>(ny));
    std::memcpy(heights.data(), model.bytes().data(), model.bytes().size());
    for (float h : heights)
        if (!std::isfinite(h) || h > 0.000001f || h <= -1000.0f)
            model.refuseParameter("data", "Powierzchnia ze skryptu ma wysokości poza zakresem (Z od −1000 do 0).");
    return Relief{reliefPosition(model, "x"), reliefPosition(model, "y"), cell, nx, ny, std::move(heights)};
}

Relief buildMesh(const ReliefModel& model, std::optional<double> cell) {
    // A mesh with triangles left out is refused here, and one with a hole the cutter would go down
    // through by the grid, naming a triangle by its place in the file: no grid of the program lets the
    // cutter inside the solid.
    STLFile::Triangles read = STLFile::readModelFacets(model.bytes());
    std::vector<Tri3> mesh = std::move(read.kept);
    MeshPlacement placement;
    placement.scale = model.checkedNumber("scale", 1);
    if (auto up = model.params.find("up"); up != model.params.end()) {
        constexpr std::string_view ups[] = {"Z", "Y", "X", "-Z"};
        if (std::find(std::begin(ups), std::end(ups), up->second) == std::end(ups))
            model.refuseParameter("up", "Nieprawidłowy wybór up: „" + up->second + "” (dozwolone: Z, Y, X, -Z).");
        placement.up = up->second;
    }
    placement.x = reliefPosition(model, "x");
    placement.y = reliefPosition(model, "y");
    placement.top = reliefPosition(model, "top");
    if (auto down = model.params.find("down"); down != model.params.end()) {
        const std::optional<V> direction = V::parse(down->second);
        if (!direction) model.refuseParameter("down", badNumberMessage("down", down->second));
        const double length = direction->length3();
        if (length > 1e-9) placement.down = *direction * (1 / length);
    }
    placement.tiltX = model.checkedNumber("tiltX", 0);
    placement.tiltY = model.checkedNumber("tiltY", 0);
    if (!(placement.scale > 0 && placement.scale < 10000))
        model.refuseParameter("scale", outOfRangeMessage("scale", model.params.at("scale"), "0", "10000"));
    return Relief::fromMesh(placement.apply(std::move(mesh)), cell, ReliefCache::maxCells,
                            [&read](std::size_t k) { return STLFile::facetPlace(read, k); });
}

Relief buildImage(const ReliefModel& model) {
    const double width = model.checkedNumber("width", 100);
    const double depth = model.checkedNumber("depth", 5);
    if (!(width > 0 && width < Relief::maxImageSide))
        model.refuseParameter("width", outOfRangeMessage("width", model.params.at("width"), "0", ncNumber(Relief::maxImageSide)));
    if (!(depth > 0 && depth < 1000))
        model.refuseParameter("depth", outOfRangeMessage("depth", model.params.at("depth"), "0", "1000"));
    // A picture whose relief would not fit the machine is refused from its header, before it is decoded.
    const Image image = ImageDecoder::decode(model.bytes(), [width](std::uint64_t columns, std::uint64_t rows) {
        return Relief::imageSizeRefusal(width, columns, rows);
    });
    const auto invert = model.params.find("invert");
    if (invert != model.params.end() && invert->second != "1" && invert->second != "0")
        model.refuseParameter("invert", "Nieprawidłowe pole logiczne invert.");
    // Smoothing passes: a whole number from 0 to 10, as the import stores it.
    const double smooth = model.checkedNumber("smooth", 1);
    if (std::trunc(smooth) != smooth || smooth < 0 || smooth > 10)
        model.refuseParameter("smooth", badNumberMessage("smooth", model.params.at("smooth")));
    const int passes = static_cast<int>(smooth);
    return Relief::fromImage(image, width, depth,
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
        const std::string reach = std::string(axis) + " " + shortDrawingNumber(v);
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
    // 0 or none: the cell follows from the model's size; a grid's cell is its own; a picture has none.
    const double asked = model.kind == "image" ? 0 : model.checkedNumber("cell", 0);
    if (asked < 0) model.refuseParameter("cell", badNumberMessage("cell", model.params.at("cell")));
    if (std::isfinite(asked) && asked >= coordinateLimit) model.refuseParameter("cell", std::string(coordinateTooLargeMessage));
    const std::optional<double> cell = asked > 0 ? std::optional<double>(asked) : std::nullopt;
    if (model.kind == "stl") return withinLimits(buildMesh(model, cell));
    if (model.kind == "image") return withinLimits(buildImage(model));
    if (model.kind == "grid") return withinLimits(buildGrid(model));
    throw CAMError("Nieznany typ modelu 3D.");
}

const std::vector<std::string>& ReliefCache::parameterKeys(std::string_view kind) {
    static const std::vector<std::string> stl = {"cell", "scale", "up", "x", "y", "top", "down", "tiltX", "tiltY"};
    static const std::vector<std::string> image = {"width", "invert", "smooth", "depth", "x", "y", "top"};
    static const std::vector<std::string> grid = {"cell", "nx", "ny", "x", "y"};
    static const std::vector<std::string> none;
    return kind == "stl" ? stl : kind == "image" ? image : kind == "grid" ? grid : none;
}

const std::vector<std::string>& ReliefCache::requiredParameterKeys(std::string_view kind) {
    static const std::vector<std::string> stl = {"scale", "up", "x", "y", "top"};
    return kind == "stl" ? stl : parameterKeys(kind);
}

}  // namespace qv
