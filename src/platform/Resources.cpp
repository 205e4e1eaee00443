// The program's own resources: where they lie.
#include "platform/Resources.h"

#include <system_error>

namespace qv {

namespace fs = std::filesystem;

// Builds the ordered list of candidate folders from the path of the running executable, which
// findResource then probes one by one, so a file in an earlier folder wins over its namesake in a
// later one.
std::vector<fs::path> resourceFolders() {
    std::vector<fs::path> folders;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        folders.push_back(exe.parent_path() / "resources");
        // An executable at /opt/q/bin/app gives /opt/q/share/quorvane.
        folders.push_back(exe.parent_path().parent_path() / "share" / "quorvane");
    }
#ifdef QUORVANE_SOURCE_RESOURCES
    folders.emplace_back(QUORVANE_SOURCE_RESOURCES);
#endif
    return folders;
}

std::optional<fs::path> findResource(const fs::path& relative, const std::vector<fs::path>& folders) {
    std::error_code ec;
    for (const fs::path& folder : folders)
        if (fs::is_regular_file(folder / relative, ec)) return folder / relative;
    return std::nullopt;
}

}  // namespace qv
