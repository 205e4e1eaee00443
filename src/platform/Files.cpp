// File access shared by every subsystem: size-checked reads, atomic writes and the program's folders.
#include "platform/Files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "platform/CAMError.h"
#include "platform/LargeBuffer.h"

namespace qv {

namespace fs = std::filesystem;

std::string readFileLimited(const fs::path& path, std::uintmax_t maxBytes, std::string_view tooLargeMessage) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (ec) throw CAMError("Nie można odczytać pliku: " + path.string());
    if (size > maxBytes) throw CAMError(std::string(tooLargeMessage));
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CAMError("Nie można odczytać pliku: " + path.string());
    std::string bytes;
    // A project file is many megabytes: huge pages spare the page fault of every 4 KiB read into.
    reserveLarge(bytes, static_cast<size_t>(size));
    bytes.resize(static_cast<size_t>(size));
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    if (static_cast<std::uintmax_t>(in.gcount()) != size) throw CAMError("Nie można odczytać pliku: " + path.string());
    // A file that grew while being read is refused rather than truncated silently.
    if (in.peek() != std::char_traits<char>::eof()) throw CAMError(std::string(tooLargeMessage));
    return bytes;
}

namespace {

bool writeAll(int fd, const char* data, size_t size) {
    size_t written = 0;
    while (written < size) {
        ssize_t n = ::write(fd, data + written, size - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

// The temporary name of a write of `name`: "." + eight hex digits of the name's hash + ".tmp-" + decimal
// digits, at most 24 bytes whatever the length of the name, so that a name up to the file system's limit
// can be written. The former form "." + name + ".tmp-" + digits is still recognised as ours when stale.
constexpr std::string_view kTemporaryInfix = ".tmp-";

// FNV-1a (32 bits) of the name as eight lower-case hex digits.
std::string nameTag(const std::string& name) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
    static constexpr char hex[] = "0123456789abcdef";
    std::string tag(8, '0');
    for (int i = 7; i >= 0; --i, hash >>= 4) tag[static_cast<size_t>(i)] = hex[hash & 0xF];
    return tag;
}

bool hasTemporaryPrefix(const std::string& entry, const std::string& prefix) {
    if (entry.size() <= prefix.size() || entry.size() > prefix.size() + 10 || entry.rfind(prefix, 0) != 0) return false;
    return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

bool isTemporaryOf(const std::string& entry, const std::string& name) {
    return hasTemporaryPrefix(entry, "." + nameTag(name) + std::string(kTemporaryInfix)) ||
           hasTemporaryPrefix(entry, "." + name + std::string(kTemporaryInfix));
}

// Removes the regular files of `folder` named as temporary files of `name` that were last written more
// than a day ago: what a killed write left. Errors are ignored; nothing else is touched.
void removeStaleTemporaries(const fs::path& folder, const std::string& name) {
    const auto cutoff = fs::file_time_type::clock::now() - std::chrono::hours(24);
    std::error_code ec;
    fs::directory_iterator entries(folder, ec);
    for (; !ec && entries != fs::directory_iterator(); entries.increment(ec)) {
        const fs::path& entry = entries->path();
        if (!isTemporaryOf(entry.filename().string(), name)) continue;
        std::error_code entryError;
        if (!fs::is_regular_file(fs::symlink_status(entry, entryError))) continue;
        const auto written = fs::last_write_time(entry, entryError);
        if (!entryError && written < cutoff) fs::remove(entry, entryError);
    }
}

// A new temporary name beside the target (see kTemporaryInfix).
fs::path temporaryBeside(const fs::path& path) {
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    std::random_device rd;
    return folder / ("." + nameTag(path.filename().string()) + std::string(kTemporaryInfix) + std::to_string(rd()));
}

// What a step of a write gave: the temporary file written, or the errno of the step that failed (never 0).
struct Temporary {
    std::optional<fs::path> path;
    int error = 0;
};

Temporary failedWith(int error) { return {std::nullopt, error != 0 ? error : EIO}; }

// Creates a temporary file beside the target, lets fill write it and flushes it, with the permissions the
// target will have (a mode of -1 keeps those of a file being replaced). fill returns false, with errno
// set, when it failed; then, as on every other failure or exception, the temporary file is removed.
Temporary writeTemporary(const fs::path& path, const std::function<bool(int)>& fill, int mode) {
    removeStaleTemporaries(path.parent_path().empty() ? fs::path(".") : path.parent_path(), path.filename().string());
    const fs::path temp = temporaryBeside(path);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode < 0 ? 0644 : mode);
    if (fd < 0) return failedWith(errno);
    if (mode >= 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return failedWith(error);
    }
    struct Cleanup {
        const fs::path& temp;
        int fd;
        bool kept = false;
        ~Cleanup() {
            if (fd >= 0) ::close(fd);
            if (!kept) ::unlink(temp.c_str());
        }
    } cleanup{temp, fd};
    if (!fill(fd) || ::fsync(fd) != 0) return failedWith(errno);
    cleanup.fd = -1;
    if (::close(fd) != 0) return failedWith(errno);
    // Keep the permissions of a file being replaced.
    struct stat st;
    if (mode < 0 && ::stat(path.c_str(), &st) == 0) ::chmod(temp.c_str(), st.st_mode & 07777);
    cleanup.kept = true;
    return {temp, 0};
}

// Writes a temporary file as above and renames it over the target; the errno of the step that failed,
// with nothing changed, or 0.
int replaceAtomically(const fs::path& path, const std::function<bool(int)>& fill, int mode = -1) {
    const Temporary temp = writeTemporary(path, fill, mode);
    if (!temp.path) return temp.error;
    if (::rename(temp.path->c_str(), path.c_str()) == 0) return 0;
    const int error = errno != 0 ? errno : EIO;
    ::unlink(temp.path->c_str());
    return error;
}

}  // namespace

std::string newUUIDText() {
    std::random_device rd;
    unsigned char bytes[16];
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(rd() & 0xFF);
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += hex[bytes[i] >> 4];
        out += hex[bytes[i] & 0x0F];
    }
    return out;
}

fs::path createTemporaryFolder(std::string_view prefix) {
    fs::path folder = fs::temp_directory_path() / (std::string(prefix) + newUUIDText());
    fs::create_directories(folder);
    return folder;
}

namespace {

// The second line of a failed write's message: what the errno says in the user's words. Every error an
// atomic write can meet (opening, writing, flushing and closing the temporary file, setting its
// permissions, renaming it over the target) has its reason; one that should never arise is named by its
// symbol.
std::string failureReason(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return "Brak miejsca na dysku.";
    case EACCES:
    case EPERM:
        return "Brak uprawnień do zapisu w tym miejscu.";
    case EROFS:
        return "Dysk lub folder jest tylko do odczytu.";
    case ENAMETOOLONG:
        return "Nazwa pliku jest za długa.";
    case ENOENT:
        return "Folder, w którym miał powstać plik, nie istnieje.";
    case EISDIR:
        return "Pod tą nazwą jest folder.";
    case ENOTDIR:
        return "Część ścieżki nie jest folderem.";
    case ELOOP:
        return "Ścieżka prowadzi przez zbyt wiele dowiązań symbolicznych.";
    case EFBIG:
        return "Plik przekracza największy rozmiar dozwolony na tym dysku.";
    case EIO:
        return "Błąd odczytu lub zapisu na dysku.";
    case EMFILE:
    case ENFILE:
        return "Otwartych jest zbyt wiele plików.";
    case EBUSY:
    case ETXTBSY:
        return "Plik lub folder jest zajęty.";
    case ENOMEM:
        return "Brak pamięci.";
    case EMLINK:
        return "Folder ma już najwięcej dozwolonych wpisów.";
    default:
        break;
    }
    const char* name = error != 0 ? ::strerrorname_np(error) : nullptr;
    return "Nieoczekiwany błąd systemu plików (" + (name ? std::string(name) : std::to_string(error)) + ").";
}

}  // namespace

