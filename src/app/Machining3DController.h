// The 3D machining window without its widgets: the model list, the form, the runs on a worker (passes,
// stock simulation and its mesh), the report, the view's content and the two exports. The window (app/gui)
// mirrors the form and hears the callbacks; everything here runs on the main thread, the work on the pool.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Machining3DForm.h"
#include "app/NCExport.h"
#include "cam/NCProgram.h"
#include "nc/MeshBuffer.h"
#include "threed/Machining3DSettings.h"
#include "threed/ReliefModel.h"

namespace qv {

class DocumentSession;
class ReliefCache;
class ToolLibrary;
class WorkerPool;

class Machining3DController {
public:
    // The pool runs the work and must outlive the controller; reliefs and tools come from the program's
    // cache and library unless others are given. Does not fill the model list.
    Machining3DController(DocumentSession& session, WorkerPool& pool, ReliefCache* reliefs = nullptr,
                          ToolLibrary* tools = nullptr);
    // Stops a run still under way; its result is dropped.
    ~Machining3DController();
    Machining3DController(const Machining3DController&) = delete;
    Machining3DController& operator=(const Machining3DController&) = delete;

    // The simulation grid of a run and of a shown model.
    static constexpr std::int64_t maxCells = 900000;

    // ---- What the window mirrors. It writes the form before every action and shows it after `changed`.
    Machining3DForm form;
    // "Name · kind" of every model of the project, in order; the chosen entry (-1: none).
    const std::vector<std::string>& modelItems() const { return modelItems_; }
    int modelIndex() const { return modelIndex_; }
    const std::vector<Machining3DToolItem>& toolItems() const { return toolItems_; }
    const std::string& info() const { return info_; }
    // A run is under way (the progress sheet is up).
    bool running() const;
    // The programs of the last accepted run.
    const std::vector<NCProgram>& programs() const { return programs_; }
    // Counts run starts and window closes.
    std::uint64_t generation() const;

    // The project's models and the chosen one (none when the index is outside the list).
    std::vector<ReliefModel> models() const;
    std::optional<ReliefModel> model() const;

    // ---- Callbacks, all on the main thread.
    std::function<void()> changed;  // form, lists, info or running changed
    // A mesh for the view: frame = true points the camera at it from home.
    std::function<void(std::shared_ptr<const MeshBuffer>, bool frame)> display;
    // Every move of the accepted programs, one program after another, for the canvas.
    std::function<void(std::vector<Move>)> toolpath;
    std::function<void()> close;  // the last model was removed
    // While a run's sheet is up: runs `then` once the sheet has painted (absent: at once); a run's work
    // starts there.
    std::function<void(std::function<void()> then)> whenPainted;
    // Runs a run's result now, or, while the sheet's "Anuluj" is being pressed, once the press has ended (a
    // click cancels first, and the result is then dropped); absent: at once.
    std::function<void(std::function<void()> result)> deliver;

    // ---- Actions.
    // Refills the model list (and the tool pop-ups, keeping their chosen numbers) and chooses the model
    // with that id, else keeps the current one where possible; then modelChosen().
    void reloadModels(std::optional<std::int64_t> select = std::nullopt);
    // The model pop-up's choice.
    void chooseModel(int index);
    // Shows the model's stored settings, its figures and default thickness, and its relief in the view.
    // A relief not yet cached is built on the pool; the rest follows when it is ready.
    void modelChosen();
    // The chosen model's settings as stored, shown again because an undo, a redo or another edit changed
    // them: the fields and the tool pop-ups follow, the thickness typed stays.
    void storedSettingsChanged();
    // Library tool choices of the three pop-ups (index into toolItems()).
    void chooseTool(Machining3DPass pass, int index);
    // Asks, then removes the chosen model and its settings in one undoable edit.
    void removeModel();
    // Stops a run and drops its result.
    void windowWillClose();
    // "Generuj i symuluj": checks the form and thickness, stores changed settings (one undoable edit),
    // then computes on the pool once the sheet has painted; a later run or a close supersedes this one.
    void generate();
    // "Anuluj" of the sheet: the run stops with "Przerwano."; programs and view stay.
    void cancel();
    // "Zapisz G-kod…": the programs, joined when several, through the program's G-code export, checked
    // against the stock the run simulated them on (its thickness and its rapids through material).
    void saveNC();
    // "Model → STL…": the chosen model's relief as a closed binary STL, written atomically on the pool.
    void exportResultSTL();
    // "Pokaż model": the chosen model's relief over its extent, built on the pool.
    void showModel();

private:
    struct Shared;

    void notify();
    void stopRun();
    // Fills the form from the chosen model's stored settings; the tool pop-ups follow them for another
    // model or changed settings, the thickness is cleared for another model.
    void showChosen(bool settingsChanged);
    void setInfo(std::string text);
    // After an edit, undo, redo or another document: a changed model list is reloaded, keeping the chosen
    // model by its id, so the list on screen always names the model a run machines.
    void projectChanged();
    void reliefReady(std::shared_ptr<const Relief> relief);
    // Runs then with the chosen model's relief: at once when cached, else when the cache's worker has
    // built it and the model is still the chosen one.
    using ReliefStep = void (Machining3DController::*)(std::shared_ptr<const Relief>);
    void whenRelief(const ReliefModel& model, ReliefStep then);
    void showRelief(std::shared_ptr<const Relief> relief);
    void writeSTL(std::shared_ptr<const Relief> relief);
    void finishRun(std::optional<std::string> error, std::vector<NCProgram> programs, SimulatedStock stock,
                   std::shared_ptr<const MeshBuffer> mesh, std::vector<Move> moves, std::string report);
    int toolIndex(std::int64_t number) const;

    DocumentSession& session_;
    WorkerPool& pool_;
    ReliefCache& reliefs_;
    ToolLibrary& tools_;
    std::vector<std::string> modelItems_;
    int modelIndex_ = -1;
    std::optional<std::int64_t> chosenID_;  // the model the form and view were last filled for
    // The stored settings the form was last filled from, or stored by the form's own run, and whether that
    // run is storing them now.
    std::optional<Machining3DSettings> shownSettings_;
    bool storing_ = false;
    std::vector<Machining3DToolItem> toolItems_;
    std::string info_;
    std::vector<NCProgram> programs_;
    SimulatedStock programsStock_;  // the stock the accepted run simulated programs_ on
    std::shared_ptr<Shared> shared_;
};

}  // namespace qv
