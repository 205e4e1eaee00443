// The labels under which a DXF import names what it left out, by kind of entity and reason, and how its
// report groups them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::dxfimport {

// An entity with a number that does not read.
inline std::string unreadNumberLabel(std::string_view type) { return std::string(type) + " z nieprawidłową liczbą"; }
// The record the end of a cut-off file broke.
inline std::string cutOffLabel(std::string_view type) { return std::string(type) + " urwany na końcu pliku"; }
// An entity that reaches past the drawing range.
inline std::string outOfRangeLabel(std::string_view type) { return std::string(type) + " poza zakresem"; }
// An entity whose points are all one point in the document.
inline std::string sizelessLabel(std::string_view type) { return std::string(type) + " bez rozmiaru"; }
// An entity that does not lie in a plane parallel to the drawing.
inline std::string offPlaneLabel(std::string_view type) { return std::string(type) + " poza płaszczyzną rysunku"; }
// An entity whose count code (an LWPOLYLINE's 90, a SPLINE's 72, 73 and 74, or its weights against its
// control points) disagrees with the data it holds.
inline std::string countMismatchLabel(std::string_view type, std::int64_t code) {
    return std::string(type) + " z kodem " + std::to_string(code) + " niezgodnym z danymi";
}
inline constexpr std::string_view undefinedBlockLabel = "INSERT bez bloku";
inline constexpr std::string_view flatInsertLabel = "INSERT ze skalą 0";
inline constexpr std::string_view damagedBlockLabel = "INSERT uszkodzonego bloku";
inline constexpr std::string_view emptyBlockLabel = "INSERT pustego bloku";
// An insert kept with a note: its column or row count is below 1, read as 1.
inline constexpr std::string_view countBelowOneLabel = "INSERT z liczbą kolumn lub wierszy poniżej 1 (przyjęto 1)";
inline constexpr std::string_view meshLabel = "POLYLINE 3D/siatka";
inline constexpr std::string_view splineWithoutDataLabel = "SPLINE bez danych";

// Every label the reader and the import can give, those that name a kind with `type` (the labels of
// kinds the import does not read are the kinds themselves: `type` is one of them).
std::vector<std::string> everyLabel(std::string_view type);

// How the report groups what it left out: objects damaged or that cannot be drawn (each label says why),
// texts, fills and solids (no geometry to machine), and the other kinds the import does not read.
enum class LabelGroup { fault, notGeometry, unreadKind };
LabelGroup groupOf(std::string_view label);

}  // namespace qv::dxfimport
