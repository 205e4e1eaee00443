// The self-test's run over a folder of CamBam files: each is re-saved byte for byte and survives an edit.
#pragma once

#include <filesystem>

#include "platform/selftest/SelfTestChecks.h"

namespace qv {

// Two checks per ".cb" file of the folder (not recursive, in directory order): the unchanged project's
// bytes equal the file, and after rewriting ActiveLayer the re-read project keeps its object ids and its
// number of operations. A folder that cannot be listed ends the run at once. Every file is checked: a
// file's read, load or save refusal (as "Plik <path>: " + message) or failed check ("TEST FAIL: " + check
// name, which names the file) is collected, and after the last file the run ends with all of them, one per
// line.
void runCorpusResave(const std::filesystem::path& folder, SuiteChecks& checks);

}  // namespace qv
