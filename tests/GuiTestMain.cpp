// Entry of the Qt widget tests: a temporary home, the offscreen platform (or the one named by
// QUORVANE_GUI_PLATFORM), and one test class per run
// (named by the first argument), so each class is its own CTest test.
#include <QApplication>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "GuiTestRegistry.h"

int main(int argc, char** argv) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-gui-tests-XXXXXX").string();
    if (char* home = ::mkdtemp(pattern.data())) {
        const std::filesystem::path base(home);
        std::filesystem::create_directories(base / "config");
        std::filesystem::create_directories(base / "data");
        ::setenv("HOME", home, 1);
        ::setenv("XDG_CONFIG_HOME", (base / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", home, 1);
    }
    // Offscreen, unless the test runs on a display server of its own (the OpenGL tests under Xvfb).
    const char* platform = std::getenv("QUORVANE_GUI_PLATFORM");
    ::setenv("QT_QPA_PLATFORM", platform && *platform ? platform : "offscreen", 1);
    ::unsetenv("TESSMO_UI_STATE");
    QApplication application(argc, argv);
    int status = 1;
    const auto& tests = qv::test::guiTests();
    const auto found = argc > 1 ? tests.find(argv[1]) : tests.end();
    if (found == tests.end()) {
        std::fprintf(stderr, "usage: %s TEST_CLASS [QtTest options]\n", argv[0]);
        for (const auto& [name, make] : tests) std::fprintf(stderr, "  %s\n", name.c_str());
    } else {
        std::unique_ptr<QObject> test = found->second();
        status = QTest::qExec(test.get(), argc - 1, argv + 1);
    }
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    return status;
}
