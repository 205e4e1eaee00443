// Fuzz target of the user settings file: any bytes as settings.json, read through the store and as the
// machine profile kept in it; a profile that reads is written back and must read back equal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "FuzzReach.h"
#include "nc/MachineProfile.h"
#include "platform/Settings.h"

namespace {

// A folder of this process's own, removed at exit; the store moves a file that does not read aside in it.
struct Folder {
    std::filesystem::path path;
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-fuzz-settings-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        path = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const std::filesystem::path& folder() {
    static const Folder folder;
    return folder.path;
}

}  // namespace

int qv::fuzz::testOneInput(const std::uint8_t* data, std::size_t size) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder(), ignored))
        std::filesystem::remove(entry.path(), ignored);
    const std::filesystem::path file = folder() / "settings.json";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    qv::Settings settings(file);
    const nlohmann::json all = settings.all();
    if (all.is_object())
        for (const auto& [key, value] : all.items()) {
            settings.string(key);
            settings.number(key);
            settings.boolean(key);
        }
    const bool read = !settings.takeLoadProblem();
    const qv::MachineProfile profile = qv::MachineProfile::load(settings);
    const auto json = profile.toJson();
    if (json && qv::MachineProfile::fromJson(*json) != profile) std::abort();
    if (read && json) qv::fuzz::reached();
    return 0;
}
