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

}  // namespace

std::vector<ToolConflict> conflicts(const std::vector<NCProgram>& programs) {
    std::map<int, std::set<double>> diameters;
    for (const auto& p : programs)
        if (p.toolNumber && p.toolDiameter) diameters[*p.toolNumber].insert(cutterIdentity(*p.toolDiameter));
    std::vector<ToolConflict> result;
    for (const auto& [number, set] : diameters)
        if (set.size() >= 2) result.push_back(ToolConflict{number, std::vector<double>(set.begin(), set.end())});
    return result;
}

NCProgram combine(const std::vector<NCProgram>& programs, bool manualChanges) {
    if (programs.empty()) throw CAMError("Brak operacji do połączenia.");
    if (!conflicts(programs).empty() && !manualChanges)
        throw CAMError(std::string(toolClashMessage));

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
        // Tool 0 writes no tool change, so after another tool the machine goes on with that one.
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
            pause = "(RECZNA ZMIANA: T" + number + ", frez D" + ncNumber(*p.toolDiameter) +
                    " mm)\n(Zaloz wymagany frez i ustaw zero Z; bez automatycznego M6)\nT" + number + "\nM0\n";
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
