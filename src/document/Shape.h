// A drawing object of the project: a thin view onto its XML element and the layer that holds it.
#pragma once


#include <optional>
#include <string>
#include <vector>

#include "document/Color.h"
#include "document/V.h"
#include "document/XmlTypes.h"

namespace qv {

// Made only by Project::reload(). Every property is read from the XML when asked for, so an edit of the
// element shows at once; the view never owns its elements (the Project does) and must not be kept across
// an edit of the tree (take fresh views from the project after every reload). A view is used by one thread
// at a time, like the project that made it: its const members fill the spline sample cache unlocked.
class Shape {
public:
    Shape(xmlNode* node, xmlNode* layer) : node_(node), layer_(layer) {}

    // The object element (a child of a layer's objects) and the layer element that holds it.
    xmlNode* node() const { return node_; }
    xmlNode* layer() const { return layer_; }

    // The id attribute; "?" when missing.
    std::string id() const;
    // The element name (pline, circle, arc, spline, rect, line, entity, text, points, ...); "?" without one.
    std::string kind() const;
    bool closed() const;
    // The layer's visible attribute reads "false" (any letter case).
    bool hidden() const;
    // Display text: the translated kind name, " #" and the id, e.g. "Okrąg #3".
    std::string label() const;

    // The outline in object coordinates (matrix not applied, bulges kept); unreadable vertices skipped.
    std::vector<V> vertices() const;
    // The outline in drawing coordinates (matrix applied, bulge arcs expanded, circles as 161 points,
    // closed outlines end on their first point); empty for geometry that cannot be read, a non-affine
    // matrix, or values beyond 1e9 mm or bulges of magnitude 1e6 and more. maxArcSegments (2 … 10,000)
    // bounds the segments of every bulge arc and of a circle, for callers that sample under a budget.
    std::vector<V> sampled(int maxArcSegments = 10000) const;
    // Every outline of the object sampled as sampled() samples its outline: a region's outer loop and
    // each of its hole loops (each closed, loops that cannot be read left out), any other object's
    // outline as the one loop (none when it is empty).
    std::vector<std::vector<V>> sampledLoops(int maxArcSegments = 10000) const;
    // The circle centre from the c attribute.
    std::optional<V> center() const;
    // The d attribute read whole as a number.
    std::optional<double> diameter() const;
    // The layer's "r,g,b" colour (0 … 255 each); teal when it has fewer than three readable numbers.
    Color color() const;

    // The spline samples of a spline element, computed on first use and kept for the life of the view (and
    // of its copies made after the first use).
    const std::vector<V>& splineSamples() const;

private:
    xmlNode* node_;
    xmlNode* layer_;
    mutable std::optional<std::vector<V>> splineSamples_;
};

// A refusal about the object `id` that names it: the message unchanged when it contains "#id" already,
// else with " #id" before its closing full stop ("Nieprawidłowy okrąg." gives "Nieprawidłowy okrąg #7.").
std::string objectMessage(std::string message, const std::string& id);

}  // namespace qv
