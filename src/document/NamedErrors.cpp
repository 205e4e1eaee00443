// Refusals of the headless modes that name what failed: the project file, the operation, the V-carve job.
#include "document/NamedErrors.h"

#include <array>
#include <string_view>

#include "platform/CAMError.h"
#include "document/Project.h"

namespace qv {

// Adds to a refusal the Polish name of what it concerns, unless the text already carries it.
// Loading a project turns a CAMError from the reader or the constructor into a new one that names
// the file; other exceptions pass through as they are.
std::string fileMessage(const std::filesystem::path& path, const std::string& message) {
    if (message.find(path.string()) != std::string::npos) return message;
    return "Plik " + path.string() + ": " + message;
}

Project loadProjectFile(const std::filesystem::path& path) {
    try {
        return Project(Project::readFile(path), path);
    } catch (const CAMError& error) {
        throw CAMError(fileMessage(path, error.message()));
    }
}

std::string operationMessage(const std::string& message, const std::string& name) {
    static constexpr std::array<std::string_view, 3> lead = {"Operacja ", "operacji ", " w "};
    // A hit inside a longer word must not end the search: with name "A1" and message "A10 w A1."
    // the hit at 0 is followed by "0" and skipped, while the one at 6 follows " w " and counts. An
    // empty name skips the loop.
    for (size_t at = message.find(name); !name.empty() && at != std::string::npos; at = message.find(name, at + 1)) {
        const std::string_view before(message.data(), at);
        const size_t end = at + name.size();
        const bool ends = end == message.size() || message[end] == ' ' || message[end] == ':' || message[end] == '.';
        if (!ends) continue;
        if (at == 0 && end < message.size() && message[end] == ':') return message;
        for (std::string_view word : lead)
            if (before.ends_with(word)) return message;
    }
    return "Operacja " + name + ": " + message;
}

std::string vcarveJobMessage(const std::string& message, const std::string& name) {
    if (message.find("„" + name + "”") != std::string::npos) return message;
    return "Zadanie V-carvingu " + name + ": " + message;
}

}  // namespace qv
