// The 3D machining run: roughing, finishing and rest machining of a relief into G-code programs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cam/NCProgram.h"
#include "threed/DropCutter.h"
#include "threed/Machining3DSettings.h"
#include "threed/Relief.h"

namespace qv::Machining3D {

// The most moves the programs of one run may hold together, as a project's joined program may.
inline constexpr std::size_t maxMoves = 2'000'000;
// The refusal of a run past maxMoves: the limit and what brings the run under it.
inline constexpr std::string_view movesLimitMessage =
    "Obróbka 3D przekracza limit 2 000 000 ruchów wszystkich przejść razem. Zwiększ krok boczny albo przyrost "
    "głębokości albo wyłącz któreś przejście.";

// The memory the largest pass of a run over the relief takes (bytes): its drop cutter (Machining3D::
// cutterBytes), its sampled tip heights and the simulated stock. The settings are expected to be valid.
double runBytes(const Relief& relief, const Machining3DSettings& settings);

// The thickness (mm) of the stock a run over the relief simulates: 1 mm more than the relief is deep, at
// least 1 mm.
double stockThickness(const Relief& relief);

// Refuses, before anything is computed, a run the job cannot take, with the first of: the settings'
// own refusal (validate); a stock (stockThickness) not below 1000 mm; a pass taking more memory than
// maxRunBytes (requireMemory, named by its cutter's diameter); a finishing or rest pass of more than
// 30,000,000 samples, or a rest pass whose stock simulation's grid would be too large
// (requireFinishingSize, requireRestSize); a finishing pass whose rows alone give more than maxMoves moves
// (finishingLeastMoves). Everything is counted from the grid's size and lowest height. A refusal whose
// cause lies in one setting is a Machining3DRefusal naming it; the stock's is a CAMError (the model's).
void checkRun(const Relief& relief, const Machining3DSettings& settings);

// Refuses the run as checkRun does, then
// runs the passes that are on in the order roughing ("zgrubna"), finishing
// ("wykanczajaca") and rest machining ("resztki", only when material is left), one program per pass, each
// with its tool data and one note line of its parameters; name goes into every program's header. Once
// the passes made hold more than maxMoves moves, movesLimitMessage is thrown before the next pass (a
// Machining3DRefusal of the step-over of the pass that went past it); the passes' own refusals that lie
// in a setting name it too (roughing with nothing to rough, too many layers or rows). A cancelled run throws "Przerwano." and returns no program, even when
// earlier passes had finished; any other error of a pass is thrown unchanged. cancelled may be called
// from worker threads; the run's cancellation counts with it, every pass keeps to the run's thread
// limit, and each pass reports its progress to the run's.
std::vector<NCProgram> generate(const Relief& relief, const Machining3DSettings& settings, const std::string& name,
                                const Cancelled& cancelled = {}, const RunControl& run = {});

// The note lines of the three programs. The rest note carries the leftover area (mm²) to 0.1 mm².
std::string roughingNote(const Machining3DSettings& settings);
std::string finishingNote(const Machining3DSettings& settings);
std::string restNote(const Machining3DSettings& settings, double area);

}  // namespace qv::Machining3D
