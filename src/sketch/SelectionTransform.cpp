// Scaling and turning a group of objects as one piece: targets, forms, answers and the status line.
#include "platform/LocPlural.h"
#include "sketch/SelectionTransform.h"

#include <cmath>

#include "document/DrawingNumber.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "platform/CAMError.h"

namespace qv {

namespace {

// The targets with their bounds, or the refusal text when there is nothing measurable.
GroupForm groupForm(const Project* project, const std::set<std::string>& targets, const char* refusal) {
    if (!project || targets.empty()) throw CAMError(refusal);
    GroupForm form;
    try {
        form.bounds = bounds(*project, targets);
    } catch (const CAMError&) {
        // The measuring error is replaced by the command's own text, so the user reads what to
        // select rather than why the measurement failed.
        throw CAMError(refusal);
    }
    form.targets = targets;
    return form;
}

std::string objectCount(const GroupForm& form) { return std::to_string(form.targets.size()); }

}  // namespace

std::set<std::string> transformTargets(const Project* project, const std::set<std::string>& canvasSelection,
                                       const std::vector<std::string>& treeRowShapes, const xmlNode* selectedLayer) {
    // The sources are never merged: the first one that is not empty decides alone.
    if (!canvasSelection.empty()) return canvasSelection;
    if (!treeRowShapes.empty()) return std::set<std::string>(treeRowShapes.begin(), treeRowShapes.end());
    std::set<std::string> layerObjects;
    // Layers are compared by node address, not by name, so selectedLayer must come from the same
    // document as the project.
    if (project && selectedLayer)
        for (const Shape& shape : project->shapes())
            if (shape.layer() == selectedLayer) layerObjects.insert(shape.id());
    return layerObjects;
}

GroupForm scaleForm(const Project* project, const std::set<std::string>& targets) {
    GroupForm form =
        groupForm(project, targets, "Zaznacz obiekty do skalowania (np. cały logotyp) albo warstwę w drzewie.");
    // These rounded texts are also what readScaleAnswers compares the answers with, so the fields
    // must carry them unchanged.
    const std::string width = drawingNumber(form.bounds.width());
    const std::string height = drawingNumber(form.bounds.height());
    form.title = Loc::counted("Skaluj zaznaczone ({%@ obiekt|%@ obiekty|%@ obiektów|%@ obiektu})", {objectCount(form)});
    form.message = "Teraz: " + width + " × " + height +
                   " mm. Wpisz skalę w % albo nową szerokość lub wysokość — proporcje zostają.\n"
                   "Punkt stały: 1 = środek, 2 = lewy dolny róg.";
    // The answers are read back by position, so the order of these fields and the indexes in
    // readScaleAnswers must change together.
    form.fields = {{"Skala [%]", "100"}, {"Szerokość [mm]", width}, {"Wysokość [mm]", height},
                   {"Punkt stały (1 / 2)", "1"}};
    return form;
}

ScaleChoice readScaleAnswers(const GroupForm& form, const std::vector<std::string>& answers) {
    QV_ASSERT(answers.size() == 4 && form.fields.size() == 4);
    // All four answers are parsed before any is used, so an unreadable height is refused even when
    // the percentage alone would decide.
    const double percent = finiteNumber(answers[0]);
    const double width = finiteNumber(answers[1]);
    const double height = finiteNumber(answers[2]);
    const double fixedPoint = finiteNumber(answers[3]);

    const double currentWidth = form.bounds.width();
    const double currentHeight = form.bounds.height();
    // Compared with the proposed text, not the exact size: an untouched field was rounded to 3 decimals.
    const bool widthTyped = std::fabs(width - finiteNumber(form.fields[1].proposed)) > 1e-6;
    const bool heightTyped = std::fabs(height - finiteNumber(form.fields[2].proposed)) > 1e-6;
    // A typed width wins over a typed height, and either wins over the percentage. For a group 170
    // wide, typing 85 gives 85 / 170 = 0.5, whatever the percentage field says.
    double factor = percent / 100;
    if (widthTyped && currentWidth > 1e-9)
        factor = width / currentWidth;
    else if (heightTyped && currentHeight > 1e-9)
        factor = height / currentHeight;
    // Written as a negation so that NaN is refused too; a typed width of 0 ends here as factor 0.
    if (!(factor > 0)) throw CAMError("Skala musi być dodatnia.");

    ScaleChoice choice;
    choice.factor = factor;
    // Any answer other than 2 means the centre, so 3 or 1.5 is accepted without an error.
    choice.pivot = fixedPoint == 2 ? form.bounds.lo : form.bounds.centre();
    return choice;
}

void applyScale(Project& project, const GroupForm& form, const ScaleChoice& choice) {
    // Acts on the targets stored in the form, not on the current selection, so they match the
    // bounds the pivot was taken from.
    project.affine(form.targets, choice.pivot, 0, choice.factor, choice.factor);
}

std::string scaleStatus(const GroupForm& form, double factor) {
    // The new size is the size measured before scaling times the factor, so the form must still
    // hold the old bounds when this is called.
    return "Przeskalowano × " + drawingNumber(factor, 4) + ": " + drawingNumber(form.bounds.width() * factor) +
           " × " + drawingNumber(form.bounds.height() * factor) + " mm.";
}

GroupForm rotateForm(const Project* project, const std::set<std::string>& targets) {
    GroupForm form = groupForm(project, targets, "Zaznacz obiekty do obrócenia.");
    form.title = Loc::counted("Obróć zaznaczone ({%@ obiekt|%@ obiekty|%@ obiektów|%@ obiektu})", {objectCount(form)});
    form.message = "Kąt w stopniach (dodatni = przeciwnie do wskazówek zegara), wokół środka zaznaczenia.";
    form.fields = {{"Kąt [°]", "90"}};
    return form;
}

double readRotateAnswer(const std::vector<std::string>& answers) {
    QV_ASSERT(answers.size() == 1);
    return finiteNumber(answers[0]);
}

void applyRotation(Project& project, const GroupForm& form, double degrees) {
    // Factors of 1 leave the size alone; the centre is the one measured when the form was made.
    project.affine(form.targets, form.bounds.centre(), degrees, 1, 1);
}

}  // namespace qv
