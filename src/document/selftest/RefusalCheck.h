// The refusal check shared by the editing self-test suites.
#pragma once

#include <string>

#include "document/Project.h"
#include "platform/CAMError.h"

namespace qv {

// Whether the edit throws and leaves the document's bytes as they were.
template <class F>
bool refusedUnchanged(const Project& project, F&& edit) {
    const std::string before = project.data();
    try {
        edit();
    } catch (const CAMError&) {
        return project.data() == before;
    }
    return false;
}

}  // namespace qv
