// The self-test's run over a folder of CamBam files.
#include "cli/selftest/SelfTestCorpus.h"

#include <string>
#include <system_error>
#include <vector>

#include "platform/CAMError.h"
#include "document/Project.h"
#include "document/Xml.h"

namespace qv {

void runCorpusResave(const std::filesystem::path& folder, SuiteChecks& checks) {
    // Listed first, so that a failure while listing ends the run before any check.
    const std::string listFailure = "Nie można odczytać folderu: " + folder.string();
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    std::filesystem::directory_iterator entries(folder, ec);
    if (ec) throw CAMError(listFailure);
    for (; entries != std::filesystem::directory_iterator(); entries.increment(ec)) {
        if (ec) throw CAMError(listFailure);
        if (entries->path().extension() == ".cb") files.push_back(entries->path());
    }
    if (ec) throw CAMError(listFailure);

    for (const auto& file : files) {
        const std::string name = file.filename().string();
        std::string bytes = Project::readFile(file);
        Project project(bytes);
        checks.check(project.data() == bytes, "official sample unchanged: " + name);

        const std::vector<std::string> ids = project.shapeIDs();
        const size_t operationCount = project.operations().size();
        put(project.root(), "ActiveLayer", text(project.root(), "ActiveLayer"));
        project.setChanged(true);
        Project reread(project.data());
        checks.check(reread.shapeIDs() == ids && reread.operations().size() == operationCount,
                     "official sample edited: " + name);
    }
}

}  // namespace qv
