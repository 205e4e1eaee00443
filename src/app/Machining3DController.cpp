// The 3D machining window's logic: model list, form, background runs and views, exports.
#include "app/Machining3DController.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "app/DocumentSession.h"
#include "app/CAMRunner.h"
#include "app/NCExport.h"
#include "app/RaisedFlag.h"
#include "camsetup/ToolNumbers.h"
#include "camsetup/ToolPlan.h"
#include "document/NumberText.h"
#include "nc/StockSimulation.h"
#include "platform/Alerts.h"
#include "platform/CAMError.h"
#include "platform/Cores.h"
#include "platform/FilePanels.h"
#include "platform/Files.h"
#include "platform/Loc.h"
#include "platform/MainThread.h"
#include "platform/WorkerPool.h"
#include "threed/Machining3D.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"
#include "threed/STLFile.h"
#include "tools/CAMRunContext.h"

namespace qv {

namespace {

constexpr const char* kRunStopped = "Przerwano.";

// What a run hands back to the main thread.
struct Machining3DRunOutcome {
    std::optional<std::string> error;
    std::vector<NCProgram> programs;
    SimulatedStock stock;
    std::shared_ptr<const MeshBuffer> mesh;
    std::vector<Move> moves;
    std::string report;
};

// The relief as a block from its lowest point (or the thickness typed, when deeper) up to Z 0 or its top:
// every cell takes the relief height under its centre.
std::shared_ptr<const MeshBuffer> modelBlockMesh(const Relief& relief, double bottomBelow) {
    const double top = std::max(relief.highest(), 0.0);
    const double bottom = std::min(relief.lowest() - 1, -bottomBelow);
    StockHeightmap map(relief.minX, relief.minY, relief.maxX(), relief.maxY(), top, bottom,
                       Machining3DController::maxCells);
    for (std::int64_t iy = 0; iy < map.ny; ++iy) {
        const double y = map.minY + map.cell * (static_cast<double>(iy) + 0.5);
        const int row = std::clamp(static_cast<int>(std::floor((y - relief.minY) / relief.cell)), 0, relief.ny - 1);
        for (std::int64_t ix = 0; ix < map.nx; ++ix) {
            const double x = map.minX + map.cell * (static_cast<double>(ix) + 0.5);
            const int column =
                std::clamp(static_cast<int>(std::floor((x - relief.minX) / relief.cell)), 0, relief.nx - 1);
            map.h[static_cast<size_t>(iy * map.nx + ix)] = relief.at(column, row);
        }
    }
    return std::make_shared<const MeshBuffer>(MeshBuffer::of(map.geometry()));
}

// The bottom the "Pokaż model" block reaches down to: the thickness typed (comma or point), else 1 mm.
double shownBlockThickness(const std::string& text) {
    try {
        return finiteNumber(text);
    } catch (const std::exception&) {
        return 1;
    }
}

// "Name · kind" of each model, as the model pop-up lists them.
std::vector<std::string> modelTitles(const std::vector<ReliefModel>& models) {
    std::vector<std::string> titles;
    // The model's name as it is, its kind in the interface language.
    for (const ReliefModel& m : models) titles.push_back(m.name + " · " + Loc::t(m.kindLabel()));
    return titles;
}

}  // namespace

// What the controller and its jobs share. The counters are read by jobs on the pool; owner, running and
// the relief request are touched on the main thread only.
struct Machining3DController::Shared {
    std::atomic<std::uint64_t> generation{0};
    // Numbers what the view was last asked to show; a model mesh built meanwhile lands only while current.
    std::atomic<std::uint64_t> view{0};
    Machining3DController* owner = nullptr;
    std::shared_ptr<CAMCancellation> running;
};

Machining3DController::Machining3DController(DocumentSession& session, WorkerPool& pool, ReliefCache* reliefs,
                                             ToolLibrary* tools)
    : session_(session),
      pool_(pool),
      reliefs_(reliefs ? *reliefs : ReliefCache::shared()),
      tools_(tools ? *tools : ToolLibrary::shared()),
      shared_(std::make_shared<Shared>()) {
    shared_->owner = this;
    toolItems_ = Machining3DForm::toolItems(tools_.snapshot());
    for (const SessionEvent event : {SessionEvent::edited, SessionEvent::replaced})
        session_.listen(event, [weak = std::weak_ptr<Shared>(shared_)] {
            if (const std::shared_ptr<Shared> shared = weak.lock())
                if (shared->owner) shared->owner->projectChanged();
        });
}

void Machining3DController::projectChanged() {
    if (storing_) return;
    const std::optional<ReliefModel> now = model();
    if (modelTitles(models()) == modelItems_ && (now ? std::optional(now->id) : std::nullopt) == chosenID_) {
        // The same model: settings that an undo, a redo or an edit elsewhere changed show at once. A refused
        // edit's rollback leaves the document as it was.
        if (now && shownSettings_ && !session_.rollingBack() &&
            !(storedMachining3D(*session_.project(), now->id).settings == *shownSettings_))
            storedSettingsChanged();
        return;
    }
    // The model a run under way machines may be gone or elsewhere: the run stops.
    if (running()) cancel();
    reloadModels(chosenID_);
    // With no model left (the last one removed, or an import undone) the window has nothing to show.
    if (modelItems_.empty()) {
        windowWillClose();
        if (close) close();
    }
}

Machining3DController::~Machining3DController() {
    shared_->owner = nullptr;
    ++shared_->generation;
    ++shared_->view;
    if (shared_->running) shared_->running->cancel();
}

std::uint64_t Machining3DController::generation() const { return shared_->generation.load(); }

bool Machining3DController::running() const { return shared_->running != nullptr; }

std::vector<ReliefModel> Machining3DController::models() const {
    Project* project = session_.project();
    return project ? models3D(*project) : std::vector<ReliefModel>{};
}

std::optional<ReliefModel> Machining3DController::model() const {
    std::vector<ReliefModel> list = models();
    if (modelIndex_ < 0 || modelIndex_ >= static_cast<int>(list.size())) return std::nullopt;
    return std::move(list[static_cast<size_t>(modelIndex_)]);
}

void Machining3DController::notify() {
    if (changed) changed();
}

void Machining3DController::setInfo(std::string text) {
    info_ = std::move(text);
    notify();
}

int Machining3DController::toolIndex(std::int64_t number) const {
    for (size_t i = 1; i < toolItems_.size(); ++i)
        if (toolItems_[i].number == number) return static_cast<int>(i);
    return 0;
}

void Machining3DController::reloadModels(std::optional<std::int64_t> select) {
    if (!select) select = chosenID_;
    // The pop-ups follow the library as it is now; each keeps the tool it had chosen.
    const auto chosen = [this](int index) {
        return index > 0 && index < static_cast<int>(toolItems_.size()) ? toolItems_[static_cast<size_t>(index)].number : 0;
    };
    const std::int64_t rough = chosen(form.roughTool), finish = chosen(form.finishTool), rest = chosen(form.restTool);
    toolItems_ = Machining3DForm::toolItems(tools_.snapshot());
    form.roughTool = toolIndex(rough);
    form.finishTool = toolIndex(finish);
    form.restTool = toolIndex(rest);

    const std::vector<ReliefModel> list = models();
    modelItems_ = modelTitles(list);
    modelIndex_ = list.empty() ? -1 : 0;
    if (select)
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].id == *select) {
                modelIndex_ = static_cast<int>(i);
                break;
            }
    modelChosen();
}

