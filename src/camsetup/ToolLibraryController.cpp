// The tool library window's table and buttons over the shared library.
#include "camsetup/ToolLibraryController.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <filesystem>

#include "document/DrawingNumber.h"
#include "document/NumberText.h"
#include "document/Utf8.h"
#include "platform/Alerts.h"
#include "platform/CAMError.h"
#include "platform/FilePanels.h"
#include "platform/Files.h"
#include "platform/Loc.h"
#include "platform/LocPlural.h"
#include "tools/ToolLibrary.h"

namespace qv {

namespace {

// Lower case for every letter, Polish capitals included ("WIERTŁO" → "wiertło").
std::string lowercased(std::string_view text) {
    std::string out;
    for (size_t pos = 0; pos < text.size();) {
        const auto [cp, length] = decodeUtf8(text, pos);
        // A byte that does not decode is copied unchanged and stepped over, so broken text still
        // ends the loop and compares equal to itself.
        if (length == 0) {
            out += text[pos++];
            continue;
        }
        appendUtf8(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(cp))));
        pos += length;
    }
    return out;
}

std::vector<ToolColumn> makeColumns(DisplayUnit unit) {
    // The identifiers are the keys that cellText() and setCell() compare against, so a column
    // added here needs a branch in both; without one it shows empty cells and ignores edits.
    struct Plain {
        std::string_view identifier, title;
        int width;
    };
    static constexpr Plain plain[] = {{"number", "Nr", 44},         {"name", "Nazwa", 210},
                                      {"profile", "Typ", 110},       {"diameter", "Ø [mm]", 64},
                                      {"vAngle", "Kąt V [°]", 70},   {"flutes", "Ostrza", 54},
                                      {"feed", "Posuw", 64},         {"plunge", "Wgłębny", 64},
                                      {"spindle", "Obroty", 70},     {"depthPerPass", "Zagłęb. [mm]", 80},
                                      {"stepOver", "Krok ×Ø", 64},   {"notes", "Uwagi", 160}};
    std::vector<ToolColumn> columns;
    for (const Plain& column : plain) {
        std::string title(column.title);
        // The two feed titles name no unit in the table, so theirs is appended here, while the
        // other titles go through the general label conversion. In millimetres the titles stay as
        // listed.
        if (unit == DisplayUnit::inch) {
            // The title is translated before its unit is added, as the unit display does for its labels.
            if (column.identifier == "feed" || column.identifier == "plunge")
                title = Loc::t(title) + " [" + std::string(unit.feedSymbol()) + "]";
            else title = DisplayUnits::label(title, unit);
        }
        // The identifier is a view of a string literal, so it stays valid after this function
        // returns.
        columns.push_back({column.identifier, title, column.width});
    }
    return columns;
}

