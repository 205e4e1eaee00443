// The programs of one stored model as the 3D export makes them.
#include "threed/ModelPrograms.h"

#include "threed/Machining3D.h"
#include "threed/Machining3DSettings.h"
#include "threed/ReliefCache.h"

namespace qv::Machining3D {

std::vector<NCProgram> modelPrograms(const Project& project, ReliefCache& reliefs, const ReliefModel& model,
                                     const Cancelled& cancelled, const RunControl& run) {
    const Machining3DSettings settings = machining3DToRun(project, model.id);
    const auto relief = reliefs.relief(model);
    return generate(*relief, settings, model.name, cancelled, run);
}

}  // namespace qv::Machining3D
