// The named values offered for enumerated CamBam operation parameters, with their Polish labels.
#include "document/ParameterChoices.h"

#include <map>

#include "document/TextList.h"

namespace qv {

namespace {

using Choices = std::vector<std::pair<std::string, std::string>>;

// Both statics are built on the first call and live until the program ends, so the returned
// reference stays valid. The transparent comparator std::less<> lets find() take a string_view
// without first building a std::string.
const std::map<std::string, Choices, std::less<>>& choiceTable() {
    // Stands before the table because the table's initialiser copies it: each parameter that names
    // it gets its own list.
    static const Choices yesNo = {{"True", "Tak"}, {"False", "Nie"}};
    // The map sorts the parameter names, but each inner vector keeps its written order, which is
    // the order offered. A parameter name entered twice would keep only one of its lists, with no
    // error. Labels belong to their parameter: "None" reads "Brak (pionowo)" under LeadInType but
    // "Brak" under OptimisationMode.
    static const std::map<std::string, Choices, std::less<>> table = {
        {"TabsOnOff", {{"1", "Tak — mostki włączone"}, {"0", "Nie — bez mostków"}}},
        {"CornerOvercut", {{"False", "Nie (zaokrąglone)"}, {"True", "Tak (dogbone)"}}},
        {"FinishStepoverAtTargetDepth", {{"True", "Tylko na dnie"}, {"False", "Na każdym poziomie"}}},
        {"LeadInType", {{"None", "Brak (pionowo)"}, {"Spiral", "Rampa / spirala"}, {"Tangent", "Styczne (łuk)"}}},
        {"InsideOutside", {{"Inside", "Wewnątrz"}, {"Outside", "Na zewnątrz"}}},
        {"MillingDirection",
         {{"Conventional", "Przeciwbieżnie"}, {"Climb", "Współbieżnie"}, {"Mixed", "Mieszany"}}},
        {"CutOrdering", {{"DepthFirst", "Konturami w głąb"}, {"LevelFirst", "Poziomami"}}},
        {"ToolProfile",
         {{"EndMill", "Frez płaski"},
          {"VCutter", "Frez V"},
          {"BallNose", "Frez kulisty"},
          {"BullNose", "Frez zaokrąglony"},
          {"Drill", "Wiertło"},
          {"Unspecified", "Nieokreślony"},
          {"Lathe", "Nóż tokarski"}}},
        {"SpindleDirection", {{"CW", "Prawe · CW"}, {"CCW", "Lewe · CCW"}, {"Off", "Wyłączone"}}},
        {"VelocityMode",
         {{"Undefined", "Nieokreślony"}, {"ExactStop", "Dokładne zatrzymanie"}, {"ConstantVelocity", "Stała prędkość"}}},
        {"RoughingFinishing", {{"Roughing", "Zgrubnie"}, {"Finishing", "Wykańczająco"}}},
        {"DrillingMethod",
         {{"SpiralMill_CW", "Frezowanie spiralne CW"},
          {"SpiralMill_CCW", "Frezowanie spiralne CCW"},
          {"CannedCycle", "Cykl wiercenia"}}},
        {"RegionFillStyle",
         {{"InsideOutsideOffsets", "Odsunięcia konturów"},
          {"HorizontalHatch", "Wiersze poziome"},
          {"VerticalHatch", "Wiersze pionowe"}}},
        {"CollisionDetection", yesNo},
        {"DrillLeadOut", yesNo},
        {"SpiralFlatBase", yesNo},
        {"OptimisationMode",
         {{"Experimental", "Eksperymentalny"}, {"New", "Nowy"}, {"Legacy", "Poprzedni"}, {"None", "Brak"}}},
    };
    return table;
}

}  // namespace

// Only the last piece of the path decides, and its letter case must match: "HoldingTabs/Width"
// looks up "Width", which has no entry, so the result is an empty list rather than an error. The
// caller gets a copy and may change it without touching the shared table.
std::vector<std::pair<std::string, std::string>> polishChoices(std::string_view key) {
    const std::string_view name = lastNonEmptyPiece(key, '/');
    const auto& table = choiceTable();
    const auto found = table.find(name);
    return found == table.end() ? Choices() : found->second;
}

}  // namespace qv
