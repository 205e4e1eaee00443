// The processor count from the thread's CPU affinity.
#include "platform/Cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace qv {

unsigned usableCores() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace qv
