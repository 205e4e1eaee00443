// The programs of one stored model as the 3D export makes them: the one check a model's job passes before
// the export, the audit or a script takes it.
#pragma once

#include <vector>

#include "cam/NCProgram.h"
#include "threed/DropCutter.h"
#include "threed/ReliefModel.h"

namespace qv {

class Project;
class ReliefCache;
struct Machining3DSettings;

namespace Machining3D {

// The model's stored settings (machining3DToRun: the defaults when none are stored, a rule they break
// refused as the record's, naming its key) run over its grid (built
// in reliefs) by generate, each program named after the model. Throws the settings record's refusal, the
// grid's (a model that does not build, an STL model with triangles left out) and the run's:
// Machining3DRefusal for a cause that lies in one setting, CAMError for one in the model.
std::vector<NCProgram> modelPrograms(const Project& project, ReliefCache& reliefs, const ReliefModel& model,
                                     const Cancelled& cancelled = {}, const RunControl& run = {});
// The same with the model's settings already read (machining3DToRun).
std::vector<NCProgram> modelPrograms(const Machining3DSettings& settings, ReliefCache& reliefs, const ReliefModel& model,
                                     const Cancelled& cancelled = {}, const RunControl& run = {});

}  // namespace Machining3D

}  // namespace qv
