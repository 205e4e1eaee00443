// The autosave store: one background copy of the open project and its description in a folder, plus the
// autosave interval setting.
#include "document/AutosaveStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/Loc.h"
#include "platform/CAMError.h"
#include "document/Project.h"
#include "platform/Files.h"
#include "platform/JsonReader.h"
#include "document/Xml.h"

namespace qv {

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

// A description is a few hundred bytes; anything far larger is not one of ours.
constexpr std::uintmax_t maxInfoBytes = 1'000'000;

// The unsigned value of exactly count ASCII digits at text[pos]; none otherwise.
std::optional<int> digits(std::string_view text, size_t pos, size_t count) {
    if (pos + count > text.size()) return std::nullopt;
    int value = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

const nlohmann::json& required(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) throw CAMError(std::string("Opis autozapisu nie zawiera pola ") + key + ".");
    return *it;
}

std::int64_t integer(const nlohmann::json& object, const char* key) {
    const nlohmann::json& value = required(object, key);
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(value.get<std::uint64_t>());
    } else if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    throw CAMError(std::string("Nieprawidłowe pole ") + key + " w opisie autozapisu.");
}

std::string stringField(const nlohmann::json& value, const char* key) {
    if (!value.is_string()) throw CAMError(std::string("Nieprawidłowe pole ") + key + " w opisie autozapisu.");
    return value.get<std::string>();
}

// The local date and time as "yyyy-MM-dd-HHmmss" with ASCII digits.
std::string localStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d-%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return buffer;
}

// Renames source to target unless target exists; false when it was not moved.
bool moveWithoutReplacing(const fs::path& source, const fs::path& target) {
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without the no-replace rename: a hard link also refuses an existing target.
    if (::link(source.c_str(), target.c_str()) != 0) return false;
    ::unlink(source.c_str());
    return true;
}

}  // namespace

