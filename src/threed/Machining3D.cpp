// The 3D machining run over the three passes.
#include "threed/Machining3D.h"

#include <cmath>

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

std::vector<NCProgram> generate(const Relief& relief, const Machining3DSettings& s, const std::string& name,
                                const Cancelled& asked, const RunControl& run) {
    s.validate();
    const Cancelled cancelled = cancelTest(asked, run);
    std::vector<NCProgram> programs;
    if (s.roughing)
        programs.push_back(program(name, "zgrubna", roughing(relief, s, cancelled, run), s.roughTool, s.roughDiameter,
                                   s.roughBall, s.roughSpindle, s.clearance, {roughingNote(s)}));
    if (s.finishing)
        programs.push_back(program(name, "wykanczajaca", finishing(relief, s, cancelled, run), s.finishTool,
                                   s.finishDiameter, s.finishBall, s.finishSpindle, s.clearance, {finishingNote(s)}));
    if (s.rest) {
        RestResult rest = restMachining(relief, s, programs, cancelled, run);
        if (!rest.moves.empty())
            programs.push_back(program(name, "resztki", rest.moves, s.restTool, s.restDiameter, s.restBall,
                                       s.restSpindle, s.clearance, {restNote(s, rest.area)}));
    }
    // A simulation stopped early by a cancel can end the rest pass quietly; the run is still cancelled.
    throwIfCancelled(cancelled);
    return programs;
}

}  // namespace qv::Machining3D
