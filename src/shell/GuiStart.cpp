// Starting the graphical application: the display check, the application object, the one controller
// and the event loop.
#include "shell/GuiStart.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include "app/MachineProfileModel.h"
#include "app/gui/MachineProfileDialog.h"
#include "app/gui/ModelImportDialogs.h"
#include "app/gui/SimulationPartDialog.h"
#include "camsetup/gui/SetupDialogs.h"
#include "platform/Loc.h"
#include "platform/qt/LocTranslator.h"
#include "platform/qt/QtTimers.h"
#include "shell/AppController.h"
#include "shell/UiCaptureDriver.h"
#include "threed/gui/ExtrudeDialog.h"

namespace qv {

namespace {

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Whether a display can be reached. Qt itself ends the process with an abort when it cannot connect, so
// the usual local cases are checked first: a chosen platform is trusted, a local X display needs its
// socket, a Wayland display its socket in the runtime folder.
bool displayAvailable() {
    if (const char* platform = std::getenv("QT_QPA_PLATFORM"); platform && *platform) return true;
    if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland && *wayland) {
        const std::string name = wayland;
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (name.front() == '/' ? exists(name) : (runtime && exists(std::string(runtime) + "/" + name))) return true;
    }
    if (const char* display = std::getenv("DISPLAY"); display && *display) {
        const std::string text = display;
        if (text.front() != ':') return true;  // a remote display cannot be checked here
        const std::string number = text.substr(1, text.find('.') == std::string::npos ? std::string::npos : text.find('.') - 1);
        return exists("/tmp/.X11-unix/X" + number);
    }
    return false;
}

}  // namespace

int startGui(int argc, char** argv) {
    // The language is chosen before any interface object exists; Qt's lookup is routed once it does.
    Loc::install();
    if (!displayAvailable()) {
        std::fprintf(stderr, "%s\n",
                     Loc::t("Brak ekranu: okno programu wymaga serwera X11 albo Wayland (zmienna DISPLAY). "
                            "Tryby wiersza poleceń działają bez niego.").c_str());
        return 1;
    }
    QApplication application(argc, argv);
    LocTranslator::installIfNeeded();
    installQtTranslation(Loc::code());
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setQuitOnLastWindowClosed(false);
    QtPlatform platform;
    // A scripted capture run answers input forms from its queue while one is queued.
    QueuedInputForm form(platform.form);
    PlatformServices services = platform.services();
    PlatformServices withQueuedForm{services.alerts, form,           services.dialogs,   services.panels,
                                    services.timers, services.mainThread, services.clipboard, services.links};
    const SessionOptions options = SessionOptions::fromEnvironment();
    AppController controller(withQueuedForm, options);
    platform.dialogs.add<MachineProfileModel, MachineProfileDialog>();
    platform.dialogs.add<SimulationPartModel, SimulationPartDialog>();
    platform.dialogs.add<CAMSetupForm, CAMSetupFormDialog>();
    platform.dialogs.add<HoldingTabsForm, HoldingTabsDialog>();
    platform.dialogs.add<TextOutlineForm, TextOutlineDialog>();
    platform.dialogs.add<LibraryToolChoice, LibraryToolDialog>();
    platform.dialogs.add<VCarveJobChoice, VCarveJobChoiceDialog>();
    platform.dialogs.add<VCarveForm, VCarveDialog>();
    platform.dialogs.add<ExtrudeForm, ExtrudeDialog>();
    platform.dialogs.add<STLImportForm, STLImportDialog>();
    platform.dialogs.add<ReliefImageForm, ReliefImageDialog>();
    controller.windowMade = [&platform](QWidget* window) { platform.setParentWindow(window); };
    // Projects and drawings are read on a worker while the window shows a progress line.
    controller.session().setBackgroundLoading(true);
    controller.start(std::vector<std::string>(argv, argv + argc));
    // The scripted capture of interface states starts half a second after the window shows.
    std::unique_ptr<UiCaptureDriver> capture;
    if (const char* scenario = std::getenv(SessionOptions::uiStateVariable)) {
        capture = std::make_unique<UiCaptureDriver>(controller, form, platform.timers, CapturePaths::fromEnvironment());
        platform.timers.start(std::chrono::milliseconds(500), false,
                              [&capture, name = std::string(scenario)] { capture->start(name); });
    }
    const int status = QApplication::exec();
    capture.reset();
    return status;
}

}  // namespace qv
