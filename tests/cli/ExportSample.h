// A small project with one operation of each 2D kind the export writes: a pocket, a profile with holding
// tabs, pecked drilling and an engraving, each with its own tool.
#pragma once

#include <string>

#include "cam/CAMSettings.h"
#include "cam/CreateOperation.h"
#include "document/Project.h"
#include "tools/selftest/SampleTools.h"

namespace qv::test {

inline Project fourOperationProject() {
    Project project = Project::blank();
    const std::string plate = project.addRect(V(0, 0), 60, 40);
    const std::string window = project.addRect(V(8, 8), 22, 16);
    const std::string holeA = project.addCircle(V(44, 12), 4);
    const std::string holeB = project.addCircle(V(44, 28), 4);
    const std::string line = project.addPolyline({V(6, 34), V(30, 36), V(54, 32)}, false);

    createOperation(project, "pocket", {window}, {.depth = -2.5, .diameter = 4, .tool = 2}, false, sampleTools());
    createOperation(project, "profile", {plate},
                    {.depth = -6, .tabHeight = 2, .tabWidth = 5, .increment = 2, .tool = 1}, false, sampleTools());
    createOperation(project, "drill", {holeA, holeB},
                    {.depth = -5, .peck = 1.5, .toolProfile = "Drill", .diameter = 2, .tool = 3}, false, sampleTools(),
                    "CannedCycle");
    createOperation(project, "engrave", {line}, {.depth = -0.4, .diameter = 1, .tool = 4}, false, sampleTools());
    return project;
}

}  // namespace qv::test
