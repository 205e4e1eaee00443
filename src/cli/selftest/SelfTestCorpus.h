// The self-test's run over a folder of CamBam files: each is re-saved byte for byte and survives an edit.
#pragma once

#include <filesystem>

#include "cli/selftest/SelfTestChecks.h"

namespace qv {

// Two checks per ".cb" file of the folder (not recursive, in directory order): the unchanged project's
// bytes equal the file, and after rewriting ActiveLayer the re-read project keeps its object ids and its
// number of operations. Errors listing the folder, reading or loading a file end the run unchanged.
void runCorpusResave(const std::filesystem::path& folder, SuiteChecks& checks);

}  // namespace qv
