// The triangle mesh of a simulated stock block as plain arrays, for any 3D view to upload.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/RunControl.h"

namespace qv {

// The refusal of a stock grid or mesh beyond its cells or vertices: the limit and what brings the block
// under it.
inline constexpr std::string_view simulationAreaMessage =
    "Obszar symulacji przekracza limit komórek siatki materiału: materiał jest zbyt duży albo zbyt wydłużony. "
    "Zmniejsz obszar materiału (wymiary albo margines).";

struct StockHeightmap;

// Vertices lie on cell centres: the cut top coloured darker with depth, a flat brown underside and four
// side walls; the parts share no vertices. Triangles are counter-clockwise seen from outside the block.
struct StockMesh {
    std::vector<double> positions;       // x, y, z per vertex, mm
    std::vector<double> normals;         // unit vector per vertex
    std::vector<float> colours;          // red, green, blue, alpha per vertex, each 0..1
    std::vector<std::uint32_t> indices;  // three per triangle

    std::size_t vertexCount() const { return positions.size() / 3; }
    std::size_t triangleCount() const { return indices.size() / 3; }

    // Builds the mesh of a height map (StockHeightmap::geometry() calls this), rows on the run's threads.
    // Throws CAMError simulationAreaMessage when the vertices cannot be numbered with 32-bit indices.
    static StockMesh of(const StockHeightmap& map, const RunControl& run = {});
};

}  // namespace qv
