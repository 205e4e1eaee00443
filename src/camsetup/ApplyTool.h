// Library tools in machining operations: which cutters an operation kind takes, and the operations
// whose tool data no longer matches the library. Writing a tool into an operation is Project::applyTool.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

class Project;
class ToolLibrary;

// The tool profiles an operation kind (its element name) accepts: "profile" and "engrave" an end mill
// or a V cutter, "pocket" an end mill, "drill" an end mill or a drill; any other kind none.
std::vector<std::string_view> acceptedToolProfiles(std::string_view kind);

// One Polish line per enabled operation, in document order, whose integer ToolNumber names a library
// tool with another diameter (beyond 1e-6 mm) or another profile ("Unspecified" and an empty profile
// count as matching). Operations whose flags, number or diameter do not read are skipped; never throws
// for the document's content.
std::vector<std::string> toolLibraryMismatches(const Project& project, const ToolLibrary& library);

}  // namespace qv
