// The independent GEOS oracle of the geometry tests: scripts run by Debian's /usr/bin/python3 with shapely.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "document/NumberText.h"
#include "document/V.h"

namespace qv::test {

// Runs /usr/bin/python3 with a script; its standard output, or nothing when shapely is not there.
inline std::optional<std::string> shapely(const std::string& script) {
    if (std::system("/usr/bin/python3 -c 'import shapely' >/dev/null 2>&1") != 0) return std::nullopt;
    std::string name = (std::filesystem::temp_directory_path() / "quorvane-shapely-XXXXXX.py").string();
    const int fd = ::mkstemps(name.data(), 3);
    if (fd < 0) return std::nullopt;
    ::close(fd);
    std::ofstream(name) << script;
    std::string out;
    if (FILE* pipe = ::popen(("/usr/bin/python3 " + name).c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        ::pclose(pipe);
    }
    std::filesystem::remove(name);
    return out;
}

// Rings as a Python list of lists of (x, y) tuples, every digit kept.
inline std::string pythonRings(const std::vector<std::vector<V>>& rings) {
    std::string text = "[";
    for (const auto& ring : rings) {
        text += "[";
        for (const V& p : ring) text += "(" + formatGeneral(p.x, 17) + "," + formatGeneral(p.y, 17) + "),";
        text += "],";
    }
    return text + "]";
}

}  // namespace qv::test