void Machining3DController::chooseModel(int index) {
    modelIndex_ = index;
    modelChosen();
}

void Machining3DController::modelChosen() { showChosen(false); }

void Machining3DController::storedSettingsChanged() { showChosen(true); }

void Machining3DController::showChosen(bool settingsChanged) {
    const std::optional<ReliefModel> m = model();
    const std::optional<std::int64_t> before = chosenID_;
    chosenID_ = m ? std::optional(m->id) : std::nullopt;
    shownSettings_.reset();
    if (!m || !session_.project()) {
        notify();
        return;
    }
    // A stored value that did not read shows "?" and refuses the run until it is typed anew.
    const StoredMachining3D stored = storedMachining3D(*session_.project(), m->id);
    const Machining3DSettings& settings = stored.settings;
    shownSettings_ = settings;
    form.show(settings, stored.unread);
    const bool anotherModel = chosenID_ != before;
    if (anotherModel || settingsChanged) {
        // Another model: the pop-ups name the library tool its own settings were filled from (own parameters
        // when the fields are not exactly that tool's), and its thickness is its own default, not the one
        // typed for the model before.
        const auto follow = [this](Machining3DPass pass, std::int64_t number, int& chosen) {
            chosen = 0;
            const int index = toolIndex(number);
            if (index == 0) return;
            const std::optional<ToolEntry> tool = tools_.tool(number);
            if (!tool) return;
            Machining3DForm filled = form;
            filled.fill(pass, *tool);
            if (filled == form) chosen = index;
        };
        follow(Machining3DPass::roughing, settings.roughTool, form.roughTool);
        follow(Machining3DPass::finishing, settings.finishTool, form.finishTool);
        follow(Machining3DPass::rest, settings.restTool, form.restTool);
        if (anotherModel) form.thickness.clear();
    }
    programs_.clear();
    notify();
    // The figures and the view follow when the relief is ready.
    whenRelief(*m, &Machining3DController::reliefReady);
}

