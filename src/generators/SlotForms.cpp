// The slot-together forms: their fields, the reading of their answers and the edit that places the pieces.
#include "generators/SlotForms.h"

#include "document/DrawingNumber.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "platform/CAMError.h"
#include "threed/StockSetup.h"

namespace qv {

namespace {

// Carries a slot-together run from suggested texts to placed pieces. Earlier records, stored
// answers or defaults supply the field texts, the form builders lay them out, and the readers turn
// the answers back into numbers by position alone, so the order of fields in a form and the
// indexes in its reader must change together. The pair and tree forms open with thickness,
// clearance and tool; the comb keeps its smallest clearance in that second place. placeSlotPieces
// then makes the edit, and the project is the only state it changes.
std::string param(const GeneratorRecord* record, const std::string& key, const std::string& fallback) {
    if (!record) return fallback;
    const auto found = record->params.find(key);
    return found != record->params.end() ? found->second : fallback;
}

}  // namespace

std::array<std::string, 3> slotDefaults(const GeneratorRecord* record,
                                        const std::optional<std::vector<std::string>>& stored,
                                        double stockThickness) {
    if (record) {
        const auto& p = record->params;
        // All three keys or none: a record holding only some of them is passed over whole, so the
        // texts of different sources are never mixed.
        if (p.contains("thickness") && p.contains("clearance") && p.contains("tool"))
            return {p.at("thickness"), p.at("clearance"), p.at("tool")};
    }
    if (stored && stored->size() == 3) return {(*stored)[0], (*stored)[1], (*stored)[2]};
    // All the decimals of the stored thickness: a rounded text would become the stock's new thickness.
    return {drawingNumber(stockThickness, allDecimals), "0,15", "3"};
}

SlotSettings readSlotCommon(const std::vector<std::string>& answers) {
    // These stand in for answers that are absent: an empty list gives 4, 0.15 and 3. Answers past
    // the third are ignored, which lets the longer forms pass their whole list.
    double values[3] = {4, 0.15, 3};
    for (size_t i = 0; i < 3 && i < answers.size(); ++i) values[i] = finiteNumber(answers[i]);
    SlotSettings s;
    s.thickness = values[0];
    s.clearance = values[1];
    s.tool = values[2];
    s.flare = 0.5;
    // crossPair runs each slot this far past the middle of the shape, and pieceSettings adds
    // through to the thickness for the cutting depth.
    s.extraDepth = 0.5;
    s.through = 0.3;
    return s;
}

// The axis falls back to the middle of the bounding box, the same choice crossPair makes without
// an axis: a shape from x = 10 to 70 suggests 40.
GeneratorForm slotPairForm(const SlotTogether::Ring& ring, const std::array<std::string, 3>& common,
                           const GeneratorRecord* record) {
    const SlotTogether::Box box = SlotTogether::bounds(ring);
    return {"slot.cross",
            "Składanka z konturu",
            "Kształt " + drawingNumber(box.hi.x - box.lo.x) + " × " + drawingNumber(box.hi.y - box.lo.y) +
                " mm. Wpust na pionowej osi: część A od góry, część B od dołu.",
            {{"Grubość materiału [mm]", common[0]},
             {"Luz wpustu [mm]", common[1]},
             {"Średnica frezu [mm]", common[2]},
             {"Oś wpustu X [mm]", param(record, "axis", drawingNumber((box.lo.x + box.hi.x) / 2))}}};
}

// Needs five tree texts, as slotTreeValues returns; at() throws on a shorter list.
GeneratorForm slotTreeForm(const std::array<std::string, 3>& common, const std::vector<std::string>& treeValues) {
    return {"slot.tree",
            "Choinka składana",
            "Dwie identyczne choinki z wpustami na krzyż. Wysokość i szerokość całej choinki.",
            {{"Grubość materiału [mm]", common[0]},
             {"Luz wpustu [mm]", common[1]},
             {"Średnica frezu [mm]", common[2]},
             {"Wysokość [mm]", treeValues.at(0)},
             {"Szerokość [mm]", treeValues.at(1)},
             {"Liczba pięter", treeValues.at(2)},
             {"Szerokość pnia [mm]", treeValues.at(3)},
             {"Wysokość pnia [mm]", treeValues.at(4)}}};
}

// The second field shows the record's "from" instead of common[1], so readSlotCommon takes the
// smallest clearance as the clearance of the run.
GeneratorForm slotCombForm(const std::array<std::string, 3>& common, const GeneratorRecord* record) {
    return {"slot.comb",
            "Grzebień testowy",
            "Pasek z wpustami o rosnącym luzie, od lewej (ścięty róg) do prawej. Wsuń w każdy wpust kawałek tej samej "
            "płyty i wybierz luz, który trzyma bez wbijania młotkiem.",
            {{"Grubość materiału [mm]", common[0]},
             {"Najmniejszy luz [mm]", param(record, "from", "0")},
             {"Średnica frezu [mm]", common[2]},
             {"Krok luzu [mm]", param(record, "step", "0,1")},
             {"Liczba wpustów", param(record, "count", "5")}}};
}

std::vector<std::string> slotTreeValues(const GeneratorRecord* record,
                                        const std::optional<std::vector<std::string>>& stored) {
    static const std::array<std::string, 5> defaults = {"300", "200", "3", "30", "25"};
    std::vector<std::string> values;
    for (size_t i = 0; i < defaults.size(); ++i) {
        // With a record present the stored array is not consulted: a key the record lacks gets its
        // default.
        if (record) values.push_back(param(record, std::string(treeKeys[i]), defaults[i]));
        else if (stored && stored->size() == defaults.size()) values.push_back((*stored)[i]);
        else values.push_back(defaults[i]);
    }
    return values;
}

TreeSize readTreeSize(const std::vector<std::string>& answers) {
    double v[5];
    // Skips the three common answers; a list shorter than eight makes at() throw.
    for (size_t i = 0; i < 5; ++i) v[i] = finiteNumber(answers.at(3 + i));
    // Checked before the cast to int, which would be undefined for a value outside its range. The
    // four sizes are left to treeOutline.
    if (!isWhole(v[2]) || v[2] < 1 || v[2] > 12) throw CAMError(std::string(treeRefusedMessage));
    return {v[0], v[1], static_cast<int>(v[2]), v[3], v[4]};
}

std::vector<double> readCombClearances(const std::vector<std::string>& answers) {
    double v[5];
    // Thickness and tool are converted too, though only positions 1, 3 and 4 are used, so an
    // unreadable number in any of the five fields stops the run.
    for (size_t i = 0; i < 5; ++i) v[i] = finiteNumber(answers.at(i));
    const double from = v[1], step = v[3], count = v[4];
    if (!isWhole(count) || count < 1 || count > 12 || !(step > 0)) throw CAMError(std::string(combCountMessage));
    std::vector<double> clearances;
    // Multiplying instead of adding up keeps rounding errors from piling up: from 0, step 0.1 and
    // count 5 give 0, 0.1, 0.2, 0.3 and 0.4.
    for (int i = 0; i < static_cast<int>(count); ++i) clearances.push_back(from + step * i);
    return clearances;
}

std::vector<std::string> placeSlotPieces(Project& project, const std::string& kind, const std::string& title,
                                         const std::optional<GeneratorRecord>& record,
                                         std::map<std::string, std::string> params, const SlotSettings& s,
                                         const std::vector<SlotTogether::Piece>& pieces, V at, double gap,
                                         const std::string& opName, const ToolSnapshot& tools) {
    if (record) {
        // The old corner is asked for before the clear, while the shapes of the previous run are
        // still there. Without one the caller's point stays in force.
        const std::optional<V> origin = generatedOrigin(project, *record);
        clearGenerated(project, *record);
        if (origin) at = V(origin->x, origin->y);
    }
    // Only the thickness is new; the project's present margin is handed back unchanged.
    setStock(project, s.thickness, stockMargin(project));
    const SlotPieces placed = addSlotPieces(project, pieces, at, gap, s, opName, tools);
    // Only a rebuild is moved clear of other objects; a first run stays at the point the caller
    // chose.
    if (record) keepClearOfOthers(project, placed.ids);
    recordRun(project, record, kind, title, std::move(params), placed.ids, {placed.op});
    return placed.ids;
}

}  // namespace qv
