// Saving a finished program as G-code for the user's machine: the machine check, the conversion for the
// controller, the save or folder panel, the atomic writes, the status line and the notes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cam/NCProgram.h"
#include "nc/MachineProfile.h"
#include "nc/PostProcessor.h"

namespace qv {

class DocumentSession;
class Project;

// The name as one path component: "/" and control characters become "_", and "." or ".." become
// underscores, so a job name never reaches another folder.
std::string fileComponent(std::string_view name);

// The preview's suggested file name: the name of the project's file (or of the drawing it was opened
// from) without its extension plus ".nc"; "Operacja.nc" for a blank project never saved (or none). Always one path component.
std::string suggestedNCName(const Project* project);

// The stock a program was simulated on: its thickness (mm) and the rapid moves the simulation found
// passing through material.
struct SimulatedStock {
    double thickness = 0;
    std::int64_t rapidsInMaterial = 0;
};

// A program converted for one machine profile: what the NC preview shows and what its save writes, byte
// for byte, whatever the stored profile becomes meanwhile.
struct MachineProgram {
    MachineProfile profile;
    std::vector<std::string> warnings;  // the machine check, asked about before a save
    std::string baseName;               // the stem the files' names were made from
    std::vector<PostOutput> files;      // in order; several only with one file per tool
    PostProcessor::Notes notes;

    // The preview's text: the files' texts one after another (each ends in a line feed).
    std::string text() const;
};

// Checks and converts the program for the stored machine profile; the files are named after the
// suggested name without its extension. The check takes the project's stock, or the stock the program
// was simulated on when one is given: its thickness, and its rapids through material. The stock warnings
// of the run that made the program (stockWarningLines) follow the check's. Throws nothing of its own.
MachineProgram machineProgram(DocumentSession& session, const NCProgram& program, const std::string& suggestedName,
                              std::optional<SimulatedStock> simulated = std::nullopt,
                              const std::vector<std::string>& stockWarnings = {});

// Saves a converted program: the user may stop on its warnings, then a file (one output) or a folder
// (none or several; existing files replaced only after one question) is asked for, the files are written
// atomically with exactly the converted bytes (per-tool files named after the suggested name), the status
// line reports and the notes follow a save. Failures are shown; cancelling any question leaves no trace.
void exportNC(DocumentSession& session, const MachineProgram& converted, const std::string& suggestedName);
// machineProgram, then the export above.
void exportNC(DocumentSession& session, const NCProgram& program, const std::string& suggestedName,
              std::optional<SimulatedStock> simulated = std::nullopt);

}  // namespace qv
