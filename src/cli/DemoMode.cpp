// --demo-vcarve-cb: a small project that shows a profile cut and a V-carved name.
#include "cam/CreateOperation.h"
#include "camsetup/VCarveJobs.h"
#include "cli/DemoMode.h"

#include <string>

#include "cam/CAMSettings.h"
#include "camsetup/TextOutline.h"
#include "camsetup/VCarveJob.h"
#include "document/Project.h"

namespace qv {

Project demoVCarveProject(const ToolSnapshot& tools) {
    Project project = Project::blank();
    // Spans X −5 to 85 and Y −8 to 22, which puts the text's origin 5 mm and 8 mm inside the
    // corner.
    const std::string rect = project.addRect(V(-5, -8), 90, 30);
    CAMSettings profile;
    profile.depth = -6;
    profile.increment = 2;
    profile.diameter = 3;
    profile.tool = 1;
    createOperation(project, "profile", {rect}, profile, false, tools);

    VCarveJob job;
    job.name = "Napis";
    // The job refers to its outlines by id, so each ring must be in the project before the job is
    // saved.
    for (const auto& ring : TextOutline::rings("Quorvane", "Georgia-Bold", 12, V(0, 0)))
        job.ids.push_back(project.addPolyline(ring, true));
    // Differs from the profile's tool 1: toolClashes refuses one number called with two diameters,
    // here 3 and 3.175 mm.
    job.settings.tool = 6;
    job.settings.angle = 30;
    job.settings.diameter = 3.175;
    saveVCarveJob(project, job);
    return project;
}

int runDemoVCarveCb(const std::filesystem::path& out, const ToolSnapshot& tools) {
    // The project is built completely before save runs, so a step that throws leaves `out`
    // untouched.
    demoVCarveProject(tools).save(out);
    return 0;
}

}  // namespace qv
