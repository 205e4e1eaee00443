// 2.5D extrusion features stored as root comments: "Quorvane.Extrude.v1 " followed by the fields id,
// kind, depth, ids, bound (islands only) and name. Contour ids, the bound and the name are written
// through the field coding, so any text reads back unchanged and the comment stays well-formed.
#include "threed/ExtrudeFeature.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "document/ExtrudeMarker.h"
#include "document/Model3DMarker.h"
#include "document/NcNumber.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/TextList.h"
#include "document/Utf8.h"
#include "document/Xml.h"
#include "geometry/Geometry.h"
#include "platform/CAMError.h"
#include "platform/Loc.h"
#include "threed/ExtrudeOperation.h"
#include "threed/StockSetup.h"

namespace qv {

namespace {

using Fields = Model3DMarker::Fields;

// The root's direct comments that begin with the feature prefix, in document order.
std::vector<xmlNode*> featureComments(const Project& project) {
    return commentChildren(project.root(), ExtrudeMarker::feature);
}

Fields featureFields(const xmlNode* comment) {
    return Model3DMarker::fields(commentText(comment).substr(ExtrudeMarker::feature.size()));
}

// The id field read as a whole decimal integer; none when absent, empty or anything else.
std::optional<std::int64_t> featureMarkerID(const Fields& fields) {
    auto it = fields.find("id");
    if (it == fields.end() || it->second.empty()) return std::nullopt;
    auto value = parseInteger(it->second);
    if (!value) return std::nullopt;
    return static_cast<std::int64_t>(*value);
}

constexpr std::string_view cutDepthMessage = "Głębokość wycięcia musi być większa od 0.";
constexpr std::string_view bossHeightMessage = "Wysokość wyspy musi być większa od 0.";

bool isKind(std::string_view kind) {
    const auto& kinds = ExtrudeFeature::kinds();
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// The feature of one comment. Every field that does not read or is missing is noted in `unread` and the
// feature still lists, so that it is refused wherever it is used instead of left out: an id that is not a whole number
// from 1 up leaves id 0, a kind that is not one of the kinds leaves the kind empty.
ExtrudeFeature readFeature(const Fields& fields) {
    // An island's boundary is the one key a feature may lack: only islands have one, and removing the
    // rectangle removes it from the record (validateExtrude then names the rectangle as removed).
    static const std::vector<std::string> required = [] {
        std::vector<std::string> keys = extrudeFeatureKeys();
        std::erase(keys, "bound");
        return keys;
    }();
    Model3DMarker::FieldNumbers numbers(fields, ExtrudeMarker::feature, required);
    ExtrudeFeature feature;
    feature.id = numbers.recordID("id").value_or(0);
    numbers.choice("kind", ExtrudeFeature::kinds(), feature.kind);
    feature.depth = 3;
    numbers.number("depth", feature.depth);
    // A cut's depth and an island's height that read but are not above 0 are refused by the key, with
    // the rule validateExtrude gives for them.
    if (numbers.unread().empty() && !extrudeDepthRange.contains(feature.depth) &&
        (feature.kind == "cut" || feature.kind == "boss"))
        numbers.refuse("depth", Model3DMarker::fieldRefusal(ExtrudeMarker::feature, "depth", *numbers.text("depth"),
                                                            feature.kind == "cut" ? cutDepthMessage : bossHeightMessage));
    feature.unread = numbers.firstRefusal();
    if (auto ids = fields.find("ids"); ids != fields.end())
        for (std::string_view piece : splitKeepingEmpty(ids->second, ','))
            if (!piece.empty()) feature.ids.emplace_back(piece);
    if (auto bound = fields.find("bound"); bound != fields.end() && !bound->second.empty())
        feature.bound = bound->second;
    auto name = fields.find("name");
    // A feature stored without a name is shown with one made up in the interface language.
    feature.name = name != fields.end() ? name->second : Loc::t("Wyciągnięcie " + std::to_string(feature.id));
    return feature;
}

// The first shape with the id, or null.
const Shape* firstShape(const Project& project, const std::string& id) { return project.shape(id); }

// The text with every byte that is not part of valid UTF-8 shown as U+FFFD, for messages.
std::string shownText(std::string_view text) {
    std::string out;
    for (size_t pos = 0; pos < text.size();) {
        auto [cp, length] = decodeUtf8(text, pos);
        if (length == 0) {
            appendUtf8(out, U'\uFFFD');
            ++pos;
        } else {
            out.append(text.substr(pos, length));
            pos += length;
        }
    }
    return out;
}

// A contour id reads back unchanged from the ","-separated, percent-decoded list when it is non-empty
// UTF-8 without ",".
void checkContourID(const std::string& id) {
    if (id.empty() || !isValidUtf8(id) || id.find(',') != std::string::npos)
        throw CAMError("Nieprawidłowy identyfikator konturu w wyciągnięciu: „" + shownText(id) + "”.");
}

// The rules of validateExtrude; with boundPending an island's boundary is about to be added and is not
// looked up.
void checkFeature(const Project& project, const ExtrudeFeature& f, bool boundPending) {
    if (!isKind(f.kind)) throw CAMError("Nieznany rodzaj wyciągnięcia.");
    const bool depthOK = extrudeDepthRange.contains(f.depth);
    if (f.kind == "cut" && !depthOK) throw CAMError(std::string(cutDepthMessage));
    if (f.kind == "boss" && !depthOK) throw CAMError(std::string(bossHeightMessage));
    // The other kinds keep their depth unused, but it is stored and must read back.
    if (!belowLimit(f.depth)) throw CAMError(std::string(coordinateTooLargeMessage));
    if (f.kind == "boss" && !boundPending) {
        const Shape* bound = f.bound ? firstShape(project, *f.bound) : nullptr;
        if (!bound || !bound->closed())
            throw CAMError("Wyspa wymaga konturu obszaru wokół (prostokąt granicy został usunięty).");
        checkContourID(*f.bound);
    }
    for (const std::string& id : f.ids) checkContourID(id);
    std::vector<const Shape*> found;
    for (const std::string& id : f.ids)
        if (const Shape* shape = firstShape(project, id)) found.push_back(shape);
    if (found.empty() || found.size() != f.ids.size())
        throw CAMError("Wyciągnięcie wymaga istniejących zamkniętych konturów.");
    for (const Shape* shape : found) {
        if (!shape->closed() || shape->kind() == "entity")
            throw CAMError("Obiekt #" + shape->id() +
                           " nie jest zamkniętym konturem — wyciągnąć można tylko zamknięte kontury.");
        (void)Geometry::source(*shape);
    }
    if (!isValidUtf8(f.name)) throw CAMError("Nazwa wyciągnięcia nie jest poprawnym tekstem UTF-8.");
    // The name also names the extrusion's operation, an element of the project: refused when it is
    // entered, not when a tool is given to the extrusion.
    if (hasForbiddenXmlCharacter(f.name)) throw CAMError(std::string(forbiddenCharacterMessage));
}

// The comment text of a feature, fields in their fixed order.
std::string featureText(const ExtrudeFeature& f) {
    std::vector<std::string> ids;
    for (const std::string& id : f.ids) ids.push_back(Model3DMarker::esc(id));
    std::string text = std::string(ExtrudeMarker::feature) + "id=" + std::to_string(f.id) + ";kind=" + f.kind +
                       ";depth=" + ncNumber(f.depth) + ";ids=" + joined(ids, ",");
    if (f.bound) text += ";bound=" + Model3DMarker::esc(*f.bound);
    text += ";name=" + Model3DMarker::esc(f.name);
    // The kind is one of four words, numbers hold no "--" and escaped text no "-" at all.
    QV_ASSERT(Model3DMarker::commentSafe(text));
    return text;
}

// Detaches every feature comment whose id reads as this id, whatever its kind; true when one went.
bool removeComments(Project& project, std::int64_t id) {
    bool removed = false;
    for (xmlNode* comment : featureComments(project)) {
        if (featureMarkerID(featureFields(comment)) != id) continue;
        project.detach(comment);
        removed = true;
    }
    return removed;
}

// Stores one validated feature as the root's last child, in place of any comment with its id.
void write(Project& project, const ExtrudeFeature& feature) {
    const std::string text = featureText(feature);
    XmlNodePtr comment = newComment(project.xml(), text);
    removeComments(project, feature.id);
    xmlAddChild(project.root(), comment.release());
    project.setChanged(true);
}

// The number of a new feature: one above every feature comment whose id reads, of any kind, so that a
// new feature never shares its id with a comment that is kept.
std::int64_t nextFeatureID(const Project& project) {
    std::int64_t largest = 0;
    for (xmlNode* comment : featureComments(project))
        if (auto id = featureMarkerID(featureFields(comment))) largest = std::max(largest, *id);
    if (largest == std::numeric_limits<std::int64_t>::max()) throw CAMError("Brak wolnego numeru wyciągnięcia.");
    return largest + 1;
}

struct BoundsBox {
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    bool empty() const { return !(minX <= maxX); }
    void add(const std::vector<V>& points) {
        for (const V& p : points) {
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
    }
};

// The boundary rectangle of an island (corner, width, height) without adding it.
struct Rect {
    V corner;
    double width, height;
};

Rect bossBoundaryRect(const Project& project, const std::vector<std::string>& ids) {
    BoundsBox box;
    for (const std::string& id : ids)
        if (const Shape* shape = firstShape(project, id)) box.add(Geometry::source(*shape));
    if (box.empty()) throw CAMError("Wyspa wymaga zamkniętych konturów.");
    for (const ExtrudeFeature& feature : extrudes(project)) {
        if (feature.kind != "outline") continue;
        for (const std::string& id : feature.ids)
            if (const Shape* shape = firstShape(project, id)) box.add(Geometry::source(*shape));
    }
    const double margin = islandBand(project);
    const double left = box.minX - margin, bottom = box.minY - margin;
    return {V(left, bottom), (box.maxX + margin) - left, (box.maxY + margin) - bottom};
}

}  // namespace

double islandBand(const Project& project) { return std::max(stockMargin(project), 3.0); }

const std::array<std::string_view, 4>& ExtrudeFeature::kinds() {
    static const std::array<std::string_view, 4> list = {"cut", "through", "outline", "boss"};
    return list;
}

std::string ExtrudeFeature::label(std::string_view kind) {
    if (kind == "cut") return "Wycięcie (kieszeń)";
    if (kind == "through") return "Otwór przelotowy";
    if (kind == "outline") return "Obrys detalu (wytnij na zewnątrz)";
    if (kind == "boss") return "Wyspa (obniż otoczenie)";
    return std::string(kind);
}

std::string ExtrudeFeature::kindAndDepth(const std::string& shownDepth) const {
    // Written out per kind, so that the label and the depth translate as one text.
    if (kind == "cut") return "Wycięcie (kieszeń) " + shownDepth;
    if (kind == "boss") return "Wyspa (obniż otoczenie) " + shownDepth;
    return label(kind);
}

const std::vector<std::string>& extrudeFeatureKeys() {
    static const std::vector<std::string> keys = {"id", "kind", "depth", "ids", "bound", "name"};
    return keys;
}

std::string extrudeFeatureComment(const ExtrudeFeature& feature) { return featureText(feature); }

std::vector<ExtrudeFeature> extrudes(const Project& project) {
    std::vector<ExtrudeFeature> features;
    // A second record of one feature is refused, never built beside the first or in its place.
    Model3DMarker::RecordNumbers ids;
    for (xmlNode* comment : featureComments(project)) {
        ExtrudeFeature feature = readFeature(featureFields(comment));
        if (std::string repeated = ids.repeated("id", feature.id); feature.unread.empty())
            feature.unread = std::move(repeated);
        // Removing a contour takes it out of the record, so one the project lacks was never removed by it:
        // the feature is refused naming it, never built without it (nor, later, with another of its id).
        for (const std::string& id : feature.ids)
            if (feature.unread.empty() && !project.shape(id))
                feature.unread = Model3DMarker::missingReferenceMessage(ExtrudeMarker::feature, "ids", id);
        if (feature.unread.empty())
            feature.unread = Model3DMarker::repeatedReference(ExtrudeMarker::feature, "ids", feature.ids);
        if (feature.unread.empty() && feature.bound && !project.shape(*feature.bound))
            feature.unread = Model3DMarker::missingReferenceMessage(ExtrudeMarker::feature, "bound", *feature.bound);
        features.push_back(std::move(feature));
    }
    return features;
}

void validateExtrude(const Project& project, const ExtrudeFeature& feature) { checkFeature(project, feature, false); }

ExtrudeFeature addExtrude(Project& project, const std::string& name, const std::string& kind, double depth,
                          const std::vector<std::string>& ids) {
    ExtrudeFeature feature;
    feature.id = nextFeatureID(project);
    feature.name = name.empty() ? Loc::t("Wyciągnięcie") : name;
    feature.kind = kind;
    feature.depth = depth;
    feature.ids = ids;
    // An island's boundary is computed and the feature checked before anything is added, so a refused
    // island leaves no rectangle behind.
    std::optional<Rect> boundary;
    if (kind == "boss") boundary = bossBoundaryRect(project, ids);
    checkFeature(project, feature, boundary.has_value());
    if (boundary) {
        feature.bound = project.addRect(boundary->corner, boundary->width, boundary->height);
        QV_ASSERT(project.shape(*feature.bound) && project.shape(*feature.bound)->closed());
    }
    write(project, feature);
    return feature;
}

std::string addBossBoundary(Project& project, const std::vector<std::string>& ids) {
    const Rect rect = bossBoundaryRect(project, ids);
    return project.addRect(rect.corner, rect.width, rect.height);
}

void updateExtrude(Project& project, const ExtrudeFeature& feature, double defaultThickness) {
    const std::vector<ExtrudeFeature> stored = extrudes(project);
    if (std::none_of(stored.begin(), stored.end(), [&](const ExtrudeFeature& f) { return f.id == feature.id; }))
        throw CAMError("Nie ma wyciągnięcia numer " + std::to_string(feature.id) + ".");
    validateExtrude(project, feature);
    // The operation's new depth is worked out before anything is written: a stock that does not read
    // refuses the update whole.
    if (extrudeOperation(project, feature.id)) (void)extrudeTargetDepth(project, feature, defaultThickness);
    write(project, feature);
    updateExtrudeOperation(project, feature, defaultThickness);
}

void removeExtrude(Project& project, std::int64_t id, bool removeOperation) {
    std::optional<std::string> bound;
    if (removeOperation) {
        for (const ExtrudeFeature& feature : extrudes(project)) {
            if (feature.id != id) continue;
            bound = feature.bound;
            break;
        }
    }
    removeComments(project, id);
    // A later feature given this number is never taken for one a script made.
    project.pruneScriptOutput("extrudes", id);
    if (auto operation = extrudeOperation(project, id)) {
        if (removeOperation) {
            project.detach(operation->node());
        } else {
            const std::string tag = std::string(ExtrudeMarker::op) + std::to_string(id);
            std::vector<xmlNode*> tags;
            for (xmlNode* c = operation->node()->children; c; c = c->next)
                if (c->type == XML_COMMENT_NODE && commentText(c) == tag) tags.push_back(c);
            for (xmlNode* c : tags) project.detach(c);
        }
    }
    project.setChanged(true);
    project.reload();
    if (bound && project.shape(*bound)) {
        try {
            project.removeShapes({*bound});
        } catch (const CAMError&) {
            // Still used by another operation: the rectangle stays an ordinary shape.
        }
        project.reload();
    }
}

std::vector<std::vector<V>> extrudeRings(const Project& project, const ExtrudeFeature& feature) {
    std::vector<std::vector<V>> rings;
    for (const std::string& id : feature.ids)
        if (const Shape* shape = firstShape(project, id)) rings.push_back(Geometry::source(*shape));
    return rings;
}

}  // namespace qv
