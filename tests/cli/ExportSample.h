// A small project with one operation of each 2D kind the export writes: a pocket, a profile with holding
// tabs, pecked drilling and an engraving, each with its own tool.
#pragma once

#include <string>

#include "cam/CAMSettings.h"
#include "document/Project.h"

namespace qv::test {

inline Project fourOperationProject() {
    Project project = Project::blank();
    const std::string plate = project.addRect(V(0, 0), 60, 40);
    const std::string window = project.addRect(V(8, 8), 22, 16);
    const std::string holeA = project.addCircle(V(44, 12), 4);
    const std::string holeB = project.addCircle(V(44, 28), 4);
    const std::string line = project.addPolyline({V(6, 34), V(30, 36), V(54, 32)}, false);

    CAMSettings pocket;
    pocket.depth = -2.5;
    pocket.tool = 2;
    pocket.diameter = 4;
    project.createOperation("pocket", {window}, pocket, false);

    CAMSettings profile;
    profile.depth = -6;
    profile.increment = 2;
    profile.tool = 1;
    profile.tabHeight = 2;
    profile.tabWidth = 5;
    project.createOperation("profile", {plate}, profile, false);

    CAMSettings drill;
    drill.depth = -5;
    drill.peck = 1.5;
    drill.tool = 3;
    drill.diameter = 2;
    drill.toolProfile = "Drill";
    project.createOperation("drill", {holeA, holeB}, drill, false, "CannedCycle");

    CAMSettings engrave;
    engrave.depth = -0.4;
    engrave.tool = 4;
    engrave.diameter = 1;
    project.createOperation("engrave", {line}, engrave, false);
    return project;
}

}  // namespace qv::test
