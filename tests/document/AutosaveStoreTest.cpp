// The autosave store: which file pairs count as a pending copy, setting a copy aside, clearing, the
// interval setting, the description's JSON form and the project's description.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "document/AutosaveStore.h"
#include "platform/CAMError.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/Settings.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using test::readAll;
using test::TempFolder;
using test::writeAll;

// Runs the autosave store against real files in temporary folders. A store is one folder with two
// files, a JSON description and the project data, and a copy is pending only when both can be
// used. write() fills the pair, pending() reads it back, archive() moves the data to a dated name
// and clear() removes what is there. Other tests cover the JSON and date text, the interval
// setting, the folder choice and the description a project makes of itself. Some tests change
// environment variables, which the whole process shares, so they must put back or clear what they
// set.
const std::string kInfo =
    R"({"name":"a.qvx","date":"2026-03-01T10:15:00Z","objects":2,"operations":1,"originalPath":"/x/a.qvx"})";

// Each case leaves out or spoils one half of the pair. The block after the loop uses the same
// description with usable data, so a refusal in the table comes from the spoiled half alone.
TEST(AutosaveStore, PendingNeedsADecodableDescriptionAndNonEmptyData) {
    struct Case {
        const char* what;
        std::function<void(const AutosaveStore&)> prepare;
    };
    const std::vector<Case> cases = {
        {"no folder", [](const AutosaveStore&) {}},
        {"no description", [](const AutosaveStore& s) { fs::create_directories(s.dir); writeAll(s.dataURL(), "<x/>"); }},
        {"no data", [](const AutosaveStore& s) { fs::create_directories(s.dir); writeAll(s.infoURL(), kInfo); }},
        {"empty data",
         [](const AutosaveStore& s) {
             // Zero bytes of data beside a good description: the file exists, so a check for
             // existence alone would let this pair through.
             fs::create_directories(s.dir);
             writeAll(s.infoURL(), kInfo);
             writeAll(s.dataURL(), "");
         }},
        {"description not JSON", [](const AutosaveStore& s) {
             fs::create_directories(s.dir);
             writeAll(s.infoURL(), "{\"name\":");
             writeAll(s.dataURL(), "<x/>");
         }},
        {"description is an array", [](const AutosaveStore& s) {
             fs::create_directories(s.dir);
             writeAll(s.infoURL(), "[]");
             writeAll(s.dataURL(), "<x/>");
         }},
    };
    for (const Case& c : cases) {
        // A new folder for each case keeps the files of one case from completing the pair of the
        // next.
        TempFolder temp;
        const AutosaveStore store(temp / "auto");
        c.prepare(store);
        EXPECT_FALSE(store.pending()) << c.what;
    }

    TempFolder temp;
    const AutosaveStore store(temp / "auto");
    fs::create_directories(store.dir);
    writeAll(store.infoURL(), kInfo);
    writeAll(store.dataURL(), "<x/>");
    const auto copy = store.pending();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->data, "<x/>");
    EXPECT_EQ(copy->info.originalPath, "/x/a.qvx");
    // The Z in the text means UTC, so 10:15 is counted from UTC midnight and the machine's time
    // zone plays no part.
    EXPECT_EQ(copy->info.date, sys_days{2026y / March / 1} + 10h + 15min);
}

