// The autosave store: one background copy of the open project and its description in a folder, plus the
// autosave interval setting.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Settings.h"

namespace qv {

// What an autosaved copy holds, written beside it as JSON ("autozapis.json").
struct AutosaveInfo {
    // File-system path of the project's own file; none for a project that never had one.
    std::optional<std::string> originalPath;
    // The name shown to the user.
    std::string name;
    // When the description was made (whole seconds, as the JSON form keeps them).
    std::chrono::sys_seconds date{};
    std::int64_t objects = 0;
    std::int64_t operations = 0;
    // File-system path of the drawing or model a never-saved project came from, which names its files and
    // the folder they are saved in; none otherwise.
    std::optional<std::string> drawingPath;

    bool operator==(const AutosaveInfo&) const = default;

    // One JSON object: "originalPath" and "drawingPath" only when present, "name", "date" (UTC,
    // "yyyy-MM-ddTHH:mm:ssZ"), "objects", "operations". Text that is not UTF-8 is written with U+FFFD in
    // place of bad bytes.
    std::string json() const;
    // Reads the JSON form; unknown keys are ignored, "originalPath" and "drawingPath" may be missing or
    // null. Throws CAMError when the text is no JSON object, a required key is missing or of another type,
    // or the date is no internet date-time with whole seconds.
    static AutosaveInfo fromJSON(std::string_view text);
};

// An internet date-time (yyyy-MM-ddTHH:mm:ss followed by Z or ±hh:mm) without fractions of a second;
// none for any other text or an impossible date or time.
std::optional<std::chrono::sys_seconds> parseInternetDateTime(std::string_view text);
// The UTC form "yyyy-MM-ddTHH:mm:ssZ".
std::string internetDateTimeText(std::chrono::sys_seconds time);

// An autosaved copy found in the store.
struct PendingAutosave {
    AutosaveInfo info;
    std::string data;
};

// The autosave folder and its two files. Holds no state besides the folder; nothing is created until
// write(). Two stores over one folder used from different threads at once are not coordinated.
struct AutosaveStore {
    static constexpr std::string_view dataFileName = "autozapis.qvx";
    static constexpr std::string_view infoFileName = "autozapis.json";
    // The environment variable that moves the running program's autosave folder.
    static constexpr const char* folderVariable = "QUORVANE_AUTOSAVE_DIR";
    // The settings key of the interval in seconds.
    static constexpr std::string_view intervalKey = "autosave.interval";
    // Dated names tried by archive(): the plain one, then "-2" up to this suffix.
    static constexpr int maxArchiveNames = 100;

    std::filesystem::path dir;

    explicit AutosaveStore(std::filesystem::path folder = defaultDir()) : dir(std::move(folder)) {}

    // The per-user application data folder plus "Autosave".
    static std::filesystem::path defaultDir();
    // The store of the running program: the folder named by QUORVANE_AUTOSAVE_DIR when that variable is
    // set (whatever its value; a relative path is taken from the current folder), else defaultDir().
    static AutosaveStore forRunningProgram();

    // Seconds between autosaves: 60 when nothing is stored, 0 (off) for a negative or non-numeric value.
    static double interval(const Settings& settings);
    // Stores the seconds as given, without a range check; throws CAMError when the settings file
    // cannot be written.
    static void setInterval(double seconds, Settings& settings);

    std::filesystem::path dataURL() const { return dir / dataFileName; }
    std::filesystem::path infoURL() const { return dir / infoFileName; }

    // Creates the folder and its missing parents with mode 0700 (an existing folder is kept as it is);
    // throws CAMError with folderFailureMessage of dir.
    void createFolder() const;
    // Creates the folder, then writes the project bytes and then the description, each atomically and
    // with mode 0600. The first failure is thrown as CAMError; a data file already written stays.
    void write(std::string_view data, const AutosaveInfo& info) const;
    // The copy when the description reads and the data file is readable and not empty; never throws.
    std::optional<PendingAutosave> pending() const;
    // Removes the description and the data file; every failure is ignored.
    void clear() const;
    // Moves the data file aside to "odzyskany-yyyy-MM-dd-HHmmss.qvx" (local time) in the same folder,
    // or with "-2", "-3", ... before the extension when that name is taken, never over an existing file,
    // then removes the description. Returns where the copy now lies; none when there was no data file
    // or it could not be moved, and then both files stay as they were.
    std::optional<std::filesystem::path> archive() const;
};

}  // namespace qv
