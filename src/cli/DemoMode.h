// --demo-vcarve-cb: a small project that shows a profile cut and a V-carved name.
#pragma once

#include <filesystem>

#include "tools/ToolLibrary.h"

namespace qv {

class Project;

// A blank project with a 90 × 30 mm rectangle from (−5, −8), a profile operation outside it (depth −6,
// 2 mm passes, 3 mm tool 1), the closed outlines of "Quorvane" in Georgia-Bold 12 mm from the origin
// and the V-carve job "Napis" (tool 6, 30°, 3.175 mm) on them; the operation is test-generated with the
// tools. Throws CAMError when a step fails.
Project demoVCarveProject(const ToolSnapshot& tools);

// Writes demoVCarveProject(tools) to `out` (own format for ".qvx", else CamBam). Returns 0; errors are
// thrown.
int runDemoVCarveCb(const std::filesystem::path& out, const ToolSnapshot& tools);

}  // namespace qv
