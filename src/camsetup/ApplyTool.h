// Library tools in machining operations: which cutters an operation kind takes, writing a tool into an
// operation, and the operations whose tool data no longer matches the library.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "document/Operation.h"

namespace qv {

class Project;
class ToolLibrary;
class ToolSnapshot;
struct CAMSettings;
struct ToolEntry;

// Every word with its first letter upper-cased and the others lower-cased ("frez kulisty" → "Frez
// Kulisty"). Only ASCII letters change: the profile display names start every word with an ASCII letter
// and have no other capitals.
std::string capitalizedWords(std::string_view text);

// Writes the tool's number, diameter, profile, feeds, spindle speed and depth per pass (and, for a
// pocket, its step-over) into the operation as explicit values, and sets the V-angle marker for a V
// cutter (90° when the tool has no angle) or removes it for any other cutter.
// Throws CAMError, changing nothing, for an invalid tool, a profile the operation's kind (and drilling
// method: a spiral hole takes no drill bit) does not accept, a stale operation and a tool number that
// another use of the project (projectToolUses) gives another diameter ("Operacja <name>: " +
// toolClashReason) or that would make the operation a program for tool 0 after another cutter's, or another
// cutter's before a program for tool 0 ("Operacja <name>: " + keptCutterReason). Records no undo step.
void applyTool(Project& project, const ToolEntry& tool, Operation operation);

// The cutter of a new operation whose tool nobody chose, taken from the library so that the operation
// agrees with it: the library's end mill of diameter d lends its number, feeds, speed and depth per pass
// (at most maxIncrement mm), and true is returned. Without one the settings keep their cutting data and
// the diameter d, and their number becomes one that names no library tool (their own when it is free).
bool useLibraryCutter(CAMSettings& settings, double d, double maxIncrement, const ToolSnapshot& tools);

// One Polish line per enabled operation, in document order, whose integer ToolNumber names a library
// tool with another diameter (not one cutter's: sameCutterSize) or another profile ("Unspecified" and an
// empty profile count as matching). Operations whose flags, number or diameter do not read are skipped;
// never throws for the document's content. `names`, when given, gets the operations' and the tools' names
// the lines hold: a window shows them as stored.
std::vector<std::string> toolLibraryMismatches(const Project& project, const ToolLibrary& library,
                                               std::vector<std::string>* names = nullptr);

}  // namespace qv
