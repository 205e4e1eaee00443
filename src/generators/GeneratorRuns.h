// The generator dialogs without their window: the field tables of the five part generators, the build
// steps that turn the typed texts into contours (with the stock and the machining to add), and the edit
// that puts a run's contours into the project and keeps its record.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cam/CAMSettings.h"
#include "camsetup/ApplyTool.h"
#include "document/DisplayUnit.h"
#include "document/Operation.h"
#include "generators/GeneratorRecord.h"
#include "generators/Generators.h"
#include "tools/ToolEntry.h"
#include "tools/ToolLibrary.h"

namespace qv {

class Project;

// One generator's form: its record kind, the title (also the undo name and the record's name), the
// explanation above the fields, and the fields as label and default text. Field i is stored in the
// record under "p" + i.
struct GeneratorForm {
    std::string kind;
    std::string title;
    std::string info;
    std::vector<std::pair<std::string, std::string>> fields;
};

// The five forms in menu order: "box.finger", "gear.spur", "plate.keyboard", "holes.grid", "holes.honeycomb".
const std::vector<GeneratorForm>& generatorForms();
// The form of that kind; null for another kind.
const GeneratorForm* generatorForm(std::string_view kind);

// The record key of field i: "p0", "p1", ...
std::string generatorParamKey(size_t field);

// The texts a form opens with: with a record its values (a missing key takes the default); else the
// stored array of the last confirmed values when it has exactly one text per field; else the defaults.
std::vector<std::string> generatorInitialValues(const GeneratorForm& form, const GeneratorRecord* record,
                                                const std::optional<std::vector<std::string>>& stored);

// A yes/no answer: "tak", "t", "yes", "y", "1" or "nie", "n", "no", "0" after trimming spaces and tabs,
// in any case. Throws CAMError "Wpisz tak albo nie." for anything else.
bool yes(std::string_view text);

// Puts the cutter of diameter d into the settings as useLibraryCutter does; without a library tool the
// pass is min(max(d, 0.5), maxIncrement) and the number one that neither the library nor another cutter of
// the project has (freeToolNumber).
void useCutter(CAMSettings& settings, double d, double maxIncrement, const ToolSnapshot& tools, const Project& project);

// Whole numbers typed into a form (counts of teeth, columns, pieces ...): true when the value has no
// fractional part. Values are checked against their range before they become integers.
bool isWhole(double value);

// What a build step yields.
struct GeneratorOutput {
    std::vector<GeneratedShape> shapes;  // in the generator's own coordinates
    std::string layer;
    std::optional<double> stockThickness;  // mm; sets the project's stock when present
    // Creates the machining of the new shape ids; none adds no operation. May throw.
    std::function<std::vector<Operation>(Project&, const std::vector<std::string>&)> operations;
    std::string summary;  // the status line after the run
};

// The build step of the kind over the confirmed texts (one per field, in field order): numbers and
// yes/no answers read in field order, the generator's own checks, the contours. Lengths in the summary
// are written in the unit. Throws CAMError, the first fault ending it.
GeneratorOutput buildGenerator(const GeneratorForm& form, const std::vector<std::string>& values,
                               const ToolSnapshot& tools, DisplayUnit unit);

// The run's edit, inside the edit path: a rebuild (record given) clears the record's old part and starts
// at its old lower-left corner (moved right of everything else, 20 mm clear, when it would overlap other
// objects); a new part starts 20 mm right of the drawing, level with its bottom. Sets the stock thickness,
// adds the contours on the output's layer, the machining, and saves the record (the rebuilt one keeps its
// number) with every new operation tagged. Returns the new shape ids. Throws CAMError.
std::vector<std::string> applyGeneratorRun(Project& project, const GeneratorForm& form,
                                           const std::vector<std::string>& values, const GeneratorOutput& output,
                                           const std::optional<GeneratorRecord>& record);

// Where a new part goes: 20 mm right of the bounds of every object, level with their bottom; (0, 0) in an
// empty drawing or when the bounds cannot be taken.
V placeRight(const Project& project);

// After a rebuild: when the box of the new objects overlaps (strictly) the box of any other object, moves
// the new objects right of the rightmost other object, 20 mm clear. Objects without a box are skipped.
void keepClearOfOthers(Project& project, const std::vector<std::string>& ids);

// Saves the record of a run (number kept from `record`, else a new one) and tags the operations with it.
std::int64_t recordRun(Project& project, const std::optional<GeneratorRecord>& record, const std::string& kind,
                       const std::string& name, std::map<std::string, std::string> params,
                       const std::vector<std::string>& ids, const std::vector<Operation>& operations);

}  // namespace qv