// The part of a model choice that needs its relief: thickness, figures and the view.
void Machining3DController::reliefReady(std::shared_ptr<const Relief> relief) {
    if (form.thickness.empty() || generation() == 0) form.thickness = Machining3DTexts::defaultThickness(*relief);
    info_ = Machining3DTexts::modelLine(*relief);
    notify();
    showRelief(std::move(relief));
}

void Machining3DController::whenRelief(const ReliefModel& m, ReliefStep then) {
    if (std::shared_ptr<const Relief> relief = reliefs_.cached(m)) {
        (this->*then)(std::move(relief));
        return;
    }
    // Built on the cache's worker; a relief that cannot be built, or a model no longer chosen when it
    // is ready, leaves nothing to do.
    reliefs_.prepare(
        m,
        [shared = shared_, key = m.cacheKey(), then] {
            Machining3DController* owner = shared->owner;
            const std::optional<ReliefModel> now = owner ? owner->model() : std::nullopt;
            if (!now || now->cacheKey() != key) return;
            if (std::shared_ptr<const Relief> relief = owner->reliefs_.cached(*now)) (owner->*then)(std::move(relief));
        },
        session_.services().mainThread);
}

void Machining3DController::showModel() {
    if (const std::optional<ReliefModel> m = model()) whenRelief(*m, &Machining3DController::showRelief);
}

void Machining3DController::showRelief(std::shared_ptr<const Relief> relief) {
    const std::uint64_t request = ++shared_->view;
    pool_.submit([shared = shared_, request, relief = std::move(relief), thickness = shownBlockThickness(form.thickness),
                  &mainThread = session_.services().mainThread] {
        if (shared->view != request) return;
        std::shared_ptr<const MeshBuffer> mesh;
        try {
            mesh = modelBlockMesh(*relief, thickness);
        } catch (const std::exception&) {
            return;  // a grid that cannot be made shows nothing new
        }
        mainThread.post([shared, request, mesh = std::move(mesh)] {
            Machining3DController* owner = shared->owner;
            if (!owner || shared->view != request) return;
            if (owner->display) owner->display(mesh, true);
        });
    });
}

void Machining3DController::chooseTool(Machining3DPass pass, int index) {
    int& chosen = pass == Machining3DPass::roughing ? form.roughTool
                  : pass == Machining3DPass::finishing ? form.finishTool
                                                       : form.restTool;
    chosen = index;
    if (index > 0 && index < static_cast<int>(toolItems_.size()))
        if (std::optional<ToolEntry> tool = tools_.tool(toolItems_[static_cast<size_t>(index)].number))
            form.fill(pass, *tool);
    notify();
}

void Machining3DController::removeModel() {
    const std::optional<ReliefModel> m = model();
    if (!m) return;
    AlertRequest question;
    question.style = AlertStyle::warning;
    question.message = "Usunąć model „" + m->name + "” z projektu?";
    question.informative = "Usuwa model 3D i jego ustawienia obróbki. Można cofnąć (Ctrl+Z).";
    question.buttons = {"Usuń", "Anuluj"};
    if (session_.services().alerts.run(question) != 0) return;
    // The model that follows the removed one is chosen next, or the first when it was the last.
    const std::vector<ReliefModel> list = models();
    const size_t at = static_cast<size_t>(modelIndex_);
    const std::optional<std::int64_t> previous = std::exchange(
        chosenID_, at + 1 < list.size() ? std::optional(list[at + 1].id)
                                        : list.size() > 1 ? std::optional(list.front().id) : std::nullopt);
    if (!session_.mutate(Machining3DTexts::removeEdit, [id = m->id](Project& project) { removeModel3D(project, id); })) {
        chosenID_ = previous;
        return;
    }
    // The edit reloaded the list already, and closed the window when no model is left.
}

