// The 3D machining run: roughing, finishing and rest machining of a relief into G-code programs.
#pragma once

#include <string>
#include <vector>

#include "cam/NCProgram.h"
#include "threed/DropCutter.h"
#include "threed/Machining3DSettings.h"
#include "threed/Relief.h"

namespace qv::Machining3D {

// The memory the largest pass of a run over the relief takes (bytes): its drop cutter (Machining3D::
// cutterBytes), its sampled tip heights and the simulated stock. The settings are expected to be valid.
double runBytes(const Relief& relief, const Machining3DSettings& settings);

// Validates the settings and refuses a run that would take more than maxRunBytes (requireMemory), then
// runs the passes that are on in the order roughing ("zgrubna"), finishing
// ("wykanczajaca") and rest machining ("resztki", only when material is left), one program per pass, each
// with its tool data and one note line of its parameters; name goes into every program's header. A
// cancelled run throws "Przerwano." and returns no program, even when earlier passes had finished; any
// other error of a pass is thrown unchanged. cancelled may be called from worker threads; the run's
// cancellation counts with it, and every pass keeps to the run's thread limit.
std::vector<NCProgram> generate(const Relief& relief, const Machining3DSettings& settings, const std::string& name,
                                const Cancelled& cancelled = {}, const RunControl& run = {});

// The note lines of the three programs. The rest note carries the leftover area (mm²) to 0.1 mm².
std::string roughingNote(const Machining3DSettings& settings);
std::string finishingNote(const Machining3DSettings& settings);
std::string restNote(const Machining3DSettings& settings, double area);

}  // namespace qv::Machining3D
