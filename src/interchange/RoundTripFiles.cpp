// The round-trip comparisons of two files: each file read within its size limit, in the encoding its
// side is written in, then compared as projects or as G-code.
#include "interchange/RoundTrip.h"

#include "document/NamedErrors.h"
#include "document/Project.h"
#include "document/Utf8.h"
#include "platform/CAMError.h"
#include "platform/Files.h"

namespace qv::RoundTrip {

namespace {

// A project built from the file's bytes without a URL; a refusal names the file.
Project projectFromFile(const std::filesystem::path& path) {
    try {
        return Project(Project::readFile(path));
    } catch (const CAMError& error) {
        throw CAMError(fileMessage(path, error.message()));
    }
}

bool isNC(const std::filesystem::path& path) { return asciiLowercase(path.extension().string()) == ".nc"; }

}  // namespace

RoundTripReport compareProjectFiles(const std::filesystem::path& a, const std::filesystem::path& b) {
    const Project first = projectFromFile(a);
    const Project second = projectFromFile(b);
    return compareProjects(first, second);
}

RoundTripReport compareNCFiles(const std::filesystem::path& a, const std::filesystem::path& b) {
    const std::string first = readFileLimited(a, maxNCBytes, tooLargeNCMessage);
    if (!isValidUtf8(first)) throw CAMError(fileMessage(a, "Obsługiwane kodowanie pliku: UTF-8."));
    const std::string second = latin1ToUtf8(readFileLimited(b, maxNCBytes, tooLargeNCMessage));
    return compareNC(first, second);
}

bool comparesNC(const std::filesystem::path& a, const std::filesystem::path& b) { return isNC(a) || isNC(b); }

RoundTripReport compareFiles(const std::filesystem::path& a, const std::filesystem::path& b) {
    return comparesNC(a, b) ? compareNCFiles(a, b) : compareProjectFiles(a, b);
}

}  // namespace qv::RoundTrip
