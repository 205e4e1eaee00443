// The user settings store: dotted keys to JSON values in one file, written atomically.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/DamagedFile.h"

namespace qv {

// Safe from any thread. Each change is written to the file at once. A file that does not read counts as
// empty and is moved aside under its name plus ".uszkodzony" ("-2", "-3"...), so no change overwrites it.
class Settings {
public:
    // The store at defaultFile().
    static Settings& shared();
    // $XDG_CONFIG_HOME/Quorvane/settings.json.
    static std::filesystem::path defaultFile();
    // The former product's store, read-only use for the one-time migration.
    static Settings& former();

    explicit Settings(std::filesystem::path file);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    std::optional<nlohmann::json> value(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;
    std::optional<double> number(std::string_view key) const;
    std::optional<bool> boolean(std::string_view key) const;
    bool contains(std::string_view key) const;
    nlohmann::json all() const;

    // Throws CAMError when the file cannot be written (or a damaged file cannot be moved aside first); the
    // value stays set in memory.
    void setValue(std::string_view key, nlohmann::json value);
    // Several keys (the members of a JSON object) set together and written once, as one change; throws as
    // setValue does, the values staying set in memory.
    void setValues(const nlohmann::json& values);
    void remove(std::string_view key);
    // A stored value the program cannot use, for `reason` (a complete message): moved to the first free
    // key of key + ".uszkodzony" ("-2", "-3"...), so that nothing overwrites it, and reported once through
    // takeLoadProblem(). Nothing happens when the key holds nothing. Throws CAMError when the file cannot be
    // written; the value is moved in memory all the same.
    void setAside(std::string_view key, std::string reason);

    // Forgets the values in memory and reads the file again (tests that switch folders).
    void reload();

    const std::filesystem::path& file() const { return file_; }

    // The message about a settings file that did not read, handed out once; none when the file read or
    // was missing.
    std::optional<std::string> takeLoadProblem();

private:
    void loadLocked() const;
    void saveLocked() const;

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    mutable bool loaded_ = false;
    mutable std::unique_ptr<nlohmann::json> values_;  // always an object
    mutable DamagedFile damaged_{"ustawień", "używane są ustawienia domyślne"};
};

}  // namespace qv
