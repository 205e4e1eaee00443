// Projects that could not be opened again once written, for the tests of every writer of project files.
#pragma once

#include <cstdint>
#include <string>

#include "document/Project.h"
#include "document/Xml.h"

namespace qv::test {

// Notes that take the project's file past the size limit of the loader.
inline void makeTooLargeToOpen(Project& project) {
    put(project.root(), "Notatki", std::string(Project::maxBytes, 'x'));
    project.setChanged(true);
    project.reload();
}

// The refusal of a project of `megabytes` (one decimal, decimal comma) against the loader's limit.
inline std::string tooLargeToOpenMessage(const std::string& megabytes, const std::string& limit = "50") {
    return "Projekt ma " + megabytes + " MB, a Quorvane otwiera projekty do " + limit +
           " MB: nie zapisano go, bo nie dałoby się go ponownie otworzyć.";
}

// Lowers the size limit of Project::fileData for one test, so that a writer of small fixed content shows
// that it goes through the check.
struct SmallFileSizeLimit {
    explicit SmallFileSizeLimit(std::uintmax_t bytes) { Project::setFileSizeLimitForTests(bytes); }
    ~SmallFileSizeLimit() { Project::setFileSizeLimitForTests(std::nullopt); }
    SmallFileSizeLimit(const SmallFileSizeLimit&) = delete;
    SmallFileSizeLimit& operator=(const SmallFileSizeLimit&) = delete;
};

}  // namespace qv::test
