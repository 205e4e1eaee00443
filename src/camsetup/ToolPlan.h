// Tool numbers used with different cutters, and the joining of several programs into one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cam/NCProgram.h"

namespace qv {

// The cutter a program calls under its number: its diameter and, where the program names them, its shape
// and a V cutter's included angle.
struct ToolCutter {
    double diameter = 0;               // mm
    std::string profile = {};          // "EndMill", "BallNose", "VCutter" or "Drill"; empty: not named
    std::optional<double> angle = {};  // degrees, V cutters only; none: not named

    friend bool operator==(const ToolCutter&, const ToolCutter&) = default;
};

// A tool number that the programs use with two cutters.
struct ToolConflict {
    int number = 0;
    // mm, distinct after rounding to 1e-6 mm, ascending; one when the cutters differ only in shape or angle.
    std::vector<double> diameters;
    // Where two of the number's cutters share a diameter (the diameters do not tell them apart): every
    // distinct cutter of the number, diameters and angles rounded as cutterIdentity rounds, ascending by
    // diameter and otherwise in the order the programs first call them. Empty where the diameters tell the
    // cutters apart.
    std::vector<ToolCutter> cutters = {};

    friend bool operator==(const ToolConflict&, const ToolConflict&) = default;
};

namespace ToolPlan {

// The refusal of joining programs that give one tool number cutters of different diameters.
inline constexpr std::string_view toolClashMessage =
    "Te same numery narzędzi mają różne średnice. Wymagana świadoma obsługa ręcznej zmiany frezu albo korekta "
    "numerów.";

// The refusal of joining programs that give one tool number cutters of one diameter and two shapes or V
// angles.
inline constexpr std::string_view toolShapeClashMessage =
    "Ten sam numer narzędzia oznacza frezy różnego kształtu albo kąta — maszyna ma pod nim jeden frez. Popraw "
    "numery narzędzi.";

// The refusal of joining with automatic tool changes a program for tool 0 after a program of another cutter:
// tool 0 changes no tool, so the program would be cut by that cutter.
inline constexpr std::string_view keptCutterMessage =
    "Program dla T0 nie zmienia narzędzia, a jest policzony dla innego frezu niż poprzedni program. Nadaj jego "
    "frezowi własny numer narzędzia.";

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

// The cutter the program calls: its diameter, its profile and, for a V cutter, its angle; none without a
// tool number or a diameter.
std::optional<ToolCutter> cutterOf(const NCProgram& program);

// Whether two cutters are one: diameters that agree to the millionth, and, where both name theirs, one
// shape and, for V cutters, one angle (to the millionth of a degree).
bool oneCutter(const ToolCutter& a, const ToolCutter& b);

// One program's call of its cutter, as the programs joined into one file call them in turn: its tool number
// (0 when the program names none) and the cutter it is computed for (none without a diameter).
struct ToolCall {
    std::int64_t number = 0;
    std::optional<ToolCutter> cutter;
};

// The call of a program: its tool number (0 when absent) and its diameter, profile and V angle.
ToolCall callOf(const NCProgram& program);

// Tool 0 changes no tool: a program for it is cut by the cutter the program before it left in the spindle.
// The indices of the calls of tool 0 that follow a call of another cutter (not oneCutter). The first call
// cuts with the cutter put in by hand; a call without a cutter takes no part.
std::vector<size_t> keptCutterMismatches(const std::vector<ToolCall>& calls);

// The conflict of one tool number called with the cutters, in the order they are called (its number left
// 0): none when every two of them are one (oneCutter).
std::optional<ToolConflict> cutterConflict(const std::vector<ToolCutter>& cutters);

// The tool numbers, ascending, that two of the programs call with cutters that are not one (oneCutter);
// programs without a tool number or diameter take no part.
std::vector<ToolConflict> conflicts(const std::vector<NCProgram>& programs);

// Joins the programs in order into one program without tool data. Repeated tool changes and the spindle
// and coolant stops inside a run of one tool are left out; with manualChanges every own tool change
// becomes an M0 pause naming the required cutter (its diameter, and its shape and a V cutter's angle where
// the number's conflict lists its cutters); without it a program for tool 0 after one for another
// tool gets a comment saying that the previous cutter goes on. Throws CAMError for no programs, conflicting tools
// without manualChanges (toolClashMessage where a number has two diameters, else toolShapeClashMessage), a
// program for tool 0 after one of another cutter without manualChanges (keptCutterMessage; with them its pause
// asks for its own cutter, naming its shape where the two cutters share a diameter), and more than kMaxMoves
// moves. `outside`: conflicts of the programs with programs of the project that are
// not joined here (a window's question names them); a number whose conflict there lists its cutters has its
// pauses name the shape too.
NCProgram combine(const std::vector<NCProgram>& programs, bool manualChanges = false,
                  const std::vector<ToolConflict>& outside = {});

}  // namespace ToolPlan

}  // namespace qv
