// Environment variables set or removed for the length of one test, and a session whose autosave folder
// is a scratch folder of its own.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "app/SessionTestSupport.h"
#include "document/AutosaveStore.h"

namespace qv::test {

class ScopedVariable {
public:
    // Sets the variable to value, or removes it when value is null.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedVariable() {
        if (saved_) ::setenv(name_, saved_->c_str(), 1);
        else ::unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> saved_;
};

// QUORVANE_AUTOSAVE_DIR points into the scratch folder; the session's options as given.
struct AutosaveFixture : SessionFixture {
    explicit AutosaveFixture(SessionOptions options = {}) : SessionFixture(std::move(options)) {}

    std::string folderText = (folder / "autozapis").string();
    ScopedVariable dir{AutosaveStore::folderVariable, folderText.c_str()};
    AutosaveStore store{folder / "autozapis"};

    // A pending copy of a project with `shapes` circles, described as the project would describe itself
    // under the given name and original path.
    void leaveCopy(const std::string& name, std::optional<std::string> originalPath, int shapes = 2) {
        Project project = Project::blank();
        for (int i = 0; i < shapes; ++i) project.addCircle(V(10.0 * i, 0), 3);
        AutosaveInfo info = project.autosaveInfo();
        info.name = name;
        info.originalPath = std::move(originalPath);
        store.write(project.data(ProjectFormat::quorvane), info);
    }
};

}  // namespace qv::test
