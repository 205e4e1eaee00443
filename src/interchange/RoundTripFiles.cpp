// The round-trip comparisons of two files: each file read within its size limit, in the encoding its
// side is written in, then compared as projects or as G-code.
#include "interchange/RoundTrip.h"

#include <string>
#include <string_view>
#include <vector>

#include "document/NamedErrors.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/TextLines.h"
#include "document/Utf8.h"
#include "platform/CAMError.h"
#include "platform/Files.h"
#include "platform/Graphemes.h"
#include "platform/Loc.h"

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

std::string shownReport(std::string_view text, const std::vector<std::string>& names) {
    constexpr size_t column = 8;
    std::string out;
    const std::vector<std::string_view> lines = splitLines(text);
    for (size_t k = 0; k < lines.size(); ++k) {
        const std::string_view line = lines[k];
        if (k > 0) out += '\n';
        if (line.size() > column && line[column - 1] == ' ') {
            const std::string_view status = trimWhitespace(line.substr(0, column));
            std::string shown = status.empty() ? std::string() : Loc::t(status);
            for (size_t width = Graphemes::count(shown, column); width < column - 1; ++width) shown += ' ';
            out += shown + ' ' + Loc::t(line.substr(column), names);
        } else {
            out += Loc::t(line, names);
        }
    }
    return out;
}

}  // namespace qv::RoundTrip
