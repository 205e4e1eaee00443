// --export-3d and --machine-3d: 3D programs of a project's models, and a model file machined headless.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cam/NCProgram.h"
#include "tools/CAMRunContext.h"
#include "threed/Machining3DSettings.h"
#include "tools/ToolLibrary.h"

namespace qv {

class Project;
class ReliefCache;
struct StockHeightmap;

// How a model file is imported: kind "stl" when its extension in any letter case is "stl" (placed as it
// lies, corner at 0, 0, top at Z 0), else "image" (80 mm wide, 4 mm deep, smoothed once); the name is the
// file name without its extension.
struct ModelImport {
    std::string kind;
    std::string name;
    std::map<std::string, std::string> params;
};
ModelImport modelImport(const std::filesystem::path& model);

// "<model>: <profile> D<diameter> T<tool> — <moves> ruchów, ok. <minutes, rounded> min", the model's name kept on
// the line (oneLine)
std::string export3DLine(const std::string& model, const NCProgram& program);
// "<profile> D<diameter>: <moves> ruchów, <non-empty lines> linii, ok. <minutes, truncated> min"
std::string machine3DLine(const NCProgram& program);

// One 3D model as the 3D export takes it: its programs with their lines, or its refusal.
struct Export3DItem {
    std::string name;                   // the model's name; "Model 3D" for a model comment that does not read
    std::size_t moves = 0;              // the moves of its programs; 0 when refused
    std::vector<std::string> lines;     // export3DLine of each program
    std::string reason;                 // the refusal as its step gave it; empty when the programs were made
    std::string refusal;                // the same as the export states it, naming the model
};

// Each pass that is on and whose tool number the library gives another cutter, in pass order, both cutters
// named ("obróbka zgrubna: T2 w bibliotece narzędzi: frez kulisty Ø3 mm („…”); przejście: frez płaski Ø6 mm."),
// with the key of the settings record that holds what differs (the pass's diameter or ball end).
std::vector<Machining3DRefusal> passLibraryMismatches(const Machining3DSettings& settings, const ToolSnapshot& tools);

// Every check the 3D export of a project runs: the model comments that do not read (in document order),
// then each model read with its stored settings, refused when a pass cuts under a library number with
// another cutter (passLibraryMismatches and what to do), else machined (relief from reliefs,
// Machining3D::generate), then one
// cutter per tool number in the whole project (the passes that are on with the enabled 2D operations and
// jobs, as their records give them: toolClashes, refusals in `whole`), a pass for tool 0 after a pass of
// another cutter in the export's sequence (keptCutterRefusal, named by the pass), then the joining of every program
// with automatic tool changes when nothing was refused, whose error is the refusal in `whole`. Never throws
// CAMError.
struct Export3DCheck {
    std::vector<Export3DItem> items;
    std::vector<Export3DItem> whole;
    std::optional<std::string> text;  // the program text to write when nothing was refused and a program was made

    // Every refusal, one a line, in the order above; empty when the export writes.
    std::string refusals() const;
};
Export3DCheck checkExport3D(Project& project, ReliefCache& reliefs, const ToolSnapshot& tools, const RunControl& run = {});

// What --export-3d writes and prints for a loaded project: the text of checkExport3D and the line of each
// program. Throws CAMError: every refusal, one a line, or "Projekt nie ma modeli 3D." without a program.
struct Project3DExport {
    std::string text;
    std::vector<std::string> lines;
};
Project3DExport export3D(Project& project, ReliefCache& reliefs, const ToolSnapshot& tools, const RunControl& run = {});

// Loads the project `in`, machines every 3D model (its grid from reliefs) with its stored settings and
// prints one line per program ("<model>: <profile> D<diameter> T<tool> — <moves> ruchów, ok. <minutes>
// min"). Writes the one program's text, or all of them joined with automatic tool changes, atomically to
// `out`. Refuses an `out` that is the project file itself, every refusal of checkExport3D (a tool number
// given two cutters among them), and a project without any 3D program ("Projekt nie ma modeli 3D."); on
// any error nothing is written. Returns 0; errors are thrown as CAMError.
int runExport3D(const std::filesystem::path& in, const std::filesystem::path& out, ReliefCache& reliefs,
                const ToolSnapshot& tools, std::ostream& output);

// The two files --machine-3d writes for OUT: OUT without a final ".nc" or ".cb" (in any letter case)
// plus ".nc" for the program and ".cb" for the project, so "ramp.nc" gives "ramp.nc" and "ramp.cb".
struct Machined3DFiles {
    std::filesystem::path program;
    std::filesystem::path project;
};
Machined3DFiles machined3DFiles(const std::filesystem::path& out);

// The end of --machine-3d: refuses programs whose stock simulation found rapids through material
// ("Symulacja znalazła przejazdy G0 w materiale: <count>."), then writes the project (an existing one kept
// as ".bak") and the program text (one program unchanged, several combined without manual tool changes)
// to the files of machined3DFiles(out), both or neither. Throws CAMError.
void saveMachined3D(const Project& project, const std::vector<NCProgram>& programs, const StockHeightmap& stock,
                    const std::filesystem::path& out);

// Imports the model file (STL by its extension, else a picture; size-checked before reading) into a blank
// project, machines it with the default settings (withRest: a 1 mm rest tool at 0.1 mm step-over, 0.5 mm
// layers), refuses them when the library gives one of their tool numbers another cutter (naming each pass,
// both cutters and what to do, before anything is written), simulates the result on the stock (V angles
// from the tools) and prints the model, program,
// path time and simulation lines; then writes the project and the program with saveMachined3D and prints
// "Zapisano: <program>, <project>". Refuses an output that is the model file, and
// a model without area seen from above, before anything is written. The model's grid is built in
// reliefs. Returns 0; errors are thrown as CAMError.
int runMachine3D(const std::filesystem::path& model, const std::filesystem::path& out, bool withRest,
                 ReliefCache& reliefs, const ToolSnapshot& tools, std::ostream& output);

}  // namespace qv
