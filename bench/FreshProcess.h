// Child modes of the benchmark program: work measured in a process that has done nothing else yet.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace qv::bench {

using ChildMode = std::function<int(int argc, char** argv)>;

inline std::map<std::string, ChildMode>& childModes() {
    static std::map<std::string, ChildMode> modes;
    return modes;
}

// Registers a mode at static initialisation; `quorvane_bench --child NAME ARGS...` runs it.
inline bool registerChildMode(const std::string& name, ChildMode mode) {
    childModes().emplace(name, std::move(mode));
    return true;
}

inline int runChildMode(const std::string& name, int argc, char** argv) {
    const auto found = childModes().find(name);
    return found == childModes().end() ? 2 : found->second(argc, argv);
}

}  // namespace qv::bench