// A whole number of decimal digits (with a sign) that is too large to read: out of every field's range.
bool wholeButHuge(std::string_view text) {
    // Called once parseInteger() has given nothing, to tell a number that is too long from text
    // that is no number: "99999999999999999999" gives true, "12a" and a lone "-" give false. The
    // callers then name the allowed range instead of asking for a whole number.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

ToolLibraryController::ToolLibraryController(ToolLibrary& library, PlatformServices services, Hooks hooks,
                                             DisplayUnit unit)
    : library_(library), services_(services), hooks_(std::move(hooks)), unit_(unit), columns_(makeColumns(unit)) {}

size_t ToolLibraryController::rowCount() const { return library_.tools().size(); }

std::string ToolLibraryController::cellText(size_t row, std::string_view column) const {
    const std::vector<ToolEntry> tools = library_.tools();
    if (row >= tools.size()) return "";
    const ToolEntry& tool = tools[row];
    // One decimal more than the unit's own count, for the diameter and depth columns.
    const int lengthDecimals = unit_.decimals() + 1;
    if (column == "number") return std::to_string(tool.number);
    if (column == "name") return tool.name;
    if (column == "profile") return Loc::t(ToolEntry::profileName(tool.profile));
    if (column == "diameter") return lengthText(tool.diameter, lengthDecimals, unit_);
    // A V cutter stored without an angle is shown as 90, the same value setCell() fills in when a
    // tool is turned into a V cutter.
    if (column == "vAngle") return tool.profile == "VCutter" ? drawingNumber(tool.vAngle.value_or(90), 3) : "—";
    if (column == "flutes") return std::to_string(tool.flutes);
    if (column == "feed") return feedText(tool.feed, unit_);
    if (column == "plunge") return feedText(tool.plunge, unit_);
    if (column == "spindle") return drawingNumber(tool.spindle);
    if (column == "depthPerPass") return lengthText(tool.depthPerPass, lengthDecimals, unit_);
    if (column == "stepOver") return drawingNumber(tool.stepOver);
    if (column == "notes") return tool.notes;
    return "";
}

void ToolLibraryController::report(const std::string& message) const {
    // Tested first because calling an empty std::function throws std::bad_function_call, and
    // report() runs inside catch blocks.
    if (hooks_.showError) hooks_.showError(message);
}

// Every change this class makes to the library goes through here, so the list in memory and the
// saved file change together. The callers check their data first, pass the complete new list and
// turn whatever is thrown into a report.
void ToolLibraryController::commit(std::vector<ToolEntry> tools) {
    // Copied before the replacement because the old list is needed again if save() throws.
    std::vector<ToolEntry> before = library_.tools();
    library_.replaceAll(std::move(tools));
    try {
        library_.save();
    } catch (...) {
        library_.replaceAll(std::move(before));
        // Rethrown so that the caller reports the failure and does not announce success.
        throw;
    }
}

bool ToolLibraryController::setCell(size_t row, std::string_view column, std::string_view typed) {
    std::vector<ToolEntry> tools = library_.tools();
    if (row >= tools.size()) return false;
    const std::string_view text = trimSpacesAndTabs(typed);
    // A number cell left as shown keeps the exact value: its text is rounded and, in inches, converted.
    static constexpr std::string_view kShownNumbers[] = {"diameter", "vAngle",  "feed",     "plunge",
                                                         "spindle",  "depthPerPass", "stepOver"};
    // With four decimals, 3 mm shows as 0.1181 in, which would read back as 2.99974 mm. The test
    // also ends an untouched "—" in the angle column here, before it could be refused as a number.
    if (std::find(std::begin(kShownNumbers), std::end(kShownNumbers), column) != std::end(kShownNumbers) &&
        text == cellText(row, column))
        return false;
    // Edits go to a copy, so an exception from any branch or from validate() leaves the library
    // unchanged.
    ToolEntry tool = tools[row];
    try {
        if (column == "number") {
            const std::optional<long long> number = parseInteger(text);
            if (!number && wholeButHuge(text))
                throw CAMError("Numer narzędzia " + std::string(text) + ": dozwolone " + ToolEntry::range("number").text() + ".");
            if (!number) throw CAMError("Numer musi być liczbą całkowitą.");
            // Must come before the lookup below, which would find this very tool and report its
            // own number as taken.
            if (*number == tool.number) return false;
            if (library_.tool(*number))
                throw CAMError("Numer T" + std::to_string(*number) + " jest już zajęty.");
            tool.number = *number;
        } else if (column == "name") {
            tool.name = text;
        } else if (column == "profile") {
            // Matches the Polish name or the one in the interface language, whichever case is
            // typed. The stored identifier is accepted afterwards, exactly as isProfile() takes
            // it.
            const std::string lower = lowercased(text);
            std::optional<std::string> profile;
            for (std::string_view candidate : ToolEntry::profiles())
                if (lowercased(ToolEntry::profileName(candidate)) == lower ||
                    lowercased(Loc::t(ToolEntry::profileName(candidate))) == lower)
                    profile = candidate;
            if (!profile && ToolEntry::isProfile(text)) profile = std::string(text);
            if (!profile) throw CAMError("Typ: frez płaski, frez kulisty, frez V albo wiertło.");
            tool.profile = *profile;
            // Keeps the angle in step with the profile: only a V cutter has one. Leaving an old
            // angle on another profile would make validate() refuse the change of type, and a new
            // V cutter without an angle gets 90.
            if (tool.profile != "VCutter") tool.vAngle.reset();
            else if (!tool.vAngle) tool.vAngle = 90;
        } else if (column == "diameter") {
            // The typed text is in the display unit, so parseLength() needs it to return the
            // stored value; the feeds below do the same through parseFeed().
            tool.diameter = parseLength(text, unit_);
        } else if (column == "depthPerPass") {
            tool.depthPerPass = parseLength(text, unit_);
        } else if (column == "vAngle") {
            // A tool that is not a V cutter takes no angle: validate() says so.
            tool.vAngle = finiteNumber(text);
        } else if (column == "flutes") {
            const std::optional<long long> flutes = parseInteger(text);
            if (!flutes && wholeButHuge(text)) {
                // Named as validate() names the tool.
                const std::string who = "T" + std::to_string(tool.number) + " „" + tool.name + "”";
                throw CAMError("Liczba ostrzy " + who + ": " + std::string(text) + " — dozwolone " +
                               ToolEntry::range("flutes").text() + ".");
            }
            if (!flutes) throw CAMError("Liczba ostrzy musi być całkowita.");
            tool.flutes = *flutes;
        } else if (column == "feed") {
            tool.feed = parseFeed(text, unit_);
        } else if (column == "plunge") {
            tool.plunge = parseFeed(text, unit_);
        } else if (column == "spindle") {
            tool.spindle = finiteNumber(text);
        } else if (column == "stepOver") {
            tool.stepOver = finiteNumber(text);
        } else if (column == "notes") {
            tool.notes = text;
        } else {
            return false;
        }
        // Runs after the single field is set, so the rules that tie fields together see the whole
        // tool, and before commit(), so a refused value never reaches the library.
        tool.validate();
        tools[row] = tool;
        commit(std::move(tools));
        return true;
    } catch (const std::exception& error) {
        // Parsing, validation and saving failures all arrive here; commit() has already restored
        // the list when the save was what failed.
        report(error.what());
        return false;
    }
}

std::optional<size_t> ToolLibraryController::add() {
    // The name the program gives is in the interface language; once saved it is the user's.
    ToolEntry tool{library_.nextFreeNumber(), Loc::t("Nowe narzędzie"), "EndMill", 3, std::nullopt, 2, 300, 100,
                   24000, 1, 0.4, ""};
    try {
        std::vector<ToolEntry> tools = library_.tools();
        tool.validate();
        tools.push_back(tool);
        commit(std::move(tools));
    } catch (const std::exception& error) {
        // The method goes on after a failure: the list is back as it was, the search below does
        // not find the free number, and the result is empty.
        report(error.what());
    }
    // The row is looked up by number in a fresh list, so the result does not rely on the library
    // keeping the new tool last.
    const std::vector<ToolEntry> tools = library_.tools();
    for (size_t i = 0; i < tools.size(); ++i)
        if (tools[i].number == tool.number) return i;
    return std::nullopt;
}

void ToolLibraryController::removeRow(size_t row) {
    std::vector<ToolEntry> tools = library_.tools();
    // A row that is no longer in the list is ignored without a message.
    if (row >= tools.size()) return;
    tools.erase(tools.begin() + static_cast<std::ptrdiff_t>(row));
    try {
        commit(std::move(tools));
    } catch (const std::exception& error) {
        report(error.what());
    }
}

void ToolLibraryController::importCamBam() {
    const std::optional<std::filesystem::path> file =
        services_.panels.open({"Wybierz plik biblioteki narzędzi CamBam (XML).", {}});
    if (!file) return;
    try {
        std::vector<std::string> skipped;
        const std::vector<ToolEntry> imported = ToolLibrary::importCamBamFile(*file, &skipped);
        std::vector<ToolEntry> tools = library_.tools();
        // Lists the colliding numbers for the question, for example "T1, T5". While it stays
        // empty, nothing is asked.
        std::string taken;
        for (const ToolEntry& tool : imported)
            if (library_.tool(tool.number)) taken += (taken.empty() ? "T" : ", T") + std::to_string(tool.number);
        // run() gives the index of the chosen button, so 0 is "Zastąp"; any other answer leaves
        // the library and its file untouched.
        if (!taken.empty() &&
            services_.alerts.run({AlertStyle::warning, "Zastąpić istniejące numery?",
                                  Loc::counted("W bibliotece są już: %@. Znaleziono {%@ narzędzie|%@ narzędzia|%@ narzędzi|%@ narzędzia}.",
                                               {taken, std::to_string(imported.size())}),
                                  {"Zastąp", "Anuluj"}}) != 0)
            return;
        // Works on a local list, so a tool that fails validate() stops the whole import before
        // anything is replaced. Replaced tools move to the end of the list, and if two imported
        // tools share a number the later one wins, since the erase also removes one added a step
        // earlier.
        for (const ToolEntry& tool : imported) {
            tool.validate();
            std::erase_if(tools, [&](const ToolEntry& old) { return old.number == tool.number; });
            tools.push_back(tool);
        }
        commit(std::move(tools));
        // Reached only after commit() has saved, so a failed import reports its error and never a
        // count. The template goes out with its plural forms and the values apart.
        if (hooks_.setStatus)
            hooks_.setStatus("Zaimportowano {%@ narzędzie|%@ narzędzia|%@ narzędzi|%@ narzędzia} z %@.",
                             {{std::to_string(imported.size())}, {file->filename().string()}});
        // What the file held but the library did not take is named, each tool by its line and reason.
        if (!skipped.empty()) {
            std::string lines;
            for (const std::string& line : skipped) lines += (lines.empty() ? "" : "\n") + line;
            services_.alerts.run({AlertStyle::warning,
                                  Loc::counted("Pominięto {%@ narzędzie|%@ narzędzia|%@ narzędzi|%@ narzędzia} z pliku:",
                                               {std::to_string(skipped.size())}),
                                  lines,
                                  {"Rozumiem"}});
        }
    } catch (const std::exception& error) {
        report(error.what());
    }
}

void ToolLibraryController::importJSON() {
    const std::optional<std::filesystem::path> file = services_.panels.open({"", {"json"}});
    if (!file) return;
    try {
        // Read before the backup is made, so a file that does not load throws here and leaves an
        // existing ".bak" alone.
        std::vector<ToolEntry> tools = ToolLibrary::readFile(*file);
        // The whole list goes unasked: the file it replaces stays beside it.
        const std::filesystem::path current = library_.url();
        // The error_code form keeps a library file that does not exist yet from throwing; there is
        // then nothing to back up and the import goes on.
        std::error_code missing;
        if (std::filesystem::is_regular_file(current, missing))
            copyFileAtomically(current, std::filesystem::path(current) += ".bak");
        // Has to follow the copy, because saving overwrites the file the backup is taken from.
        commit(std::move(tools));
    } catch (const std::exception& error) {
        report(error.what());
    }
}

void ToolLibraryController::exportJSON() {
    const std::optional<std::filesystem::path> file =
        services_.panels.save({"", {"json"}, std::string(ToolLibrary::exportFileName), std::nullopt});
    // An empty path means the panel was cancelled; exporting leaves the list as it is and needs no
    // commit().
    if (!file) return;
    try {
        library_.exportTo(*file);
    } catch (const std::exception& error) {
        report(error.what());
    }
}

void ToolLibraryController::resetDefaults() {
    // Index 0 is "Przywróć"; every other answer returns before the list is touched.
    if (services_.alerts.run({AlertStyle::warning, "Przywrócić przykładową bibliotekę?", "", {"Przywróć", "Anuluj"}}) != 0)
        return;
    try {
        // Goes through commit() like an edit, so the user's own list returns if the samples cannot
        // be saved.
        commit(ToolLibrary::defaults());
    } catch (const std::exception& error) {
        report(error.what());
    }
}

}  // namespace qv
