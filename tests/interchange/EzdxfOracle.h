// The independent DXF oracle of the interchange tests: scripts run by Debian's /usr/bin/python3 with ezdxf.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "document/V.h"

namespace qv::test {

// Runs /usr/bin/python3 with a script and arguments; its standard output, or nothing when ezdxf is
// not there.
inline std::optional<std::string> ezdxf(const std::string& script, const std::string& arguments = "") {
    if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0) return std::nullopt;
    std::string name = (std::filesystem::temp_directory_path() / "quorvane-ezdxf-XXXXXX.py").string();
    const int fd = ::mkstemps(name.data(), 3);
    if (fd < 0) return std::nullopt;
    ::close(fd);
    std::ofstream(name) << script;
    std::string out;
    if (FILE* pipe = ::popen(("/usr/bin/python3 " + name + " " + arguments + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        ::pclose(pipe);
    }
    std::filesystem::remove(name);
    return out;
}

// Lines "x y" read as points; other lines are skipped.
inline std::vector<V> pointsFrom(const std::string& text) {
    std::vector<V> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        double x, y;
        if (words >> x >> y) out.emplace_back(x, y);
    }
    return out;
}

}  // namespace qv::test
