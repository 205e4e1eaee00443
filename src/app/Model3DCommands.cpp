// Showing a 3D model after it was added, and opening the 3D machining window or offering the imports.
#include "app/Model3DCommands.h"

#include "app/DocumentSession.h"
#include "document/DrawingNumber.h"
#include "platform/Alerts.h"
#include "platform/CAMError.h"
#include "platform/MainThread.h"
#include "platform/PlatformServices.h"
#include "platform/WorkerPool.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"

namespace qv {

Model3DCommands::Model3DCommands(DocumentSession& session, ReliefCache& reliefs, WorkerPool& pool)
    : session_(session), reliefs_(reliefs), pool_(pool), alive_(std::make_shared<int>(0)) {}

Model3DCommands::~Model3DCommands() = default;

std::string Model3DCommands::sizeText(const ReliefModel& model, const Relief& relief) {
    return "Model 3D „" + model.name + "”: " + drawingNumber(relief.maxX() - relief.minX) + " × " +
           drawingNumber(relief.maxY() - relief.minY) + " × " + drawingNumber(relief.highest() - relief.lowest()) +
           " mm, siatka " + drawingNumber(relief.cell) + " mm";
}

std::optional<ReliefModel> Model3DCommands::find(std::int64_t id) const {
    Project* project = session_.project();
    if (id <= 0 || !project) return std::nullopt;
    for (const ReliefModel& model : models3D(*project))
        if (model.id == id) return model;
    return std::nullopt;
}

void Model3DCommands::showModel3D(std::int64_t id) {
    const std::optional<ReliefModel> model = find(id);
    if (!model) return;
    if (const auto relief = reliefs_.cached(*model)) return finishShow(*model, *relief);
    // The grid is built off the main thread; the command ends when it is back, for the model as it is then.
    const std::string key = model->cacheKey();
    std::weak_ptr<int> alive = alive_;
    MainThread& mainThread = session_.services().mainThread;
    ReliefCache& reliefs = reliefs_;
    pool_.submit([this, alive, model = *model, key, &reliefs, &mainThread] {
        std::shared_ptr<const Relief> relief;
        try {
            relief = reliefs.relief(model);
        } catch (...) {
            return;  // a model that cannot be built is not shown; it stays in the project
        }
        // `this` is used only while the commands live.
        mainThread.post([this, alive, id = model.id, key, relief] {
            if (!alive.lock()) return;
            const std::optional<ReliefModel> now = find(id);
            if (now && now->cacheKey() == key) finishShow(*now, *relief);
        });
    });
}

void Model3DCommands::finishShow(const ReliefModel& model, const Relief& relief) {
    if (hooks.fitCanvas) hooks.fitCanvas();
    // The model's name as stored in every language.
    session_.setStatus("Model 3D „%@”: %@ × %@ × %@ mm, siatka %@ mm",
                       {{model.name},
                        {drawingNumber(relief.maxX() - relief.minX)},
                        {drawingNumber(relief.maxY() - relief.minY)},
                        {drawingNumber(relief.highest() - relief.lowest())},
                        {drawingNumber(relief.cell)}});
    openMachining3D(model.id);
}

void Model3DCommands::openMachining3D(std::optional<std::int64_t> model) {
    Project* project = session_.project();
    if (!project) return;
    // A model comment that does not read is named with its reason, never taken for a project without models.
    bool unread = false;
    try {
        refuseUnreadModels3D(*project);
    } catch (const CAMError& error) {
        unread = true;
        session_.showError(error);
    }
    if (!models3D(*project).empty()) {
        if (hooks.showWindow) hooks.showWindow(model);
        return;
    }
    if (unread) return;
    AlertRequest request;
    request.style = AlertStyle::informational;
    request.message = "Brak modelu 3D";
    request.informative = "Najpierw zaimportuj model STL albo utwórz płaskorzeźbę z obrazu (menu Plik).";
    request.buttons = {"Importuj STL…", "Obraz → płaskorzeźba…", "Anuluj"};
    const int answer = session_.services().alerts.run(request);
    if (answer == 0 && hooks.importSTL) hooks.importSTL();
    if (answer == 1 && hooks.importRelief) hooks.importRelief();
}

}  // namespace qv
