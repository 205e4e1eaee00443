// File access shared by every subsystem: size-checked reads, atomic writes and the program's folders.
#include "platform/Files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

// The temporary name of a write of `name`: "." + name + ".tmp-" + decimal digits.
constexpr std::string_view kTemporaryInfix = ".tmp-";

bool isTemporaryOf(const std::string& entry, const std::string& name) {
    const std::string prefix = "." + name + std::string(kTemporaryInfix);
    if (entry.size() <= prefix.size() || entry.size() > prefix.size() + 10 || entry.rfind(prefix, 0) != 0) return false;
    return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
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

// A new temporary name beside the target: "." + name + ".tmp-" + decimal digits.
fs::path temporaryBeside(const fs::path& path) {
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    std::random_device rd;
    return folder / ("." + path.filename().string() + std::string(kTemporaryInfix) + std::to_string(rd()));
}

// Creates a temporary file beside the target, lets fill write it and flushes it, with the permissions the
// target will have (a mode of -1 keeps those of a file being replaced). Returns its name; fill returns
// false when it failed, and then, as on every other failure or exception, the temporary file is removed.
std::optional<fs::path> writeTemporary(const fs::path& path, const std::function<bool(int)>& fill, int mode) {
    removeStaleTemporaries(path.parent_path().empty() ? fs::path(".") : path.parent_path(), path.filename().string());
    const fs::path temp = temporaryBeside(path);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode < 0 ? 0644 : mode);
    if (fd < 0) return std::nullopt;
    if (mode >= 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
        ::close(fd);
        ::unlink(temp.c_str());
        return std::nullopt;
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
    if (!fill(fd) || ::fsync(fd) != 0) return std::nullopt;
    cleanup.fd = -1;
    if (::close(fd) != 0) return std::nullopt;
    // Keep the permissions of a file being replaced.
    struct stat st;
    if (mode < 0 && ::stat(path.c_str(), &st) == 0) ::chmod(temp.c_str(), st.st_mode & 07777);
    cleanup.kept = true;
    return temp;
}

// Writes a temporary file as above and renames it over the target; false, with nothing changed, when
// any step fails.
bool replaceAtomically(const fs::path& path, const std::function<bool(int)>& fill, int mode = -1) {
    const std::optional<fs::path> temp = writeTemporary(path, fill, mode);
    if (!temp) return false;
    if (::rename(temp->c_str(), path.c_str()) == 0) return true;
    ::unlink(temp->c_str());
    return false;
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

void writeFileAtomically(const fs::path& path, std::string_view bytes, int mode) {
    if (!replaceAtomically(path, [&](int fd) { return writeAll(fd, bytes.data(), bytes.size()); }, mode))
        throw CAMError("Nie można zapisać pliku: " + path.string());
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
    bool ok = replaceAtomically(target, [&](int out) {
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
    if (!ok) throw CAMError("Nie można zapisać pliku: " + target.string());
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

    for (const auto& [path, bytes] : files) {
        staged.push_back({path, std::nullopt, std::nullopt, false, false});
        staged.back().temp =
            writeTemporary(path, [&bytes](int fd) { return writeAll(fd, bytes.data(), bytes.size()); }, -1);
        if (!staged.back().temp) throw CAMError("Nie można zapisać pliku: " + path.string());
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
        for (Staged& done : staged) {
            if (!done.placed) continue;
            // A replaced file without a second name cannot come back; the new one then stays.
            if (!done.replaces) ::unlink(done.target.c_str());
            else if (done.previous && ::rename(done.previous->c_str(), done.target.c_str()) == 0) done.previous.reset();
        }
        throw CAMError("Nie można zapisać pliku: " + s.target.string());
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
