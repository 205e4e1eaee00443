// The commands that lead from a stored 3D model to its machining: showing a model just added (canvas
// framed, size in the status line, the 3D machining window on it) and opening the 3D machining window,
// or, in a project without models, offering the two imports.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qv {

class DocumentSession;
class ReliefCache;
class WorkerPool;
struct Relief;
struct ReliefModel;

class Model3DCommands {
public:
    // The session, cache and pool outlive the commands; the pool builds grids the cache lacks.
    Model3DCommands(DocumentSession& session, ReliefCache& reliefs, WorkerPool& pool);
    ~Model3DCommands();
    Model3DCommands(const Model3DCommands&) = delete;
    Model3DCommands& operator=(const Model3DCommands&) = delete;

    // What the window provides; an empty member is skipped.
    struct Hooks {
        std::function<void()> fitCanvas;
        // The 3D machining window (one per program): refills its model list, chooses the model (none:
        // keeps its choice) and comes to the front.
        std::function<void(std::optional<std::int64_t>)> showWindow;
        std::function<void()> importSTL;
        std::function<void()> importRelief;
    };
    Hooks hooks;

    // "Model 3D „name”: W × H × D mm, siatka C mm" from the model's grid.
    static std::string sizeText(const ReliefModel& model, const Relief& relief);

    // Frames the canvas, reports the model's size and opens the 3D machining window on it. Ids not above
    // 0, no project or no model with the id: nothing. A grid not cached yet is built on the pool first;
    // the rest follows on the main thread if the model is still there, nothing when it cannot be built.
    void showModel3D(std::int64_t id);
    // The 3D machining window on the model; without any model in the project, the alert "Brak modelu 3D"
    // offering the two imports. Nothing without a project.
    void openMachining3D(std::optional<std::int64_t> model = std::nullopt);

private:
    // The model with this id in the open project.
    std::optional<ReliefModel> find(std::int64_t id) const;
    void finishShow(const ReliefModel& model, const Relief& relief);

    DocumentSession& session_;
    ReliefCache& reliefs_;
    WorkerPool& pool_;
    std::shared_ptr<int> alive_;  // results of the pool come back only while the commands live
};

}  // namespace qv
