// Entry of the Qt widget tests: a temporary home, the offscreen platform (or the one named by
// QUORVANE_GUI_PLATFORM), and one test class per run
// (named by the first argument), so each class is its own CTest test.
//
// With QUORVANE_GUI_LANGUAGE set to a language code the class runs in that language with the record of
// untranslated texts on: the run fails when any interface text the windows showed had no translation.
// The class's own checks compare Polish texts, so their verdict is not the run's verdict.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "GuiTestRegistry.h"
#include "platform/Loc.h"
#include "platform/Settings.h"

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
    const char* language = std::getenv("QUORVANE_GUI_LANGUAGE");
    const std::string code = language ? language : "";
    if (!code.empty()) {
        qv::Settings settings(std::filesystem::path(pattern) / "language.json");
        settings.setValue("ui.language", code);
        if (!qv::Loc::install(settings, {}, qv::Loc::resourceDir()) || qv::Loc::code() != code) {
            std::fprintf(stderr, "The table of the language %s did not load.\n", code.c_str());
            return 1;
        }
        qv::Loc::recordUntranslated(true);
    }
    QApplication application(argc, argv);
    int status = 1;
    const auto& tests = qv::test::guiTests();
    const auto found = argc > 1 ? tests.find(argv[1]) : tests.end();
    if (found == tests.end()) {
        std::fprintf(stderr, "usage: %s TEST_CLASS [QtTest options]\n", argv[0]);
        for (const auto& [name, make] : tests) std::fprintf(stderr, "  %s\n", name.c_str());
    } else {
        std::unique_ptr<QObject> test = found->second();
        // In another language a check that fails inside a modal dialog's handler returns before the handler
        // closes it: a dialog left open for three seconds is closed, so the run goes on.
        QTimer watchdog;
        QPointer<QWidget> modal;
        QElapsedTimer modalFor;
        if (!code.empty()) {
            QObject::connect(&watchdog, &QTimer::timeout, [&] {
                QWidget* now = QApplication::activeModalWidget();
                if (now != modal) {
                    modal = now;
                    modalFor.start();
                } else if (now && modalFor.elapsed() > 3000) {
                    if (auto* dialog = qobject_cast<QDialog*>(now)) dialog->done(QDialog::Rejected);
                    else now->close();
                }
            });
            watchdog.start(200);
        }
        status = QTest::qExec(test.get(), argc - 1, argv + 1);
        if (!code.empty()) {
            // Texts the tests themselves put on the screen (their sample dialogs and commands) are theirs.
            std::set<std::string> own;
            if (std::ifstream in(QUORVANE_GUI_TEST_TEXTS); in) own = nlohmann::json::parse(in).get<std::set<std::string>>();
            std::vector<std::string> missing;
            for (const std::string& text : qv::Loc::untranslated())
                if (!own.contains(text)) missing.push_back(text);
            for (const std::string& text : missing) std::fprintf(stderr, "Untranslated (%s): \"%s\"\n", code.c_str(), text.c_str());
            std::fprintf(stderr, "%zu interface texts without a translation in %s (the class's own checks%s).\n",
                         missing.size(), code.c_str(), status == 0 ? " passed" : " failed, as they compare Polish texts");
            status = missing.empty() ? 0 : 1;
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    return status;
}
