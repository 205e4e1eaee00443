// LinuxCNC's standalone interpreter rs274 (Debian's linuxcnc-uspace) as an independent G-code reader.
//
// rs274 stops at the first block it refuses (unknown word, arc whose end is off its circle, bad dwell,
// tool missing from its table) and exits non-zero, so a zero exit with PROGRAM_END proves that the whole
// file parsed. Its canonical output lists every motion: STRAIGHT_TRAVERSE and STRAIGHT_FEED with the
// end point, ARC_FEED with the end, the centre, the turn count (positive counter-clockwise) and the end
// on the axis across the plane.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "TestSupport.h"

namespace qv::test {

inline constexpr const char* kMissingRs274 =
    "MISSING ORACLE: rs274 (Debian package linuxcnc-uspace) not installed; run scripts/install-deps.sh";

inline std::optional<std::filesystem::path> findRs274() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(std::string(path ? path : "") + ":/usr/bin:/usr/local/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) continue;
        auto candidate = std::filesystem::path(dir) / "rs274";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

struct Rs274Run {
    std::string complaint;  // empty when the whole file was read to its program end
    std::string canonical;  // the interpreter's canonical calls, one per line
    int status = 0;         // the exit status: 0 when the interpreter refused nothing (a program that a
                            // closing "%" ends has no PROGRAM_END)
};

// Runs the interpreter in batch mode on one file written into dir, with a tool table of tools 1 to 99.
inline Rs274Run runRs274(const std::filesystem::path& rs274, const std::filesystem::path& dir,
                         const std::string& name, const std::string& text) {
    const auto table = dir / "tools.tbl";
    if (!std::filesystem::exists(table)) {
        std::ofstream out(table);
        for (int tool = 1; tool < 100; ++tool) out << "T" << tool << " P" << tool << " D3 ;\n";
    }
    const auto file = dir / (name + ".ngc");
    writeAll(file, text);
    const std::string command = rs274.string() + " -t '" + table.string() + "' -g '" + file.string() +
                                "' </dev/null >'" + (dir / "out.txt").string() + "' 2>'" +
                                (dir / "err.txt").string() + "'";
    const int status = std::system(command.c_str());
    Rs274Run run{"", readAll(dir / "out.txt"), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
    if (status != 0 || run.canonical.find("PROGRAM_END") == std::string::npos)
        run.complaint = "exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ": " +
                        readAll(dir / "err.txt");
    return run;
}

// The box every motion of a canonical listing in the XY plane sweeps, arcs included; the start position
// (the origin) counts only through the moves that leave it.
struct Extents {
    double lo[3] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                    std::numeric_limits<double>::infinity()};
    double hi[3] = {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                    -std::numeric_limits<double>::infinity()};

    void add(double x, double y, double z) {
        const double p[3] = {x, y, z};
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], p[i]);
            hi[i] = std::max(hi[i], p[i]);
        }
    }
};

inline std::vector<double> callArguments(const std::string& line, size_t open) {
    std::vector<double> values;
    std::stringstream in(line.substr(open + 1, line.find(')', open) - open - 1));
    std::string item;
    while (std::getline(in, item, ',')) values.push_back(std::strtod(item.c_str(), nullptr));
    return values;
}

inline Extents canonicalExtents(const std::string& canonical) {
    Extents box;
    double at[3] = {0, 0, 0};
    std::stringstream lines(canonical);
    std::string line;
    while (std::getline(lines, line)) {
        for (const char* call : {"STRAIGHT_TRAVERSE(", "STRAIGHT_FEED("}) {
            const size_t open = line.find(call);
            if (open == std::string::npos) continue;
            const auto v = callArguments(line, open + std::string(call).size() - 1);
            at[0] = v.at(0), at[1] = v.at(1), at[2] = v.at(2);
            box.add(at[0], at[1], at[2]);
        }
        const size_t open = line.find("ARC_FEED(");
        if (open == std::string::npos) continue;
        // end x, end y, centre x, centre y, turns, end z
        const auto v = callArguments(line, open + 8);
        const double cx = v.at(2), cy = v.at(3), turns = v.at(4);
        const double r = std::hypot(at[0] - cx, at[1] - cy);
        double a0 = std::atan2(at[1] - cy, at[0] - cx);
        double a1 = std::atan2(v.at(1) - cy, v.at(0) - cx);
        // Sweep as an increasing angle interval: counter-clockwise from a0, clockwise from a1.
        if (turns < 0) std::swap(a0, a1);
        while (a1 <= a0 + 1e-12) a1 += 2 * std::numbers::pi;
        a1 += 2 * std::numbers::pi * (std::fabs(turns) - 1);
        for (int quarter = -8; quarter <= 16; ++quarter) {
            const double angle = quarter * std::numbers::pi / 2;
            if (angle > a0 && angle < a1) box.add(cx + r * std::cos(angle), cy + r * std::sin(angle), at[2]);
        }
        at[0] = v.at(0), at[1] = v.at(1), at[2] = v.at(5);
        box.add(at[0], at[1], at[2]);
    }
    return box;
}

}  // namespace qv::test
