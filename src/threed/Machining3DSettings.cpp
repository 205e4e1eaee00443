// 3D machining settings: the check before a run and the per-model settings comment.
#include "threed/Machining3DSettings.h"

#include <libxml/tree.h>

#include <climits>
#include <cmath>
#include <map>
#include <vector>

#include "document/EditLimits.h"
#include "document/Model3DMarker.h"
#include "document/NcNumber.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/CAMError.h"

namespace qv {

namespace {

bool finite(double v) { return std::isfinite(v); }
bool toolNumber(int t) { return t >= 0 && t <= 9999; }

// Not of the size the drawing refuses; a value that is not a number passes (the other tests judge it).
bool notTooLarge(double v) { return !(std::fabs(v) >= coordinateLimit); }

void require(bool ok, const char* message) {
    if (!ok) throw CAMError(message);
}

void requireClearance(double clearance) {
    require(writtenAbove(clearance) && clearance < 500, "Wysokość bezpieczna musi być większa od 0.");
}

std::string prefix(std::int64_t model) {
    return std::string(Model3DMarker::machining) + "model=" + std::to_string(model) + ";";
}

const char* flag(bool value) { return value ? "1" : "0"; }

// A tool number: a decimal integer, kept within int on its own side of the range so that the check
// refuses it, or a whole number written another way ("3.0"); anything else does not read and is -1.
void readInteger(Model3DMarker::FieldNumbers& f, const std::string& key, int& field) {
    const std::string* text = f.text(key);
    if (!text) return;
    if (const auto v = parseInteger(*text)) {
        field = *v > INT_MAX ? INT_MAX : *v < INT_MIN ? INT_MIN : static_cast<int>(*v);
        return;
    }
    if (const auto v = storedNumber(*text); v && std::floor(*v) == *v) {
        field = static_cast<int>(*v);
        return;
    }
    field = -1;
    f.refuse(key);
}

}  // namespace

void Machining3DSettings::validate() const {
    require(finite(roughDiameter) && finite(stepDown) && finite(roughStepOver) && finite(allowance) &&
                finite(roughFeed) && finite(roughPlunge) && finite(roughSpindle) && finite(finishDiameter) &&
                finite(finishStepOver) && finite(finishFeed) && finite(finishPlunge) && finite(finishSpindle) &&
                finite(clearance),
            "Parametry obróbki 3D muszą być liczbami.");
    for (const double length : {roughDiameter, stepDown, roughStepOver, allowance, finishDiameter, finishStepOver,
                                clearance, restDiameter, restStepOver, restStepDown, restThreshold})
        require(notTooLarge(length), coordinateTooLargeMessage.data());
    if (roughing) {
        requireClearance(clearance);
        require(finite(rampAngle) && (rampAngle == 0 || (rampAngle >= 0.5 && rampAngle <= 45)),
                "Kąt rampy: 0 (pionowo) albo od 0,5° do 45°.");
        require(writtenAbove(roughDiameter) && roughDiameter < 100 && writtenAbove(stepDown) && stepDown < 100 &&
                    writtenAbove(roughStepOver) && roughStepOver <= roughDiameter && allowance >= 0 && allowance < 20 &&
                    cuttingRatesAboveZero(roughFeed, roughPlunge, roughSpindle) && toolNumber(roughTool),
                "Zgrubna: średnica > 0, zejście > 0, krok boczny od 0 do średnicy, naddatek ≥ 0, posuwy > 0.");
    } else {
        require(finishing, "Włącz obróbkę zgrubną lub wykańczającą.");
        requireClearance(clearance);
    }
    if (rest) {
        require(finite(restDiameter) && finite(restStepOver) && finite(restStepDown) && finite(restThreshold) &&
                    finite(restFeed) && finite(restPlunge) && finite(restSpindle) && writtenAbove(restDiameter) &&
                    restDiameter < 100 && writtenAbove(restStepOver) && restStepOver <= restDiameter &&
                    (restStepDown == 0 || writtenAbove(restStepDown)) && restStepDown < 100 && restThreshold >= 0.005 &&
                    restThreshold < 5 &&
                    cuttingRatesAboveZero(restFeed, restPlunge, restSpindle) && toolNumber(restTool),
                "Resztki: średnica > 0, krok boczny od 0 do średnicy, zejście ≥ 0 (0 = jedno), próg od 0,005 mm, "
                "posuwy > 0.");
        const double previous = finishing ? finishDiameter : roughDiameter;
        if (!(restDiameter < previous - 1e-9))
            throw CAMError("Frez do resztek musi być mniejszy niż poprzedni (Ø" + ncNumber(previous) + " mm).");
    }
    if (finishing)
        require(writtenAbove(finishDiameter) && finishDiameter < 100 && writtenAbove(finishStepOver) &&
                    finishStepOver <= finishDiameter &&
                    cuttingRatesAboveZero(finishFeed, finishPlunge, finishSpindle) && toolNumber(finishTool) &&
                    (direction == "X" || direction == "Y" || direction == "XY"),
                "Wykańczająca: średnica > 0, krok boczny od 0 do średnicy, posuwy > 0.");
}

StoredMachining3D storedMachining3D(const Project& project, std::int64_t model) {
    StoredMachining3D stored;
    Machining3DSettings& s = stored.settings;
    const std::string start = prefix(model);
    for (xmlNode* node = project.root()->children; node; node = node->next) {
        if (node->type != XML_COMMENT_NODE) continue;
        const std::string_view text = commentText(node);
        if (!text.starts_with(start)) continue;
        const auto fields = Model3DMarker::fields(text.substr(Model3DMarker::machining.size()));
        Model3DMarker::FieldNumbers f(fields);
        f.flag("rough", s.roughing);
        readInteger(f, "rT", s.roughTool);
        f.number("rD", s.roughDiameter);
        f.flag("rBall", s.roughBall);
        f.number("down", s.stepDown);
        f.number("rOver", s.roughStepOver);
        f.number("allow", s.allowance);
        f.number("rF", s.roughFeed);
        f.number("rPl", s.roughPlunge);
        f.number("rS", s.roughSpindle);
        f.number("ramp", s.rampAngle);
        f.flag("finish", s.finishing);
        readInteger(f, "fT", s.finishTool);
        f.number("fD", s.finishDiameter);
        f.flag("fBall", s.finishBall);
        f.number("fOver", s.finishStepOver);
        if (const auto dir = fields.find("dir");
            dir != fields.end() && (dir->second == "X" || dir->second == "Y" || dir->second == "XY"))
            s.direction = dir->second;
        f.number("fF", s.finishFeed);
        f.number("fPl", s.finishPlunge);
        f.number("fS", s.finishSpindle);
        f.number("clear", s.clearance);
        f.flag("inside", s.stayInside);
        f.flag("rest", s.rest);
        readInteger(f, "xT", s.restTool);
        f.number("xD", s.restDiameter);
        f.flag("xBall", s.restBall);
        f.number("xOver", s.restStepOver);
        f.number("xDown", s.restStepDown);
        f.number("xThr", s.restThreshold);
        f.number("xF", s.restFeed);
        f.number("xPl", s.restPlunge);
        f.number("xS", s.restSpindle);
        stored.unread = f.unread();
        break;
    }
    return stored;
}

Machining3DSettings machining3D(const Project& project, std::int64_t model) {
    StoredMachining3D stored = storedMachining3D(project, model);
    if (!stored.unread.empty()) throw CAMError(stored.unread.front().message);
    return stored.settings;
}

std::string machining3DComment(const Machining3DSettings& s, std::int64_t model) {
    std::string t(Model3DMarker::machining);
    const auto add = [&t](const char* key, const std::string& value) {
        if (t.size() > Model3DMarker::machining.size()) t += ';';
        t += key;
        t += '=';
        t += value;
    };
    add("model", std::to_string(model));
    add("rough", flag(s.roughing));
    add("rT", std::to_string(s.roughTool));
    add("rD", ncNumber(s.roughDiameter));
    add("rBall", flag(s.roughBall));
    add("down", ncNumber(s.stepDown));
    add("rOver", ncNumber(s.roughStepOver));
    add("allow", ncNumber(s.allowance));
    add("rF", ncNumber(s.roughFeed));
    add("rPl", ncNumber(s.roughPlunge));
    add("rS", ncNumber(s.roughSpindle));
    add("ramp", ncNumber(s.rampAngle));
    add("finish", flag(s.finishing));
    add("fT", std::to_string(s.finishTool));
    add("fD", ncNumber(s.finishDiameter));
    add("fBall", flag(s.finishBall));
    add("fOver", ncNumber(s.finishStepOver));
    // Escaped so that a direction from outside can neither add fields nor break the comment; the valid
    // directions are letters and stay as they are.
    add("dir", Model3DMarker::esc(s.direction));
    add("fF", ncNumber(s.finishFeed));
    add("fPl", ncNumber(s.finishPlunge));
    add("fS", ncNumber(s.finishSpindle));
    add("clear", ncNumber(s.clearance));
    add("inside", flag(s.stayInside));
    add("rest", flag(s.rest));
    add("xT", std::to_string(s.restTool));
    add("xD", ncNumber(s.restDiameter));
    add("xBall", flag(s.restBall));
    add("xOver", ncNumber(s.restStepOver));
    add("xDown", ncNumber(s.restStepDown));
    add("xThr", ncNumber(s.restThreshold));
    add("xF", ncNumber(s.restFeed));
    add("xPl", ncNumber(s.restPlunge));
    add("xS", ncNumber(s.restSpindle));
    return t;
}

void setMachining3D(Project& project, const Machining3DSettings& settings, std::int64_t model) {
    const std::string text = machining3DComment(settings, model);
    // Every value is a flag, an integer, a number or escaped text, so the comment is always well-formed.
    QV_ASSERT(Model3DMarker::commentSafe(text));
    const std::string start = prefix(model);
    const std::vector<xmlNode*> old = commentChildren(project.root(), start);
    XmlNodePtr comment = newComment(project.xml(), text);
    for (xmlNode* node : old) project.detach(node);
    xmlAddChild(project.root(), comment.release());
    project.setChanged(true);
}

}  // namespace qv
