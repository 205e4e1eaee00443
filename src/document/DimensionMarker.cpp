// Constraint, link and dimension marker comments: reading, writing and replacing them on an element.
#include "document/DimensionMarker.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "document/Model3DMarker.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/TextList.h"
#include "document/Utf8.h"
#include "document/Xml.h"
#include "platform/CAMError.h"

namespace qv {
namespace {

// Offsets and values of 1e7 mm and more are refused as unreadable.
constexpr double kFieldLimit = 10'000'000;

// The magnitude test is symmetric and excludes the limit itself: 9999999.5 passes, while 10000000
// and -10000000 do not. fromComment treats an empty result as a field it never saw.
std::optional<double> fieldNumber(std::string_view text) {
    auto number = parseDouble(text);
    if (!number || !std::isfinite(*number) || std::fabs(*number) >= kFieldLimit) return std::nullopt;
    return number;
}

}  // namespace

bool isMarkerKey(std::string_view key) {
    if (key.empty()) return false;
    // pos moves by the byte length of the code point just decoded, so a multi-byte letter is
    // judged once as a whole. A length of 0 has to end in a refusal, because adding it would never
    // move pos forward.
    for (size_t pos = 0; pos < key.size();) {
        const auto [cp, length] = decodeUtf8(key, pos);
        if (length == 0 || (cp != ':' && !isAlphanumeric(cp))) return false;
        pos += length;
    }
    return true;
}

std::optional<DimensionMarker> DimensionMarker::fromComment(std::string_view text) {
    if (!text.starts_with(dimensionPrefix)) return std::nullopt;
    const std::vector<std::string_view> pieces = splitKeepingEmpty(text.substr(dimensionPrefix.size()), ';');
    if (!isMarkerKey(pieces.front())) return std::nullopt;
    DimensionMarker marker(std::string(pieces.front()), std::nullopt);
    for (size_t i = 1; i < pieces.size(); ++i) {
        const std::string_view piece = pieces[i];
        const bool isOffset = piece.starts_with("off=");
        if (!isOffset && !piece.starts_with("val=")) continue;
        // Both names are four characters long with their "=", so substr(4) is the number text of
        // either. A number that is refused skips the assignment: "off=2;off=x" leaves the offset
        // at 2.
        if (auto number = fieldNumber(piece.substr(4))) (isOffset ? marker.offset : marker.value) = number;
    }
    return marker;
}

std::string DimensionMarker::comment() const {
    std::string text = std::string(dimensionPrefix) + key;
    if (offset && std::isfinite(*offset)) text += ";off=" + formatGeneral(*offset, 9);
    // Seventeen significant digits bring any double back exactly, so a value carried over from
    // marker to marker by writeMarker does not drift.
    if (value && std::isfinite(*value)) text += ";val=" + formatGeneral(*value, 17);
    return text;
}

std::vector<MarkerNode> markerNodes(const xmlNode* element) {
    std::vector<MarkerNode> found;
    for (xmlNode* c = element->children; c; c = c->next) {
        if (c->type != XML_COMMENT_NODE) continue;
        if (auto marker = DimensionMarker::fromComment(commentText(c))) found.push_back({c, std::move(*marker)});
    }
    return found;
}

bool hasCommentChild(const xmlNode* element) {
    for (const xmlNode* c = element->children; c; c = c->next)
        if (c->type == XML_COMMENT_NODE) return true;
    return false;
}

void writeMarker(Project& project, xmlNode* element, std::string_view key, std::optional<double> offset,
                 std::optional<double> value) {
    if (!isMarkerKey(key)) throw CAMError(std::string(unsupportedMarkerKeyMessage));
    std::vector<xmlNode*> replaced;
    std::optional<DimensionMarker> last;
    for (MarkerNode& found : markerNodes(element)) {
        if (found.marker.key != key) continue;
        replaced.push_back(found.node);
        // Each match overwrites the one before, so the last duplicate in document order supplies
        // the defaults below. If an earlier marker has val=5 and the last has only off=3, a call
        // with neither number keeps 3 and no value.
        last = std::move(found.marker);
    }
    if (last && !offset) offset = last->offset;
    if (last && !value) value = last->value;
    const std::string text = DimensionMarker(std::string(key), offset, value).comment();
    QV_ASSERT(Model3DMarker::commentSafe(text));
    // The new comment is built before any old one is detached, so an exception up to this point
    // leaves the element as it was.
    XmlNodePtr comment = newComment(element->doc, text);
    for (xmlNode* node : replaced) project.detach(node);
    // release() gives up ownership because the tree owns the node once it is attached.
    xmlAddChild(element, comment.release());
}

}  // namespace qv
