// The objects the sketch tools edit as polylines, and the point text reader of the document.
#include "document/PolylineKinds.h"

#include "document/Xml.h"

namespace qv {

const std::set<std::string, std::less<>> polylineKinds = {"pline", "rect", "line", "arc", "spline"};

std::string vertexCoordinateText(const xmlNode* point) {
    std::string out;
    if (!point) return out;
    for (xmlNode* c = point->children; c; c = c->next)
        if (c->type == XML_TEXT_NODE && c->content) out += reinterpret_cast<const char*>(c->content);
    return out;
}

}  // namespace qv
