// How many processors the program may keep busy at once.
#pragma once

namespace qv {

// The processors this thread may run on (its CPU affinity), at least 1.
unsigned usableCores();

}  // namespace qv