// Two lines, each translated on its own when shown.
std::string writeFailureMessage(const fs::path& path, int error) {
    std::string message = "Nie można zapisać pliku: " + path.string();
    message += '\n';
    return message + failureReason(error);
}

std::string folderFailureMessage(const fs::path& path, int error) {
    std::string message = "Nie można utworzyć folderu: " + path.string();
    message += '\n';
    // Only a folder is made where a name is taken by something else.
    return message + (error == EEXIST ? "Pod tą nazwą jest już plik." : failureReason(error));
}

void writeFileAtomically(const fs::path& path, std::string_view bytes, int mode) {
    const int error = replaceAtomically(path, [&](int fd) { return writeAll(fd, bytes.data(), bytes.size()); }, mode);
    if (error != 0) throw CAMError(writeFailureMessage(path, error));
}

void streamFileAtomically(const fs::path& path, const std::function<void(const ByteSink&)>& produce, int mode) {
    const int error = replaceAtomically(path, [&](int fd) {
        bool written = true;
        int failure = 0;
        produce([&](std::string_view piece) {
            if (!written) return;
            written = writeAll(fd, piece.data(), piece.size());
            if (!written) failure = errno;
        });
        errno = failure;
        return written;
    }, mode);
    if (error != 0) throw CAMError(writeFailureMessage(path, error));
}

