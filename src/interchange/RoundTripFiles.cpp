// The round-trip comparisons of two files: each file read within its size limit, in the encoding its
// side is written in, then compared as projects or as G-code.
#include "interchange/RoundTrip.h"

#include <string>
#include <string_view>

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
    auto read = [](const std::filesystem::path& path) {
        try {
            return readFileLimited(path, maxNCBytes, tooLargeNCMessage);
        } catch (const CAMError& error) {
            throw CAMError(fileMessage(path, error.message()));
        }
    };
    const std::string first = read(a);
    if (!isValidUtf8(first)) throw CAMError(fileMessage(a, "Obsługiwane kodowanie pliku: UTF-8."));
    // B's bytes are read as ISO Latin-1 where they are read at all: in comments and in the names of the
    // characters a refusal shows.
    const std::string second = read(b);
    return compareNC(NCText{first, a.string(), false}, NCText{second, b.string(), true});
}

bool comparesNC(const std::filesystem::path& a, const std::filesystem::path& b) { return isNC(a) || isNC(b); }

RoundTripReport compareFiles(const std::filesystem::path& a, const std::filesystem::path& b) {
    return comparesNC(a, b) ? compareNCFiles(a, b) : compareProjectFiles(a, b);
}

}  // namespace qv::RoundTrip
