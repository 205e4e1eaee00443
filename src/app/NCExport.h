// Saving a finished program as G-code for the user's machine: the machine check, the conversion for the
// controller, the save or folder panel, the atomic writes, the status line and the notes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cam/NCProgram.h"

namespace qv {

class DocumentSession;
class Project;

// The name as one path component: "/" and control characters become "_", and "." or ".." become
// underscores, so a job name never reaches another folder.
std::string fileComponent(std::string_view name);

// The preview's suggested file name: the project file's name without its extension plus ".nc";
// "Operacja.nc" for a project never saved (or none). Always one path component.
std::string suggestedNCName(const Project* project);

// The stock a program was simulated on: its thickness (mm) and the rapid moves the simulation found
// passing through material.
struct SimulatedStock {
    double thickness = 0;
    std::int64_t rapidsInMaterial = 0;
};

// Checks the program against the stored machine profile (the user may stop on warnings), converts it,
// asks for a file (one output) or a folder (none or several; existing files replaced only after one
// question), writes atomically, reports in the status line and shows the notes after a save. Failures
// are shown; cancelling any question leaves no trace. The check takes the project's stock, or the stock
// the program was simulated on when one is given: its thickness, and its rapids through material.
void exportNC(DocumentSession& session, const NCProgram& program, const std::string& suggestedName,
              std::optional<SimulatedStock> simulated = std::nullopt);

}  // namespace qv
