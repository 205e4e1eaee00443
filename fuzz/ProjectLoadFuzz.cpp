// Fuzz target of the project loader: any bytes, read as either project format; a project that loads is
// written in both formats and must read back with the same objects and operations.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "FuzzReach.h"
#include "platform/CAMError.h"
#include "document/Project.h"

namespace {

void checkReadsBack(const qv::Project& project, qv::ProjectFormat format) {
    const std::string bytes = project.data(format);
    try {
        const qv::Project again(bytes);
        if (again.shapes().size() == project.shapes().size() &&
            again.operations().size() == project.operations().size())
            return;
        std::fputs("A written project reads back with other objects.\n", stderr);
    } catch (const qv::CAMError& error) {
        std::fprintf(stderr, "A written project does not read back: %s\n", error.what());
    }
    std::abort();
}

}  // namespace

int qv::fuzz::testOneInput(const std::uint8_t* data, std::size_t size) {
    std::optional<qv::Project> project;
    try {
        project.emplace(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const qv::CAMError&) {
        return 0;  // refused input is the expected outcome for most mutations
    }
    if (project->data().empty()) std::abort();
    checkReadsBack(*project, qv::ProjectFormat::cambam);
    checkReadsBack(*project, qv::ProjectFormat::quorvane);
    qv::fuzz::reached();
    return 0;
}
