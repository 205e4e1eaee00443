// Tool numbers used with different cutters, and the joining of several programs into one.
#include "camsetup/ToolPlan.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "document/NcNumber.h"
#include "platform/CAMError.h"
#include "platform/LargeBuffer.h"

namespace qv::ToolPlan {

double cutterIdentity(double diameter) { return std::round(diameter * 1'000'000) / 1'000'000; }

namespace {

int toolOf(const NCProgram& p) { return p.toolNumber.value_or(0); }

// The cutter with its diameter and angle as cutterIdentity gives them: cutters that are equal are one.
ToolCutter identity(ToolCutter cutter) {
    cutter.diameter = cutterIdentity(cutter.diameter);
    if (cutter.angle) cutter.angle = cutterIdentity(*cutter.angle);
    return cutter;
}

// The comment that opens a pause, naming the program's cutter in ASCII as every G-code comment: "frez D3
// mm" where the diameter tells it apart, else with its shape ("frez kulisty D3 mm", "frez V 60 st. D6 mm",
// "wiertlo D3 mm").
std::string pauseComment(const NCProgram& p, bool shape) {
    const std::string t = std::to_string(*p.toolNumber), d = ncNumber(*p.toolDiameter);
    const std::string profile = shape ? p.toolProfile.value_or("") : std::string();
    if (profile == "EndMill") return "(RECZNA ZMIANA: T" + t + ", frez plaski D" + d + " mm)";
    if (profile == "BallNose") return "(RECZNA ZMIANA: T" + t + ", frez kulisty D" + d + " mm)";
    if (profile == "Drill") return "(RECZNA ZMIANA: T" + t + ", wiertlo D" + d + " mm)";
    if (profile == "VCutter" && p.vAngle)
        return "(RECZNA ZMIANA: T" + t + ", frez V " + ncNumber(*p.vAngle) + " st. D" + d + " mm)";
    if (profile == "VCutter") return "(RECZNA ZMIANA: T" + t + ", frez V D" + d + " mm)";
    return "(RECZNA ZMIANA: T" + t + ", frez D" + d + " mm)";
}

}  // namespace

std::optional<ToolCutter> cutterOf(const NCProgram& program) {
    if (!program.toolNumber) return std::nullopt;
    return callOf(program).cutter;
}

bool oneCutter(const ToolCutter& a, const ToolCutter& b) {
    if (cutterIdentity(a.diameter) != cutterIdentity(b.diameter)) return false;
    if (a.profile.empty() || b.profile.empty()) return true;
    if (a.profile != b.profile) return false;
    return a.profile != "VCutter" || !a.angle || !b.angle || cutterIdentity(*a.angle) == cutterIdentity(*b.angle);
}

ToolCall callOf(const NCProgram& program) {
    ToolCall call{program.toolNumber.value_or(0), std::nullopt};
    if (program.toolDiameter) {
        const std::string profile = program.toolProfile.value_or("");
        call.cutter = ToolCutter{*program.toolDiameter, profile, profile == "VCutter" ? program.vAngle : std::nullopt};
    }
    return call;
}

std::vector<size_t> keptCutterMismatches(const std::vector<ToolCall>& calls) {
    std::vector<size_t> found;
    for (size_t i = 1; i < calls.size(); ++i)
        if (calls[i].number == 0 && calls[i].cutter && calls[i - 1].cutter && !oneCutter(*calls[i - 1].cutter, *calls[i].cutter))
            found.push_back(i);
    return found;
}

std::optional<ToolConflict> cutterConflict(const std::vector<ToolCutter>& cutters) {
    // The distinct cutters, in the order they are first called.
    std::vector<ToolCutter> of;
    for (const ToolCutter& cutter : cutters)
        if (std::find(of.begin(), of.end(), identity(cutter)) == of.end()) of.push_back(identity(cutter));
    std::set<double> diameters;
    bool shapes = false;  // two cutters of one diameter that are not one
    for (const ToolCutter& a : of) {
        diameters.insert(a.diameter);
        for (const ToolCutter& b : of) shapes = shapes || (a.diameter == b.diameter && !oneCutter(a, b));
    }
    if (diameters.size() < 2 && !shapes) return std::nullopt;
    ToolConflict conflict{0, std::vector<double>(diameters.begin(), diameters.end())};
    if (shapes) {
        std::stable_sort(of.begin(), of.end(),
                         [](const ToolCutter& a, const ToolCutter& b) { return a.diameter < b.diameter; });
        conflict.cutters = std::move(of);
    }
    return conflict;
}

std::vector<ToolConflict> conflicts(const std::vector<NCProgram>& programs) {
    // The cutters of each number, in the order the programs call them.
    std::map<int, std::vector<ToolCutter>> cutters;
    for (const auto& p : programs)
        if (const std::optional<ToolCutter> cutter = cutterOf(p)) cutters[*p.toolNumber].push_back(*cutter);
    std::vector<ToolConflict> result;
    for (const auto& [number, of] : cutters)
        if (std::optional<ToolConflict> conflict = cutterConflict(of)) {
            conflict->number = number;
            result.push_back(std::move(*conflict));
        }
    return result;
}

NCProgram combine(const std::vector<NCProgram>& programs, bool manualChanges, const std::vector<ToolConflict>& outside) {
    if (programs.empty()) throw CAMError("Brak operacji do połączenia.");
    const std::vector<ToolConflict> found = conflicts(programs);
    if (!found.empty() && !manualChanges) {
        const bool sizes =
            std::any_of(found.begin(), found.end(), [](const ToolConflict& c) { return c.diameters.size() > 1; });
        throw CAMError(std::string(sizes ? toolClashMessage : toolShapeClashMessage));
    }
    std::vector<ToolCall> calls;
    for (const NCProgram& p : programs) calls.push_back(callOf(p));
    const std::vector<size_t> kept = keptCutterMismatches(calls);
    if (!kept.empty() && !manualChanges) throw CAMError(std::string(keptCutterMessage));
    // The numbers whose cutters the diameter alone does not tell apart: their pauses name the shape too.
    std::set<int> shapes;
    for (const std::vector<ToolConflict>* list : {&found, &outside})
        for (const ToolConflict& conflict : *list)
            if (!conflict.cutters.empty()) shapes.insert(conflict.number);
    // So does tool 0 where it follows another cutter of its diameter.
    for (const size_t i : kept)
        if (cutterIdentity(calls[i].cutter->diameter) == cutterIdentity(calls[i - 1].cutter->diameter)) shapes.insert(0);

    size_t totalMoves = 0, totalText = 0;
    for (const auto& p : programs) {
        if (totalMoves + p.moves.size() > kMaxMoves)
            throw CAMError(std::string(projectMoveLimitMessage));
        totalMoves += p.moves.size();
        totalText += p.text.size() + 64;
    }

    NCProgram out;
    reserveLarge(out.moves, totalMoves);
    std::string& text = out.text;
    reserveLarge(text, totalText + 8);
    const size_t n = programs.size();
    for (size_t i = 0; i < n; ++i) {
        const NCProgram& p = programs[i];
        text += "(OPERACJA " + std::to_string(i + 1) + " / " + std::to_string(n) + ")\n";
        // Tool 0 writes no tool change, so after another tool the machine goes on with that one (the same
        // cutter: another one is refused above).
        if (!manualChanges && i > 0 && toolOf(p) == 0 && toolOf(programs[i - 1]) != 0)
            text += "(UWAGA: T0 bez zmiany narzedzia - dalej pracuje frez T" + std::to_string(toolOf(programs[i - 1])) +
                    " z poprzedniej operacji)\n";
        const bool keepStops = manualChanges || i + 1 == n || toolOf(programs[i + 1]) != toolOf(p);
        const bool dropChanges = !manualChanges && i > 0 && toolOf(programs[i - 1]) == toolOf(p);
        const bool manualChange = manualChanges && p.toolNumber && p.toolDiameter;
        std::string ownChange, pause;
        if (manualChange) {
            const std::string number = std::to_string(*p.toolNumber);
            ownChange = "T" + number + " M6";
            pause = pauseComment(p, shapes.contains(*p.toolNumber)) +
                    "\n(Zaloz wymagany frez i ustaw zero Z; bez automatycznego M6)\nT" + number + "\nM0\n";
        }

        const std::string_view all = p.text;
        for (size_t start = 0; start <= all.size();) {
            size_t end = all.find('\n', start);
            if (end == std::string_view::npos) end = all.size();
            const std::string_view line = all.substr(start, end - start);
            start = end + 1;
            if (line == "M30") continue;
            if (!keepStops && (line == "M5" || line == "M9")) continue;
            if (dropChanges && line.starts_with("T") && line.ends_with(" M6")) continue;
            if (manualChange && (line == ownChange || (*p.toolNumber == 0 && line.starts_with("S")))) {
                text += pause;
                if (*p.toolNumber != 0) continue;
            }
            text += line;
            text += '\n';
        }
        out.moves.insert(out.moves.end(), p.moves.begin(), p.moves.end());
    }
    text += "M30\n";
    return out;
}

}  // namespace qv::ToolPlan
