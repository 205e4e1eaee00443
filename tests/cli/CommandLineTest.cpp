// The executable's dispatch, its script runs and the self-test driver, run as a separate process.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "cli/selftest/SelfTest.h"

namespace {

using qv::test::runQuorvane;

std::string lastLine(const std::string& text) {
    std::string trimmed = text;
    while (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
    auto pos = trimmed.rfind('\n');
    return pos == std::string::npos ? trimmed : trimmed.substr(pos + 1);
}

}  // namespace

// One short suite stands for the whole run here; the whole run's own last line is checked where CTest runs
// it (tests/SelfTestRun.cmake).
TEST(CommandLine, SelfTestEndsWithTheTotalAndWinsOverOtherModes) {
    auto plain = runQuorvane("--self-test --suite runCameraTests");
    EXPECT_EQ(plain.status, 0) << plain.out;
    EXPECT_NE(lastLine(plain.out).find(" tests passed"), std::string::npos) << plain.out;

    auto withExport = runQuorvane("--export-nc x --self-test --suite runCameraTests");
    EXPECT_EQ(withExport.status, 0) << withExport.out;
    EXPECT_EQ(withExport.out, plain.out);
}

TEST(CommandLine, UnknownSuiteIsAnError) {
    auto run = runQuorvane("--self-test --suite runNoSuchTests");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(lastLine(run.out), "Nieznany zestaw testów: runNoSuchTests");
}

TEST(CommandLine, WithoutAModeTheGuiStarts) {
    if (!QUORVANE_HAS_GUI) GTEST_SKIP() << "this build has no GUI";
    // An option without its arguments falls through to the GUI start. Without a display it says so in
    // one line and ends with status 1 instead of Qt's abort.
    for (const char* args : {"", "--export-nc in.cb", "--bogus"}) {
        auto run = runQuorvane(std::string("") + args, "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LANGUAGE=pl");
        EXPECT_EQ(run.status, 1) << args;
        EXPECT_EQ(run.out.rfind("Brak ekranu: ", 0), 0u) << run.out;
        EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
    }
    // With a display the window opens and the program keeps running until it is quit.
    auto window = runQuorvane("--export-nc in.cb", "timeout 2 env QT_QPA_PLATFORM=offscreen");
    EXPECT_EQ(window.status, 124) << window.out;
}

TEST(CommandLine, TheWindowStartsOverASettingsFileThatDoesNotRead) {
    if (!QUORVANE_HAS_GUI) GTEST_SKIP() << "this build has no GUI";
    const qv::test::TempFolder folder;
    std::filesystem::create_directories(folder / "Quorvane");
    qv::test::writeAll(folder / "Quorvane" / "settings.json", "{\"ui.language\": \"pl\", \"sim.margin\": 1e400}");
    const auto window =
        runQuorvane("", "timeout 3 env QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=" + folder.path().string());
    EXPECT_EQ(window.status, 124) << window.out;
    EXPECT_TRUE(std::filesystem::exists(folder / "Quorvane" / "settings.json.uszkodzony"));
}

// --run-script runs the script in a child process: a script that grows without bound stops at the
// memory bound, the output file is not written.
TEST(CommandLine, ScriptsRunInAChildProcessWithAMemoryBound) {
    qv::test::TempFolder folder;
    qv::test::writeAll(folder / "s.js", "print('a'); const a = []; for (;;) a.push(new Float64Array(10000000).fill(1.5));");
    const auto run = runQuorvane("--run-script " + (folder / "s.js").string() + " " + (folder / "o.cb").string());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "a\nBŁĄD: Skrypt przekroczył limit pamięci (2 GB) i został przerwany.\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "o.cb"));
}

// The CTest list of self-test suites must be the program's registry, in order.
TEST(SelfTestRegistry, MatchesTheTestList) {
    std::string expected = QUORVANE_SELF_TEST_SUITE_LIST;
    std::string actual;
    for (const auto& suite : qv::selfTestSuites()) actual += (actual.empty() ? "" : ",") + suite.name;
    EXPECT_EQ(actual, expected);
    int labelled = 0;
    for (const auto& suite : qv::selfTestSuites()) labelled += suite.label.empty() ? 0 : 1;
    EXPECT_LE(labelled, 9);
}