std::optional<sys_seconds> parseInternetDateTime(std::string_view t) {
    // yyyy-MM-ddTHH:mm:ss then Z or ±hh:mm
    if (t.size() != 20 && t.size() != 25) return std::nullopt;
    if (t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':') return std::nullopt;
    const auto y = digits(t, 0, 4), mo = digits(t, 5, 2), d = digits(t, 8, 2);
    const auto h = digits(t, 11, 2), mi = digits(t, 14, 2), s = digits(t, 17, 2);
    if (!y || !mo || !d || !h || !mi || !s || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;
    const year_month_day date{year{*y}, month{static_cast<unsigned>(*mo)}, day{static_cast<unsigned>(*d)}};
    if (!date.ok()) return std::nullopt;
    seconds offset{0};
    if (t.size() == 20) {
        if (t[19] != 'Z') return std::nullopt;
    } else {
        if ((t[19] != '+' && t[19] != '-') || t[22] != ':') return std::nullopt;
        const auto oh = digits(t, 20, 2), om = digits(t, 23, 2);
        if (!oh || !om || *oh > 23 || *om > 59) return std::nullopt;
        offset = hours{*oh} + minutes{*om};
        if (t[19] == '-') offset = -offset;
    }
    return sys_days{date} + hours{*h} + minutes{*mi} + seconds{*s} - offset;
}

std::string internetDateTimeText(sys_seconds time) {
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return buffer;
}

std::string AutosaveInfo::json() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    if (originalPath) out["originalPath"] = *originalPath;
    if (drawingPath) out["drawingPath"] = *drawingPath;
    out["name"] = name;
    out["date"] = internetDateTimeText(date);
    out["objects"] = objects;
    out["operations"] = operations;
    // A file name need not be UTF-8; the copy must still be written.
    return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

AutosaveInfo AutosaveInfo::fromJSON(std::string_view source) {
    const std::string notObject = "Opis autozapisu nie jest obiektem JSON.";
    const nlohmann::json object = readJson(source, [&](std::size_t) { return notObject; });
    if (!object.is_object()) throw CAMError(notObject);
    AutosaveInfo info;
    if (auto it = object.find("originalPath"); it != object.end() && !it->is_null())
        info.originalPath = stringField(*it, "originalPath");
    if (auto it = object.find("drawingPath"); it != object.end() && !it->is_null())
        info.drawingPath = stringField(*it, "drawingPath");
    info.name = stringField(required(object, "name"), "name");
    const auto date = parseInternetDateTime(stringField(required(object, "date"), "date"));
    if (!date) throw CAMError("Nieprawidłowe pole date w opisie autozapisu.");
    info.date = *date;
    info.objects = integer(object, "objects");
    info.operations = integer(object, "operations");
    return info;
}

fs::path AutosaveStore::defaultDir() { return applicationSupportDirectory() / "Autosave"; }

AutosaveStore AutosaveStore::forRunningProgram() {
    const char* value = std::getenv(folderVariable);
    if (!value) return AutosaveStore();
    // The folder is fixed now, so a later change of the current folder does not move it.
    std::error_code ec;
    const fs::path folder(value);
    const fs::path resolved = folder.empty() ? fs::current_path(ec) : fs::absolute(folder, ec);
    return AutosaveStore(ec ? folder : resolved);
}

double AutosaveStore::interval(const Settings& settings) {
    if (!settings.contains(intervalKey)) return 60;
    const auto seconds = settings.number(intervalKey);
    return seconds && *seconds >= 0 ? *seconds : 0;
}

void AutosaveStore::setInterval(double seconds, Settings& settings) { settings.setValue(intervalKey, seconds); }

void AutosaveStore::createFolder() const {
    std::error_code ec;
    const fs::path absolute = fs::absolute(dir, ec);
    if (ec) throw CAMError(folderFailureMessage(dir, ec.value()));
    // Each missing level is made private to the user: the copies hold the user's unsaved work.
    fs::path level;
    for (const fs::path& part : absolute) {
        level /= part;
        if (fs::is_directory(level, ec)) continue;
        if (::mkdir(level.c_str(), 0700) == 0) continue;
        const int error = errno;
        if (error == EEXIST && fs::is_directory(level, ec)) continue;
        // A file in the way below the last level is a part of the path that is no folder.
        throw CAMError(folderFailureMessage(dir, error == EEXIST && level != absolute ? ENOTDIR : error));
    }
}

void AutosaveStore::write(std::string_view data, const AutosaveInfo& info) const {
    createFolder();
    writeFileAtomically(dataURL(), data, 0600);
    writeFileAtomically(infoURL(), info.json(), 0600);
}

std::optional<PendingAutosave> AutosaveStore::pending() const {
    try {
        AutosaveInfo info =
            AutosaveInfo::fromJSON(readFileLimited(infoURL(), maxInfoBytes, "Opis autozapisu jest zbyt duży."));
        std::string data = Project::readFile(dataURL());
        if (data.empty()) return std::nullopt;
        return PendingAutosave{std::move(info), std::move(data)};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void AutosaveStore::clear() const {
    std::error_code ignored;
    fs::remove(infoURL(), ignored);
    fs::remove(dataURL(), ignored);
}

std::optional<fs::path> AutosaveStore::archive() const {
    std::error_code ec;
    if (!fs::exists(dataURL(), ec)) return std::nullopt;
    const std::string stamp = "odzyskany-" + localStamp();
    // A taken name gets "-2", "-3", ...: an earlier copy is never replaced and this one never lost.
    for (int attempt = 1; attempt <= AutosaveStore::maxArchiveNames; ++attempt) {
        const fs::path target = dir / (stamp + (attempt == 1 ? std::string() : "-" + std::to_string(attempt)) + ".qvx");
        if (fs::exists(fs::symlink_status(target, ec))) continue;
        if (!moveWithoutReplacing(dataURL(), target)) {
            if (errno == EEXIST) continue;
            break;
        }
        fs::remove(infoURL(), ec);
        return target;
    }
    // The copy could not be set aside: the pair stays as it was, still pending.
    return std::nullopt;
}

AutosaveInfo Project::autosaveInfo() const {
    AutosaveInfo info;
    if (url) {
        std::error_code ec;
        const fs::path absolute = fs::absolute(*url, ec);
        info.originalPath = (ec ? *url : absolute).string();
        info.name = url->filename().string();
    } else {
        // A project without a name is named as a new one is, in the interface language.
        info.name = attr(root(), "Name").value_or(Loc::t("Nowy projekt"));
        if (drawingFile) {
            std::error_code ec;
            const fs::path absolute = fs::absolute(*drawingFile, ec);
            info.drawingPath = (ec ? *drawingFile : absolute).string();
        }
    }
    info.date = floor<seconds>(system_clock::now());
    info.objects = static_cast<std::int64_t>(shapes().size());
    info.operations = static_cast<std::int64_t>(operations().size());
    return info;
}

}  // namespace qv
