// A user file that did not read: kept aside under a new name instead of being overwritten, reported once.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qv {

// The damaged file's name gets this suffix, then "-2", "-3"... when that name is taken.
inline constexpr std::string_view damagedFileSuffix = ".uszkodzony";

// The damage of one store's file. Not synchronised: the store that owns it guards it with its own lock.
class DamagedFile {
public:
    // `what` names the file in messages, in the genitive ("ustawień"); `fallback` says what is used in
    // its place ("używane są ustawienia domyślne").
    DamagedFile(std::string what, std::string fallback) : what_(std::move(what)), fallback_(std::move(fallback)) {}

    // The file did not read for `reason` (a complete message). Moves it aside at once when it can and
    // keeps the message "Plik <what> <file> jest nieczytelny (<reason>). Zachowano go jako <name>; <fallback>."
    // (or, when it could not be moved, that it was left unchanged and will not be overwritten).
    void noteUnreadable(const std::filesystem::path& file, std::string reason);
    // A value of the file that the program cannot use (the complete message `reason`) was kept under
    // another key: "Ustawienie <key> w pliku <what> <file> jest nieprawidłowe (<reason>). Zachowano je jako
    // <aside>; <fallback>.", after any message not yet handed out.
    void noteValueSetAside(const std::filesystem::path& file, std::string_view key, std::string_view aside,
                           std::string reason);
    // Called before the store writes its file: a damaged file still in place is moved aside first; throws
    // CAMError "Nie można zachować uszkodzonego pliku <what> <file>, więc zmian nie zapisano." when it cannot.
    void keepAsideBeforeWrite();
    // The store writes elsewhere from now on; the damaged file is left where it is.
    void forget() { inPlace_.reset(); }
    // The message of noteUnreadable, handed out once.
    std::optional<std::string> takeProblem() { return std::exchange(problem_, std::nullopt); }

private:
    std::string what_;
    std::string fallback_;
    std::optional<std::filesystem::path> inPlace_;  // a damaged file not yet moved aside
    std::optional<std::string> problem_;
};

// Renames `file` to the first free name of file + ".uszkodzony", "-2", "-3"... (an existing entry is never
// replaced) and returns that name; nothing when no name was free or the rename failed.
std::optional<std::filesystem::path> moveDamagedFileAside(const std::filesystem::path& file);

}  // namespace qv
