// The settings store and the file helpers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/CAMError.h"
#include "platform/Files.h"
#include "platform/Settings.h"
#include "TestSupport.h"

using namespace qv;
using qv::test::freshFolder;
namespace fs = std::filesystem;

TEST(Settings, ValuesPersistAcrossInstances) {
    fs::path file = freshFolder("settings-a") / "sub" / "settings.json";
    {
        Settings s(file);
        EXPECT_FALSE(s.contains("units.display"));
        s.setValue("units.display", "inch");
        s.setValue("nc.arcs", false);
        s.setValue("sim.margin", 2.5);
    }
    Settings again(file);
    EXPECT_EQ(again.string("units.display"), "inch");
    EXPECT_EQ(again.boolean("nc.arcs"), false);
    EXPECT_EQ(again.number("sim.margin"), 2.5);
    EXPECT_FALSE(again.string("nc.arcs"));  // wrong type reads as absent
    again.remove("nc.arcs");
    Settings third(file);
    EXPECT_FALSE(third.contains("nc.arcs"));
}

TEST(Settings, BrokenFileReadsAsEmpty) {
    fs::path file = freshFolder("settings-b") / "settings.json";
    std::ofstream(file) << "{not json";
    Settings s(file);
    EXPECT_FALSE(s.contains("anything"));
    s.setValue("k", 1);
    EXPECT_EQ(Settings(file).number("k"), 1);
}

TEST(Settings, SharedStoreLivesUnderTheConfigFolder) {
    EXPECT_EQ(Settings::shared().file(), fs::path(std::getenv("XDG_CONFIG_HOME")) / "Quorvane" / "settings.json");
    auto support = applicationSupportDirectory();
    EXPECT_EQ(support, fs::path(std::getenv("XDG_DATA_HOME")) / "Quorvane");
    EXPECT_EQ(fs::status(support).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(Files, AtomicWriteReplacesAndLimitedReadRefusesLargeFiles) {
    fs::path dir = freshFolder("files");
    fs::path target = dir / "a.txt";
    writeFileAtomically(target, "first");
    writeFileAtomically(target, "second");
    EXPECT_EQ(readFileLimited(target, 100, "za duży"), "second");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    try {
        readFileLimited(target, 3, "Plik jest zbyt duży.");
        ADD_FAILURE();
    } catch (const CAMError& e) {
        EXPECT_EQ(e.message(), "Plik jest zbyt duży.");
    }
    EXPECT_THROW(readFileLimited(dir / "missing", 100, "x"), CAMError);
    EXPECT_THROW(writeFileAtomically(dir / "no" / "such" / "folder.txt", "x"), CAMError);
}
