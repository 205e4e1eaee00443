// The main window's DXF import and export and the CamBam round trip: the commands of the file and tools
// menus, the selection and framing after an import, and the comparison window.
#include <QGuiApplication>
#include <QScreen>

#include "app/InterchangeCommands.h"
#include "interchange/gui/CompareWindow.h"
#include "shell/AppController.h"
#include "tools/ToolLibrary.h"

namespace qv {

InterchangeCommands& AppController::interchange() {
    if (interchange_) return *interchange_;
    interchange_ = std::make_unique<InterchangeCommands>(session_, ToolLibrary::shared());
    InterchangeView& view = interchange_->view;
    view.selectAndFit = [this](const std::vector<std::string>& ids) {
        selectShapes(ShapeIDSet(ids.begin(), ids.end()), false);
        fit();
    };
    view.showReport = [this](const std::string& title, const std::string& text, const std::vector<std::string>& names) {
        // A new comparison takes the place of the window shown before.
        delete compareWindow_.data();
        compareWindow_ = new CompareWindow(title, text, names);
        if (const QScreen* screen = window_ && window_->screen() ? window_->screen() : QGuiApplication::primaryScreen())
            compareWindow_->move(screen->availableGeometry().center() - compareWindow_->rect().center());
        compareWindow_->show();
        compareWindow_->raise();
        compareWindow_->activateWindow();
    };
    return *interchange_;
}

std::function<void()> AppController::interchangeCommand(std::string_view name) {
    if (name == "importDXFFile") return [this] { interchange().importDXFFile(); };
    if (name == "exportDXFFile") return [this] { interchange().exportDXFFile(editContext().canvasSelection); };
    if (name == "makeRoundTripKit") return [this] { interchange().makeRoundTripKit(); };
    if (name == "compareWithCamBam") return [this] { interchange().compareWithCamBam(); };
    return {};
}

}  // namespace qv
