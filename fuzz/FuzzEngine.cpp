// libFuzzer's entry points for a fuzz target: an input whose bytes are those of one of the target's seed
// files (targetSeeds, the files and folders its CTest names) runs as a seed, to its end, as under our driver;
// every other input gets the target's short limits. The target's own per-input limit (targetTimeout) is
// libFuzzer's -timeout unless the command line gives one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "FuzzReach.h"

namespace qv::fuzz {

// Written by the build for each libFuzzer target (fuzz/CMakeLists.txt): its seed files and folders,
// separated by ":", and its per-input limit in seconds.
extern const char* const targetSeeds;
extern const int targetTimeout;

}  // namespace qv::fuzz

namespace {

namespace fs = std::filesystem;

// The bytes of every seed file: each listed file, and each regular file directly inside a listed folder.
std::unordered_set<std::string>& seeds() {
    static std::unordered_set<std::string> bytes;
    return bytes;
}

void addSeed(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    seeds().emplace(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void loadSeeds(std::string_view list) {
    while (!list.empty()) {
        const size_t end = std::min(list.find(':'), list.size());
        const fs::path entry(list.substr(0, end));
        list.remove_prefix(std::min(end + 1, list.size()));
        std::error_code error;
        if (fs::is_directory(entry, error)) {
            for (const auto& file : fs::directory_iterator(entry, error))
                if (file.is_regular_file(error)) addSeed(file.path());
        } else if (fs::is_regular_file(entry, error)) {
            addSeed(entry);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    loadSeeds(qv::fuzz::targetSeeds);
    // The target's limit goes first, so that a -timeout given on the command line, parsed later, wins.
    static std::vector<char*> arguments(*argv, *argv + *argc);
    static std::string timeout = "-timeout=" + std::to_string(qv::fuzz::targetTimeout);
    arguments.insert(arguments.begin() + 1, timeout.data());
    arguments.push_back(nullptr);
    *argc = static_cast<int>(arguments.size()) - 1;
    *argv = arguments.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qv::fuzz::runningSeed() = seeds().contains(std::string(reinterpret_cast<const char*>(data), size));
    const int result = qv::fuzz::testOneInput(data, size);
    qv::fuzz::runningSeed() = false;
    return result;
}
