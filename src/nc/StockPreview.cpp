// The stock preview's logic: opening texts, recompute checks, the background job and the figures text.
#include "nc/StockPreview.h"

#include <atomic>
#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include "document/DrawingNumber.h"
#include "document/NumberText.h"
#include "nc/StockSimulation.h"
#include "platform/CAMCancellation.h"
#include "platform/CAMError.h"
#include "platform/LocPlural.h"
#include "platform/MainThread.h"
#include "platform/Settings.h"
#include "platform/WorkerPool.h"

namespace qv {

namespace StockPreview {

// Turns typed stock dimensions into a simulated mesh and its figures text without blocking the
// main thread. recompute() parses and stores the texts there, raises the generation and submits a
// job; compute() runs the simulation on the pool and packs mesh and figures into an Outcome, which
// is posted back and handed to `finished`. The model and its jobs share one Shared block, held by
// shared_ptr so that a job may outlast the model. A result is delivered only while its generation
// is the newest and the model still exists.
Fields initialFields(const Settings& settings, const std::vector<NCProgram>& programs) {
    double thickness = settings.number(thicknessKey).value_or(0);
    // Written as a negation so that a NaN falls back as well as zero. With nothing stored, feeds
    // down to Z -12.5 open the field with 12.5; with no feed below Z 0 deepestCut() gives 0 and 10
    // is used.
    if (!(thickness > 0)) {
        thickness = StockSimulation::deepestCut(programs);
        if (!(thickness > 0)) thickness = 10;
    }
    return {drawingNumber(thickness, 3), drawingNumber(settings.number(marginKey).value_or(5), 3),
            drawingNumber(settings.number(angleKey).value_or(90), 3)};
}

std::string infoText(const std::string& title, const StockHeightmap& map, double thickness,
                     const std::vector<std::string>& stockWarnings) {
    // The pierced area is a count of whole cells: 250 cells of 0.2 mm give 0.2 × 0.2 × 250 = 10
    // mm².
    const double through = static_cast<double>(map.throughCells());
    std::string text = Loc::counted("%@  •  Materiał %@ × %@ × %@ mm  •  siatka %@ mm  •  {%@ ruch skrawania|%@ ruchy skrawania|%@ ruchów skrawania|%@ ruchu skrawania}  •  przecięte na wylot: %@ mm²",
                                    {title, drawingNumber(map.cell * static_cast<double>(map.nx), 3),
                                     drawingNumber(map.cell * static_cast<double>(map.ny), 3), drawingNumber(thickness, 3),
                                     drawingNumber(map.cell, 3), std::to_string(map.cuttingMoves),
                                     drawingNumber(map.cell * map.cell * through, 0)});
    // The threshold keeps rounding noise from raising the warning when a cut ends exactly at the
    // stock's bottom.
    if (map.spoilboardDepth > 0.000001)
        text += "\n" + std::string(warning) + "Frez schodzi " + drawingNumberPast(map.spoilboardDepth, 0) +
                " mm poniżej spodu materiału (w podkład).";
    if (map.rapidsInMaterial > 0)
        text += "\n" + std::string(warning) +
                Loc::counted("{%@ szybki ruch|%@ szybkie ruchy|%@ szybkich ruchów|%@ szybkiego ruchu} G0 poniżej powierzchni materiału — sprawdź wysokość bezpieczną.",
                             {std::to_string(map.rapidsInMaterial)});
    for (const std::string& line : stockWarnings) text += "\n" + std::string(warning) + line;
    text += "\nGóra materiału = Z 0. Frez płaski lub stożek V (przyjęty kąt). Nie symuluje oprawki, mocowania ani "
            "ugięcia. Obrót: przeciągnij · przesunięcie: Alt + przeciągnij · zoom: szczypanie / kółko.";
    return text;
}

Outcome compute(const std::vector<NCProgram>& programs, double thickness, double margin, double vAngle,
                const std::string& title, const CAMRunContext& context, const std::vector<std::string>& stockWarnings) {
    Outcome outcome;
    try {
        const StockHeightmap map =
            StockSimulation::run(programs, thickness, margin, vAngle, context, maxCells, std::nullopt);
        // A cancelled run() returns its incomplete map normally, so cancellation is checked before
        // a mesh is built from it.
        context.control.check();
        outcome.mesh = std::make_shared<const MeshBuffer>(MeshBuffer::of(map.geometry(context.control), context.control));
        outcome.info = infoText(title, map, thickness, stockWarnings);
    } catch (const std::exception& error) {
        outcome.error = error.what();
        // infoText() can still throw after the mesh is set; clearing it keeps an error from
        // arriving together with a mesh.
        outcome.mesh.reset();
        outcome.info = std::string(warning) + error.what();
    }
    return outcome;
}

}  // namespace StockPreview

// What the model and its jobs share. generation and closed are read by jobs on the pool; owner and
// running are touched on the main thread only.
struct StockPreviewModel::Shared {
    std::atomic<std::uint64_t> generation{0};
    std::atomic<bool> closed{false};
    // Set to null by the model's destructor, so a posted result tests it before use.
    StockPreviewModel* owner = nullptr;
    // Token of the newest job; empty before the first recompute and again once that job's result
    // has arrived.
    std::shared_ptr<CAMCancellation> running;
};

// initialFields_ reads *programs_, so programs_ has to stay declared before it in the class. The
// programs sit in a shared constant vector, which lets each job hold them without copying the
// moves.
StockPreviewModel::StockPreviewModel(std::vector<NCProgram> programs, std::string title, Settings& settings,
                                     ToolSnapshot tools, MainThread& mainThread, WorkerPool& pool,
                                     std::vector<std::string> stockWarnings)
    : programs_(std::make_shared<const std::vector<NCProgram>>(std::move(programs))),
      title_(std::move(title)),
      stockWarnings_(std::move(stockWarnings)),
      settings_(settings),
      tools_(std::move(tools)),
      mainThread_(mainThread),
      pool_(pool),
      initialFields_(StockPreview::initialFields(settings, *programs_)),
      shared_(std::make_shared<Shared>()) {
    shared_->owner = this;
}

// Does not wait for the job. One may still be simulating or have its result queued on the main
// thread; the shared flags make either drop its result, and the cancel lets the simulation end
// early.
StockPreviewModel::~StockPreviewModel() {
    shared_->closed = true;
    shared_->owner = nullptr;
    if (shared_->running) shared_->running->cancel();
}

std::uint64_t StockPreviewModel::generation() const { return shared_->generation.load(); }

StockPreviewModel::Request StockPreviewModel::recompute(const StockPreview::Fields& fields) {
    double thickness = 0, margin = 0, angle = 0;
    try {
        // Parsing and the margin check come before the first change, so a failure leaves the
        // settings, the generation and the running job as they were. The ranges of thickness and
        // angle are checked by StockSimulation::run(), whose message arrives later through
        // `finished`.
        thickness = finiteNumber(fields.thickness);
        margin = finiteNumber(fields.margin);
        angle = finiteNumber(fields.angle);
        if (!(margin >= 0 && margin < 1000)) throw CAMError("Margines musi wynosić od 0 do 1000 mm.");
        settings_.setValues({{std::string(StockPreview::thicknessKey), thickness},
                             {std::string(StockPreview::marginKey), margin},
                             {std::string(StockPreview::angleKey), angle}});
    } catch (const std::exception& error) {
        return {false, std::string(StockPreview::warning) + error.what()};
    }
    // Numbers this job: if 4 was current, the new job takes 5 and a late result of job 4 fails the
    // comparison below.
    const std::uint64_t g = ++shared_->generation;
    if (shared_->running) shared_->running->cancel();
    auto token = std::make_shared<CAMCancellation>();
    shared_->running = token;
    // The job captures copies and shared pointers, not `this`. The token is captured too because
    // the run context receives only its raw pointer. mainThread is held by reference and must
    // outlive the job.
    pool_.submit([shared = shared_, g, token, programs = programs_, tools = tools_, title = title_,
                  warnings = stockWarnings_, &mainThread = mainThread_, thickness, margin, angle] {
        // A job overtaken while it waited in the queue ends before any simulation.
        if (shared->closed || shared->generation != g) return;
        StockPreview::Outcome outcome = StockPreview::compute(*programs, thickness, margin, angle, title,
                                                              CAMRunContext::capture(tools, token.get()), warnings);
        if (token->isCancelled() || shared->closed) return;
        mainThread.post([shared, g, outcome = std::move(outcome)] {
            // Tested again because a newer recompute or the destructor may have run on the main
            // thread between the post and this call.
            if (shared->closed || shared->generation != g || !shared->owner) return;
            // Dropped before the callback: if `finished` starts another recompute, the token
            // stored by it must not be cleared here.
            shared->running.reset();
            if (shared->owner->finished) shared->owner->finished(outcome);
        });
    });
    return {true, std::string(StockPreview::computingText)};
}

}  // namespace qv
