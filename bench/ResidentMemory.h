// The resident memory of the benchmark process, read from /proc: the peak growth a piece of work takes.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace qv::bench {

// Resident kilobytes of this process: the current ("VmRSS") or the peak since the last reset ("VmHWM").
inline double residentKB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::atof(line.c_str() + field.size() + 1);
    return 0;
}

// Starts measuring a peak: writing 5 to clear_refs resets VmHWM to the current size. Returns the current
// resident kilobytes, for peakGrowthKB.
inline double startPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
    return residentKB("VmRSS");
}

// The peak growth of resident memory (kB) since startPeak returned `before`.
inline double peakGrowthKB(double before) { return residentKB("VmHWM") - before; }

}  // namespace qv::bench
