// Self-test suite of the piece order: a part replicated with its pocket and profiles is cut one piece
// after another by every operation, level-first cutting included.
#include "generators/selftest/PieceOrderSelfTest.h"

#include <cmath>
#include <string>
#include <vector>

#include "cam/CAMSettings.h"
#include "cam/CreateOperation.h"
#include "cam/Mach3.h"
#include "platform/selftest/SelfTestChecks.h"
#include "document/Project.h"
#include "platform/CAMError.h"
#include "document/Xml.h"
#include "generators/Replicate.h"
#include "tools/selftest/SampleTools.h"

namespace qv {

namespace {

// The piece cells that the cutting below z −0.5 visits, repeats in a row collapsed. Pieces are 60 × 40
// with a 10 mm gap: 70 mm apart in x, 50 mm in y; each cell starts 5 mm left of and below its piece.
std::vector<long long> runs(const Project& project, const Operation& operation) {
    std::vector<long long> cells;
    for (const Move& move : Mach3::generate(project, operation, sampleRun()).moves) {
        if (move.rapid || !(move.p.z < -0.5)) continue;
        const long long cell = static_cast<long long>(std::floor((move.p.y + 5) / 50)) * 100 +
                               static_cast<long long>(std::floor((move.p.x + 5) / 70));
        if (cells.empty() || cells.back() != cell) cells.push_back(cell);
    }
    return cells;
}

std::string listText(const std::vector<long long>& values) {
    std::string text = "[";
    for (size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + std::to_string(values[i]);
    return text + "]";
}

bool threeDistinct(const std::vector<long long>& r) {
    return r.size() == 3 && r[0] != r[1] && r[0] != r[2] && r[1] != r[2];
}

}  // namespace

std::int64_t runPieceOrderTests() {
    SuiteChecks checks("Kolejność sztuk", "Kolejność sztuk: ");

    CAMSettings settings;
    settings.depth = -6;
    settings.increment = 2;
    settings.diameter = 3;
    settings.tool = 1;

    Project project = Project::blank();
    const std::string outline = project.addRect(V(0, 0), 60, 40);
    const std::string window = project.addRect(V(10, 10), 20, 20);
    const std::string hole = project.addCircle(V(45, 20), 10);
    const xmlNode* pocket = createOperation(project, "pocket", {window}, settings, false, sampleTools()).node();
    const xmlNode* profile = createOperation(project, "profile", {outline}, settings, false, sampleTools()).node();
    const Operation levels = createOperation(project, "profile", {hole, outline}, settings, false, sampleTools());
    xmlNode* ordering = ensure(levels.node(), "CutOrdering");
    setAttr(ordering, "state", "Value");
    setText(ordering, "LevelFirst");
    const xmlNode* levelFirst = levels.node();
    replicate(project, {outline, window, hole}, 3, std::nullopt, 0, 10, false, false);

    bool everyHasThree = true;
    for (const Operation& operation : project.operations()) everyHasThree = everyHasThree && operation.refs().size() >= 3;
    checks.check(everyHasThree, "3 pieces in each operation");

    const auto operationOf = [&](const xmlNode* node) {
        for (const Operation& operation : project.operations())
            if (operation.node() == node) return operation;
        throw CAMError("Kolejność sztuk: brak operacji");
    };
    const std::vector<std::pair<const xmlNode*, std::string>> cases = {
        {pocket, "kieszeń"}, {profile, "obrys"}, {levelFirst, "otwór + obrys (LevelFirst)"}};
    for (const auto& [node, title] : cases) {
        const std::vector<long long> r = runs(project, operationOf(node));
        checks.check(threeDistinct(r), title + ": cała sztuka, potem następna (" + listText(r) + ")");
    }
    return checks.passed();
}

}  // namespace qv
