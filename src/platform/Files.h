// File access shared by every subsystem: size-checked reads, atomic writes and the program's folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// Reads a whole file after checking its size; throws CAMError with tooLargeMessage when it exceeds
// maxBytes and "Nie można odczytać pliku: " + path when it cannot be read.
std::string readFileLimited(const std::filesystem::path& path, std::uintmax_t maxBytes,
                            std::string_view tooLargeMessage);

// The message of a write of path that failed with the errno error: "Nie można zapisać pliku: " + path
// and a second line saying why (no space, no permission, read-only, name too long, a missing folder, a
// folder under that name, ...; an errno no write should meet is named by its symbol).
std::string writeFailureMessage(const std::filesystem::path& path, int error);
// The same for a folder that could not be made: "Nie można utworzyć folderu: " + path and the reason,
// where EEXIST means that a file has the name.
std::string folderFailureMessage(const std::filesystem::path& path, int error);

// Writes through a temporary file ".<hash of NAME>.tmp-<digits>" (at most 24 bytes, so any name the file
// system takes can be written) in the same folder, flushed and renamed over the target; throws CAMError
// with writeFailureMessage on failure and leaves the target untouched. No failure leaves the temporary
// file behind; temporary files of NAME older than a day (left by a killed write) are removed first. A mode (such as 0600) is the written file's exact permissions; without one a
// replaced file keeps its permissions and a new one gets 0644 less the umask.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, int mode = -1);

// Bytes handed on a piece at a time, in order.
using ByteSink = std::function<void(std::string_view piece)>;
// Writes the pieces that produce hands its sink, one after another (the whole never held in memory),
// atomically as writeFileAtomically does; once a write failed the later pieces are dropped, and the
// failure is thrown after produce returns. Nothing is replaced when produce throws.
void streamFileAtomically(const std::filesystem::path& path, const std::function<void(const ByteSink& sink)>& produce,
                          int mode = -1);

// Copies a regular file chunk by chunk (never whole in memory) to target, atomically as above; throws
// CAMError "Nie można odczytać pliku: " + source or writeFailureMessage of target.
void copyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target);

// Writes every file or none: each is written to a temporary file beside its target first, and only when
// all are written are they renamed over their targets; a rename that fails puts back the files replaced
// before it. Throws CAMError with writeFailureMessage of the file that failed.
void writeFilesTogether(const std::vector<std::pair<std::filesystem::path, std::string>>& files);

// A new random (version 4) UUID in its upper-case 8-4-4-4-12 text form.
std::string newUUIDText();

// A new folder prefix + newUUIDText() in the system's temporary folder, created with any missing parents;
// throws std::filesystem::filesystem_error when it cannot be made. The caller removes it.
std::filesystem::path createTemporaryFolder(std::string_view prefix);

// $XDG_CONFIG_HOME/Quorvane (default ~/.config/Quorvane), not created.
std::filesystem::path configDirectory();
// $XDG_DATA_HOME/Quorvane (default ~/.local/share/Quorvane), created with mode 0700 when missing.
std::filesystem::path applicationSupportDirectory();
// The former product's config and data folders (…/Tessmoor), not created.
std::filesystem::path formerConfigDirectory();
std::filesystem::path formerApplicationSupportDirectory();

}  // namespace qv
