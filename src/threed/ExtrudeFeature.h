// 2.5D extrusion features: closed contours that cut a pocket, a through hole or the part outline into
// the stock, or stand as an island whose surroundings are lowered. Each is one root comment of the
// document; reading, validating, adding, updating and removing them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/NumberRange.h"
#include "document/V.h"

namespace qv {

class Project;

// The depth of a pocket cut or the height of an island (mm).
inline constexpr NumberRange extrudeDepthRange = writtenLength(1000);

// One feature as stored. Lengths in mm.
struct ExtrudeFeature {
    std::int64_t id = 0;
    std::string name;
    std::string kind;                  // "cut", "through", "outline" or "boss"
    double depth = 0;                  // pocket depth or island height; kept for every kind
    std::vector<std::string> ids;      // contour ids, in the order given
    std::optional<std::string> bound;  // an island's boundary rectangle; none for the other kinds
    // The refusal of the first stored field that did not read (its id, kind or depth, naming the key);
    // a depth that did not read is then not a number. Empty for a feature that read whole or was never
    // stored.
    std::string unread{};

    // "cut", "through", "outline", "boss".
    static const std::array<std::string_view, 4>& kinds();
    // The Polish label of a kind; any other text unchanged.
    static std::string label(std::string_view kind);
    // Only pockets and islands read their depth.
    bool usesDepth() const { return kind == "cut" || kind == "boss"; }
    // The kind's label, for a kind that uses a depth followed by one space and the depth as shown (its
    // number and unit): one piece of a line that translates whole ("Wycięcie (kieszeń) 6,5 mm").
    std::string kindAndDepth(const std::string& shownDepth) const;

    friend bool operator==(const ExtrudeFeature&, const ExtrudeFeature&) = default;
};

// The features of the root comments, decoded anew on every call, in document order, every one of them:
// an id that is not a whole number from 1 up (then 0), a kind that is not one of kinds() (then empty), a
// depth that does not read, a key given twice, a key of extrudeFeatureKeys() other than the bound that
// the comment lacks, an id of an earlier record or a contour or boundary the project does not hold is
// noted in the feature's `unread`, and every use of it is refused.
std::vector<ExtrudeFeature> extrudes(const Project& project);
// Every key a feature comment is read from and written with, in the order it is written (the bound only
// for an island).
const std::vector<std::string>& extrudeFeatureKeys();
// The comment text a feature is stored as.
std::string extrudeFeatureComment(const ExtrudeFeature& feature);

// Throws CAMError when the feature cannot be stored: unknown kind, a depth out of 0 … 1000 mm for the
// kinds that use it, an island without its closed boundary, contours that are missing, open, regions
// or unreadable, a contour id or name that would not read back unchanged. Changes nothing.
void validateExtrude(const Project& project, const ExtrudeFeature& feature);

// Stores a new feature numbered after every feature comment (1 for the first); an island first gets its
// boundary rectangle. All or nothing: on a throw the document is as it was. Makes no operation.
ExtrudeFeature addExtrude(Project& project, const std::string& name, const std::string& kind, double depth,
                          const std::vector<std::string>& ids);

// Adds the boundary rectangle of an island on these contours: their bounding box together with that of
// every part outline, grown by islandBand. Returns the new shape's id.
std::string addBossBoundary(Project& project, const std::vector<std::string>& ids);

// How far an island's boundary rectangle stands off its contours' bounding box (mm): the stock margin,
// at least 3 mm. The band between them is what the island's pocket clears.
double islandBand(const Project& project);

// Validates and stores the feature in place of the stored one with its id (its comment moves to the
// end), then brings its operation up to date (defaultThickness: see updateExtrudeOperation). Throws,
// changing nothing, when no feature has that id.
void updateExtrude(Project& project, const ExtrudeFeature& feature, double defaultThickness);

// Removes the feature and its number from the script's last-output record. With removeOperation its
// operation goes too, and an island's boundary rectangle
// unless something else still uses it; without, the operation stays, untagged. Never throws.
void removeExtrude(Project& project, std::int64_t id, bool removeOperation);

// The outlines of the feature's contours that exist (first shape with each id), in the order of ids;
// throws the contour reader's CAMError.
std::vector<std::vector<V>> extrudeRings(const Project& project, const ExtrudeFeature& feature);

}  // namespace qv
