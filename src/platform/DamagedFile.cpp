// A user file that did not read: kept aside under a new name instead of being overwritten, reported once.
#include "platform/DamagedFile.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

#include "platform/CAMError.h"

namespace qv {

namespace fs = std::filesystem;

std::optional<fs::path> moveDamagedFileAside(const fs::path& file) {
    for (int attempt = 1; attempt <= 100; ++attempt) {
        fs::path aside = file;
        // For ustawienia.json the tries run ustawienia.json.uszkodzony,
        // ustawienia.json.uszkodzony-2 and so on up to -100, after which the caller gets nothing.
        aside += std::string(damagedFileSuffix) + (attempt > 1 ? "-" + std::to_string(attempt) : "");
        // RENAME_NOREPLACE refuses a taken name atomically; a file system without it gets a check first.
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
        if (errno == EINVAL) {
            std::error_code ec;
            // The link itself is examined, not its target, so a dangling symbolic link also counts
            // as a taken name.
            if (fs::exists(fs::symlink_status(aside, ec))) continue;
            return ::rename(file.c_str(), aside.c_str()) == 0 ? std::optional(aside) : std::nullopt;
        }
        // Only a taken name is worth another number; other errors end the search with the file not
        // renamed.
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

void DamagedFile::noteUnreadable(const fs::path& file, std::string reason) {
    // The reason goes inside parentheses in mid-sentence, so its final full stop is dropped.
    if (!reason.empty() && reason.back() == '.') reason.pop_back();
    std::string kept;
    if (std::optional<fs::path> aside = moveDamagedFileAside(file)) {
        inPlace_.reset();
        kept = "Zachowano go jako " + aside->filename().string();
    } else {
        // Remembered so that keepAsideBeforeWrite tries the move again before the store writes
        // over the file.
        inPlace_ = file;
        kept = "Pozostawiono go bez zmian i nie zostanie nadpisany";
    }
    // Replaces a message not yet taken, whereas noteValueSetAside appends to it on a new line.
    problem_ = "Plik " + what_ + " " + file.string() + " jest nieczytelny (" + reason + "). " + kept + "; " +
               fallback_ + ".";
}

void DamagedFile::noteValueSetAside(const fs::path& file, std::string_view key, std::string_view aside,
                                    std::string reason) {
    if (!reason.empty() && reason.back() == '.') reason.pop_back();
    const std::string message = "Ustawienie " + std::string(key) + " w pliku " + what_ + " " + file.string() +
                                " jest nieprawidłowe (" + reason + "). Zachowano je jako " + std::string(aside) +
                                "; " + fallback_ + ".";
    problem_ = problem_ ? *problem_ + "\n" + message : message;
}

void DamagedFile::keepAsideBeforeWrite() {
    if (!inPlace_) return;
    if (!moveDamagedFileAside(*inPlace_))
        throw CAMError("Nie można zachować uszkodzonego pliku " + what_ + " " + inPlace_->string() +
                       ", więc zmian nie zapisano.");
    // Reached only after a successful move; when the throw above happens the path stays set, so
    // the next write tries again.
    inPlace_.reset();
}

}  // namespace qv
