// What a fuzz target and its engine (our driver, FuzzDriver.cpp, or libFuzzer, FuzzEngine.cpp) tell each
// other: the target's checks of one input, which inputs reached them, and whether the input is a seed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::fuzz {

// The target's checks of one input; each fuzz target defines it once, and its engine calls it. Returns 0.
int testOneInput(const std::uint8_t* data, std::size_t size);

// How often the inputs run so far reached the target's checks (one count for the process): an input that
// did counts at least once.
inline long& reachedChecks() {
    static long count = 0;
    return count;
}

// Called by a target once an input has gone through its checks: an input it refused before them, or one
// cut short by a time limit, does not count.
inline void reached() { ++reachedChecks(); }

// Whether the input being run is a seed, under either engine: seeds are inputs known to end, given time
// enough to run to their end whatever else the machine is doing; mutated inputs get the target's short
// limits.
inline bool& runningSeed() {
    static bool seed = false;
    return seed;
}

}  // namespace qv::fuzz