// Every run ends here or in finishRun: its token is cancelled and forgotten, and a later result is dropped.
void Machining3DController::stopRun() {
    ++shared_->generation;
    if (shared_->running) shared_->running->cancel();
    shared_->running.reset();
}

void Machining3DController::windowWillClose() {
    const bool was = running();
    stopRun();
    if (was) notify();
}

void Machining3DController::generate() {
    const std::optional<ReliefModel> m = model();
    Project* project = session_.project();
    if (!m || !project) return;
    Machining3DSettings settings;
    double thickness = 0;
    try {
        settings = form.read(tools_.snapshot(), projectToolUses(*project), m->id, m->name);
        thickness = finiteNumber(form.thickness);
        if (!(thickness > 0 && thickness < 1000)) throw CAMError(std::string(Machining3DTexts::thicknessRange));
    } catch (const std::exception& error) {
        setInfo(std::string(Machining3DTexts::warning) + error.what());
        return;
    }
    // A stored record that did not read whole is stored anew with the form's values, even where they
    // equal what the damaged record showed.
    if (const StoredMachining3D stored = storedMachining3D(*project, m->id);
        !(settings == stored.settings) || !stored.unread.empty()) {
        // The form holds what is stored from now on: the edit's own event leaves it as typed.
        const RaisedFlag storing(storing_);
        if (!session_.mutate(Machining3DTexts::settingsEdit,
                             [&settings, id = m->id](Project& p) { setMachining3D(p, settings, id); }))
            return;
        shownSettings_ = storedMachining3D(*session_.project(), m->id).settings;
    }

    const std::uint64_t token = ++shared_->generation;
    if (shared_->running) shared_->running->cancel();
    auto cancellation = std::make_shared<CAMCancellation>();
    shared_->running = cancellation;
    setInfo(std::string(Machining3DTexts::computing));

    CAMRunContext context = CAMRunContext::capture(tools_.snapshot(), cancellation.get());
    // One core stays with the window, so its frames keep coming while every other core cuts.
    context.control.threads = std::max(1u, usableCores() - 1);
    std::function<void()> run = [shared = shared_, token, cancellation, context = std::move(context), model = *m,
                                 settings, thickness, &reliefs = reliefs_,
                                 &mainThread = session_.services().mainThread] {
        const auto stopped = [&] { return shared->generation != token || cancellation->isCancelled(); };
        if (stopped()) return;
        Machining3DRunOutcome outcome;
        try {
            const std::shared_ptr<const Relief> relief = reliefs.relief(model);
            // The block the run is shown on is checked with the run, before any pass.
            Machining3D::checkRun(*relief, settings);
            StockHeightmap::check(relief->minX, relief->minY, relief->maxX(), relief->maxY(), 0, -thickness, maxCells);
            outcome.programs = Machining3D::generate(*relief, settings, model.name, stopped, context.control);
            const StockHeightmap stock =
                StockSimulation::run(outcome.programs, thickness, 0, 90, context, maxCells,
                                     StockSimulation::Rect{relief->minX, relief->minY, relief->maxX(), relief->maxY()});
            // A cancelled simulation returns its half-cut map: it is never shown.
            if (stopped()) throw CAMError(kRunStopped);
            outcome.stock = SimulatedStock{thickness, stock.rapidsInMaterial};
            outcome.mesh = std::make_shared<const MeshBuffer>(MeshBuffer::of(stock.geometry(context.control), context.control));
            outcome.report = Machining3DTexts::report(outcome.programs, settings, stock, Machining3D::quality(stock, *relief));
            for (const NCProgram& program : outcome.programs)
                outcome.moves.insert(outcome.moves.end(), program.moves.begin(), program.moves.end());
        } catch (const std::exception& error) {
            outcome = Machining3DRunOutcome{};
            outcome.error = cancellation->isCancelled() ? std::string(kRunStopped) : std::string(error.what());
        }
        if (shared->generation != token) return;
        mainThread.post([shared, token, outcome = std::make_shared<Machining3DRunOutcome>(std::move(outcome))] {
            Machining3DController* owner = shared->owner;
            if (!owner || shared->generation != token) return;
            // A cancel being given on the sheet as the result arrives decides first: the result may wait.
            auto complete = [shared, token, outcome] {
                Machining3DController* owner = shared->owner;
                if (!owner || shared->generation != token) return;
                shared->running.reset();
                owner->finishRun(std::move(outcome->error), std::move(outcome->programs), outcome->stock,
                                 std::move(outcome->mesh), std::move(outcome->moves), std::move(outcome->report));
            };
            if (owner->deliver) owner->deliver(std::move(complete));
            else complete();
        });
    };
    // The sheet first (setInfo showed it), and the work once it has painted; a run stopped meanwhile never
    // starts.
    auto begin = [shared = shared_, token, run = std::move(run), &pool = pool_] {
        if (shared->owner && shared->generation == token) pool.submit(run);
    };
    if (whenPainted) whenPainted(std::move(begin));
    else begin();
}

