// Open edges and turned triangles of a mesh, found by counting the uses of each edge.
#include "threed/MeshSeams.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <unordered_map>

#include "platform/CAMError.h"

namespace qv {

namespace {

struct VertexKey {
    std::uint64_t x, y, z;
    friend bool operator==(const VertexKey&, const VertexKey&) = default;
};

// The bits of a coordinate; −0 and +0 are one coordinate.
std::uint64_t bitsOf(double value) {
    value += 0.0;
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

struct VertexHash {
    std::size_t operator()(const VertexKey& key) const {
        std::uint64_t h = key.x * 0x9E3779B97F4A7C15ull;
        h ^= (key.y + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2)) * 0xC2B2AE3D27D4EB4Full;
        h ^= (key.z + 0x165667B19E3779F9ull + (h << 6) + (h >> 2)) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

// One triangle running along one edge.
struct Use {
    std::uint64_t edge;  // the smaller vertex number in the high half, the larger in the low half
    std::uint32_t triangle;
    bool forward;  // the triangle runs from the smaller vertex number to the larger
};

// A triangle whose area is nothing beside its longest side (a vertex repeated, three vertices in a line).
bool withoutArea(const Tri3& t) {
    const V ab = t.b - t.a, bc = t.c - t.b, ca = t.a - t.c;
    const double longest = std::max({dot3(ab, ab), dot3(bc, bc), dot3(ca, ca)});
    return !(len3(cross3(ab, t.c - t.a)) > 1e-9 * longest);
}

// A 64-bit mixing step (splitmix64's finaliser): every input bit changes about half the output bits.
std::uint64_t mixed(std::uint64_t h) {
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    return h ^ (h >> 31);
}

std::uint64_t fingerprint(const V& v) {
    return mixed(mixed(mixed(bitsOf(v.x)) ^ bitsOf(v.y)) ^ bitsOf(v.z));
}

std::uint32_t root(std::vector<std::uint32_t>& parent, std::uint32_t v) {
    while (parent[v] != v) v = parent[v] = parent[parent[v]];
    return v;
}

}  // namespace

bool MeshSeams::closedMesh(std::span<const Tri3> mesh) {
    std::uint64_t sum = 0;
    for (const Tri3& t : mesh) {
        const std::uint64_t corners[3] = {fingerprint(t.a), fingerprint(t.b), fingerprint(t.c)};
        for (int i = 0; i < 3; ++i) {
            const std::uint64_t p = corners[i], q = corners[(i + 1) % 3];
            if (p != q) sum ^= mixed(std::min(p, q) ^ mixed(std::max(p, q) + 0x9E3779B97F4A7C15ull));
        }
    }
    return sum == 0;
}

MeshSeams MeshSeams::of(std::span<const Tri3> mesh) {
    QV_ASSERT(mesh.size() < std::numeric_limits<std::uint32_t>::max());
    std::unordered_map<VertexKey, std::uint32_t, VertexHash> numbers;
    numbers.reserve(mesh.size() + 16);
    std::vector<V> points;
    const auto number = [&](const V& v) {
        const auto [at, added] = numbers.try_emplace(VertexKey{bitsOf(v.x), bitsOf(v.y), bitsOf(v.z)},
                                                     static_cast<std::uint32_t>(points.size()));
        if (added) points.push_back(v);
        return at->second;
    };
    std::vector<Use> uses;
    uses.reserve(3 * mesh.size());
    std::vector<bool> zeroArea(mesh.size());
    for (std::size_t k = 0; k < mesh.size(); ++k) {
        const Tri3& t = mesh[k];
        const std::uint32_t corners[3] = {number(t.a), number(t.b), number(t.c)};
        zeroArea[k] = withoutArea(t);
        for (int i = 0; i < 3; ++i) {
            const std::uint32_t from = corners[i], to = corners[(i + 1) % 3];
            if (from == to) continue;
            const std::uint64_t low = std::min(from, to), high = std::max(from, to);
            uses.push_back({low << 32 | high, static_cast<std::uint32_t>(k), from < to});
        }
    }
    std::sort(uses.begin(), uses.end(), [](const Use& p, const Use& q) {
        return p.edge != q.edge ? p.edge < q.edge : p.triangle < q.triangle;
    });

    MeshSeams seams;
    seams.turned.assign(mesh.size(), false);
    std::vector<std::uint32_t> parent(points.size());
    std::iota(parent.begin(), parent.end(), 0u);
    std::vector<std::uint32_t> firstVertex;  // of each open edge
    for (std::size_t i = 0, j = 0; i < uses.size(); i = j) {
        const Use* withArea[3] = {};
        std::size_t areaUses = 0;
        const Use* namer = nullptr;  // the first use without area, else the first
        for (j = i; j < uses.size() && uses[j].edge == uses[i].edge; ++j) {
            if (zeroArea[uses[j].triangle]) {
                if (!namer || !zeroArea[namer->triangle]) namer = &uses[j];
            } else {
                if (areaUses < 3) withArea[areaUses] = &uses[j];
                ++areaUses;
                if (!namer) namer = &uses[j];
            }
        }
        if (areaUses == 2 && withArea[0]->forward == withArea[1]->forward)
            seams.turned[withArea[0]->triangle] = seams.turned[withArea[1]->triangle] = true;
        if ((j - i) % 2 == 0) continue;
        const auto from = static_cast<std::uint32_t>(uses[i].edge >> 32);
        const auto to = static_cast<std::uint32_t>(uses[i].edge & 0xFFFFFFFFu);
        seams.open.push_back({points[from], points[to], namer->triangle, zeroArea[namer->triangle], 0});
        firstVertex.push_back(from);
        parent[root(parent, from)] = root(parent, to);
    }
    // Loops numbered from 0 in the order their first edge comes.
    std::unordered_map<std::uint32_t, std::size_t> loops;
    for (std::size_t e = 0; e < seams.open.size(); ++e)
        seams.open[e].loop = loops.try_emplace(root(parent, firstVertex[e]), loops.size()).first->second;
    return seams;
}

}  // namespace qv
