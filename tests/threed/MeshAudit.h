// The 3D toolpaths of the audit meshes measured against the exact triangles: their machining as the
// command line does it (default settings plus rest machining) and the worst depths of each pass under
// the exact cutter surface, vertically and square to the surface. Shared by the GoogleTest bounds and
// the benchmark report of the figures.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cam/NCProgram.h"
#include "platform/OrderedParallel.h"
#include "platform/RunControl.h"
#include "platform/ThreadBudget.h"
#include "threed/AuditMeshes.h"
#include "threed/ExactDropCutter.h"
#include "threed/Machining3D.h"
#include "threed/MeshPlacement.h"
#include "threed/Relief.h"
#include "threed/ReliefCache.h"
#include "threed/STLFile.h"

namespace qv::test {

struct MachinedMesh {
    std::vector<Tri3> placed;  // the triangles as read back from binary STL and placed
    Relief relief;
    Machining3DSettings settings;
    std::vector<NCProgram> programs;  // roughing, finishing, rest (when anything was left)
};

// The mesh written as binary STL, read back and placed with the import's defaults, its relief at the
// cache's cell limit, and the programs of --machine-3d --with-rest.
inline MachinedMesh machineMesh(const std::vector<Tri3>& mesh) {
    MachinedMesh out;
    out.placed = MeshPlacement{}.apply(STLFile::parse(STLFile::binary(mesh)));
    out.relief = Relief::fromMesh(out.placed, std::nullopt, ReliefCache::maxCells);
    out.settings.rest = true;
    out.settings.restDiameter = 1.0;
    out.settings.restStepOver = 0.1;
    out.settings.restStepDown = 0.5;
    out.programs = Machining3D::generate(out.relief, out.settings, "audit");
    return out;
}

// The pass of a program, from its second header line: "zgrubna", "wykanczajaca" or "resztki".
inline std::string passOf(const NCProgram& program) {
    const std::size_t open = program.text.find(" - ", program.text.find('\n'));
    return program.text.substr(open + 3, program.text.find(')', open) - open - 3);
}

// Worst depths of one pass, mm. Vertical: how far the tip lies below the exact cutter surface plus the
// allowance. Normal: how far the tool, grown by the allowance, reaches into the mesh measured square to
// the surface (ExactDropCutter::clearOffset), 0 when it stays clear. Rapid: how far a rapid move's end
// point lies below the exact cutter surface without allowance.
struct PassDepths {
    double vertical = -std::numeric_limits<double>::infinity();
    double normal = 0;
    double rapid = -std::numeric_limits<double>::infinity();
    V worstVertical, worstNormal, worstRapid;  // where each occurs (tip position)
    std::size_t samples = 0;                   // points checked along the feed moves
};

// The feed samples of a move list: every feed move's end point and points at most `step` mm apart (in
// space) along it. The first move starts nowhere and counts only by its end.
inline std::vector<V> feedSamples(const std::vector<Move>& moves, double step) {
    std::vector<V> samples;
    if (!moves.empty() && !moves.front().rapid) samples.push_back(moves.front().p);
    for (std::size_t i = 1; i < moves.size(); ++i) {
        if (moves[i].rapid) continue;
        const V from = moves[i - 1].p, to = moves[i].p;
        const int parts = std::max(1, static_cast<int>(std::ceil(len3(to - from) / step)));
        for (int k = 1; k <= parts; ++k) samples.push_back(from + (to - from) * (static_cast<double>(k) / parts));
    }
    return samples;
}

// Calls work(i) for i from 0 to count − 1 on the usable cores.
template <class Work>
void forEachIndex(std::size_t count, const Work& work) {
    const ThreadLease threads = lease(RunControl{}, count / 256 + 1);
    std::atomic<std::size_t> next{0};
    runOnThreads(threads.count(), [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < count;) work(i);
    });
}

inline PassDepths measurePass(const ExactDropCutter& exact, const NCProgram& program, double allowance, double step) {
    const ExactCutter tool{program.toolDiameter.value_or(0) / 2, program.toolProfile == "BallNose"};
    PassDepths depths;
    for (const Move& m : program.moves) {
        if (!m.rapid) continue;
        const double below = exact.tipHeight(m.p.x, m.p.y, tool) - m.p.z;
        if (below > depths.rapid) depths.rapid = below, depths.worstRapid = m.p;
    }
    const std::vector<V> samples = feedSamples(program.moves, step);
    depths.samples = samples.size();
    std::vector<double> vertical(samples.size());
    forEachIndex(samples.size(), [&](std::size_t i) {
        vertical[i] = exact.tipHeight(samples[i].x, samples[i].y, tool) + allowance - samples[i].z;
    });
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (vertical[i] > depths.vertical) depths.vertical = vertical[i], depths.worstVertical = samples[i];

    // Square to the surface. Without allowance, a tool as deep as v vertically is clear once shrunk by
    // v, so the normal depth never exceeds the vertical one: the samples are taken deepest first and
    // stop where the vertical depth can no longer beat the worst found. With an allowance the grown
    // tool widens as well, so every sample that is not clear at the full allowance is measured.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (allowance > 0 || vertical[i] > 0) order.push_back(i);
    if (allowance <= 0)
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return vertical[a] > vertical[b]; });
    std::mutex mutex;
    std::atomic<double> worst{0};
    forEachIndex(order.size(), [&](std::size_t k) {
        const std::size_t i = order[k];
        if (allowance <= 0 && vertical[i] <= worst.load()) return;
        const V& p = samples[i];
        const double depth = allowance - exact.clearOffset(p.x, p.y, p.z, tool, allowance);
        const std::lock_guard lock(mutex);
        if (depth > depths.normal) {
            depths.normal = depth, depths.worstNormal = p;
            worst.store(depth);
        }
    });
    return depths;
}

}  // namespace qv::test
