// The program's own resources (manual, licences, example scripts, language tables): where they lie.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace qv {

// The folders searched, in order: "resources" beside the executable, the installed "share/quorvane",
// then the source tree's resources of a development build.
std::vector<std::filesystem::path> resourceFolders();

// The first regular file at `relative` (such as "Instrukcja/instrukcja-pl.html") below one of the folders.
std::optional<std::filesystem::path> findResource(const std::filesystem::path& relative,
                                                  const std::vector<std::filesystem::path>& folders = resourceFolders());

}  // namespace qv
