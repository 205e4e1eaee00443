// The 3D machining run over the three passes.
#include "threed/Machining3D.h"

#include <algorithm>
#include <cmath>

#include "document/DrawingNumber.h"
#include "document/NcNumber.h"
#include "platform/CAMError.h"
#include "threed/Finishing3D.h"
#include "threed/Machining3DWriter.h"
#include "threed/RestMachining.h"
#include "threed/Roughing3D.h"

namespace qv::Machining3D {

std::string roughingNote(const Machining3DSettings& s) {
    return "Zgrubna: zejscie " + ncNumber(s.stepDown) + " mm, krok " + ncNumber(s.roughStepOver) + " mm, naddatek " +
           ncNumber(s.allowance) + " mm, wejscie " + (s.rampAngle > 0 ? "rampa " + ncNumber(s.rampAngle) + " st." : "pionowe");
}

std::string finishingNote(const Machining3DSettings& s) {
    return "Wykanczajaca: kierunek " + s.direction + ", krok " + ncNumber(s.finishStepOver) + " mm";
}

std::string restNote(const Machining3DSettings& s, double area) {
    return "Resztki po poprzednim frezie: " + ncNumber(std::round(area * 10) / 10) + " mm2, krok " +
           ncNumber(s.restStepOver) + " mm, zejscie " +
           (s.restStepDown > 0 ? ncNumber(s.restStepDown) + " mm" : std::string("jednym przejsciem"));
}

namespace {

// The sampled tip heights of a pass, rows × positions along them; finishing and rest machining refuse
// more than 30,000,000 themselves.
double samples(const Relief& relief, bool alongX, double stepOver, double most) {
    const double rows = passLineCount(alongX ? relief.ny : relief.nx, relief.cell, stepOver);
    const double along = static_cast<double>(alongX ? gridLine(relief.minX, relief.nx, relief.cell, 0.05).size()
                                                    : gridLine(relief.minY, relief.ny, relief.cell, 0.05).size());
    return std::min(rows * along, most);
}

// The stock of the rest pass's simulation and of the window's: heights and marks of at most 900,000 cells.
constexpr double kStockBytes = 900'000.0 * (sizeof(double) + 1);

// The memory one pass over the relief takes (bytes): its drop cutter and its sampled tip heights, and
// for the rest pass its stock simulation.
double passBytes(const Relief& relief, const Machining3DSettings& s, Machining3DPass pass) {
    constexpr double height = sizeof(double);  // one sampled tip height
    constexpr double most = 30'000'000;
    switch (pass) {
        case Machining3DPass::roughing:
            return cutterBytes(relief, Tool3D{s.roughDiameter, s.roughBall}, s.allowance) +
                   samples(relief, true, s.roughStepOver, HUGE_VAL) * height;
        case Machining3DPass::finishing: {
            const double x = s.direction == "Y" ? 0 : samples(relief, true, s.finishStepOver, most);
            const double y = s.direction == "X" ? 0 : samples(relief, false, s.finishStepOver, most);
            return cutterBytes(relief, Tool3D{s.finishDiameter, s.finishBall}, 0) + std::max(x, y) * height;
        }
        case Machining3DPass::rest:
            return cutterBytes(relief, Tool3D{s.restDiameter, s.restBall}, 0) +
                   samples(relief, s.direction != "Y", s.restStepOver, most) * height + kStockBytes;
    }
    return 0;
}

}  // namespace

double runBytes(const Relief& relief, const Machining3DSettings& s) {
    double bytes = 0;
    for (Machining3DPass pass : machining3DPasses)
        if (passOn(s, pass)) bytes = std::max(bytes, passBytes(relief, s, pass));
    return bytes + kStockBytes;
}

double stockThickness(const Relief& relief) { return std::max(1 - relief.lowest(), 1.0); }

void checkRun(const Relief& relief, const Machining3DSettings& s) {
    s.validate();
    // The stock the rest pass and the command line simulate, and the block the model is cut from.
    const double thickness = stockThickness(relief);
    if (!(thickness < 1000))
        throw CAMError("Materiał pod modelem musiałby mieć " + drawingNumberPast(thickness, 1000) +
                       " mm grubości (model jest głęboki na " + drawingNumber(-relief.lowest()) +
                       " mm, do tego 1 mm), a grubość materiału musi wynosić od 0 do 1000 mm.");
    // Each pass's memory, the first pass past the limit named by its cutter: the finer the grid and the
    // wider the cutter, the more it takes.
    for (Machining3DPass pass : machining3DPasses) {
        if (!passOn(s, pass)) continue;
        try {
            requireMemory(passBytes(relief, s, pass) + kStockBytes);
        } catch (const CAMError& error) {
            throw Machining3DRefusal(passRecordKeys(pass).diameter, error.message());
        }
    }
    if (s.finishing) requireFinishingSize(relief, s);
    if (s.rest) requireRestSize(relief, s);
    if (s.finishing && finishingLeastMoves(relief, s) > static_cast<double>(maxMoves))
        throw Machining3DRefusal(passRecordKeys(Machining3DPass::finishing).stepOver,
                                 "Obróbka wykańczająca przekroczyłaby limit 2 milionów ruchów (rzędów: " +
                                     drawingNumber(finishingRows(relief, s), 0) + ") — zwiększ krok boczny.");
}

std::vector<NCProgram> generate(const Relief& relief, const Machining3DSettings& s, const std::string& name,
                                const Cancelled& asked, const RunControl& run) {
    checkRun(relief, s);
    const Cancelled cancelled = cancelTest(asked, run);
    std::vector<NCProgram> programs;
    // The moves of the passes so far, refused past the limit before the next pass starts, named by the
    // step-over of the pass that took the run past it.
    std::size_t total = 0;
    const auto counted = [&total](std::vector<Move> moves, Machining3DPass pass) {
        total += moves.size();
        if (total > maxMoves) throw Machining3DRefusal(passRecordKeys(pass).stepOver, std::string(movesLimitMessage));
        return moves;
    };
    if (s.roughing)
        programs.push_back(program(name, "zgrubna", counted(roughing(relief, s, cancelled, run), Machining3DPass::roughing),
                                   s.roughTool, s.roughDiameter, s.roughBall, s.roughSpindle, s.clearance, {roughingNote(s)}));
    if (s.finishing)
        programs.push_back(program(name, "wykanczajaca", counted(finishing(relief, s, cancelled, run), Machining3DPass::finishing),
                                   s.finishTool, s.finishDiameter, s.finishBall, s.finishSpindle, s.clearance,
                                   {finishingNote(s)}));
    if (s.rest) {
        RestResult rest = restMachining(relief, s, programs, cancelled, run);
        if (!rest.moves.empty())
            programs.push_back(program(name, "resztki", counted(std::move(rest.moves), Machining3DPass::rest), s.restTool,
                                       s.restDiameter, s.restBall, s.restSpindle, s.clearance, {restNote(s, rest.area)}));
    }
    // A simulation stopped early by a cancel can end the rest pass quietly; the run is still cancelled.
    throwIfCancelled(cancelled);
    return programs;
}

}  // namespace qv::Machining3D
