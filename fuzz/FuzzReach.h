// What a fuzz target tells its driver: which inputs reached the checks the target exists for, and whether
// the input being run is a seed.
#pragma once

namespace qv::fuzz {

// How often the inputs run so far reached the target's checks (one count for the process): an input that
// did counts at least once.
inline long& reachedChecks() {
    static long count = 0;
    return count;
}

// Called by a target once an input has gone through its checks: an input it refused before them, or one
// cut short by a time limit, does not count.
inline void reached() { ++reachedChecks(); }

// Whether the input being run is a seed: the driver's seeds are inputs known to end, given time enough to
// reach the checks whatever else the machine is doing; mutated inputs get the target's short limits.
inline bool& runningSeed() {
    static bool seed = false;
    return seed;
}

}  // namespace qv::fuzz
