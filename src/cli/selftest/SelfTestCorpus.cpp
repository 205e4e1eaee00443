// The self-test's run over a folder of CamBam files.
#include "cli/selftest/SelfTestCorpus.h"

#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "document/NamedErrors.h"
#include "platform/CAMError.h"
#include "document/Project.h"
#include "document/TextList.h"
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

    // Every file is checked; the failures are reported together at the end, each naming its file.
    std::vector<std::string> failures;
    const auto attempt = [&](const std::function<void()>& step) {
        try {
            step();
            return true;
        } catch (const CAMError& error) {
            failures.push_back(error.message());
            return false;
        }
    };
    for (const auto& file : files) {
        const std::string name = file.filename().string();
        // A read, load or save refusal names the file; a failed check names it in the check's name.
        const auto namingFile = [&](const std::function<void()>& step) {
            try {
                step();
            } catch (const CAMError& error) {
                throw CAMError(fileMessage(file, error.message()));
            }
        };
        std::string bytes;
        std::optional<Project> project;
        std::string saved;
        if (!attempt([&] {
                namingFile([&] {
                    bytes = Project::readFile(file);
                    project.emplace(bytes);
                    saved = project->data();
                });
            }))
            continue;
        attempt([&] { checks.check(saved == bytes, "official sample unchanged: " + name); });

        const std::vector<std::string> ids = project->shapeIDs();
        const size_t operationCount = project->operations().size();
        put(project->root(), "ActiveLayer", text(project->root(), "ActiveLayer"));
        project->setChanged(true);
        attempt([&] {
            std::optional<Project> reread;
            namingFile([&] { reread.emplace(project->data()); });
            checks.check(reread->shapeIDs() == ids && reread->operations().size() == operationCount,
                         "official sample edited: " + name);
        });
    }
    if (!failures.empty()) throw CAMError(joined(failures, "\n"));
}

}  // namespace qv
