// Replication of a part with its machining: copies in a grid next to it or laid out on a sheet.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class Project;

// A sheet of stock, mm; its lower-left corner is the drawing origin.
struct Sheet {
    double w = 0;
    double h = 0;
};

// The most pieces one replication makes, and the most objects its copies may add.
inline constexpr std::int64_t maxPieces = 2000;
inline constexpr std::int64_t maxReplicatedObjects = 300'000;
inline constexpr std::string_view tooManyObjectsMessage =
    "Powielenie dałoby ponad 300 000 obiektów (limit jednego powielenia). Zmniejsz liczbę sztuk albo powielaj mniej "
    "obiektów naraz.";

// Makes count pieces of the objects (the source piece included; 0 = as many as fit on the sheet, at most
// maxPieces). With a sheet the source piece moves to the first slot of the grid (or of the nesting by
// shape); without one the copies form a grid next to it. Every operation that machines one of the
// objects gets the copies as sources, and saved holding tabs are copied and turned with their pieces.
// Link and centre-distance markers of a copy name the copies of the same slot; markers naming objects
// outside the set are left out of the copy. Returns the new ids in creation order. Every refusal is a
// CAMError thrown before the document is touched.
std::vector<std::string> replicate(Project& project, const std::set<std::string>& ids, std::int64_t count,
                                   std::optional<Sheet> sheet, double margin, double gap, bool allowRotate,
                                   bool byShape = false);

}  // namespace qv
