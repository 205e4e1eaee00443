// The user's tool library: the shared list of cutters, its JSON file and the readers of outside files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/ToolEntry.h"
#include "platform/DamagedFile.h"

namespace qv {

class Operation;

// An immutable list of tools taken from a library at one moment; later changes of the library do not
// reach it, so a worker can read it for a whole run without locks.
class ToolSnapshot {
public:
    ToolSnapshot();
    explicit ToolSnapshot(std::shared_ptr<const std::vector<ToolEntry>> tools);

    // Sorted by number, numbers unique, every entry valid.
    const std::vector<ToolEntry>& tools() const { return *tools_; }
    // The first entry with that number.
    std::optional<ToolEntry> tool(std::int64_t number) const;

private:
    std::shared_ptr<const std::vector<ToolEntry>> tools_;
};

// Safe from any thread: every change replaces the whole list at once, so a reader sees either the old
// or the new list. Only save() writes the file.
class ToolLibrary {
public:
    static constexpr std::uintmax_t maxFileBytes = 10'000'000;
    static constexpr std::string_view fileName = "narzedzia.json";
    // A file that does not read is moved aside under its name plus this suffix, never overwritten.
    static constexpr std::string_view damagedSuffix = damagedFileSuffix;
    // The name proposed when the library is exported.
    static constexpr std::string_view exportFileName = "Narzedzia-Quorvane.json";

    // The process-wide library at the default location, created on first use.
    static ToolLibrary& shared();

    // Without a file, the default location ($XDG_DATA_HOME/Quorvane/narzedzia.json), first copied from
    // the former product's folder when only that one exists. Never fails: a missing file gives the
    // samples, a file that does not read is moved aside (see takeLoadProblem) and gives the samples.
    explicit ToolLibrary(std::optional<std::filesystem::path> url = std::nullopt);
    ToolLibrary(const ToolLibrary&) = delete;
    ToolLibrary& operator=(const ToolLibrary&) = delete;

    static std::filesystem::path defaultURL();
    // The ten sample tools.
    static const std::vector<ToolEntry>& defaults();

    // JSON text of the file format: an array of entries, members sorted by name, pretty-printed,
    // integral numbers without a fraction. Throws CAMError for text that is not UTF-8.
    static std::string encode(const std::vector<ToolEntry>& tools);
    // Reads the file format; every entry validated, repeated numbers refused; sorted by number.
    static std::vector<ToolEntry> decode(std::string_view bytes);
    // decode() of a file, its size checked before it is read.
    static std::vector<ToolEntry> readFile(const std::filesystem::path& path);

    // The tools of a CamBam tool library XML file, sorted by number; tools without a usable number or
    // diameter, invalid tools and later tools of a number already taken are skipped, each named in
    // `skipped` by its line and reason ("Wiersz 7 pliku: brak numeru narzędzia."). Throws when none remains.
    static std::vector<ToolEntry> importCamBam(std::string_view bytes, std::vector<std::string>* skipped = nullptr);
    // importCamBam() of a file, its size checked before it is read.
    static std::vector<ToolEntry> importCamBamFile(const std::filesystem::path& path,
                                                   std::vector<std::string>* skipped = nullptr);

    std::vector<ToolEntry> tools() const;
    ToolSnapshot snapshot() const;
    std::optional<ToolEntry> tool(std::int64_t number) const;
    std::filesystem::path url() const;
    void setURL(std::filesystem::path url);

    std::string encode() const;
    // Creates the file's folder when needed and writes the list atomically.
    void save();
    // Writes the list atomically to another file (the JSON export).
    void exportTo(const std::filesystem::path& path) const;

    // Each throws the validation message (or "Powtórzony numer narzędzia.") and keeps the list on failure.
    void replaceAll(std::vector<ToolEntry> tools);
    void upsert(const ToolEntry& tool);
    void remove(std::int64_t number);
    // The smallest number >= 1 not in use (may exceed 9999).
    std::int64_t nextFreeNumber() const;

    // The message about a library file that did not read, handed out once; none when the file read or
    // was missing.
    std::optional<std::string> takeLoadProblem();

private:
    // Stable: entries with one number keep their order.
    static void sortByNumber(std::vector<ToolEntry>& tools);

    void load();

    mutable std::mutex mutex_;
    std::mutex saveMutex_;
    std::filesystem::path url_;
    std::shared_ptr<const std::vector<ToolEntry>> tools_;
    DamagedFile damaged_{"biblioteki narzędzi", "używane są narzędzia przykładowe"};
};

// The operation's vAngle, else the angle of the "VCutter" tool with the operation's ToolNumber in tools.
std::optional<double> effectiveVAngle(const Operation& operation, const ToolSnapshot& tools);

// The first end mill of the list (number order) whose diameter is within 1e-6 mm of the one asked for.
std::optional<ToolEntry> toolLike(const std::vector<ToolEntry>& tools, double diameter);
inline std::optional<ToolEntry> toolLike(const ToolSnapshot& tools, double diameter) {
    return toolLike(tools.tools(), diameter);
}
// A number for a cutter that is none of the list's tools: `wanted` when no tool has it, else the smallest
// number from 1 up that no tool has, so that it never names another cutter of the library.
std::int64_t unusedToolNumber(const std::vector<ToolEntry>& tools, std::int64_t wanted);

// The choices of the "LibraryTool" parameter: "-" (none chosen), then "T" + number and label of each tool.
std::vector<std::pair<std::string, std::string>> toolChoices(const ToolSnapshot& tools);

}  // namespace qv
