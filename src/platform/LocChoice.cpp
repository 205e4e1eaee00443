// Choosing the interface language at start-up: the setting, the system's preferred languages and the
// tables folder among the program's resources.
#include "platform/Loc.h"

#include <cstdlib>
#include <system_error>

#include "platform/Resources.h"
#include "platform/Settings.h"

namespace qv::Loc {

// Decides which interface language a start uses and puts it in place. install passes the stored
// setting, the environment's languages and the tables folder to preferred, then gives the chosen
// code to load; markInstalled runs only when that load did not throw and the code is not "pl". The
// overloads without parameters read the process-wide sources, while the others work on what the
// caller hands in.
void markInstalled();

namespace {

namespace fs = std::filesystem;

// Looking at the link itself first makes a symbolic link with a missing target count as existing.
bool existsAsPath(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec)) || fs::exists(path, ec);
}

// The first two characters of a language identifier, the whole of a shorter one.
std::string firstTwo(const std::string& identifier) {
    std::size_t end = 0;
    for (int n = 0; n < 2 && end < identifier.size(); ++n) {
        // Moves on over UTF-8 continuation bytes so that a character is not cut in half;
        // "en_US.UTF-8" gives "en".
        ++end;
        while (end < identifier.size() && (static_cast<unsigned char>(identifier[end]) & 0xC0) == 0x80) ++end;
    }
    return identifier.substr(0, end);
}

}  // namespace

std::optional<fs::path> resourceDir(const std::vector<fs::path>& resourceFolders) {
    for (const fs::path& folder : resourceFolders)
        if (existsAsPath(folder / "Jezyki")) return folder / "Jezyki";
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    if (!ec && existsAsPath(here / "Jezyki")) return here / "Jezyki";
    return std::nullopt;
}

std::optional<fs::path> resourceDir() { return resourceDir(resourceFolders()); }

std::vector<std::string> systemLanguages() {
    std::vector<std::string> found;
    auto take = [&found](const char* text) {
        if (text && *text) found.emplace_back(text);
    };
    if (const char* list = std::getenv("LANGUAGE"); list && *list) {
        const std::string all(list);
        // For "de:en" the pieces start at 0 and 3, and begin then becomes 6, past the size of 5,
        // which ends the loop. Empty pieces, as after a trailing colon, are dropped by take.
        for (std::size_t begin = 0; begin <= all.size();) {
            const std::size_t colon = std::min(all.find(':', begin), all.size());
            take(all.substr(begin, colon - begin).c_str());
            begin = colon + 1;
        }
    }
    take(std::getenv("LC_ALL"));
    take(std::getenv("LC_MESSAGES"));
    take(std::getenv("LANG"));
    return found;
}

std::string preferred(const std::optional<std::string>& setting, const std::vector<std::string>& system,
                      const std::optional<fs::path>& folder) {
    if (setting && isLanguage(*setting)) return *setting;
    for (const std::string& identifier : system) {
        const std::string start = firstTwo(identifier);
        // Polish needs no table, so it ends the search even when a later language has one.
        if (start == "pl") return "pl";
        if (!isLanguage(start) || !folder) continue;
        std::error_code ec;
        if (fs::exists(*folder / (start + ".json"), ec)) return start;
    }
    return "pl";
}

std::string preferred() { return preferred(Settings::shared().string("ui.language"), systemLanguages(), resourceDir()); }

bool install(Settings& settings, const std::vector<std::string>& system, const std::optional<fs::path>& folder) {
    const std::string chosen = preferred(settings.string("ui.language"), system, folder);
    // A failed load leaves the requested code current, hence the second load that sets it back to
    // "pl".
    try {
        load(chosen, folder);
    } catch (const std::exception&) {
        // The failure is not shown: the interface simply stays Polish.
        load("pl", std::nullopt);
        return false;
    }
    if (chosen == "pl") return false;
    markInstalled();
    return true;
}

bool install() { return install(Settings::shared(), systemLanguages(), resourceDir()); }

}  // namespace qv::Loc
