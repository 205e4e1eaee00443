// Helpers shared by the tests: scratch folders under the test home, whole-file access, thrown messages.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "document/CAMError.h"

namespace qv::test {

// An empty folder of that name under the temporary HOME the test run uses.
inline std::filesystem::path freshFolder(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(std::getenv("HOME")) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void writeAll(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The message of the CAMError the action throws; "" when it throws none.
inline std::string thrownMessage(const std::function<void()>& action) {
    try {
        action();
    } catch (const CAMError& e) {
        return e.message();
    }
    return "";
}

}  // namespace qv::test
