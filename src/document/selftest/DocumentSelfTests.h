// Built-in self-test suites of the document model; each returns the number of checks passed and throws
// CAMError at the first failed check.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace qv {

// Copying and reordering operations: 28 checks, label "OperationEditing".
std::int64_t runOperationEditingTests();

// Deleting used geometry plainly and with detaching: 4 checks, label "Delete".
std::int64_t runDeleteDetachTests();

// Saving and opening .qvx and .cb files in a fresh temporary folder: 8 checks, label "Format .qvx".
std::int64_t runProjectFormatTests();

// Opening and upgrading older .qvx versions, refusing newer ones, and the autosaved copy: 13 checks,
// label "Wersja .qvx".
std::int64_t runFormatVersionTests();

// Copying objects to the clipboard text and pasting them into the same or a new project: 3 checks,
// label "Schowek".
std::int64_t runClipboardTests();

// Display units: typed and shown lengths and feeds, labels and dimension texts in mm and inches:
// 11 checks, label "Jednostki". The unit is set through the test override, restored at the end.
std::int64_t runDisplayUnitTests();

// CamBam rect, lines, circle and text under trimming, extending, fillets, dimensions, vertex handles and
// joining: 9 checks, label "CamBamPrim"; two more on "CamBam-C-BEAM-Belt-Drive.cb" in the folder.
std::int64_t runCamBamPrimitiveTests(const std::optional<std::filesystem::path>& fixtureDir);

}  // namespace qv
