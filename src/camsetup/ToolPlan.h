// Tool numbers used with different cutters, and the joining of several programs into one.
#pragma once

#include <string_view>
#include <vector>

#include "cam/NCProgram.h"

namespace qv {

// A tool number that the programs use with cutters of different diameter.
struct ToolConflict {
    int number = 0;
    std::vector<double> diameters;  // mm, distinct after rounding to 1e-6 mm, ascending, at least two

    friend bool operator==(const ToolConflict&, const ToolConflict&) = default;
};

namespace ToolPlan {

// The refusal of joining programs that give one tool number cutters of different diameters.
inline constexpr std::string_view toolClashMessage =
    "Te same numery narzędzi mają różne średnice. Wymagana świadoma obsługa ręcznej zmiany frezu albo korekta "
    "numerów.";

// Most moves a joined program may hold.
inline constexpr size_t kMaxMoves = 2'000'000;
// The refusal of more than kMaxMoves moves: the limit and what brings the work under it.
inline constexpr std::string_view projectMoveLimitMessage =
    "Cały projekt przekracza limit 2 000 000 ruchów wszystkich operacji razem. Eksportuj operacje w kilku "
    "częściach (wyłącz część z nich) albo zmniejsz liczbę ruchów: większy frez, większy krok boczny albo przyrost "
    "głębokości.";

// A diameter (mm) as the cutter it names: diameters that agree to the millionth of a millimetre are one
// cutter.
double cutterIdentity(double diameter);

// The conflicting tool numbers, ascending; programs without a tool number or diameter take no part.
std::vector<ToolConflict> conflicts(const std::vector<NCProgram>& programs);

// Joins the programs in order into one program without tool data. Repeated tool changes and the spindle
// and coolant stops inside a run of one tool are left out; with manualChanges every own tool change
// becomes an M0 pause naming the required cutter; without it a program for tool 0 after one for another
// tool gets a comment saying that the previous cutter goes on. Throws CAMError for no programs, conflicting tools
// without manualChanges, and more than kMaxMoves moves.
NCProgram combine(const std::vector<NCProgram>& programs, bool manualChanges = false);

}  // namespace ToolPlan

}  // namespace qv
