// Layered roughing over the drop-cutter surface of the roughing tool.
#include "threed/Roughing3D.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <string_view>
#include <utility>

#include "document/DrawingNumber.h"
#include "platform/CAMError.h"
#include "threed/Machining3DWriter.h"

namespace qv::Machining3D {

namespace {

constexpr double kOnLayer = 1e-9;     // mm: a tip height this close above a layer still stands on it
constexpr double kBelowTop = 1e-6;    // mm: how far below Z 0 the lowest tip must lie to need roughing
constexpr std::size_t kMaxLayerRows = 4'000'000;
constexpr int kMaxRampLegs = 40;
constexpr std::string_view kRoughingProgress = "Obróbka zgrubna (warstwami Z)";

// Column ranges (inclusive) of a row where the tip may stand at the layer.
std::vector<std::pair<std::size_t, std::size_t>> segments(const std::vector<double>& row, double layer) {
    std::vector<std::pair<std::size_t, std::size_t>> result;
    for (std::size_t k = 0; k < row.size();) {
        if (!(row[k] <= layer + kOnLayer)) {
            ++k;
            continue;
        }
        std::size_t end = k;
        while (end + 1 < row.size() && row[end + 1] <= layer + kOnLayer) ++end;
        result.emplace_back(k, end);
        k = end + 1;
    }
    return result;
}

// Why no layer of the roughing tool lies below the stock top, with the setting it lies in: the model
// itself lies there (roughing is on for nothing), it is no deeper than the allowance, or the tool is too
// wide for every hollow of it (or, kept inside, for the model).
Machining3DRefusal nothingToRough(const Relief& relief, const Machining3DSettings& s) {
    const double depth = -relief.lowest();
    if (!(depth > kBelowTop))
        return Machining3DRefusal("rough", "Model nie wymaga obróbki zgrubnej (leży na powierzchni materiału).");
    if (!(depth > s.allowance + kBelowTop))
        return Machining3DRefusal("allow", "Model jest głęboki tylko na " + drawingNumber(depth) + " mm, nie więcej niż naddatek " +
                                               drawingNumber(s.allowance) +
                                               " mm — obróbka zgrubna nie ma czego zdjąć; zmniejsz naddatek albo "
                                               "wyłącz obróbkę zgrubną.");
    return Machining3DRefusal("rD", "Frez zgrubny ⌀ " + drawingNumber(s.roughDiameter) +
                                        " mm nie mieści się w żadnym zagłębieniu modelu " + drawingNumber(relief.nx * relief.cell) +
                                        " × " + drawingNumber(relief.ny * relief.cell) + " mm, głębokiego na " +
                                        drawingNumber(depth) + " mm — wybierz mniejszy frez zgrubny albo wyłącz obróbkę zgrubną.");
}

}  // namespace

std::vector<Move> roughing(const Relief& relief, const Machining3DSettings& s, const Cancelled& asked,
                           const RunControl& run) {
    const Cancelled cancelled = cancelTest(asked, run);
    const DropCutter cutter(relief, Tool3D{s.roughDiameter, s.roughBall}, s.allowance, s.stayInside);
    // Rows exactly the step-over apart, dropped on with the axis where they lie (between cell centres too).
    const std::vector<double> rows = passLine(relief.minY, relief.ny, relief.cell, s.roughStepOver);
    const std::vector<double> columns = gridLine(relief.minX, relief.nx, relief.cell, 0.05);
    const std::vector<std::vector<double>> heights = field(cutter, rows, columns, true, cancelled, run, kRoughingProgress);
    throwIfCancelled(cancelled);

    double low = std::numeric_limits<double>::infinity();
    for (const auto& row : heights)
        for (double h : row) low = std::min(low, h);
    if (!(low < -kBelowTop)) throw nothingToRough(relief, s);

    // Layers one step apart below the top, then the lowest tip height itself; counted before any move.
    const auto tooMany = [&](std::size_t layers) { return layers * rows.size() > kMaxLayerRows; };
    const char* tooManyText =
        "Zbyt wiele przejść zgrubnych (limit 4 000 000 rzędów we wszystkich warstwach) — zwiększ zejście lub krok "
        "boczny.";
    std::vector<double> layers;
    for (std::size_t k = 1;; ++k) {
        const double z = -static_cast<double>(k) * s.stepDown;
        if (!(z > low + kBelowTop)) break;
        layers.push_back(z);
        if (tooMany(layers.size() + 1)) throw Machining3DRefusal("down", tooManyText);
    }
    layers.push_back(low);
    if (tooMany(layers.size())) throw Machining3DRefusal("down", tooManyText);

    Writer writer(s.clearance);
    const double reach = 2 * relief.cell + 1.6 * s.roughStepOver;  // farthest link along a layer, mm
    const double linkStep = std::max(relief.cell, 0.05);            // link sampling, mm
    const double slope = std::tan(s.rampAngle * std::numbers::pi / 180);
    bool forward = true;
    bool firstSegment = true;
    double above = 0;  // the layer above the one being cut
    for (std::size_t n = 0; n < layers.size(); ++n) {
        const double layer = layers[n];
        for (std::size_t r = 0; r < rows.size(); ++r) {
            throwIfCancelled(cancelled);
            const double y = rows[r];
            auto runs = segments(heights[r], layer);
            if (runs.empty()) continue;
            if (!forward) {
                std::reverse(runs.begin(), runs.end());
                for (auto& run : runs) std::swap(run.first, run.second);
            }
            for (const auto& [start, end] : runs) {
                const double x0 = columns[start], x1 = columns[end];
                bool linked = false;
                if (!firstSegment && writer.at && std::abs(writer.at->z - layer) <= kOnLayer) {
                    const V from = *writer.at;
                    const double d = std::hypot(x0 - from.x, y - from.y);
                    if (d <= reach) {
                        const int parts = std::max(static_cast<int>(std::ceil(d / linkStep)), 1);
                        linked = true;
                        for (int i = 0; i <= parts && linked; ++i) {
                            const double t = static_cast<double>(i) / parts;
                            if (cutter.heightConservative(from.x + (x0 - from.x) * t, from.y + (y - from.y) * t) >
                                layer + kOnLayer)
                                linked = false;
                        }
                    }
                }
                if (linked) {
                    writer.feed(V(x0, y, layer), s.roughFeed);
                } else {
                    const double length = std::abs(x1 - x0);
                    const double drop = above - layer;
                    const bool ramp = s.rampAngle > 0 && drop > kOnLayer && length >= std::max(0.25 * s.roughDiameter, 0.5) &&
                                      drop / (length * slope) <= kMaxRampLegs;
                    if (ramp) {
                        writer.approach(V(x0, y, above), above + 1, s.roughPlunge);
                        // Back and forth along the segment, each full leg lowering Z by length · slope,
                        // the last one stopping where its descent meets the layer.
                        const double legDrop = length * slope;
                        double z = above, from = x0, to = x1;
                        while (true) {
                            if (z - legDrop <= layer + kOnLayer) {
                                const double t = (z - layer) / legDrop;
                                writer.feed(V(from + (to - from) * t, y, layer), s.roughFeed);
                                break;
                            }
                            z -= legDrop;
                            writer.feed(V(to, y, z), s.roughFeed);
                            std::swap(from, to);
                        }
                        writer.feed(V(x0, y, layer), s.roughFeed);
                    } else {
                        writer.approach(V(x0, y, layer), above + 1, s.roughPlunge);
                    }
                }
                writer.feed(V(x1, y, layer), s.roughFeed);
                firstSegment = false;
            }
            forward = !forward;
        }
        run.report(static_cast<double>(n + 1) / static_cast<double>(layers.size()), kRoughingProgress);
        above = layer;
    }
    writer.retract();
    return std::move(writer.moves);
}

}  // namespace qv::Machining3D
