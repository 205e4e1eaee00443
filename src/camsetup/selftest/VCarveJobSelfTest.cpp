// The built-in self-test of saved V-carve jobs.
#include "cam/CreateOperation.h"
#include "camsetup/VCarveJobs.h"
#include "camsetup/selftest/VCarveJobSelfTest.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cam/AdvancedCAM.h"
#include "cam/CAMSettings.h"
#include "camsetup/TextOutline.h"
#include "camsetup/ToolPlan.h"
#include "camsetup/VCarve.h"
#include "camsetup/VCarveJob.h"
#include "platform/selftest/SelfTestChecks.h"
#include "document/selftest/ProjectProbes.h"
#include "nc/selftest/ProgramProbes.h"
#include "document/TextList.h"
#include "nc/StockSimulation.h"
#include "platform/CAMError.h"
#include "document/Project.h"
#include "tools/selftest/SampleTools.h"

namespace qv {

namespace {

// Adds the outline rings of the text (Helvetica, baseline at the origin) as closed polylines; returns
// their ids in order.
std::vector<std::string> addLetters(Project& project, const std::string& text, double height) {
    std::vector<std::string> ids;
    for (const TextOutline::Ring& ring : TextOutline::rings(text, "Helvetica", height, V(0, 0)))
        ids.push_back(project.addPolyline(ring, true));
    return ids;
}

// Reduces the stored jobs to their ids, in stored order, so that a whole list can be compared at
// once.
std::vector<std::int64_t> jobIds(const Project& project) {
    std::vector<std::int64_t> ids;
    for (const VCarveJob& job : vcarveJobs(project)) ids.push_back(job.id);
    return ids;
}

}  // namespace

// Takes V-carve jobs through their life in a project: saving, reloading, editing, adding,
// removing, switching off, export together with another operation, and refusal of bad settings.
// The project named first keeps the original job, while the changes up to the switch-off are made
// in loaded, a copy read from its data; later checks rely on that separation.
std::int64_t runVCarveJobTests() {
    SuiteChecks checks("V-carve job", "V-carve job: ");

    Project first = Project::blank();
    VCarveJob job;
    job.name = "Napis -- AB;1";
    job.ids = addLetters(first, "AB", 12);
    job.settings.tool = 6;
    job.settings.angle = 30;
    job.settings.diameter = 3.175;
    job.settings.maxDepth = 2;
    job.settings.stepDown = 1;
    job.settings.step = 0.05;
    const std::int64_t firstId = saveVCarveJob(first, job);

    Project loaded(first.data());
    // The id is assigned on saving, so the expected job takes the returned one; the comparison
    // below then covers id, contours and settings together.
    VCarveJob expected = job;
    expected.id = firstId;
    const std::vector<VCarveJob> jobs = vcarveJobs(loaded);
    checks.check(jobs == std::vector<VCarveJob>{expected}, "job (contours + settings) survives save/load");

    // The fallback keeps front() from being called on an empty list.
    const VCarveJob readBack = jobs.empty() ? expected : jobs.front();
    const NCProgram carving = VCarve::generate(vcarveOutlines(loaded, readBack), readBack.ids, readBack.settings, "x", sampleRun());
    // Depth is positive here while the deepest feed is a negative Z, hence the sum: with a bottom
    // of 2, values from -2.02 to -1.98 pass.
    const double bottom = std::min(readBack.settings.depthLimit(), 2.0);
    checks.check(carving.moves.size() > 100 && std::fabs(deepestFeed(carving) + bottom) <= 0.02,
                 "saved job regenerates the same carving");

    // The copy keeps its id, and that makes the save replace the stored job instead of adding one:
    // same id, still one job, new angle.
    VCarveJob edited = readBack;
    edited.settings.angle = 60;
    const std::int64_t editedId = saveVCarveJob(loaded, edited);
    const std::vector<VCarveJob> afterEdit = vcarveJobs(loaded);
    checks.check(editedId == firstId && afterEdit.size() == 1 && afterEdit.front().settings.angle == 60,
                 "editing replaces the job");

    VCarveJob second;
    second.name = "drugi";
    // Contour ids from the first project are valid here as well, because loaded was read from that
    // project's data.
    second.ids = {job.ids.front()};
    const std::int64_t secondId = saveVCarveJob(loaded, second);
    checks.check(secondId == firstId + 1 && vcarveJobs(loaded).size() == 2, "second job gets a new id");

    removeVCarveJob(loaded, firstId);
    // The second job must keep its id after the removal; ids are not renumbered.
    checks.check(jobIds(loaded) == std::vector<std::int64_t>{firstId + 1}, "job removed");

    VCarveJob disabled = vcarveJobs(loaded).front();
    disabled.enabled = false;
    saveVCarveJob(loaded, disabled);
    // Reads the jobs through another reload, so the flag is checked in saved form. The job in
    // first was never given a value for enabled, which is how the default is tested.
    const std::vector<VCarveJob> disabledJobs = vcarveJobs(Project(loaded.data()));
    const std::vector<VCarveJob> firstJobs = vcarveJobs(first);
    checks.check(disabledJobs.size() == 1 && !disabledJobs.front().enabled && !firstJobs.empty() &&
                     std::all_of(firstJobs.begin(), firstJobs.end(), [](const VCarveJob& j) { return j.enabled; }),
                 "include-in-export flag saved (default on)");

    // A fresh project, so the earlier contours and jobs play no part in the joined program.
    Project combined = Project::blank();
    CAMSettings profileSettings;
    profileSettings.tool = 1;
    const std::string plate = combined.addRect(V(-10, -10), 60, 30);
    const Operation profile = createOperation(combined, "profile", {plate}, profileSettings, false, sampleTools());
    VCarveJob letter;
    letter.name = "V";
    letter.ids = addLetters(combined, "V", 10);
    letter.settings.tool = 5;
    letter.id = saveVCarveJob(combined, letter);
    // The two parts use tools 1 and 5, so no tool number has two diameters and combine() can stay
    // automatic with an M6 for each. The order of the list makes the carving operation 2 of 2, and
    // the two endings must shrink to one M30.
    const NCProgram program = ToolPlan::combine(
        {AdvancedCAM::generate(combined, profile, sampleRun()),
         VCarve::generate(vcarveOutlines(combined, letter), letter.ids, letter.settings, letter.name, sampleRun())});
    checks.check(contains(program.text, "T1 M6") && contains(program.text, "T5 M6") &&
                     contains(program.text, "(OPERACJA 2 / 2)") && occurrences(program.text, "M30") == 1,
                 "operation and V-carving combine into one program");

    VCarveJob bad;
    bad.name = "zły";
    bad.ids = {job.ids.front()};
    // The second job was saved with the same contour and default settings, so the angle of 5 is
    // what must cause the refusal.
    bad.settings.angle = 5;
    bool refused = false;
    try {
        saveVCarveJob(first, bad);
    } catch (const CAMError&) {
        refused = true;
    }
    checks.check(refused, "invalid settings are not saved");

    return checks.passed();
}

}  // namespace qv
