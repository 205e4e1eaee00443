// The slot-together forms without their window: what the pair, tree and comb forms show, how their
// answers are read, and the edit that places the pieces with their profile, stock and record.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generators/GeneratorRecord.h"
#include "generators/GeneratorRuns.h"
#include "generators/SlotTogether.h"
#include "tools/ToolLibrary.h"

namespace qv {

class Project;

inline constexpr std::string_view treeRefusedMessage = "Choinka: wysokość, szerokość, pień > 0, piętra od 1 do 12.";
inline constexpr std::string_view combCountMessage = "Grzebień: od 1 do 12 luzów.";

// The three common texts (thickness, clearance, tool): the record's when it holds all three, else the
// stored array when it has exactly three, else the stock thickness (mm, as a drawing number), "0,15", "3".
std::array<std::string, 3> slotDefaults(const GeneratorRecord* record,
                                        const std::optional<std::vector<std::string>>& stored,
                                        double stockThickness);

// The first three answers as numbers (thickness, clearance, tool; "," accepted), with flare and extra
// depth 0.5 and through 0.3. Throws the first number's error; the values are not validated here.
SlotSettings readSlotCommon(const std::vector<std::string>& answers);

// The forms, as title, message and fields (kind and title name the record and the undo step).
GeneratorForm slotPairForm(const SlotTogether::Ring& ring, const std::array<std::string, 3>& common,
                           const GeneratorRecord* record);
GeneratorForm slotTreeForm(const std::array<std::string, 3>& common, const std::vector<std::string>& treeValues);
GeneratorForm slotCombForm(const std::array<std::string, 3>& common, const GeneratorRecord* record);

// The tree's record keys, in field order after the common three.
inline constexpr std::array<std::string_view, 5> treeKeys = {"height", "width", "tiers", "trunkWidth", "trunkHeight"};

// The five tree texts: the record's (each key or its default), else the stored array when it has exactly
// five, else "300", "200", "3", "30", "25".
std::vector<std::string> slotTreeValues(const GeneratorRecord* record,
                                        const std::optional<std::vector<std::string>>& stored);

struct TreeSize {
    double height = 0, width = 0;
    int tiers = 0;
    double trunkWidth = 0, trunkHeight = 0;
};
// Answers 4 to 8 of the tree form as numbers; the tiers must be whole and within 1 … 12, else
// treeRefusedMessage. Throws CAMError.
TreeSize readTreeSize(const std::vector<std::string>& answers);

// The comb's clearances from the answers "from" (2nd), "step" (4th) and "count" (5th): from + step·i.
// The count must be whole within 1 … 12 and the step above 0, else combCountMessage. Throws CAMError.
std::vector<double> readCombClearances(const std::vector<std::string>& answers);

// The edit of a slot-together run: a rebuild clears the record's part and starts at its old corner (kept
// clear of other objects); then the stock thickness, the pieces with their profile from `at`, and the
// record with the profile tagged. Returns the new shape ids. Throws CAMError.
std::vector<std::string> placeSlotPieces(Project& project, const std::string& kind, const std::string& title,
                                         const std::optional<GeneratorRecord>& record,
                                         std::map<std::string, std::string> params, const SlotSettings& s,
                                         const std::vector<SlotTogether::Piece>& pieces, V at, double gap,
                                         const std::string& opName, const ToolSnapshot& tools);

}  // namespace qv
