// The user settings store: dotted keys to JSON values in one file, written atomically.
#include "platform/Settings.h"

#include <nlohmann/json.hpp>

#include "platform/CAMError.h"
#include "platform/Files.h"
#include "platform/JsonReader.h"

namespace qv {

namespace {
// Keeps one JSON object in memory, read from the file at first use and written back whole after a
// change. Lookups and changes take mutex_ and call loadLocked, which returns at once when loaded_
// is set; changes then end in saveLocked. Both helpers rely on the caller holding the mutex, and
// as it is not recursive, code that holds it must not call value() or another locking method.
constexpr std::uintmax_t kMaxSettingsBytes = 10'000'000;
}

Settings& Settings::shared() {
    static Settings store(defaultFile());
    return store;
}

std::filesystem::path Settings::defaultFile() { return configDirectory() / "settings.json"; }

Settings& Settings::former() {
    static Settings store(formerConfigDirectory() / "settings.json");
    return store;
}

Settings::Settings(std::filesystem::path file)
    : file_(std::move(file)), values_(std::make_unique<nlohmann::json>(nlohmann::json::object())) {}

Settings::~Settings() = default;

void Settings::loadLocked() const {
    if (loaded_) return;
    // Set before the read, so a missing or unreadable file is tried once and not at every lookup,
    // until reload() clears the flag.
    loaded_ = true;
    *values_ = nlohmann::json::object();
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) return;
    try {
        const std::string bytes = readFileLimited(file_, kMaxSettingsBytes, "Plik ustawień jest zbyt duży.");
        nlohmann::json parsed = readJson(bytes, invalidJsonFile("Plik ustawień"));
        if (!parsed.is_object()) throw CAMError("Plik ustawień nie zawiera obiektu JSON.");
        *values_ = std::move(parsed);
    } catch (const CAMError& e) {
        // An unreadable store behaves as an empty one, and its file is kept for the user.
        damaged_.noteUnreadable(file_, e.message());
    }
}

void Settings::saveLocked() const {
    // Must come before the write: a file that failed to load still lies at file_, and writing
    // first would replace it.
    damaged_.keepAsideBeforeWrite();
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    writeFileAtomically(file_, values_->dump(2) + "\n");
}

std::optional<nlohmann::json> Settings::value(std::string_view key) const {
    std::lock_guard guard(mutex_);
    loadLocked();
    auto it = values_->find(std::string(key));
    if (it == values_->end()) return std::nullopt;
    return *it;
}

std::optional<std::string> Settings::string(std::string_view key) const {
    auto v = value(key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<double> Settings::number(std::string_view key) const {
    auto v = value(key);
    // Integers count as numbers too: a stored 3 reads as 3.0, while the string "3" gives none.
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

std::optional<bool> Settings::boolean(std::string_view key) const {
    auto v = value(key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

// A key that holds JSON null counts as present, since value() returns that null and not none.
bool Settings::contains(std::string_view key) const { return value(key).has_value(); }

nlohmann::json Settings::all() const {
    std::lock_guard guard(mutex_);
    loadLocked();
    return *values_;
}

void Settings::setValue(std::string_view key, nlohmann::json value) {
    std::lock_guard guard(mutex_);
    loadLocked();
    (*values_)[std::string(key)] = std::move(value);
    saveLocked();
}

void Settings::setValues(const nlohmann::json& values) {
    QV_ASSERT(values.is_object());
    std::lock_guard guard(mutex_);
    loadLocked();
    for (const auto& [key, value] : values.items()) (*values_)[key] = value;
    saveLocked();
}

void Settings::remove(std::string_view key) {
    std::lock_guard guard(mutex_);
    loadLocked();
    // Removing an absent key leaves the file untouched.
    if (values_->erase(std::string(key)) > 0) saveLocked();
}

void Settings::setAside(std::string_view key, std::string reason) {
    std::lock_guard guard(mutex_);
    loadLocked();
    auto it = values_->find(std::string(key));
    if (it == values_->end()) return;
    std::string aside;
    for (int attempt = 1;; ++attempt) {
        aside = std::string(key) + std::string(damagedFileSuffix) + (attempt > 1 ? "-" + std::to_string(attempt) : "");
        // With "a" to set aside and "a.uszkodzony" already taken, the second attempt tries
        // "a.uszkodzony-2".
        if (!values_->contains(aside)) break;
    }
    // Moved out first, because the erase destroys the element and invalidates the iterator.
    nlohmann::json value = std::move(*it);
    values_->erase(it);
    (*values_)[aside] = std::move(value);
    // Noted before the save, so the reason is recorded even when saveLocked throws.
    damaged_.noteValueSetAside(file_, key, aside, std::move(reason));
    saveLocked();
}

std::optional<std::string> Settings::takeLoadProblem() {
    std::lock_guard guard(mutex_);
    loadLocked();
    return damaged_.takeProblem();
}

void Settings::reload() {
    std::lock_guard guard(mutex_);
    // The file is read at the next access, when loadLocked replaces the values in memory,
    // including changes that could not be written.
    loaded_ = false;
}

}  // namespace qv
