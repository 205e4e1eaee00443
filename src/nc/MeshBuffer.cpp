// Packing mesh arrays into the interleaved upload buffer of the 3D views.
#include "nc/MeshBuffer.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/CAMError.h"
#include "platform/ThreadBudget.h"

namespace qv {

// Interleaves separate position, normal and colour arrays into one float array and finds the
// bounding box in the same parallel pass. of() hands a whole mesh to pack(), which takes the
// indices by value so they can be moved through without a copy.
MeshBuffer MeshBuffer::pack(const std::vector<double>& positions, const std::vector<double>& normals,
                            const std::vector<float>& colours, std::vector<std::uint32_t> indices, const RunControl& run) {
    const std::size_t count = positions.size() / 3;
    QV_ASSERT(positions.size() == 3 * count && normals.size() == 3 * count && colours.size() == 4 * count);
    QV_ASSERT(indices.size() % 3 == 0);
    QV_ASSERT(std::all_of(indices.begin(), indices.end(), [count](std::uint32_t i) { return i < count; }));
    MeshBuffer buffer;
    // Sized before the loop so that each vertex writes only its own ten floats and threads never
    // overlap: vertex 2 fills 20 to 29.
    buffer.vertices.resize(count * floatsPerVertex);
    const double inf = std::numeric_limits<double>::infinity();
    double loX = inf, loY = inf, loZ = inf, hiX = -inf, hiY = -inf, hiZ = -inf;
    // Vertices are independent; blocks of them go to the run's threads.
    const std::int64_t n = static_cast<std::int64_t>(count);
    // Asks for one thread plus one per full 65536 vertices: 200000 / 65536 + 1 gives 4.
    const ThreadLease leased = lease(run, count / 65536 + 1);
    [[maybe_unused]] const int threads = static_cast<int>(leased.count());  // unused where OpenMP is off
#pragma omp parallel for schedule(static) num_threads(threads) reduction(min : loX, loY, loZ) reduction(max : hiX, hiY, hiZ)
    for (std::int64_t i = 0; i < n; ++i) {
        const std::size_t v = static_cast<std::size_t>(i);
        const double* p = positions.data() + 3 * v;
        const double* q = normals.data() + 3 * v;
        float* out = buffer.vertices.data() + v * floatsPerVertex;
        for (std::size_t k = 0; k < 3; ++k) {
            out[positionOffset + k] = static_cast<float>(p[k]);
            out[normalOffset + k] = static_cast<float>(q[k]);
        }
        std::copy_n(colours.data() + 4 * v, 4, out + colourOffset);
        // Bounds come from the doubles, before narrowing to float.
        loX = std::min(loX, p[0]);
        loY = std::min(loY, p[1]);
        loZ = std::min(loZ, p[2]);
        hiX = std::max(hiX, p[0]);
        hiY = std::max(hiY, p[1]);
        hiZ = std::max(hiZ, p[2]);
    }
    buffer.indices = std::move(indices);
    // Without vertices the bounds would still be infinite, so min and max keep their initial
    // values.
    if (count > 0) {
        buffer.min = {loX, loY, loZ};
        buffer.max = {hiX, hiY, hiZ};
    }
    return buffer;
}

MeshBuffer MeshBuffer::of(StockMesh mesh, const RunControl& run) {
    // Only the indices are moved; the other arrays are passed by reference and outlive the call.
    return pack(mesh.positions, mesh.normals, mesh.colours, std::move(mesh.indices), run);
}

}  // namespace qv