// Each text departs from a valid description in one way: a field missing, a date with a fraction
// or without a zone, or a value of the wrong type. 9223372036854775808 is 2^63, one more than a
// signed 64-bit integer holds, and 1e400 is beyond a double. Each must surface as CAMError, so a
// caller has no JSON library exception to handle.
TEST(AutosaveInfo, DecodingRefusesMissingOrMistypedFields) {
    const std::vector<std::string> refused = {
        R"({"date":"2026-03-01T10:15:00Z","objects":2,"operations":1})",
        R"({"name":"a","objects":2,"operations":1})",
        R"({"name":"a","date":"2026-03-01T10:15:00Z","operations":1})",
        R"({"name":"a","date":"2026-03-01T10:15:00Z","objects":2})",
        R"({"name":"a","date":"2026-03-01T10:15:00.5Z","objects":2,"operations":1})",
        R"({"name":"a","date":"2026-03-01 10:15:00","objects":2,"operations":1})",
        R"({"name":"a","date":"2026-03-01T10:15:00Z","objects":"2","operations":1})",
        R"({"name":"a","date":"2026-03-01T10:15:00Z","objects":2.5,"operations":1})",
        R"({"name":"a","date":"2026-03-01T10:15:00Z","objects":9223372036854775808,"operations":1})",
        R"({"name":7,"date":"2026-03-01T10:15:00Z","objects":2,"operations":1})",
        R"({"name":"a","date":"2026-03-01T10:15:00Z","objects":2,"operations":1,"originalPath":3})",
        R"({"name":"a","date":"2026-03-01T10:15:00Z","objects":1e400,"operations":1})",
        // A member that would be ignored, nested 100,000 levels.
        R"({"name":"a","date":"2026-03-01T10:15:00Z","objects":2,"operations":1,"extra":)" +
            std::string(100'000, '[') + std::string(100'000, ']') + "}",
    };
    for (const std::string& json : refused) EXPECT_THROW(AutosaveInfo::fromJSON(json), CAMError) << json;

    // The empty string leaves the path member out and the other text sets it to null. Both must
    // decode to no path, and the unknown "extra" member must not matter.
    for (const char* path : {"", R"("originalPath":null,)"}) {
        const AutosaveInfo info = AutosaveInfo::fromJSON(std::string("{") + path +
                                                         R"("name":"a","date":"2026-03-01T10:15:00Z",)"
                                                         R"("objects":2,"operations":1,"extra":[1]})");
        EXPECT_FALSE(info.originalPath);
        EXPECT_EQ(info.objects, 2);
    }
}

TEST(AutosaveInfo, JsonRoundTripsWithWholeSecondUtcDates) {
    // One minute and two seconds before the new year, so a shift to a time zone east of UTC would
    // show up as another year in the text. The name also takes non-ASCII letters through the JSON.
    const AutosaveInfo info{"/home/u/ząb.qvx", "ząb.qvx", sys_days{2026y / December / 31} + 23h + 59min + 58s, 3, 4,
                            std::nullopt};
    const std::string json = info.json();
    EXPECT_NE(json.find("\"2026-12-31T23:59:58Z\""), std::string::npos) << json;
    EXPECT_EQ(AutosaveInfo::fromJSON(json), info);

    AutosaveInfo unsaved = info;
    // An absent path is left out of the text, not written as null, although reading accepts both.
    unsaved.originalPath.reset();
    EXPECT_EQ(unsaved.json().find("originalPath"), std::string::npos);
    EXPECT_EQ(AutosaveInfo::fromJSON(unsaved.json()), unsaved);

    // Offsets name the same instant; impossible dates and times are refused.
    EXPECT_EQ(parseInternetDateTime("2026-03-01T12:15:00+02:00"), parseInternetDateTime("2026-03-01T10:15:00Z"));
    // The offset is subtracted to reach UTC: 00:15 minus -01:30 is 01:45 on the same day.
    EXPECT_EQ(parseInternetDateTime("2026-03-01T00:15:00-01:30"), sys_days{2026y / March / 1} + 1h + 45min);
    // 2026 is not a leap year, so 29 February does not exist. The last three have plausible
    // numbers but the wrong form: no zone, an offset without its colon, and no separators at all.
    for (const char* bad : {"2026-02-29T10:00:00Z", "2026-13-01T10:00:00Z", "2026-03-01T24:00:00Z",
                            "2026-03-01T10:60:00Z", "2026-03-01T10:00:00", "2026-03-01T10:00:00+0200", "20260301T100000Z"})
        EXPECT_FALSE(parseInternetDateTime(bad)) << bad;
}

TEST(AutosaveStore, WriteCreatesTheFolderAndFailsClearly) {
    TempFolder temp;
    // Neither level exists yet, so write() has to create the parent as well as the folder itself.
    const AutosaveStore store(temp / "a" / "b");
    const AutosaveInfo info{std::nullopt, "Nowy projekt", sys_days{2026y / March / 1}, 1, 0, std::nullopt};
    store.write("<CADFile/>", info);
    const auto copy = store.pending();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->info, info);
    EXPECT_EQ(copy->data, "<CADFile/>");

    // A regular file stands where a parent folder is needed, so creating the folder must fail. The
    // message names the whole folder and gives the reason on a second line.
    writeAll(temp / "plik", "x");
    const AutosaveStore blocked(temp / "plik" / "auto");
    EXPECT_EQ(test::thrownMessage([&] { blocked.write("<CADFile/>", info); }),
              "Nie można utworzyć folderu: " + blocked.dir.string() + "\nCzęść ścieżki nie jest folderem.");
}

