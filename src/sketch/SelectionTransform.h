// Scaling and turning a group of objects as one piece: which objects a group command acts on, and what
// follows the scale and turn forms (their fields, reading the answers, the factor, the fixed point and
// the status line).
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "document/ObjectBounds.h"
#include "document/V.h"
#include "document/XmlTypes.h"

namespace qv {

class Project;

// The objects a group command acts on: the canvas selection; else the objects of the selected tree rows
// (the ids of the rows that stand for an object); else, with a project open and a layer element chosen
// in the tree, every object of that very layer; else nothing.
std::set<std::string> transformTargets(const Project* project, const std::set<std::string>& canvasSelection,
                                       const std::vector<std::string>& treeRowShapes, const xmlNode* selectedLayer);

// One field of a form: its label and the proposed answer.
struct GroupFormField {
    std::string label;
    std::string proposed;
};

// A form about a group of objects, with the group's bounds measured when it was made.
struct GroupForm {
    std::set<std::string> targets;
    Bounds bounds;
    std::string title;
    std::string message;
    std::vector<GroupFormField> fields;
};

inline constexpr std::string_view scaleUndoName = "Skaluj";
inline constexpr std::string_view rotateUndoName = "Obróć";

// The scale form: percentage "100", the width and height with three decimals, fixed point "1". Throws
// CAMError "Zaznacz obiekty do skalowania (np. cały logotyp) albo warstwę w drzewie." without a project,
// without targets, or when their bounds cannot be measured.
GroupForm scaleForm(const Project* project, const std::set<std::string>& targets);

// The uniform factor and the fixed point read from the scale form's four answers.
struct ScaleChoice {
    double factor = 1;
    V pivot;  // the lower-left corner for the answer 2, else the centre of the bounds (z 0)
};

// Reads the answers in field order ("," accepted as the decimal point; the first unreadable one throws
// its number error). The factor is the percentage / 100, unless the width answer differs by more than
// 1e-6 from the proposed text read as a number (then answer / width), or else the height answer does
// (answer / height); a size of 1e-9 or less never decides, nor does a field left as proposed. Throws
// CAMError "Skala musi być dodatnia." for a factor that is not above 0.
ScaleChoice readScaleAnswers(const GroupForm& form, const std::vector<std::string>& answers);

// Scales the targets about the fixed point by the factor in both directions (Project::affine's own
// refusals pass through).
void applyScale(Project& project, const GroupForm& form, const ScaleChoice& choice);

// "Przeskalowano × 0,5: 85 × 20 mm.": the factor (4 decimals) and the new size of the group.
std::string scaleStatus(const GroupForm& form, double factor);

// The turn form: one field "Kąt [°]" proposing "90". Throws CAMError "Zaznacz obiekty do obrócenia."
// without a project, without targets, or when their bounds cannot be measured.
GroupForm rotateForm(const Project* project, const std::set<std::string>& targets);

// The angle in degrees (positive counter-clockwise); any finite number; an unreadable answer throws its
// number error.
double readRotateAnswer(const std::vector<std::string>& answers);

// Turns the targets by the angle about the centre of their bounds (z 0).
void applyRotation(Project& project, const GroupForm& form, double degrees);

}  // namespace qv