void Machining3DController::finishRun(std::optional<std::string> error, std::vector<NCProgram> programs,
                                      SimulatedStock stock, std::shared_ptr<const MeshBuffer> mesh,
                                      std::vector<Move> moves, std::string report) {
    if (error) {
        setInfo(std::string(Machining3DTexts::warning) + *error);
        return;
    }
    programs_ = std::move(programs);
    programsStock_ = stock;
    ++shared_->view;
    if (display) display(std::move(mesh), false);
    if (toolpath) toolpath(std::move(moves));
    setInfo(std::move(report));
}

void Machining3DController::cancel() {
    if (!running()) return;
    stopRun();  // whatever the run still hands back is dropped
    setInfo(std::string(Machining3DTexts::warning) + kRunStopped);
}

void Machining3DController::saveNC() {
    const std::optional<ReliefModel> m = model();
    if (programs_.empty() || !m) {
        setInfo(std::string(Machining3DTexts::warning) + std::string(Machining3DTexts::generateFirst));
        return;
    }
    // One number names one cutter in the whole project: a number the project's other programs (2D
    // operations, V-carve jobs, other models' passes) give another cutter is asked about as the main window's
    // export asks, and only manual changes, each naming its cutter, go on.
    std::vector<ToolUse> uses = projectToolUses(*session_.project());
    std::erase_if(uses, [&](const ToolUse& use) { return use.threeD && use.model == m->id; });
    const std::vector<ToolUse> others = otherProgramClashes(programs_, uses);
    NCProgram program;
    if (!others.empty()) {
        std::vector<NumberSource> sources;
        for (const NCProgram& pass : programs_)
            if (pass.toolNumber) sources.push_back({*pass.toolNumber, NumberSource::Kind::model, m->name});
        std::optional<NCProgram> changed =
            combineWithManualChanges(session_, programs_, sources, toolConflicts(programs_, others), others);
        if (!changed) return;
        program = std::move(*changed);
    } else if (programs_.size() == 1) {
        program = programs_.front();
    } else {
        try {
            program = ToolPlan::combine(programs_, false);
        } catch (const std::exception&) {
            try {
                program = ToolPlan::combine(programs_, true);
            } catch (const std::exception& error) {
                session_.showError(error);
                return;
            }
        }
    }
    exportNC(session_, program, m->name + "-3D.nc", programsStock_);
}

void Machining3DController::exportResultSTL() {
    if (const std::optional<ReliefModel> m = model()) whenRelief(*m, &Machining3DController::writeSTL);
}

void Machining3DController::writeSTL(std::shared_ptr<const Relief> relief) {
    const std::optional<ReliefModel> m = model();
    if (!m) return;
    SavePanelRequest request;
    request.message = std::string(Machining3DTexts::stlMessage);
    request.extensions = {"stl"};
    request.proposedName = fileComponent(m->name + "-model.stl");
    if (const Project* project = session_.project()) request.directory = project->namingFolder();
    const std::optional<std::filesystem::path> file = session_.services().panels.save(request);
    if (!file) return;
    // Millions of triangles: built and written on the pool, the old file kept until the new one is whole.
    pool_.submit([shared = shared_, relief, file = *file, &mainThread = session_.services().mainThread] {
        std::optional<std::string> error;
        try {
            writeFileAtomically(file, STLFile::binary(relief->triangles(relief->lowest() - 1)));
        } catch (const std::exception& e) {
            error = e.what();
        }
        mainThread.post([shared, file, error] {
            Machining3DController* owner = shared->owner;
            if (!owner) return;
            if (error)
                owner->session_.showError(*error);
            else
                owner->session_.setStatus("Zapisano STL: %@", {{file.filename().string()}});
        });
    });
}

}  // namespace qv