TEST(AutosaveStore, ArchiveSetsTheCopyAsideUnderADatedNameWithoutReplacing) {
    TempFolder temp;
    const AutosaveStore store(temp / "auto");
    // With nothing pending, archive() returns an empty result and must not create the folder as a
    // side effect.
    EXPECT_FALSE(store.archive());
    EXPECT_FALSE(fs::exists(store.dir));

    const AutosaveInfo info{std::nullopt, "p", sys_days{2026y / March / 1}, 1, 0, std::nullopt};
    store.write("first", info);
    const auto first = store.archive();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->parent_path(), store.dir);
    // The pattern has no room for a "-2" style suffix: the first copy in an empty folder gets the
    // plain dated name.
    EXPECT_TRUE(std::regex_match(first->filename().string(),
                                 std::regex(R"(odzyskany-20\d\d-\d\d-\d\d-[0-2]\d[0-5]\d[0-5]\d\.qvx)")))
        << *first;
    EXPECT_EQ(readAll(*first), "first");
    EXPECT_FALSE(fs::exists(store.infoURL()));
    EXPECT_FALSE(fs::exists(store.dataURL()));
    EXPECT_FALSE(store.pending());

    // A second copy set aside within the same second keeps the first one and its own data file.
    store.write("second", info);
    // The name is left unchecked here because it depends on whether the clock passed a second
    // between the two calls. What counts is that the first copy's text survives.
    const auto second = store.archive();
    ASSERT_TRUE(second);
    EXPECT_EQ(readAll(*first), "first");
    EXPECT_FALSE(fs::exists(store.infoURL()));
    EXPECT_EQ(readAll(second == first ? store.dataURL() : *second), "second");
}

TEST(AutosaveStore, ClearIgnoresMissingFiles) {
    TempFolder temp;
    const AutosaveStore store(temp / "auto");
    EXPECT_NO_THROW(store.clear());
    fs::create_directories(store.dir);
    // Only half of the pair exists, so clear() must remove the data without failing on the missing
    // description. The folder itself stays; is_empty() would throw if it were gone.
    writeAll(store.dataURL(), "x");
    store.clear();
    EXPECT_FALSE(fs::exists(store.dataURL()));
    EXPECT_TRUE(fs::is_empty(store.dir));
}

TEST(AutosaveStore, IntervalReadsStoredSecondsOrSafeDefaults) {
    TempFolder temp;
    Settings settings(temp / "settings.json");
    // Nothing is stored yet, so this is the default of 60 seconds. A stored value that cannot be
    // used gives 0 instead, as the table below shows.
    EXPECT_EQ(AutosaveStore::interval(settings), 60);
    struct Case {
        nlohmann::json stored;
        double expected;
    };
    // Negative numbers read as 0. A number in quotes, a boolean and null are not taken as numbers,
    // so true does not become 1 and null does not bring back the default.
    for (const Case& c : std::vector<Case>{{0, 0}, {-5, 0}, {7.5, 7.5}, {3600, 3600}, {"30", 0}, {true, 0},
                                           {nullptr, 0}}) {
        settings.setValue(AutosaveStore::intervalKey, c.stored);
        EXPECT_EQ(AutosaveStore::interval(settings), c.expected) << c.stored;
    }
    // setInterval() stores the number as given. Raising negatives to 0 happens in interval(), on
    // reading.
    AutosaveStore::setInterval(-2.5, settings);
    EXPECT_EQ(settings.number(AutosaveStore::intervalKey), -2.5);
}

