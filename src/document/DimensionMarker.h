// Constraint, link and dimension markers: the comment children of a shape's element that store each
// sketch constraint, link constraint and CAD dimension, how they are read and the one writer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/XmlTypes.h"

namespace qv {

class Project;

// The beginning of every constraint, link and dimension marker comment.
inline constexpr std::string_view dimensionPrefix = "VorelCAM.Dimension.v1:";

// The refusal of a key that a marker comment cannot hold.
inline constexpr std::string_view unsupportedMarkerKeyMessage = "Nieobsługiwany wymiar.";

// A key a marker can hold: not empty, only Unicode letters, numbers and ":". Such a key never holds
// "-", ";" or "=", so the comment stays well-formed and reads back as the same key.
bool isMarkerKey(std::string_view key);

// One stored marker. Its comment text is the prefix and the key, then ";off=" and the placement
// offset ("%.9g", mm) and ";val=" and the driven value ("%.17g", mm) when present and finite.
struct DimensionMarker {
    std::string key;                 // fixed at creation; its first ":"-piece names the family
    std::optional<double> offset;    // fixed at creation; placement of a dimension, mm
    std::optional<double> value;     // the driven distance of a centre-distance dimension, mm

    DimensionMarker(std::string key_, std::optional<double> offset_, std::optional<double> value_ = std::nullopt)
        : key(std::move(key_)), offset(offset_), value(value_) {}

    // The marker a comment's text holds; none when the text is not a marker. Fields that do not read,
    // are not finite or reach 1e7 in magnitude are ignored; the last acceptable one of a name wins.
    static std::optional<DimensionMarker> fromComment(std::string_view text);

    // The comment text, in the POSIX number form; non-finite numbers are left out.
    std::string comment() const;

    friend bool operator==(const DimensionMarker&, const DimensionMarker&) = default;
};

// A marker comment and what it reads as.
struct MarkerNode {
    xmlNode* node;
    DimensionMarker marker;
};

// The direct comment children of the element that read as markers, in document order. Comments deeper
// down and comments that are not markers are left out.
std::vector<MarkerNode> markerNodes(const xmlNode* element);
// Whether the element has a direct comment child at all: without one it has no markers, which a walk over
// every object of a large drawing learns without reading its id or attributes.
bool hasCommentChild(const xmlNode* element);

// Replaces the markers of the key on the element (which belongs to the project) by one marker appended
// as its last child. An absent offset or value keeps that of the last replaced marker; a given one wins.
// A key that isMarkerKey refuses throws CAMError unsupportedMarkerKeyMessage before anything changes.
// The project is not marked changed: callers run inside an edit.
void writeMarker(Project& project, xmlNode* element, std::string_view key, std::optional<double> offset,
                 std::optional<double> value);

}  // namespace qv
