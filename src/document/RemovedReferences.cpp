// Removed shapes leave no references: their ids leave the generator, extrusion, V-carve and script
// records, and link and centre-distance markers that name them go.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "document/Xml.h"
#include "document/VCarveMarker.h"
#include "document/DimensionMarker.h"
#include "document/LinkKeys.h"
#include "document/Project.h"
#include "document/TextList.h"
#include "document/GeneratorMarker.h"
#include "document/DesignScriptMarkers.h"
#include "document/ExtrudeMarker.h"
#include "document/Model3DMarker.h"

namespace qv {

namespace {

// A root record that lists shape ids: its prefix, the field holding a ","-separated id list, and an
// optional field holding one id.
struct ShapeRecord {
    std::string_view prefix;
    std::string_view listField;
    std::string_view singleField;
};

const ShapeRecord kShapeRecords[] = {
    {GeneratorMarker::record, "ids", ""},
    {ExtrudeMarker::feature, "ids", "bound"},
    {VCarveMarker::job, "ids", ""},
    {DesignScript::outMarker, "shapes", ""},
};

// The decoded value of one "key=value" piece, as the field reader sees it.
std::string decodedValue(std::string_view piece, std::string_view key) {
    return Model3DMarker::fields(piece)[std::string(key)];
}

// The record body without the removed ids, changing no other byte; none when nothing names them.
std::optional<std::string> prunedBody(std::string_view body, const ShapeRecord& record,
                                      const std::set<std::string>& removed) {
    std::vector<std::string> pieces;
    bool changed = false;
    for (std::string_view piece : splitKeepingEmpty(body, ';')) {
        const size_t equals = piece.find('=');
        const std::string_view key = equals == std::string_view::npos ? std::string_view() : piece.substr(0, equals);
        if (equals != std::string_view::npos && key == record.listField) {
            std::vector<std::string> kept;
            bool dropped = false;
            const std::string listed = decodedValue(piece, key);
            for (std::string_view id : splitKeepingEmpty(listed, ',')) {
                if (id.empty()) continue;
                if (removed.contains(std::string(id))) {
                    dropped = true;
                } else {
                    // Escaped like every marker value; plain numeric ids stay as they were.
                    kept.push_back(Model3DMarker::esc(id));
                }
            }
            if (dropped) {
                pieces.push_back(std::string(key) + "=" + joined(kept, ","));
                changed = true;
                continue;
            }
        } else if (equals != std::string_view::npos && !record.singleField.empty() && key == record.singleField &&
                   removed.contains(decodedValue(piece, key))) {
            changed = true;
            continue;
        }
        pieces.emplace_back(piece);
    }
    if (!changed) return std::nullopt;
    std::string result = joined(pieces, ";");
    // A comment must not end in "-"; an empty trailing field is ignored by every reader.
    if (result.ends_with('-')) result += ';';
    return result;
}

}  // namespace

void Project::pruneScriptOutput(std::string_view field, std::int64_t number) {
    const std::string removed = std::to_string(number);
    for (xmlNode* c = root()->children; c; c = c->next) {
        if (c->type != XML_COMMENT_NODE) continue;
        const std::string_view text = commentText(c);
        if (!text.starts_with(DesignScript::outMarker)) continue;
        std::vector<std::string> pieces;
        bool changed = false;
        for (std::string_view piece : splitKeepingEmpty(text.substr(DesignScript::outMarker.size()), ';')) {
            if (!piece.starts_with(std::string(field) + "=")) {
                pieces.emplace_back(piece);
                continue;
            }
            std::vector<std::string> kept;
            const std::string listed = decodedValue(piece, field);
            for (std::string_view entry : splitKeepingEmpty(listed, ','))
                if (!entry.empty()) {
                    if (entry == removed) changed = true;
                    else kept.push_back(Model3DMarker::esc(entry));
                }
            pieces.push_back(std::string(field) + "=" + joined(kept, ","));
        }
        if (changed) setContent(c, std::string(DesignScript::outMarker) + joined(pieces, ";"));
    }
}

void Project::pruneReferencesTo(const std::set<std::string>& removedIDs) {
    if (removedIDs.empty()) return;
    for (xmlNode* c = root()->children; c; c = c->next) {
        if (c->type != XML_COMMENT_NODE) continue;
        const std::string_view text = commentText(c);
        for (const ShapeRecord& record : kShapeRecords) {
            if (!text.starts_with(record.prefix)) continue;
            if (auto body = prunedBody(text.substr(record.prefix.size()), record, removedIDs)) {
                setContent(c, std::string(record.prefix) + *body);
            }
            break;
        }
    }
    for (const Shape& shape : shapes_) {
        if (!shape.node()->parent) continue;  // one of the removed shapes
        std::vector<xmlNode*> dropped;
        for (const MarkerNode& found : markerNodes(shape.node())) {
            auto other = linkedObject(found.marker.key);
            if (other && removedIDs.contains(*other)) dropped.push_back(found.node);
        }
        for (xmlNode* marker : dropped) detach(marker);
    }
}

}  // namespace qv
