// The tool numbers a project already gives its cutters, and new numbers that clash with none of them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cam/NCProgram.h"
#include "camsetup/ToolPlan.h"
#include "document/XmlTypes.h"
#include "threed/Machining3DSettings.h"

namespace qv {

class Project;
class ToolSnapshot;

// One cutter under a tool number: of a 2D operation (its ToolNumber, ToolDiameter, ToolProfile and V angle),
// of a V-carve job (its tool, the V bit's diameter and angle) or of a pass of a 3D model's machining (its
// tool, diameter and ball or flat end).
struct ToolUse {
    std::int64_t number = 0;
    double diameter = 0;              // mm
    std::string profile;              // "EndMill", "VCutter" …; empty when the operation names none
    std::optional<double> angle = {};  // degrees, V cutters
    // The name the user gave what cuts with it: the operation's, the job's, or for a 3D pass its model's. A
    // message names a pass by its program word and its model's name apart (passUser), never as one name.
    std::string user = {};
    // The export writes a program for it: an enabled operation of an enabled part, an enabled job, a pass
    // that is on. A flag that does not read counts as off.
    bool exported = true;
    bool threeD = false;  // a pass of a 3D model's machining
    std::int64_t model = 0;  // the model of a 3D pass
    const xmlNode* operation = nullptr;  // the element of an operation's use
    std::int64_t job = 0;                // the id of a V-carve job's use
    Machining3DPass pass = Machining3DPass::roughing;  // the pass of a 3D use
};

// Every use in the project whose number and diameter read, in document order: operations, then jobs, then
// the passes of each model whose settings read (on or off; the defaults for a model without settings). An
// operation's diameter of 0 (or less) is no cutter of its own: it cuts with the library's tool of its
// number, so it takes no part; nor does an operation whose own ToolProfile its kind does not take (it is
// refused as it stands). One number names one cutter in the whole project: every export refuses a
// number given two cutters (oneCutter).
std::vector<ToolUse> projectToolUses(const Project& project);

// A 3D pass as a message of the window names it: "obróbka zgrubna modelu „cube30”", the pass a program word
// that the interface language translates and only the model's name the user's. A message names any other
// use by its name alone, between quotation marks („Profil 1”).
std::string passUser(const ToolUse& pass);

// The use as the command line lists it (Polish, never translated): the operation's or the job's name,
// "<model> — obróbka zgrubna" for a 3D pass.
std::string useLabel(const ToolUse& use);

// The use's cutter as a program calls it: its diameter, profile and, for a V cutter, angle.
ToolCutter cutterOf(const ToolUse& use);

// Whether two cutters are one (ToolPlan::oneCutter): diameters that agree to the millionth (as the export
// tells cutters apart), and, where both name theirs, one shape and, for V cutters, one angle. Their numbers
// are not compared.
bool oneCutter(const ToolUse& a, const ToolUse& b);

// The first use of the cutter's number with another cutter (oneCutter); none when the number is free for
// that cutter. A 3D pass that is off keeps its cutter for when it is switched on and takes no part.
std::optional<ToolUse> toolClash(const std::vector<ToolUse>& uses, const ToolUse& cutter);

// The reason of the clash of the cutter `given` with a use (toolClash), its numbers written by `number` (the
// caller's number form): another diameter ("T42 tnie już w projekcie frezem Ø3 mm („Profil 1”); jeden numer
// narzędzia to jeden frez.", a 3D pass "… Ø6 mm (obróbka zgrubna modelu „cube30”); …"), another V angle
// ("T42 to już w projekcie frez V o kącie 60° Ø6 mm …") or another shape ("T42 to już w projekcie frez płaski
// Ø3 mm …").
std::string toolClashReason(const ToolUse& use, const ToolUse& given, std::string (*number)(double));

// The uses among `others` that a program about to be written clashes with: each use whose export writes a
// program (exported) and whose number one of the programs calls with another cutter (another diameter, or
// where both name them another shape or V angle: ToolPlan::oneCutter), in the order of `others`. Programs
// without a number or a diameter take no part.
std::vector<ToolUse> otherProgramClashes(const std::vector<NCProgram>& programs, const std::vector<ToolUse>& others);

// The uses an export writes programs for, in the order its file runs them: of the 2D export (enabled
// operations, then enabled jobs) or, with threeD, of the 3D export (the passes that are on, model by model).
std::vector<ToolUse> exportSequence(const std::vector<ToolUse>& uses, bool threeD);

// A program for tool 0 and the program before it in its file, whose cutter is another one.
struct KeptCutterClash {
    ToolUse use;
    ToolUse previous;
};

// Tool 0 changes no tool: a program for it is cut by the cutter the program before it left in the spindle.
// Each use of tool 0 in the sequence (one file's programs in turn: exportSequence) that follows a use of
// another cutter (oneCutter), with that use (ToolPlan::keptCutterMismatches).
std::vector<KeptCutterClash> keptCutterClashes(const std::vector<ToolUse>& sequence);

// The first clash of the sequence (keptCutterClashes) that a use `made` picks takes part in, as the program for
// tool 0 or as the program before it; none when it takes part in none.
std::optional<KeptCutterClash> keptCutterClash(const std::vector<ToolUse>& sequence,
                                               const std::function<bool(const ToolUse&)>& made);

// keptCutterClash of the 2D export's sequence (exportSequence) of the project's uses as they stand.
std::optional<KeptCutterClash> projectKeptCutterClash(const Project& project,
                                                      const std::function<bool(const ToolUse&)>& made);

// keptCutterClash of the 2D export's sequence (exportSequence) of `uses` where each use `made` picks is given
// the cutter (number, diameter, profile and angle of `cutter`).
std::optional<KeptCutterClash> keptCutterClashAs(std::vector<ToolUse> uses, const std::function<bool(const ToolUse&)>& made,
                                                 const ToolUse& cutter);

// keptCutterClash of the 3D export's sequence of `uses` (the project's) with the model's passes that are on in
// `settings` (named by the model's `name`) in place of its stored ones: where its stored passes stand, last when
// none reads.
std::optional<KeptCutterClash> modelKeptCutterClash(const std::vector<ToolUse>& uses, std::int64_t model,
                                                    const std::string& name, const Machining3DSettings& settings);

// The model's own pass of a clash modelKeptCutterClash found: its program for tool 0, or the one before it.
Machining3DPass modelPassOf(const KeptCutterClash& clash, std::int64_t model);

// keptCutterClash of the 2D export's sequence of the project's uses (`uses`: projectToolUses) with the
// operation (its element) given the cutter (number, diameter, profile and angle of `cutter`) in its place;
// none for an operation that takes no part in the sequence (switched off, or cutting with its number's
// library tool).
std::optional<KeptCutterClash> operationKeptCutterClash(const std::vector<ToolUse>& uses, const xmlNode* operation,
                                                        const ToolUse& cutter);

// Why the clash's program may not be cut as it stands, naming both programs and both cutters (by diameter,
// with shape and V angle where the diameters are one), its numbers written by `number`: "T0 nie zmienia
// narzędzia, więc „Profil 2” tnie frezem, który zostawia „Profil 1” (T1: Ø3 mm), a jego ścieżki policzono
// dla innego frezu (T0: Ø6 mm). …"
std::string keptCutterReason(const KeptCutterClash& clash, std::string (*number)(double));

// keptCutterReason as the export states it for the clash's program for tool 0: for a V-carve job and a 3D pass
// whose settings record holds it, the record's refusal naming its tool key and stored value ("Zapis
// Quorvane.VCarve.v1: pole tool ma wartość „0” — T0 nie zmienia …"); an operation's reason as it is.
std::string keptCutterRefusal(const Project& project, const KeptCutterClash& clash, std::string (*number)(double));

// A number for the cutter (its number field unused) that names no library tool: the number a use of the
// project already gives the same cutter (profile, diameter and angle) when no library tool has it and no
// other diameter uses it, else the smallest number from `wanted` up (then from 1) that neither the library
// nor the project uses.
std::int64_t freeToolNumber(const ToolSnapshot& tools, const std::vector<ToolUse>& uses, const ToolUse& cutter,
                            std::int64_t wanted);

}  // namespace qv
