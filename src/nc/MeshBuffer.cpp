// Packing mesh arrays into the interleaved upload buffer of the 3D views.
#include "nc/MeshBuffer.h"

#include <algorithm>

#include "nc/StockMesh.h"
#include "platform/CAMError.h"

namespace qv {

MeshBuffer MeshBuffer::pack(const std::vector<double>& positions, const std::vector<double>& normals,
                            const std::vector<float>& colours, std::vector<std::uint32_t> indices) {
    const std::size_t count = positions.size() / 3;
    QV_ASSERT(positions.size() == 3 * count && normals.size() == 3 * count && colours.size() == 4 * count);
    QV_ASSERT(indices.size() % 3 == 0);
    QV_ASSERT(std::all_of(indices.begin(), indices.end(), [count](std::uint32_t i) { return i < count; }));
    MeshBuffer buffer;
    buffer.vertices.resize(count * floatsPerVertex);
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    if (count > 0)
        for (int k = 0; k < 3; ++k) lo[k] = hi[k] = positions[static_cast<std::size_t>(k)];
    for (std::size_t v = 0; v < count; ++v) {
        float* out = buffer.vertices.data() + v * floatsPerVertex;
        for (std::size_t k = 0; k < 3; ++k) {
            const double p = positions[3 * v + k];
            lo[k] = std::min(lo[k], p);
            hi[k] = std::max(hi[k], p);
            out[positionOffset + k] = static_cast<float>(p);
            out[normalOffset + k] = static_cast<float>(normals[3 * v + k]);
        }
        std::copy_n(colours.data() + 4 * v, 4, out + colourOffset);
    }
    buffer.indices = std::move(indices);
    buffer.min = {lo[0], lo[1], lo[2]};
    buffer.max = {hi[0], hi[1], hi[2]};
    return buffer;
}

MeshBuffer MeshBuffer::of(const StockMesh& mesh) { return pack(mesh.positions, mesh.normals, mesh.colours, mesh.indices); }

}  // namespace qv
