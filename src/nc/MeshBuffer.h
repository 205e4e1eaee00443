// A triangle mesh packed for the GPU: one interleaved float32 vertex array and one 32-bit index array,
// built on a worker so that the view only uploads it.
#pragma once

#include <cstdint>
#include <vector>

#include "nc/StockMesh.h"
#include "nc/TurntableCamera.h"
#include "platform/RunControl.h"

namespace qv {

// Per vertex, in this order: position x, y, z (mm), unit normal x, y, z, colour red, green, blue, alpha
// (0..1). Triangles are three indices each. min and max bound the positions (both zero when empty).
struct MeshBuffer {
    static constexpr int floatsPerVertex = 10;
    static constexpr int positionOffset = 0;  // in floats
    static constexpr int normalOffset = 3;
    static constexpr int colourOffset = 6;

    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;
    Vec3 min;
    Vec3 max;

    std::size_t vertexCount() const { return vertices.size() / floatsPerVertex; }
    bool empty() const { return indices.empty(); }

    // Packs parallel arrays: 3 doubles of position and of normal and 4 floats of colour per vertex, on the
    // run's threads. The arrays must describe the same number of vertices and every index must name one.
    static MeshBuffer pack(const std::vector<double>& positions, const std::vector<double>& normals,
                           const std::vector<float>& colours, std::vector<std::uint32_t> indices,
                           const RunControl& run = {});
    // Takes the mesh's indices over: pass a mesh that is done with (fresh memory is what packing costs).
    static MeshBuffer of(StockMesh mesh, const RunControl& run = {});
};

}  // namespace qv
