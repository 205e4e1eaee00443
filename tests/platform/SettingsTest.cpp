// The settings store and the file helpers.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/CAMError.h"
#include "platform/Files.h"
#include "platform/Settings.h"
#include "TestSupport.h"

using namespace qv;
using qv::test::freshFolder;
using qv::test::readAll;
using qv::test::thrownMessage;
using qv::test::writeAll;
namespace fs = std::filesystem;

TEST(Settings, ValuesPersistAcrossInstances) {
    // The test does not create the folder "sub" itself; saving has to cope with that.
    fs::path file = freshFolder("settings-a") / "sub" / "settings.json";
    {
        Settings s(file);
        EXPECT_FALSE(s.contains("units.display"));
        s.setValue("units.display", "inch");
        s.setValue("nc.arcs", false);
        s.setValue("sim.margin", 2.5);
    }
    // A second store on the same path sees only what reached the file, so these reads check the
    // saved form and not the first store's memory.
    Settings again(file);
    EXPECT_EQ(again.string("units.display"), "inch");
    EXPECT_EQ(again.boolean("nc.arcs"), false);
    EXPECT_EQ(again.number("sim.margin"), 2.5);
    EXPECT_FALSE(again.string("nc.arcs"));  // wrong type reads as absent
    again.remove("nc.arcs");
    // The store that removed the key is still alive here, so the removal must have been written at
    // once and not on destruction.
    Settings third(file);
    EXPECT_FALSE(third.contains("nc.arcs"));
}

// Several keys set together land in the file in one write, beside the keys already there.
TEST(Settings, ValuesSetTogetherPersistBesideTheOthers) {
    fs::path file = freshFolder("settings-together") / "settings.json";
    {
        Settings s(file);
        s.setValue("units.display", "inch");
        // units.display is already "inch" and is given again, so the new value must replace it.
        // That leaves three distinct keys in all, and the integer 3 reads back as the number 3.0.
        s.setValues({{"vcarve.angle", 60.0}, {"vcarve.tool", 3}, {"units.display", "mm"}});
    }
    Settings again(file);
    EXPECT_EQ(again.number("vcarve.angle"), 60.0);
    EXPECT_EQ(again.number("vcarve.tool"), 3.0);
    EXPECT_EQ(again.string("units.display"), "mm");
    EXPECT_EQ(again.all().size(), 3u);
}

TEST(Settings, BrokenFileReadsAsEmptyAndIsKeptAsideBeforeAnyWrite) {
    struct Case {
        const char* label;
        std::string bytes;
        std::string reason;
    };
    // Byte positions in the reasons count from 1. In the first case the closing brace after the
    // stray comma is byte 44; in "{not json" the text stops matching a JSON literal at the "o",
    // byte 3.
    const std::vector<Case> cases = {
        {"stray comma", "{\"units.display\": \"inch\",\n \"nc.arcs\": true,}\n",
         "(Plik ustawień nie jest poprawnym plikiem JSON (błąd w bajcie 44))"},
        {"not an object", "[1, 2]", "(Plik ustawień nie zawiera obiektu JSON)"},
        {"not JSON", "{not json", "(Plik ustawień nie jest poprawnym plikiem JSON (błąd w bajcie 3))"},
        // The library reports these as other kinds of error than a parse error.
        {"number beyond double range", "{\"sim.margin\": 1e400}",
         "(Plik ustawień nie jest poprawnym plikiem JSON (błąd w bajcie 20))"},
        {"string not UTF-8", "{\"a\": \"\xC3\"}", "(Plik ustawień nie jest poprawnym plikiem JSON (błąd w bajcie 9))"},
        // 100,000 arrays, refused at the bracket of level 65 (byte 70) before the file would be written back.
        {"nested too deep", "{\"a\": " + std::string(100'000, '[') + std::string(100'000, ']') + "}",
         "(Plik ustawień nie jest poprawnym plikiem JSON (błąd w bajcie 70))"},
    };
    fs::path folder = freshFolder("settings-b");
    fs::path file = folder / "settings.json";
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Every round damages the same path again, replacing the valid file that the round before
        // had saved.
        writeAll(file, c.bytes);
        Settings s(file);
        EXPECT_FALSE(s.contains("units.display")) << c.label;
        // Each damaged file takes the next free name; none replaces one kept before.
        const std::string aside = "settings.json.uszkodzony" + (i > 0 ? "-" + std::to_string(i + 1) : "");
        // Taking the problem also clears it, so the second call further down finds nothing and the
        // message can be shown only once.
        auto problem = s.takeLoadProblem();
        ASSERT_TRUE(problem) << c.label;
        EXPECT_EQ(*problem, "Plik ustawień " + file.string() + " jest nieczytelny " + c.reason +
                                ". Zachowano go jako " + aside + "; używane są ustawienia domyślne.")
            << c.label;
        EXPECT_FALSE(s.takeLoadProblem()) << c.label;
        s.setValue("k", 1);
        EXPECT_EQ(Settings(file).number("k"), 1) << c.label;
        // All copies kept so far are compared again each round, which would reveal a later one
        // overwriting an earlier one. The first has no number and the second ends in "-2", so
        // round j maps to j + 1.
        for (size_t j = 0; j <= i; ++j) {
            const std::string kept = "settings.json.uszkodzony" + (j > 0 ? "-" + std::to_string(j + 1) : "");
            EXPECT_EQ(readAll(folder / kept), cases[j].bytes) << c.label << " " << kept;
        }
    }
    // The last round ended with a successful save, so the file is valid JSON again and loading it
    // reports nothing.
    Settings good(file);
    EXPECT_FALSE(good.takeLoadProblem());
}

