// The 3D part window's logic: the feature list and fields, its edits and the finished part's preview.
#include "app/PartController.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

#include "camsetup/OperationCutter.h"
#include "app/DocumentSession.h"
#include "app/RaisedFlag.h"
#include "cam/CreateOperation.h"
#include "document/DisplayUnit.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/TextList.h"
#include "document/Xml.h"
#include "platform/Alerts.h"
#include "platform/Cores.h"
#include "platform/Loc.h"
#include "platform/MainThread.h"
#include "platform/SafeIndex.h"
#include "platform/WorkerPool.h"
#include "threed/ExtrudeForm.h"
#include "threed/ExtrudeOperation.h"
#include "threed/PartHeightmap.h"
#include "threed/ReliefCache.h"
#include "threed/StockSetup.h"
#include "tools/ToolLibrary.h"

namespace qv {

namespace {

// The line under the features once the preview is built: the stock's width, depth and thickness (mm) in
// the unit, in the interface language.
std::string stockLine(const std::array<double, 3>& size, DisplayUnit unit) {
    return Loc::t("Materiał " + lengthText(size[0], std::nullopt, unit) + " × " + lengthText(size[1], std::nullopt, unit) +
                  " × " + lengthText(size[2], std::nullopt, unit) + " " + std::string(unit.symbol()) +
                  ". Podgląd gotowej części (bez promieni freza w narożach wewnętrznych).");
}

// Whether the feature's operation still machines the feature after a change of kind: a pocket for the
// kinds with a depth, a profile cutting inside for a through hole and outside for an outline.
bool operationFits(const Operation& operation, const ExtrudeFeature& changed) {
    if (changed.usesDepth()) return operation.kind() == "pocket";
    if (operation.kind() != "profile") return false;
    return (text(operation.node(), "InsideOutside") == "Inside") == (changed.kind == "through");
}

}  // namespace

// What the controller and its preview jobs share: the counter is read by jobs on the pool; owner and
// building are touched on the main thread only.
struct PartController::Shared {
    std::atomic<std::uint64_t> generation{0};
    PartController* owner = nullptr;
    bool building = false;
};

PartController::PartController(DocumentSession& session, WorkerPool& pool, ToolLibrary* tools, ReliefCache* reliefs)
    : checks(session),
      session_(session),
      pool_(pool),
      tools_(tools ? *tools : ToolLibrary::shared()),
      reliefs_(reliefs ? *reliefs : ReliefCache::shared()),
      shared_(std::make_shared<Shared>()) {
    shared_->owner = this;
    // Undo, redo and a refused edit's rollback replace the project too, but it is the same document; a
    // rollback leaves it byte for byte as it was, so there is nothing to follow.
    session_.listen(SessionEvent::replaced, [weak = std::weak_ptr<Shared>(shared_), &session = session_] {
        const std::shared_ptr<Shared> shared = weak.lock();
        if (!shared || !shared->owner || session.rollingBack()) return;
        if (!session.steppingHistory()) shared->owner->anotherDocument_ = true;
        shared->owner->followDocument();
    });
    session_.listen(SessionEvent::edited, [weak = std::weak_ptr<Shared>(shared_)] {
        if (const std::shared_ptr<Shared> shared = weak.lock())
            if (shared->owner) shared->owner->followDocument();
    });
    session_.listen(SessionEvent::displayUnit, [weak = std::weak_ptr<Shared>(shared_)] {
        if (const std::shared_ptr<Shared> shared = weak.lock())
            if (shared->owner) shared->owner->followDisplayUnit();
    });
}

PartController::~PartController() {
    shared_->owner = nullptr;
    ++shared_->generation;
}

std::vector<std::string> PartController::kindItems() {
    std::vector<std::string> items;
    for (std::string_view kind : ExtrudeFeature::kinds()) items.push_back(ExtrudeFeature::label(kind));
    return items;
}

bool PartController::building() const { return shared_->building; }

std::vector<ExtrudeFeature> PartController::features() const {
    const Project* project = session_.project();
    return project ? extrudes(*project) : std::vector<ExtrudeFeature>{};
}

std::optional<ExtrudeFeature> PartController::feature() const { return safeElement(features(), featureIndex_); }

void PartController::notify() {
    if (changed) changed();
}

void PartController::setTools() {
    const std::vector<ToolEntry> mills = endMills(tools_);
    toolItems_.clear();
    toolNames_.clear();
    toolNumbers_.clear();
    for (const ToolEntry& mill : mills) {
        toolItems_.push_back(mill.label());
        toolNames_.push_back(mill.name);
        toolNumbers_.push_back(mill.number);
    }
    // The mill chosen before stays chosen by its number while the library still has it; else the first.
    if (toolIndex() < 0) toolNumber_ = safeElement(toolNumbers_, 0);
}

int PartController::toolIndex() const {
    const auto kept = toolNumber_ ? std::find(toolNumbers_.begin(), toolNumbers_.end(), *toolNumber_) : toolNumbers_.end();
    return kept == toolNumbers_.end() ? -1 : static_cast<int>(kept - toolNumbers_.begin());
}

void PartController::chooseTool(int index) {
    if (const std::optional<std::int64_t> number = safeElement(toolNumbers_, index)) toolNumber_ = number;
}

void PartController::reload(std::optional<std::int64_t> select) { refill(select, true); }

void PartController::refill(std::optional<std::int64_t> select, bool selectContours) {
    const Project* project = session_.project();
    if (!project) return;
    open_ = true;
    if (!select)
        if (const std::optional<ExtrudeFeature> shown = feature()) select = shown->id;
    const std::vector<ExtrudeFeature> list = extrudes(*project);
    featureItems_.clear();
    featureIndex_ = list.empty() ? -1 : 0;
    for (size_t i = 0; i < list.size(); ++i) {
        featureItems_.push_back(std::to_string(list[i].id) + ". " + list[i].name);
        if (select && list[i].id == *select) featureIndex_ = static_cast<int>(i);
    }
    followDisplayUnit();
    const StockSetup stock = stockSetup(*project, defaultStockThickness(session_.settings()));
    thickness = shown_.length("thickness", stock.thickness, std::nullopt, unit_);
    margin = shown_.length("margin", stock.margin, std::nullopt, unit_);
    setTools();
    showChosen(selectContours);
    rebuild3D();
}

void PartController::followDocument() {
    if (!open_ || editing_ || !session_.project()) return;
    if (features().empty()) {
        windowWillClose();
        if (close) close();
        return;
    }
    refill(std::nullopt, false);
}

bool PartController::edit(std::string_view name, const std::function<void(Project&)>& change) {
    const RaisedFlag editing(editing_);
    return session_.mutate(name, change);
}

void PartController::chooseFeature(int index) {
    featureIndex_ = index;
    featureChosen();
}

void PartController::featureChosen() { showChosen(true); }

void PartController::showChosen(bool selectContours) {
    const std::optional<ExtrudeFeature> chosen = feature();
    if (chosen) {
        name = chosen->name;
        const auto& kinds = ExtrudeFeature::kinds();
        const auto at = std::find(kinds.begin(), kinds.end(), chosen->kind);
        kindIndex = at == kinds.end() ? 0 : static_cast<int>(at - kinds.begin());
        depth = shown_.length("depth", chosen->depth, std::nullopt, unit_);
    }
    notify();
    if (chosen && selectContours && selectShapes) selectShapes(std::set<std::string>(chosen->ids.begin(), chosen->ids.end()));
}

void PartController::windowDidBecomeKey() {
    if (!session_.project()) return;
    if (!features().empty()) {
        reload();
        return;
    }
    windowWillClose();
    if (close) close();
}

std::vector<std::string> PartController::featureLines() const {
    std::vector<std::string> lines;
    const Project* project = session_.project();
    if (!project) return lines;
    for (const ExtrudeFeature& f : extrudes(*project)) {
        // Each form of the line is translated whole with its values put in: the names stay as they are
        // stored; the kind with its depth (in the unit of the fields, with its decimals) is interface text.
        const std::string head = std::to_string(f.id), count = std::to_string(f.ids.size());
        const std::string kind =
            Loc::t(f.kindAndDepth(lengthText(f.depth, std::nullopt, unit_) + " " + std::string(unit_.symbol())));
        if (const std::optional<Operation> operation = extrudeOperation(*project, f.id)) {
            const std::optional<double> target = parseDouble(text(operation->node(), "TargetDepth"));
            const std::string z = lengthText(target && std::isfinite(*target) ? *target : 0, std::nullopt, unit_);
            lines.push_back(Loc::format("%@. %@: %@, %@ kont. — operacja „%@”, Z %@", {head, f.name, kind, count, operation->name(), z}));
        } else {
            lines.push_back(Loc::format("%@. %@: %@, %@ kont. — bez operacji CAM", {head, f.name, kind, count}));
        }
    }
    return lines;
}

void PartController::rebuild3D() {
    const Project* project = session_.project();
    if (!project) return;
    built_.reset();
    featureLines_ = featureLines();
    composeInfo();
    // The height map may build reliefs and takes a large part of a second at the full budget: it is built
    // on the pool from a copy of the document, and only the newest build is shown.
    const std::uint64_t token = ++shared_->generation;
    shared_->building = true;
    notify();
    pool_.submit([shared = shared_, token, document = project->data(), defaultThickness = defaultStockThickness(session_.settings()),
                  &reliefs = reliefs_, &mainThread = session_.services().mainThread]() mutable {
        if (shared->generation != token) return;
        std::shared_ptr<const MeshBuffer> mesh;
        Built built;
        try {
            Project copy = Project::blank();
            copy.restoreSnapshot(std::move(document));
            const StockHeightmap map = partHeightmap(copy, reliefs, defaultThickness, maxCells);
            built.stock = {map.cell * static_cast<double>(map.nx), map.cell * static_cast<double>(map.ny),
                           stockSetup(copy, defaultThickness).thickness};
            // One core stays with the window.
            const RunControl run = RunControl::limitedTo(std::max(1u, usableCores() - 1));
            mesh = std::make_shared<const MeshBuffer>(MeshBuffer::of(map.geometry(run), run));
        } catch (const std::exception& error) {
            mesh.reset();
            built.stock.reset();
            built.warning = "\u26A0\uFE0E " + std::string(error.what());
        }
        if (shared->generation != token) return;
        mainThread.post([shared, token, mesh = std::move(mesh), built = std::move(built)]() mutable {
            PartController* owner = shared->owner;
            if (!owner || shared->generation != token) return;
            owner->finishBuild(std::move(mesh), std::move(built));
        });
    });
}

void PartController::composeInfo() {
    std::vector<std::string> lines = featureLines_;
    if (built_ && built_->stock) lines.push_back(stockLine(*built_->stock, unit_));
    else if (built_) lines.push_back(Loc::t(built_->warning));
    info_ = joined(lines, "\n");
}

void PartController::finishBuild(std::shared_ptr<const MeshBuffer> mesh, Built built) {
    shared_->building = false;
    built_ = std::move(built);
    composeInfo();
    // A failed build leaves the view as it was.
    if (mesh) {
        const bool frame = frames(*mesh);
        if (display) display(std::move(mesh), frame);
    }
    notify();
}

bool PartController::frames(const MeshBuffer& mesh) {
    const double size = std::max({mesh.max.x - mesh.min.x, mesh.max.y - mesh.min.y, mesh.max.z - mesh.min.z});
    // Within a factor of two the user's own view still shows the part well; beyond it the part is lost
    // in the view or overflows it.
    constexpr double kept = 2;
    const bool frame = framedSize_ <= 0 || anotherDocument_ || size > framedSize_ * kept || size * kept < framedSize_;
    if (frame) {
        framedSize_ = size;
        anotherDocument_ = false;
    }
    return frame;
}

void PartController::followDisplayUnit() {
    const DisplayUnit unit = DisplayUnit::current();
    if (unit == unit_) return;
    depth = shown_.follow("depth", depth, unit);
    thickness = shown_.follow("thickness", thickness, unit);
    margin = shown_.follow("margin", margin, unit);
    unit_ = unit;
    featureLines_ = featureLines();
    composeInfo();
    notify();
}

void PartController::windowWillClose() {
    checks.cancel();
    open_ = false;
    ++shared_->generation;
    if (std::exchange(shared_->building, false)) notify();
}

void PartController::apply() {
    const std::optional<ExtrudeFeature> old = feature();
    if (!old) return;
    ExtrudeFeature changed = *old;
    changed.unread.clear();  // its depth is the form's now
    changed.name = trimBlanks(name);
    const auto& kinds = ExtrudeFeature::kinds();
    changed.kind = std::string(kinds[static_cast<size_t>(std::clamp(kindIndex, 0, static_cast<int>(kinds.size()) - 1))]);
    try {
        changed.depth = shown_.readLength("depth", depth);
    } catch (const std::exception& error) {
        session_.showError(error);
        return;
    }
    if ((old->kind == "boss") != (changed.kind == "boss")) {
        session_.showError(std::string(bossKindRefused));
        return;
    }
    if (const std::optional<Operation> operation = extrudeOperation(*session_.project(), old->id);
        operation && !operationFits(*operation, changed)) {
        session_.showError(std::string(operationKindRefused));
        return;
    }
    // Fields applied as they stand change nothing: no step, no unsaved mark.
    if (changed == *old) return reload(old->id);
    edit("Zmień wyciągnięcie", [&changed, defaultThickness = defaultStockThickness(session_.settings())](
                                               Project& project) { updateExtrude(project, changed, defaultThickness); });
    reload(old->id);
}

void PartController::remove() {
    const std::optional<ExtrudeFeature> chosen = feature();
    if (!chosen) return;
    AlertRequest question;
    question.style = AlertStyle::warning;
    question.message = "Usunąć wyciągnięcie „" + chosen->name + "”?";
    question.informative = "Kontury zostają na rysunku. Można cofnąć (Ctrl+Z).";
    question.buttons = {"Usuń z operacją CAM", "Usuń, zostaw operację", "Anuluj"};
    const int answer = session_.services().alerts.run(question);
    if (answer != 0 && answer != 1) return;
    edit("Usuń wyciągnięcie",
                    [id = chosen->id, withOperation = answer == 0](Project& project) { removeExtrude(project, id, withOperation); });
    if (!features().empty()) {
        reload();
        return;
    }
    windowWillClose();
    if (close) close();
}

void PartController::makeOperation() {
    const std::optional<ExtrudeFeature> chosen = feature();
    if (!chosen) return;
    // The mill is found by the number shown: a library changed since the last reload cannot swap it.
    const std::vector<ToolEntry> mills = endMills(tools_);
    const auto tool = std::find_if(mills.begin(), mills.end(),
                                   [this](const ToolEntry& mill) { return toolNumber_ && mill.number == *toolNumber_; });
    if (tool == mills.end()) {
        if (mills.empty()) session_.showError(std::string(ExtrudeForm::noEndMill));
        setTools();
        notify();
        return;
    }
    const auto operationOf = [feature = *chosen, mill = *tool, defaultThickness = defaultStockThickness(session_.settings()),
                              snapshot = tools_.snapshot()](Project& project, TrialCheck trial) {
        requireOperationCutter(project,
                               createExtrudeOperation(project, feature, mill, defaultThickness, snapshot, 0,
                                                      CAMSettings{}.tabWidth, trial),
                               snapshot);
    };
    if (extrudeOperation(*session_.project(), chosen->id)) {
        edit("Operacja z wyciągnięcia", [&](Project& project) { operationOf(project, {}); });
        reload(chosen->id);
        return;
    }
    checks.tryEdit("Operacja z wyciągnięcia", std::string(operationTrialProgress), operationOf,
                   [this, id = chosen->id](const EditCheck::Commit& commit) {
                       {
                           const RaisedFlag editing(editing_);
                           commit();
                       }
                       reload(id);
                   });
}

void PartController::applyStock() {
    if (!session_.project()) return;
    try {
        const double newThickness = shown_.readLength("thickness", thickness);
        const double newMargin = shown_.readLength("margin", margin);
        const StockSetup current = stockSetup(*session_.project(), defaultStockThickness(session_.settings()));
        if (!(StockSetup{newThickness, newMargin} == current))
            edit("Grubość materiału",
                            [newThickness, newMargin](Project& project) { setStock(project, newThickness, newMargin); });
    } catch (const std::exception& error) {
        session_.showError(error);
    }
    reload();
}

}  // namespace qv