TEST(AutosaveStore, FolderOfTheRunningProgram) {
    // XDG_DATA_HOME must be set before this test runs, since a path cannot be built from the null
    // that getenv() returns for an unset variable.
    const fs::path data = std::getenv("XDG_DATA_HOME");
    ::unsetenv(AutosaveStore::folderVariable);
    EXPECT_EQ(AutosaveStore::forRunningProgram().dir, data / "Quorvane" / "Autosave");
    // Asking for the folder must not create it.
    EXPECT_FALSE(fs::exists(data / "Quorvane" / "Autosave"));

    ::setenv(AutosaveStore::folderVariable, "tu/auto", 1);
    // A relative override is resolved against the current folder at the time of the call; an
    // absolute one is taken as it stands.
    EXPECT_EQ(AutosaveStore::forRunningProgram().dir, fs::current_path() / "tu" / "auto");
    ::setenv(AutosaveStore::folderVariable, "/tmp/q-auto", 1);
    EXPECT_EQ(AutosaveStore::forRunningProgram().dir, fs::path("/tmp/q-auto"));
    ::unsetenv(AutosaveStore::folderVariable);
}

TEST(ProjectAutosaveInfo, NameFallsBackFromFileToRootNameToDefault) {
    Project project = Project::blank();
    project.addCircle(V(1, 1), 3);
    removeAttr(project.root(), "Name");
    AutosaveInfo info = project.autosaveInfo();
    EXPECT_EQ(info.name, "Nowy projekt");
    EXPECT_FALSE(info.originalPath);
    EXPECT_EQ(info.objects, 1);
    EXPECT_EQ(info.operations, 0);
    // The two clock readings may fall on either side of a second boundary, so the dates are
    // compared with two seconds of slack.
    EXPECT_LE(abs(info.date - floor<seconds>(system_clock::now())), 2s);

    setAttr(project.root(), "Name", "");
    // Only a missing attribute leads to the default name. An empty one is kept as the name.
    EXPECT_EQ(project.autosaveInfo().name, "");
    setAttr(project.root(), "Name", "Stary");
    EXPECT_EQ(project.autosaveInfo().name, "Stary");

    // A drawing never saved as a project: its file goes with the copy, and back.
    project.drawingFile = fs::path("rysunki") / "ząb.dxf";
    info = project.autosaveInfo();
    EXPECT_EQ(info.name, "Stary");
    EXPECT_EQ(info.drawingPath, (fs::current_path() / "rysunki" / "ząb.dxf").string());
    EXPECT_EQ(AutosaveInfo::fromJSON(info.json()), info);

    // Once the project has a file of its own, that file's name wins over the root's "Stary" and
    // the drawing path is dropped, even though drawingFile is still set.
    project.url = fs::path("prace") / "ząb.qvx";
    info = project.autosaveInfo();
    EXPECT_EQ(info.name, "ząb.qvx");
    EXPECT_EQ(info.originalPath, (fs::current_path() / "prace" / "ząb.qvx").string());
    EXPECT_FALSE(info.drawingPath);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::readAll;
using test::TempFolder;

// The mask keeps the nine read, write and execute bits, so set-id or sticky bits cannot upset an
// exact comparison.
fs::perms permissionsOf(const fs::path& path) { return fs::status(path).permissions() & fs::perms::all; }

// The dated names archive() may choose from now for the next few seconds, all taken.
void takeEveryArchiveName(const AutosaveStore& store) {
    // Covers the current second and the next two, so archive() has to be called right after this
    // helper to be sure of meeting only taken names.
    for (int second = 0; second < 3; ++second) {
        const std::time_t when = std::time(nullptr) + second;
        std::tm local{};
        ::localtime_r(&when, &local);
        char stamp[64];
        std::strftime(stamp, sizeof stamp, "odzyskany-%Y-%m-%d-%H%M%S", &local);
        // The first name has no number and the rest run from "-2" up to the limit itself. This has
        // to match the scheme in archive(), or a free name would be left over.
        for (int n = 1; n <= AutosaveStore::maxArchiveNames; ++n)
            test::writeAll(store.dir / (std::string(stamp) + (n == 1 ? "" : "-" + std::to_string(n)) + ".qvx"), "x");
    }
}

TEST(AutosaveStore, CopiesArePrivateToTheUser) {
    TempFolder temp;
    const AutosaveStore store(temp / "a" / "b");
    store.write("<CADFile/>", AutosaveInfo{std::nullopt, "p", {}, 0, 0, std::nullopt});
    // Under the common umask of 022 a new folder would get 0755, so exact equality shows that the
    // mode is restricted, on the created parent too.
    EXPECT_EQ(permissionsOf(temp / "a"), fs::perms::owner_all);
    EXPECT_EQ(permissionsOf(store.dir), fs::perms::owner_all);
    for (const fs::path& file : {store.dataURL(), store.infoURL()})
        EXPECT_EQ(permissionsOf(file), fs::perms::owner_read | fs::perms::owner_write) << file;
    // A replaced copy stays private even when the file before it was not.
    fs::permissions(store.dataURL(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    store.write("<CADFile/>", AutosaveInfo{std::nullopt, "p", {}, 0, 0, std::nullopt});
    EXPECT_EQ(permissionsOf(store.dataURL()), fs::perms::owner_read | fs::perms::owner_write);
}

TEST(AutosaveStore, ArchiveNeverLosesACopy) {
    TempFolder temp;
    const AutosaveInfo info{std::nullopt, "p", {}, 1, 0, std::nullopt};
    // Two copies set aside within one tick of the dated name: the second gets "-2" and both stay. Each
    // attempt has a folder of its own, so an attempt that straddled a tick (a loaded machine) leaves no
    // name behind for the next one to meet.
    std::optional<fs::path> first, second;
    std::optional<AutosaveStore> kept;
    // Two calls normally fall within one second, but a tick between them gives the second copy a
    // plain name of its own. The loop tries again until the names collide; if none of the 50
    // attempts does, the "-2" check below fails.
    for (int attempt = 0; attempt < 50; ++attempt) {
        kept.emplace(temp / ("auto-" + std::to_string(attempt)));
        kept->write("first", info);
        first = kept->archive();
        kept->write("second", info);
        second = kept->archive();
        ASSERT_TRUE(first && second);
        // The stem ends in six digits of time when there is no suffix, so "-2" at the end can only
        // be the added number.
        if (second->stem().string().ends_with("-2")) break;
    }
    const AutosaveStore& store = *kept;
    EXPECT_EQ(second->filename().string(), first->stem().string() + "-2.qvx");
    EXPECT_EQ(readAll(*first), "first");
    EXPECT_EQ(readAll(*second), "second");

    // Every name taken: nothing is moved or removed, the copy stays pending.
    store.write("third", info);
    // The helper may overwrite the two copies archived above if their second is still current,
    // which is why their contents are checked before this point.
    takeEveryArchiveName(store);
    EXPECT_FALSE(store.archive());
    const auto pending = store.pending();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->data, "third");
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Without HOME the account's own home folder is used, never the shared temporary folder.
TEST(AutosaveStore, FoldersWithoutHomeStayInTheAccountsHome) {
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    // The values are copied into strings because the pointer from getenv() may not outlive the
    // change to the variable.
    std::vector<Saved> saved;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
        const char* value = std::getenv(name);
        saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        ::unsetenv(name);
    }
    const std::filesystem::path config = configDirectory();
    // Restoring comes before the expectations, so a failed check cannot leave later tests without
    // HOME. A variable that was not set before stays unset.
    for (const Saved& s : saved) {
        if (s.value) ::setenv(s.name, s.value->c_str(), 1);
    }
    const std::string temp = std::filesystem::temp_directory_path().string();
    // rfind() with position 0 can match only at the start, so this asks whether the path begins
    // with the temporary folder.
    EXPECT_NE(config.string().rfind(temp, 0), 0u) << config;
    EXPECT_TRUE(config.is_absolute()) << config;
}

}  // namespace
}  // namespace qv
