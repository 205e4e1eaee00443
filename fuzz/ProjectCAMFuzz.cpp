// Fuzz target of what a loaded project drives: any bytes read as a project, then every 2D operation,
// V-carve job and 3D model generated, and the V-carve jobs and 3D machining settings written back; the
// written project must read again, and valid 3D settings must read back as written. Each input gets one
// second of computation, one thread, after which its runs are cancelled.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "FuzzSupport.h"
#include "cam/AdvancedCAM.h"
#include "camsetup/VCarve.h"
#include "camsetup/VCarveJobs.h"
#include "document/Project.h"
#include "platform/CAMCancellation.h"
#include "platform/CAMError.h"
#include "threed/Machining3D.h"
#include "threed/Machining3DSettings.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"
#include "tools/CAMRunContext.h"

namespace {

// Runs a step whose refusals (a CAMError, cancellation included) are expected outcomes.
template <typename Step>
void refusable(Step step) {
    try {
        step();
    } catch (const qv::CAMError&) {
    }
}

}  // namespace

int qv::fuzz::testOneInput(const std::uint8_t* data, std::size_t size) {
    std::optional<qv::Project> project;
    try {
        project.emplace(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const qv::CAMError&) {
        return 0;  // refused input is the expected outcome for most mutations
    }
    qv::fuzz::Deadline deadline(std::chrono::seconds(1));
    qv::CAMRunContext context = qv::CAMRunContext::capture(qv::ToolSnapshot{}, &deadline.token);
    context.control.threads = 1;

    for (const qv::Operation& operation : project->operations())
        refusable([&] { qv::AdvancedCAM::generate(*project, operation, context); });

    const std::vector<qv::VCarveJob> jobs = qv::vcarveJobs(*project);
    for (const qv::VCarveJob& job : jobs)
        refusable([&] { qv::VCarve::generate(qv::vcarveOutlines(*project, job), job.ids, job.settings, job.name, context); });

    // Each model's settings as read, and whether every stored field read.
    std::vector<std::tuple<std::int64_t, qv::Machining3DSettings, bool>> written;
    for (const qv::ReliefModel& model : qv::models3D(*project)) {
        // A damaged record refuses the machining; what did read is written back.
        refusable([&] {
            const qv::Machining3DSettings settings = qv::machining3D(*project, model.id);
            const qv::Relief relief = qv::ReliefCache::build(model);
            qv::Machining3D::generate(relief, settings, model.name, {}, context.control);
        });
        const qv::StoredMachining3D stored = qv::storedMachining3D(*project, model.id);
        written.emplace_back(model.id, stored.settings, stored.unread.empty());
    }

    // The writers, over what was read.
    for (const qv::VCarveJob& job : jobs) refusable([&] { qv::saveVCarveJob(*project, job); });
    for (const auto& [model, settings, read] : written) qv::setMachining3D(*project, settings, model);

    const std::string bytes = project->data();
    std::optional<qv::Project> again;
    try {
        again.emplace(bytes);
    } catch (const qv::CAMError& error) {
        qv::fuzz::fail("A written project does not read back: ", error.what());
    }
    if (again->shapes().size() != project->shapes().size() ||
        again->operations().size() != project->operations().size())
        qv::fuzz::fail("A written project reads back with other objects.", "");
    for (const auto& [model, settings, read] : written) {
        // A field that did not read is written back as one that does not read: it refuses the settings again.
        bool valid = read;
        try {
            settings.validate();
        } catch (const qv::CAMError&) {
            valid = false;
        }
        if (!valid) continue;
        std::string readBack;
        try {
            readBack = qv::machining3DComment(qv::machining3D(*again, model), model);
        } catch (const qv::CAMError& error) {
            qv::fuzz::fail("Written 3D settings do not read back: ", error.what());
        }
        if (readBack != qv::machining3DComment(settings, model))
            qv::fuzz::fail("Written 3D settings read back otherwise: ", qv::machining3DComment(settings, model));
    }
    // The checks are those of what the project drives: one without operations, jobs or models has none.
    if (!project->operations().empty() || !jobs.empty() || !written.empty()) qv::fuzz::reached();
    return 0;
}
