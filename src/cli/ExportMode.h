// --export-nc: every enabled 2D operation and V-carve job of a project as one internal program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <optional>

#include "cam/NCProgram.h"
#include "camsetup/ToolNumbers.h"
#include "camsetup/ToolPlan.h"
#include "document/Operation.h"
#include "document/TextLines.h"
#include "tools/CAMRunContext.h"

namespace qv {

class Project;

// The refusals of the items of both lists (those with a reason), one a line (oneLine: a name in one never
// starts a line of its own), in order.
template <typename Item>
std::string refusalLines(const std::vector<Item>& items, const std::vector<Item>& whole) {
    std::string text;
    for (const std::vector<Item>* list : {&items, &whole})
        for (const Item& item : *list)
            if (!item.reason.empty()) text += (text.empty() ? "" : "\n") + oneLine(item.refusal);
    return text;
}

// The refusal of a number the calls give one diameter but cutters of two shapes or V angles.
using ToolPlan::toolShapeClashMessage;

// A number the calls give two cutters, and why they are two.
struct ToolClash {
    std::string name;         // the number with every call of it
    std::string_view reason;  // ToolPlan::toolClashMessage or toolShapeClashMessage
};

// The numbers the calls (each use with its user, number and cutter) give two cutters, ascending by number
// (ToolPlan::cutterConflict): cutters of two diameters (as ToolPlan::cutterIdentity tells them apart), named
// "Narzędzie T<n> (<user>: Ø<d> mm, ...)" (ToolPlan::toolClashMessage); else cutters of one diameter and two
// shapes, or two V angles, where both calls name theirs (ToolUse's oneCutter), named "Narzędzie T<n> (<user>:
// frez płaski Ø<d> mm, <user>: frez V 60° Ø<d> mm, ...)" (toolShapeClashMessage).
std::vector<ToolClash> toolClashes(const std::vector<ToolUse>& calls);

// The uses of the project's stored records that an export writes a program for (projectToolUses: enabled
// operations and jobs, 3D passes that are on), in the same order: the 2D ones before the 3D ones.
std::vector<ToolUse> exportedToolUses(const Project& project);

// One thing the export of a project makes or is stopped by: an enabled operation or V-carve job with its
// program, or a refusal of the whole (a tool number given two cutters, the joining).
struct ExportItem {
    std::string name;                    // the operation's or job's name; for the whole, what is refused
    std::optional<Operation> operation;  // the operation the program is of
    std::optional<NCProgram> program;    // made; none when refused
    std::string reason;                  // the refusal as its step gave it; empty when the program was made
    std::string refusal;                 // the same as the export states it, naming the item
    std::int64_t job = 0;                // the id of a V-carve job's item
};

// Every check the export of a project runs, in its order: the items of the operations (document order)
// and jobs (stored order), then the refusals of the whole, and the joined program when nothing was refused.
struct ExportCheck {
    std::vector<ExportItem> items;
    std::vector<ExportItem> whole;
    std::optional<NCProgram> combined;

    // Every refusal, one a line, in the order above; empty when the export writes.
    std::string refusals() const;
};

// Generates in the run context, in document order, every operation whose Enabled flag and part flag are
// on (default style environment, drawing cache, overlaps refused), then every enabled V-carve job in
// stored order. One number names one cutter in the whole project: a tool number that these programs and
// the 3D passes that are on (as their records give them) call with two cutters is refused by number with
// the items and their cutters (toolClashes); a program for tool 0 after a program of another cutter is
// refused by its item's name (keptCutterRefusal: tool 0 changes no tool); when nothing is refused the
// programs are joined with ToolPlan::combine without manual tool changes, whose error is a refusal of the
// whole. Never throws CAMError.
ExportCheck checkExport(const Project& project, const CAMRunContext& context);

// The joined program of a project, how many programs went into it and what the stock of the operations'
// parts says about their programs (stockWarningLines).
struct ProjectExport {
    NCProgram combined;
    size_t programs = 0;
    std::vector<std::string> warnings;
};

// The export as checkExport finds it. Throws CAMError: every refusal, one a line (an operation's, an
// unreadable Enabled flag or its generation, as "Operacja <name>: " + message and a job's as "Zadanie
// V-carvingu <name>: " + message, unless the message names it already (NamedErrors.h); a tool clash as
// "Narzędzie T<n> (<item>: Ø<d> mm, ...): " + the joining's message; a combination error unchanged);
// "Brak włączonych operacji." when nothing is enabled.
ProjectExport exportProject(const Project& project, const CAMRunContext& context);

// Throws CAMError refusal + out when out exists and is the input file in (any spelling or link).
void refuseInputAsOutput(const std::filesystem::path& in, const std::filesystem::path& out, std::string_view refusal);
// The same with "Plik G-code nie może zastąpić pliku projektu: ".
void refuseProjectAsOutput(const std::filesystem::path& in, const std::filesystem::path& out);

// Loads the project `in` (a refusal names the file), exports it with the tools and writes the program
// text atomically to `out`, then writes "UWAGA: " + each export warning to `warnings` and prints
// "OK <programs> programów, <moves> ruchów, ok. <minutes> min". Refuses an `out` that is the project
// file itself (any spelling or link) before anything is written; on any error nothing is written.
// Returns 0; errors are thrown as CAMError.
int runExportNc(const std::filesystem::path& in, const std::filesystem::path& out, const ToolSnapshot& tools,
                std::ostream& output, std::ostream& warnings);

}  // namespace qv
