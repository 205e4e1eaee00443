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

// Above 0 as G-code and the settings comment write it: a value that ncNumber prints as 0 is 0.
bool positive(double v) { return v >= ncSmallest; }

// Not of the size the drawing refuses; a value that is not a number passes (the other tests judge it).
bool notTooLarge(double v) { return !(std::fabs(v) >= coordinateLimit); }

void require(bool ok, const char* message) {
    if (!ok) throw CAMError(message);
}

void requireClearance(double clearance) {
    require(positive(clearance) && clearance < 500, "Wysokość bezpieczna musi być większa od 0.");
}

std::string prefix(std::int64_t model) {
    return std::string(Model3DMarker::machining) + "model=" + std::to_string(model) + ";";
}

const char* flag(bool value) { return value ? "1" : "0"; }

// Integers beyond int keep their side of the range, so that the check refuses them instead of a
// default taking their place.
void readInteger(const std::map<std::string, std::string>& f, const char* key, int& field) {
    const auto it = f.find(key);
    if (it == f.end()) return;
    if (const auto v = parseInteger(it->second))
        field = *v > INT_MAX ? INT_MAX : *v < INT_MIN ? INT_MIN : static_cast<int>(*v);
}

void readNumber(const std::map<std::string, std::string>& f, const char* key, double& field) {
    const auto it = f.find(key);
    if (it == f.end()) return;
    // A number of the size the drawing refuses does not read either.
    if (const auto v = parseDouble(it->second); v && belowLimit(*v)) field = *v;
}

void readFlag(const std::map<std::string, std::string>& f, const char* key, bool& field) {
    const auto it = f.find(key);
    if (it != f.end()) field = it->second == "1";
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
        require(positive(roughDiameter) && roughDiameter < 100 && positive(stepDown) && stepDown < 100 &&
                    positive(roughStepOver) && roughStepOver <= roughDiameter && allowance >= 0 && allowance < 20 &&
                    cuttingRatesAboveZero(roughFeed, roughPlunge, roughSpindle) && toolNumber(roughTool),
                "Zgrubna: średnica > 0, zejście > 0, krok boczny od 0 do średnicy, naddatek ≥ 0, posuwy > 0.");
    } else {
        require(finishing, "Włącz obróbkę zgrubną lub wykańczającą.");
        requireClearance(clearance);
    }
    if (rest) {
        require(finite(restDiameter) && finite(restStepOver) && finite(restStepDown) && finite(restThreshold) &&
                    finite(restFeed) && finite(restPlunge) && finite(restSpindle) && positive(restDiameter) &&
                    restDiameter < 100 && positive(restStepOver) && restStepOver <= restDiameter &&
                    (restStepDown == 0 || positive(restStepDown)) && restStepDown < 100 && restThreshold >= 0.005 &&
                    restThreshold < 5 &&
                    cuttingRatesAboveZero(restFeed, restPlunge, restSpindle) && toolNumber(restTool),
                "Resztki: średnica > 0, krok boczny od 0 do średnicy, zejście ≥ 0 (0 = jedno), próg od 0,005 mm, "
                "posuwy > 0.");
        const double previous = finishing ? finishDiameter : roughDiameter;
        if (!(restDiameter < previous - 1e-9))
            throw CAMError("Frez do resztek musi być mniejszy niż poprzedni (Ø" + ncNumber(previous) + " mm).");
    }
    if (finishing)
        require(positive(finishDiameter) && finishDiameter < 100 && positive(finishStepOver) &&
                    finishStepOver <= finishDiameter &&
                    cuttingRatesAboveZero(finishFeed, finishPlunge, finishSpindle) && toolNumber(finishTool) &&
                    (direction == "X" || direction == "Y" || direction == "XY"),
                "Wykańczająca: średnica > 0, krok boczny od 0 do średnicy, posuwy > 0.");
}

Machining3DSettings machining3D(const Project& project, std::int64_t model) {
    Machining3DSettings s;
    const std::string start = prefix(model);
    for (xmlNode* node = project.root()->children; node; node = node->next) {
        if (node->type != XML_COMMENT_NODE) continue;
        const std::string_view text = commentText(node);
        if (!text.starts_with(start)) continue;
        const auto f = Model3DMarker::fields(text.substr(Model3DMarker::machining.size()));
        readFlag(f, "rough", s.roughing);
        readInteger(f, "rT", s.roughTool);
        readNumber(f, "rD", s.roughDiameter);
        readFlag(f, "rBall", s.roughBall);
        readNumber(f, "down", s.stepDown);
        readNumber(f, "rOver", s.roughStepOver);
        readNumber(f, "allow", s.allowance);
        readNumber(f, "rF", s.roughFeed);
        readNumber(f, "rPl", s.roughPlunge);
        readNumber(f, "rS", s.roughSpindle);
        readNumber(f, "ramp", s.rampAngle);
        readFlag(f, "finish", s.finishing);
        readInteger(f, "fT", s.finishTool);
        readNumber(f, "fD", s.finishDiameter);
        readFlag(f, "fBall", s.finishBall);
        readNumber(f, "fOver", s.finishStepOver);
        if (const auto dir = f.find("dir"); dir != f.end() && (dir->second == "X" || dir->second == "Y" || dir->second == "XY"))
            s.direction = dir->second;
        readNumber(f, "fF", s.finishFeed);
        readNumber(f, "fPl", s.finishPlunge);
        readNumber(f, "fS", s.finishSpindle);
        readNumber(f, "clear", s.clearance);
        readFlag(f, "inside", s.stayInside);
        readFlag(f, "rest", s.rest);
        readInteger(f, "xT", s.restTool);
        readNumber(f, "xD", s.restDiameter);
        readFlag(f, "xBall", s.restBall);
        readNumber(f, "xOver", s.restStepOver);
        readNumber(f, "xDown", s.restStepDown);
        readNumber(f, "xThr", s.restThreshold);
        readNumber(f, "xF", s.restFeed);
        readNumber(f, "xPl", s.restPlunge);
        readNumber(f, "xS", s.restSpindle);
        break;
    }
    return s;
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
    xmlNode* comment = xmlNewDocComment(project.xml(), reinterpret_cast<const xmlChar*>(text.c_str()));
    QV_ASSERT(comment);
    for (xmlNode* node : old) project.detach(node);
    xmlAddChild(project.root(), comment);
    project.setChanged(true);
}

}  // namespace qv
