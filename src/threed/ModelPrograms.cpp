// The programs of one stored model as the 3D export makes them.
#include "threed/ModelPrograms.h"

#include "threed/Machining3D.h"
#include "threed/Machining3DSettings.h"
#include "threed/ReliefCache.h"

namespace qv::Machining3D {

// Makes the programs of one stored model in two stages: the project overload reads the model's
// settings and passes them to the settings overload, which gets the relief from the cache and
// generates from it.
std::vector<NCProgram> modelPrograms(const Project& project, ReliefCache& reliefs, const ReliefModel& model,
                                     const Cancelled& cancelled, const RunControl& run) {
    // A refused settings record throws here, before the relief is asked for.
    return modelPrograms(machining3DToRun(project, model.id), reliefs, model, cancelled, run);
}

std::vector<NCProgram> modelPrograms(const Machining3DSettings& settings, ReliefCache& reliefs, const ReliefModel& model,
                                     const Cancelled& cancelled, const RunControl& run) {
    // The shared pointer keeps the relief alive until generate returns.
    const auto relief = reliefs.relief(model);
    return generate(*relief, settings, model.name, cancelled, run);
}

}  // namespace qv::Machining3D
