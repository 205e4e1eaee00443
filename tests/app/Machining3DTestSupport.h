// Grid models and waiting for the 3D machining window's workers, shared by its core and widget tests.
#pragma once

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/WorkerPool.h"
#include "platform/headless/HeadlessMainThread.h"
#include "threed/ReliefCache.h"

namespace qv::test {

// The bytes and parameters of a "grid" model: nx × ny cells of 1 mm with the given heights.
inline std::pair<std::string, std::map<std::string, std::string>> gridModel(int nx, int ny,
                                                                            const std::function<float(int, int)>& height) {
    std::vector<float> z;
    for (int iy = 0; iy < ny; ++iy)
        for (int ix = 0; ix < nx; ++ix) z.push_back(height(ix, iy));
    std::string bytes(z.size() * sizeof(float), '\0');
    std::memcpy(bytes.data(), z.data(), bytes.size());
    return {bytes, {{"nx", std::to_string(nx)}, {"ny", std::to_string(ny)}, {"cell", "1"}, {"x", "0"}, {"y", "0"}}};
}

// Lets the pool finish what it was given and runs what the workers (the pool's and the relief cache's)
// handed back, until nothing more comes. False when they never settle.
inline bool settleWorkers(WorkerPool& pool, HeadlessMainThread& mainThread, ReliefCache* reliefs = nullptr) {
    for (int round = 0; round < 200; ++round) {
        pool.waitIdle();
        if (reliefs) reliefs->waitIdle();
        if (mainThread.drain() == 0 && !mainThread.waitForQueued(1, std::chrono::milliseconds(50))) return true;
    }
    return false;
}

}  // namespace qv::test