TEST(Settings, DamagedFileThatCannotBeKeptAsideIsNeverOverwritten) {
    fs::path folder = freshFolder("settings-c");
    fs::path file = folder / "settings.json";
    writeAll(file, "{\"a\": 1,}");
    writeAll(folder / "settings.json.uszkodzony", "x");
    // Together with the unnumbered name this occupies 100 names, up to "-100", after which the
    // store is expected to give up looking for a free one.
    for (int i = 2; i <= 100; ++i) writeAll(folder / ("settings.json.uszkodzony-" + std::to_string(i)), "x");
    Settings s(file);
    auto problem = s.takeLoadProblem();
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("Pozostawiono go bez zmian i nie zostanie nadpisany"), std::string::npos) << *problem;
    // Loading only reported the problem; it is the change that throws, and the damaged bytes must
    // still be in place afterwards.
    EXPECT_EQ(thrownMessage([&] { s.setValue("k", 1); }),
              "Nie można zachować uszkodzonego pliku ustawień " + file.string() + ", więc zmian nie zapisano.");
    EXPECT_EQ(readAll(file), "{\"a\": 1,}");
    // Once a name is free, the next change moves the file there first.
    fs::remove(folder / "settings.json.uszkodzony-7");
    s.setValue("k", 2);
    EXPECT_EQ(readAll(folder / "settings.json.uszkodzony-7"), "{\"a\": 1,}");
    // Only the new key is there: nothing is salvaged from the damaged text, not even its "a".
    EXPECT_EQ(Settings(file).all(), (nlohmann::json{{"k", 2}}));
}

TEST(Settings, SharedStoreLivesUnderTheConfigFolder) {
    // Both XDG variables must be set in the test's environment, since getenv returns null for an
    // unset one and a path cannot be built from null.
    EXPECT_EQ(Settings::shared().file(), fs::path(std::getenv("XDG_CONFIG_HOME")) / "Quorvane" / "settings.json");
    auto support = applicationSupportDirectory();
    EXPECT_EQ(support, fs::path(std::getenv("XDG_DATA_HOME")) / "Quorvane");
    // Masked with all nine permission bits, the folder must give its owner full access and group
    // and others none.
    EXPECT_EQ(fs::status(support).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(Files, AtomicWriteReplacesAndLimitedReadRefusesLargeFiles) {
    fs::path dir = freshFolder("files");
    fs::path target = dir / "a.txt";
    writeFileAtomically(target, "first");
    writeFileAtomically(target, "second");
    EXPECT_EQ(readFileLimited(target, 100, "za duży"), "second");
    // Exactly one entry means the two writes left no temporary file beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    try {
        // "second" has 6 bytes, over the limit of 3, and the caller's own text must come back as
        // the error message. ADD_FAILURE is reached only if nothing is thrown.
        readFileLimited(target, 3, "Plik jest zbyt duży.");
        ADD_FAILURE();
    } catch (const CAMError& e) {
        EXPECT_EQ(e.message(), "Plik jest zbyt duży.");
    }
    EXPECT_THROW(readFileLimited(dir / "missing", 100, "x"), CAMError);
    // Missing parent folders are an error here; this helper does not create them.
    EXPECT_THROW(writeFileAtomically(dir / "no" / "such" / "folder.txt", "x"), CAMError);
}