void copyFileAtomically(const fs::path& source, const fs::path& target) {
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (in < 0 || ::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (in >= 0) ::close(in);
        throw CAMError("Nie można odczytać pliku: " + source.string());
    }
    struct CloseSource {
        int fd;
        ~CloseSource() { ::close(fd); }
    } closeSource{in};
    bool readFailed = false;
    const int error = replaceAtomically(target, [&](int out) {
        std::vector<char> buffer(1 << 20);
        while (true) {
            ssize_t n = ::read(in, buffer.data(), buffer.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                readFailed = true;
                return false;
            }
            if (n == 0) return true;
            if (!writeAll(out, buffer.data(), static_cast<size_t>(n))) return false;
        }
    });
    if (readFailed) throw CAMError("Nie można odczytać pliku: " + source.string());
    if (error != 0) throw CAMError(writeFailureMessage(target, error));
}

void writeFilesTogether(const std::vector<std::pair<fs::path, std::string>>& files) {
    struct Staged {
        fs::path target;
        std::optional<fs::path> temp;      // the new bytes until they are renamed over the target
        std::optional<fs::path> previous;  // a second name of the file being replaced
        bool replaces = false;             // a file or link stood at the target
        bool placed = false;
    };
    std::vector<Staged> staged;
    staged.reserve(files.size());
    // Whatever happens, no temporary file and no second name is left behind.
    struct Cleanup {
        std::vector<Staged>& staged;
        ~Cleanup() {
            for (const Staged& s : staged) {
                if (s.temp && !s.placed) ::unlink(s.temp->c_str());
                if (s.previous) ::unlink(s.previous->c_str());
            }
        }
    } cleanup{staged};

    for (const auto& file : files) {
        const std::string& bytes = file.second;
        staged.push_back({file.first, std::nullopt, std::nullopt, false, false});
        const Temporary temp =
            writeTemporary(file.first, [&bytes](int fd) { return writeAll(fd, bytes.data(), bytes.size()); }, -1);
        if (!temp.path) throw CAMError(writeFailureMessage(file.first, temp.error));
        staged.back().temp = temp.path;
    }
    // A file about to be replaced stays reachable under a second name, so that a failure further on can
    // put it back. A file system without hard links goes on without that safety.
    for (Staged& s : staged) {
        struct stat st;
        if (::lstat(s.target.c_str(), &st) != 0) continue;
        s.replaces = true;
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) continue;
        const fs::path keep = temporaryBeside(s.target);
        if (::link(s.target.c_str(), keep.c_str()) == 0) s.previous = keep;
    }
    for (Staged& s : staged) {
        if (::rename(s.temp->c_str(), s.target.c_str()) == 0) {
            s.placed = true;
            continue;
        }
        const int error = errno;
        for (Staged& done : staged) {
            if (!done.placed) continue;
            // A replaced file without a second name cannot come back; the new one then stays.
            if (!done.replaces) ::unlink(done.target.c_str());
            else if (done.previous && ::rename(done.previous->c_str(), done.target.c_str()) == 0) done.previous.reset();
        }
        throw CAMError(writeFailureMessage(s.target, error));
    }
}

namespace {

// HOME, else the account's home folder; the shared temporary folder only when neither is known.
fs::path homeDirectory() {
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::path(home);
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
        return fs::path(found->pw_dir);
    return fs::temp_directory_path();
}

fs::path xdgDirectory(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value && *value && fs::path(value).is_absolute()) return fs::path(value);
    return homeDirectory() / fallback;
}

}  // namespace

fs::path configDirectory() { return xdgDirectory("XDG_CONFIG_HOME", ".config") / "Quorvane"; }

fs::path formerConfigDirectory() { return xdgDirectory("XDG_CONFIG_HOME", ".config") / "Tessmoor"; }

fs::path formerApplicationSupportDirectory() { return xdgDirectory("XDG_DATA_HOME", ".local/share") / "Tessmoor"; }

fs::path applicationSupportDirectory() {
    fs::path dir = xdgDirectory("XDG_DATA_HOME", ".local/share") / "Quorvane";
    std::error_code ec;
    if (!fs::exists(dir, ec)) {
        fs::create_directories(dir, ec);
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    return dir;
}

}  // namespace qv
