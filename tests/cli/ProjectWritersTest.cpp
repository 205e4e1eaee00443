// The command-line writers of project files refuse a project that could not be opened again, before
// anything on disk changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "cli/DemoMode.h"
#include "cli/InterchangeModes.h"
#include "cli/selftest/SelfTestBuiltIn.h"
#include "document/UnopenableProject.h"
#include "interchange/DXFTestSupport.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::operator+;

// Each writer, its target already on disk: with the size limit of project files below what it writes, it
// refuses saying so, and every file there stays byte for byte, no backup and no new file beside it.
TEST(ProjectWriters, NoneWritesAProjectItCouldNotOpenAgain) {
    struct Case {
        const char* writer;
        std::vector<std::string> files;  // written "earlier" first
        std::function<void(const fs::path&)> run;
    };
    const std::vector<Case> cases = {
        {"--demo-vcarve-cb", {"demo.cb"}, [](const fs::path& dir) { runDemoVCarveCb(dir / "demo.cb", sampleTools()); }},
        {"--import-dxf",
         {"out.cb"},
         [](const fs::path& dir) {
             const test::DXFLines lines = test::dxfLine(0, 0, 10, 0, "A") + test::dxfLine(10, 0, 10, 10, "A") +
                                          test::dxfLine(10, 10, 0, 10, "A") + test::dxfLine(0, 10, 0, 0, "A");
             test::writeAll(dir / "rys.dxf", test::dxfFile(lines));
             std::ostringstream output;
             runImportDxf(dir / "rys.dxf", dir / "out.cb", output);
         }},
        {"--roundtrip-kit into a folder",
         {"kit/01-szkic.cb", "kit/02-obrobka.cb"},
         [](const fs::path& dir) {
             std::ostringstream output;
             runRoundTripKit(dir / "kit", sampleTools(), output);
         }},
        {"--roundtrip-kit into a new folder",
         {},
         [](const fs::path& dir) {
             std::ostringstream output;
             runRoundTripKit(dir / "nowy", sampleTools(), output);
         }},
        {"--self-test --demo-dir",
         {"Prosty-profil.cb", "Prosty-profil-Mach3.nc"},
         [](const fs::path& dir) { writeDemonstrationFiles(dir); }},
    };
    const test::SmallFileSizeLimit limit(300);
    for (const Case& c : cases) {
        test::TempFolder folder;
        for (const std::string& name : c.files) {
            fs::create_directories((folder / name).parent_path());
            test::writeAll(folder / name, "earlier");
        }
        const auto before = [&] {
            std::vector<fs::path> entries;
            for (const auto& entry : fs::recursive_directory_iterator(folder.path())) entries.push_back(entry.path());
            std::sort(entries.begin(), entries.end());
            return entries;
        }();
        const std::string message = test::thrownMessage([&] { c.run(folder.path()); });
        EXPECT_TRUE(message.starts_with("Projekt ma ") &&
                    message.ends_with(" MB: nie zapisano go, bo nie dałoby się go ponownie otworzyć."))
            << c.writer << ": " << message;
        for (const std::string& name : c.files) EXPECT_EQ(test::readAll(folder / name), "earlier") << c.writer << " " << name;
        std::vector<fs::path> after;
        for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
            if (entry.path().extension() != ".dxf") after.push_back(entry.path());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before) << c.writer;
    }
}

}  // namespace
}  // namespace qv
