// DXF import: the flat objects of the walk joined, counted and written as CamBam objects, and the import
// itself as one change of the project.
#include "interchange/DXFImport.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <iterator>
#include <limits>
#include <numbers>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "document/DrawingNumber.h"
#include "document/Matrix.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "interchange/DXF.h"
#include "interchange/DXFConvert.h"
#include "interchange/DXFDuplicates.h"
#include "interchange/DXFImportLabels.h"
#include "interchange/DXFImportObjects.h"
#include "interchange/DXFImporter.h"
#include "interchange/JoinPieces.h"
#include "platform/CAMError.h"
#include "platform/LargeBuffer.h"
#include "platform/PageWarmer.h"
#include "platform/PooledHeap.h"
#include "platform/RunControl.h"
#include "platform/ThreadBudget.h"
#include "sketch/EditablePolyline.h"
#include "sketch/SketchEdits.h"
#include "sketch/SketchPrim.h"

namespace qv {

namespace dxfimport {

namespace {

template <class T>
void reserveSpans(SpanVector<T>& v, size_t capacity) {
    v.reserve(capacity);
    if (!pooled::owns(v.data())) adviseHugePages(v.data(), v.capacity() * sizeof(T));
}

}  // namespace

void Importer::emit(const Emission& e, std::string_view layer) {
    Object object;
    object.kind = e.kind;
    object.closed = e.closed;
    object.first = static_cast<std::uint32_t>(points_.size());
    object.extra = static_cast<std::uint32_t>(extras_.size());
    size_t count = e.points.size();
    if (e.kind == Emission::Kind::pline) {
        QV_ASSERT(count >= 2);  // merged: a polyline of one point has no size
        if (count >= 4 &&
            std::hypot(e.points.front().x - e.points.back().x, e.points.front().y - e.points.back().y) <= 1e-6) {
            --count;
            object.closed = true;
        }
    }
    // While copies are only counted, nothing is kept: an object is doubled when it lies on one kept, or when
    // one counted before has its hash. The copies are then counted no more often than the walk that keeps
    // them counts them (an object it keeps has no hash of one counted before), so the count refuses only
    // what that walk would refuse.
    pool(e, count, object);
    object.layer = static_cast<std::uint32_t>(layerIndexOf(layer));
    const std::uint64_t hash = shapeHash(viewOf(object));
    bool doubled = counting_ && countedHashes_.contains(hash);
    for (auto [at, end] = shapeIndex_.equal_range(hash); at != end && !doubled; ++at)
        doubled = sameShape(viewOf(objects_[at->second]), viewOf(object));
    if (doubled || counting_) {
        points_.resize(object.first);
        extras_.resize(object.extra);
    }
    if (doubled) {
        skip(doubledLabel);
        return;
    }
    if (counting_) {
        countedHashes_.insert(hash);
    } else {
        shapeIndex_.emplace(hash, static_cast<std::uint32_t>(objects_.size()));
    }
    while (numericIDs_.contains(nextID_)) ++nextID_;
    countObject(savedBytesAtLeast(e, count, object.closed, nextID_));
    if (counting_) return;
    object.id = nextID_++;
    objects_.push_back(object);
}

void Importer::pool(const Emission& e, size_t count, Object& object) {
    const auto written = [](const V& p) {
        return V(asWritten(p.x), asWritten(p.y), 0, std::fabs(p.bulge) > 1e-15 ? asWritten(p.bulge) : 0);
    };
    const auto writtenNumber = [](double value) { return asWritten(value); };
    switch (e.kind) {
        case Emission::Kind::pline:
        case Emission::Kind::points:
        case Emission::Kind::spline:
            std::transform(e.points.begin(), e.points.begin() + static_cast<std::ptrdiff_t>(count), std::back_inserter(points_), written);
            object.count = static_cast<std::uint32_t>(count);
            break;
        case Emission::Kind::circle:
            points_.push_back(written(e.centre));
            object.count = 1;
            extras_.push_back(asWritten(e.diameter));
            break;
    }
    if (e.kind == Emission::Kind::spline) {
        object.degree = static_cast<int>(e.degree);
        object.knots = static_cast<std::uint32_t>(e.knots.size());
        std::transform(e.knots.begin(), e.knots.end(), std::back_inserter(extras_), writtenNumber);
        std::transform(e.weights.begin(), e.weights.end(), std::back_inserter(extras_), writtenNumber);
    }
}

ShapeView Importer::viewOf(const Object& object) const {
    const size_t extras = object.kind == Emission::Kind::circle   ? 1
                          : object.kind == Emission::Kind::spline ? object.knots + object.count
                                                                  : 0;
    return ShapeView{object.kind, object.closed, object.layer, std::span<const V>(points_.data() + object.first, object.count),
                     std::span<const double>(extras_.data() + object.extra, extras), object.degree};
}

void Importer::countObject(size_t bytes) {
    if (countedObjects_ >= static_cast<size_t>(maxDXFObjects))
        throw CAMError(
            "Plik DXF ma ponad 300 000 obiektów — to zwykle eksport Gerbera/ścieżek PCB, a nie rysunek do obróbki.");
    ++countedObjects_;
    savedBytes_ += bytes;
    if (savedBytes_ > room_) throw CAMError(std::string(dxfProjectTooLargeMessage));
}

size_t Importer::savedBytesAtLeast(const Emission& e, size_t count, bool closed, long long id) const {
    if (joining_ && !closed && e.kind == Emission::Kind::pline) {
        size_t bytes = 0;
        for (size_t k = 1; k < count; ++k) bytes += vertexElementBytes + numberBytes(e.points[k].x) + numberBytes(e.points[k].y) + 3;
        return bytes;
    }
    const std::span<const V> points =
        e.kind == Emission::Kind::circle ? std::span<const V>(&e.centre, 1) : std::span<const V>(e.points.data(), count);
    return elementBytes(e.kind, closed, points, e.diameter, e.degree, e.knots, e.weights, id);
}

size_t Importer::layerIndexOf(std::string_view layerName) {
    if (lastLayerIndex_ != noJoin && layerName == lastLayer_) return lastLayerIndex_;
    const std::string name = layerName.empty() ? std::string("0") : xmlSafeName(std::string(layerName));
    auto found = layerIndex_.find(name);
    if (found == layerIndex_.end()) {
        found = layerIndex_.emplace(name, layers_.size()).first;
        layers_.push_back({nullptr, name});
    }
    lastLayer_ = std::string(layerName);
    lastLayerIndex_ = found->second;
    return found->second;
}

XmlNodePtr Importer::element(const Object& object, const std::string& id) const {
    xmlDoc* doc = project_.xml();
    const V* points = points_.data() + object.first;
    XmlNodePtr out;
    switch (object.kind) {
        case Emission::Kind::pline: {
            out = newElement(doc, "pline");
            setAttr(out.get(), "Closed", object.closed ? "true" : "false");
            xmlNode* pts = appendElement(out.get(), "pts");
            for (std::uint32_t k = 0; k < object.count; ++k) {
                const V& p = points[k];
                xmlNode* point = appendElement(pts, "p");
                setText(point, pointText(p.x, p.y) + ",0");
                if (std::fabs(p.bulge) > 1e-15) setAttr(point, "b", formatGeneral(p.bulge, 12));
            }
            break;
        }
        case Emission::Kind::circle:
            out = newElement(doc, "circle");
            setAttr(out.get(), "c", pointText(points[0].x, points[0].y) + ",0");
            setAttr(out.get(), "d", formatGeneral(extras_[object.extra], 12));
            break;
        case Emission::Kind::points: {
            out = newElement(doc, "points");
            xmlNode* pts = appendElement(out.get(), "pts");
            for (std::uint32_t k = 0; k < object.count; ++k)
                setText(appendElement(pts, "p"), pointText(points[k].x, points[k].y));
            break;
        }
        case Emission::Kind::spline: {
            out = newElement(doc, "spline");
            setAttr(out.get(), "deg", std::to_string(object.degree));
            setAttr(out.get(), "flags", "0");
            xmlNode* knots = appendElement(out.get(), "knots");
            for (std::uint32_t k = 0; k < object.knots; ++k)
                setText(appendElement(knots, "k"), formatGeneral(extras_[object.extra + k], 12));
            xmlNode* weights = appendElement(out.get(), "weights");
            for (std::uint32_t k = 0; k < object.count; ++k)
                setText(appendElement(weights, "w"), formatGeneral(extras_[object.extra + object.knots + k], 12));
            xmlNode* ctrl = appendElement(out.get(), "ctrl");
            for (std::uint32_t k = 0; k < object.count; ++k)
                setText(appendElement(ctrl, "p"), pointText(points[k].x, points[k].y) + ",0");
            break;
        }
    }
    setAttr(out.get(), "id", id);
    setAttr(appendElement(out.get(), "mat"), "m", "Identity");
    return out;
}

void Importer::reserve(PageWarmer& warmer) {
    reserveSpans(objects_, std::min(doc_.entities.size(), static_cast<size_t>(maxDXFObjects)));
    reserveSpans(points_, objects_.capacity() * 2);
    size_t drawn = 0;
    for (const DXF::RecordSpan& record : doc_.entities) drawn += makesGeometry(record.type);
    drawn = std::min(drawn, objects_.capacity());
    warmer.add(objects_.data(), drawn * sizeof(Object));
    warmer.add(points_.data(), 2 * drawn * sizeof(V));
}

size_t Importer::treeBytesAtLeast() const {
    size_t bytes = 0;
    for (const DXF::RecordSpan& record : doc_.entities) {
        if (!makesGeometry(record.type)) continue;
        bytes += record.type == "CIRCLE" || record.type == "POINT" ? kObjectNodeBytes : kVertexNodeBytes;
    }
    return bytes;
}

size_t Importer::treeBytes() const {
    size_t bytes = 0;
    for (const Object& object : objects_) {
        if (object.removed) continue;
        const size_t count = object.joined == noJoin ? object.count + object.knots : joinedShapes_[object.joined].count;
        bytes += kObjectNodeBytes + count * kVertexNodeBytes;
    }
    return bytes;
}

std::optional<int> Importer::joinFlat() {
    if (dropPiecesOfOthers() > 0) compact();
    for (const Object& object : objects_)
        if (object.kind == Emission::Kind::spline) return std::nullopt;
    const double tolerance = 0.001;
    // The open pieces (object indexes, in creation order, which is their document order) with their
    // end keys, two per piece, and how many fall on each layer.
    SpanVector<std::uint32_t> pieces;
    SpanVector<GridKey> keys;
    reserveSpans(pieces, objects_.size());
    reserveSpans(keys, objects_.size() * 2);
    std::vector<std::uint32_t> layerFirst(layers_.size() + 1, 0);
    size_t piecePoints = 0;
    for (size_t i = 0; i < objects_.size(); ++i) {
        const Object& object = objects_[i];
        if (object.kind != Emission::Kind::pline || object.closed) continue;
        // The pool holds the pieces as the document will read them back: they are joined as such.
        const auto ends = openPolylineEnds(std::span<const V>(points_.data() + object.first, object.count), identity);
        if (!ends) continue;
        const auto start = gridKey(ends->first, tolerance);
        const auto end = gridKey(ends->second, tolerance);
        if (!start || !end) continue;
        pieces.push_back(static_cast<std::uint32_t>(i));
        keys.push_back(*start);
        keys.push_back(*end);
        ++layerFirst[object.layer + 1];
        piecePoints += object.count;
    }
    // The pieces of each layer together (a counting sort keeps their order): layer L holds
    // byLayer[layerFirst[L], layerFirst[L + 1]).
    for (size_t layer = 0; layer < layers_.size(); ++layer) layerFirst[layer + 1] += layerFirst[layer];
    SpanVector<std::uint32_t> byLayer(pieces.size());
    {
        std::vector<std::uint32_t> fill(layerFirst.begin(), layerFirst.end() - 1);
        for (std::uint32_t p = 0; p < pieces.size(); ++p) byLayer[fill[objects_[pieces[p]].layer]++] = p;
    }
    const std::unordered_set<std::string> tabParents = savedTabParents(project_);
    const bool hasOperations = !project_.operations().empty();
    // A joined contour has no more vertices than its pieces.
    reserveSpans(joinedPoints_, piecePoints);
    int joined = 0;
    std::vector<GridKey> groupKeys;
    std::vector<std::uint32_t> groupPieces, order;
    // One chain's pieces as vertex lists laid end to end, and the joined vertices.
    std::vector<SketchPrim> piecePrims;
    std::vector<V> chainPoints, chainVertices;
    std::vector<size_t> chainStarts;
    for (size_t layer = 0; layer < layers_.size(); ++layer) {
        const std::uint32_t first = layerFirst[layer], count = layerFirst[layer + 1] - first;
        if (count < 2) continue;
        // One layer holding every piece (the usual drawing) reads the keys where they are.
        std::span<const GridKey> layerKeys(keys);
        groupPieces.assign(byLayer.begin() + first, byLayer.begin() + first + count);
        if (count != pieces.size()) {
            groupKeys.clear();
            for (const std::uint32_t p : groupPieces) {
                groupKeys.push_back(keys[2 * p]);
                groupKeys.push_back(keys[2 * p + 1]);
            }
            layerKeys = groupKeys;
        }
        // The pieces of a chain do not depend on where the chains are started from.
        const TouchingChains chains = touchingChains(layerKeys, {});
        for (size_t c = 0; c + 1 < chains.offsets.size(); ++c) {
            // Ids grow with creation order, so the id order of the join is the order of the objects.
            order.clear();
            for (std::uint32_t k = chains.offsets[c]; k < chains.offsets[c + 1]; ++k)
                order.push_back(pieces[groupPieces[chains.pieces[k]]]);
            std::sort(order.begin(), order.end());
            bool editable = true;
            if (!tabParents.empty())
                for (const std::uint32_t i : order) editable = editable && !tabParents.contains(std::to_string(objects_[i].id));
            if (!editable) continue;
            chainPoints.clear();
            chainStarts.assign(1, 0);
            for (const std::uint32_t i : order) {
                const Object& piece = objects_[i];
                const bool found = polylinePrimsInto(std::span<const V>(points_.data() + piece.first, piece.count),
                                                     false, identity, piecePrims);
                QV_ASSERT(found);
                appendSubCurve(piecePrims, 0, static_cast<double>(piecePrims.size()), chainPoints);
                chainStarts.push_back(chainPoints.size());
            }
            bool closed = false;
            try {
                closed = chainVertexRuns(chainPoints, chainStarts, defaultJoinTolerance, chainVertices);
            } catch (const CAMError&) {
                continue;  // a chain the join refuses stays as it was
            }
            if (hasOperations) {
                // The join's removal refuses pieces that an operation uses.
                std::set<std::string> removed;
                for (size_t k = 1; k < order.size(); ++k) removed.insert(std::to_string(objects_[order[k]].id));
                if (!project_.operationsUsing(removed).empty()) continue;
            }
            for (size_t k = 1; k < order.size(); ++k) objects_[order[k]].removed = true;
            objects_[order.front()].joined = joinedShapes_.size();
            joinedShapes_.push_back({static_cast<std::uint32_t>(joinedPoints_.size()),
                                     static_cast<std::uint32_t>(chainVertices.size()), closed, order.front(),
                                     static_cast<std::uint32_t>(order.size())});
            joinedPoints_.insert(joinedPoints_.end(), chainVertices.begin(), chainVertices.end());
            ++joined;
        }
    }
    joined -= dropJoinedCopies();
    compact();
    return joined;
}

int Importer::dropPiecesOfOthers() {
    const auto segmentCount = [](const Object& object) -> size_t {
        if (object.kind != Emission::Kind::pline || object.closed || object.count < 2) return 0;
        return object.count - 1;
    };
    const auto from = [this](const Object& object, size_t segment) -> const V& { return points_[object.first + segment]; };
    const auto to = [this](const Object& object, size_t segment) -> const V& {
        return points_[object.first + segment + 1];
    };
    // Every segment of every object, by a hash its direction does not change, and by that hash with its
    // object (whether an object holds a segment is then one look-up); how many segments share each hash.
    struct Owner {
        std::uint32_t object, segment;
    };
    const auto ownerKey = [](std::uint64_t hash, std::uint32_t object) { return hash ^ (object * 0x9E3779B97F4A7C15ULL); };
    std::unordered_multimap<std::uint64_t, Owner> owners, held;
    std::unordered_map<std::uint64_t, std::uint32_t> sharing;
    for (std::uint32_t i = 0; i < objects_.size(); ++i)
        for (std::uint32_t k = 0; k < segmentCount(objects_[i]); ++k) {
            const std::uint64_t hash = segmentHash(objects_[i].layer, from(objects_[i], k), to(objects_[i], k));
            owners.emplace(hash, Owner{i, k});
            held.emplace(ownerKey(hash, i), Owner{i, k});
            ++sharing[hash];
        }
    const auto holds = [&](std::uint32_t j, std::uint64_t hash, const V& a, const V& b) {
        for (auto [at, end] = held.equal_range(ownerKey(hash, j)); at != end; ++at)
            if (at->second.object == j && sameSegment(a, b, from(objects_[j], at->second.segment), to(objects_[j], at->second.segment)))
                return true;
        return false;
    };
    int dropped = 0;
    std::vector<std::uint32_t> candidates;
    std::vector<std::uint64_t> hashes;
    for (std::uint32_t i = 0; i < objects_.size(); ++i) {
        Object& piece = objects_[i];
        const size_t segments = segmentCount(piece);
        if (segments == 0) continue;
        // The other objects (not dropped themselves) that hold every segment of the piece: first those that
        // hold the segment the fewest share (a segment that thousands of copies share is never where the
        // search starts), then those of them that hold each other segment.
        hashes.clear();
        size_t rarest = 0;
        for (size_t k = 0; k < segments; ++k) {
            hashes.push_back(segmentHash(piece.layer, from(piece, k), to(piece, k)));
            if (sharing[hashes[k]] < sharing[hashes[rarest]]) rarest = k;
        }
        candidates.clear();
        for (auto [at, end] = owners.equal_range(hashes[rarest]); at != end; ++at) {
            const auto [j, m] = at->second;
            const Object& other = objects_[j];
            if (j == i || other.removed || other.layer != piece.layer) continue;
            if (sameSegment(from(piece, rarest), to(piece, rarest), from(other, m), to(other, m))) candidates.push_back(j);
        }
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        for (size_t k = 0; k < segments && !candidates.empty(); ++k) {
            if (k == rarest) continue;
            std::erase_if(candidates, [&](std::uint32_t j) { return !holds(j, hashes[k], from(piece, k), to(piece, k)); });
        }
        if (candidates.empty()) continue;
        piece.removed = true;
        ++doubledPieces_;
        ++dropped;
    }
    return dropped;
}

int Importer::dropJoinedCopies() {
    if (joinedShapes_.empty()) return 0;
    std::unordered_multimap<std::uint64_t, ShapeView> kept;
    for (const Object& object : objects_) {
        if (object.removed || object.joined != noJoin) continue;
        const ShapeView view = viewOf(object);
        kept.emplace(shapeHash(view), view);
    }
    int dropped = 0;
    for (const JoinedShape& shape : joinedShapes_) {
        Object& first = objects_[shape.firstPiece];
        const ShapeView view{Emission::Kind::pline, shape.closed, first.layer,
                             std::span<const V>(joinedPoints_.data() + shape.first, shape.count), {}, 0};
        const std::uint64_t hash = shapeHash(view);
        bool copy = false;
        for (auto [at, end] = kept.equal_range(hash); at != end && !copy; ++at) copy = sameShape(at->second, view);
        if (!copy) {
            kept.emplace(hash, view);
            continue;
        }
        first.removed = true;
        doubledPieces_ += static_cast<int>(shape.pieces);
        ++dropped;
    }
    return dropped;
}

void Importer::compact() {
    // Only root records and the markers of existing objects can name a removed piece.
    bool named = !project_.shapes().empty();
    for (const xmlNode* c = project_.root()->children; c && !named; c = c->next) named = c->type == XML_COMMENT_NODE;
    size_t kept = 0, pointCount = 0;
    for (size_t i = 0; i < objects_.size(); ++i) {
        Object object = objects_[i];
        if (object.removed) {
            if (named) removedIDs_.insert(std::to_string(object.id));
            continue;
        }
        const std::uint32_t first = object.first;
        object.first = static_cast<std::uint32_t>(pointCount);
        if (object.joined == noJoin) {
            if (first != pointCount)
                std::copy(points_.begin() + first, points_.begin() + first + object.count, points_.begin() + pointCount);
            pointCount += object.count;
        } else {
            object.count = 0;
        }
        objects_[kept++] = object;
    }
    objects_.resize(kept);
    objects_.shrink_to_fit();
    points_.resize(pointCount);
    points_.shrink_to_fit();
}

std::vector<std::string> Importer::attach() {
    std::vector<std::string> created;
    created.reserve(objects_.size());
    // The serialised document grows by no more than the new elements take, plus the end tags that
    // elements which held nothing before gain (the root, the layer list, a layer and its objects).
    auto grow = [this](size_t bytes) { added_ = bytes > SIZE_MAX - added_ ? SIZE_MAX : added_ + bytes; };
    grow(64 + 40 * layers_.size());
    xmlNode* layersElement = nullptr;
    for (auto& layer : layers_) {
        if (layer.element) continue;
        if (!layersElement) {
            if (!child(project_.root(), "layers")) grow(2 * std::string_view("layers").size() + 5);
            layersElement = ensure(project_.root(), "layers");
        }
        XmlNodePtr element = newElement(project_.xml(), "layer");
        setAttr(element.get(), "name", layer.name);
        const auto colour = doc_.layers.find(layer.name);
        setAttr(element.get(), "color", DXF::aciColour(colour == doc_.layers.end() ? 7 : colour->second));
        appendElement(element.get(), "objects");
        grow(serializedBytesAtMost(element.get()));
        layer.element = element.get();
        xmlAddChild(layersElement, element.release());
    }
    // Pieces joined away never reach the document; records that named their ids forget them.
    if (!removedIDs_.empty()) grow(SIZE_MAX);  // records rewritten: no bound kept
    project_.pruneReferencesTo(removedIDs_);
    removedIDs_ = {};
    std::vector<xmlNode*> parents(layers_.size(), nullptr);
    for (const Object& object : objects_) {
        if (object.removed) continue;
        xmlNode*& parent = parents[object.layer];
        if (!parent) parent = ensure(layers_[object.layer].element, "objects");
        std::string id = std::to_string(object.id);
        XmlNodePtr node;
        if (object.joined != noJoin) {
            const JoinedShape& shape = joinedShapes_[object.joined];
            node.reset(newPolylineElement(project_.xml(), id,
                                          std::span<const V>(joinedPoints_.data() + shape.first, shape.count),
                                          shape.closed));
        } else {
            node = element(object, id);
        }
        grow(serializedBytesAtMost(node.get()));
        xmlAddChild(parent, node.release());
        created.push_back(std::move(id));
    }
    return created;
}

size_t Importer::plannedBytes() const {
    size_t bytes = 0;
    for (const Object& object : objects_) {
        if (object.removed) continue;
        if (object.joined != noJoin) {
            const JoinedShape& shape = joinedShapes_[object.joined];
            bytes += joinedBytes(std::span<const V>(joinedPoints_.data() + shape.first, shape.count), shape.closed,
                                 object.id);
            continue;
        }
        const std::span<const double> knots(extras_.data() + object.extra, object.knots);
        const std::span<const double> weights(extras_.data() + object.extra + object.knots,
                                              object.kind == Emission::Kind::spline ? object.count : 0);
        bytes += elementBytes(object.kind, object.closed, std::span<const V>(points_.data() + object.first, object.count),
                              object.kind == Emission::Kind::circle ? extras_[object.extra] : 0, object.degree, knots,
                              weights, object.id);
    }
    return bytes;
}

}  // namespace dxfimport

using namespace dxfimport;

namespace {

// The report's unit line for a drawing not in millimetres: the file's unit, the drawing's and the factor
// between them (none when the file is in the drawing's unit); a file without units is said to be taken
// as millimetres first.
std::string drawingUnitNote(long long fileUnits, const Project& project, double factor) {
    if (factor == 1) return "";
    const char* fileUnit = fileUnits == 1 ? "in" : fileUnits == 2 ? "ft" : fileUnits == 5 ? "cm" : fileUnits == 6 ? "m" : "mm";
    const std::string drawing = attr(project.root(), "units").value_or("");
    const std::string note = "Jednostki pliku: " + std::string(fileUnit) + " — przeliczono na jednostki rysunku (" +
                             std::string(trimSpacesAndTabs(drawing)) + ", ×" + drawingNumber(factor, 6) + ").";
    return fileUnits == 0 ? DXF::unitScale(0).note + "\n" + note : note;
}

}  // namespace

DXFImportReport importDXF(Project& project, std::string_view data, bool joinPieces) {
    if (data.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos) throw CAMError(std::string(dxfEmptyMessage));
    // The document as it was, put back when the drawing would take it past the project size limit (such
    // a project would save, but never load again) or when its nodes cannot all be built.
    const std::string before = project.data();
    // The serialised tree before the import: `before` holds it unless it holds the original bytes.
    const size_t treeBytesBefore =
        project.changed() || project.sourceFormat != ProjectFormat::cambam ? before.size() : project.treeDataSize();
    size_t addedBytes = SIZE_MAX;
    const bool wasChanged = project.changed(), wasAutosaveDirty = project.autosaveDirty;
    DXFImportReport report;
    std::vector<std::string> created;
    bool joinInDocument = false;
    bool touched = false;  // the document holds a part of the drawing
    try {
        {
            // The file's record and the flat objects live only until the objects are in the document.
            // Helpers back the memory the walk and the document nodes will fill while this thread reads and
            // joins: fresh pages cost a fault each, which they take off this thread. The first of it (as
            // much as twice the file, which the flat objects take first) while the file is read. A small
            // drawing is read before a helper would have started.
            const ThreadLease helpers = lease(RunControl{}, data.size() >= (size_t{1} << 20) ? 3 : 1);
            PageWarmer warmer(helpers.count() - 1);
            const auto [firstStart, firstSize] = pooled::upcoming(std::min<size_t>(2 * data.size(), size_t{64} << 20));
            warmer.add(firstStart, firstSize);
            DXF::FlatDocument doc = DXF::parseFlat(data);
            // Coordinates come in the drawing's own unit: a millimetre drawing takes the file's factor, any
            // other divides it by its own millimetres per unit.
            const DXF::UnitScale units = DXF::unitScale(doc.units);
            const double drawingUnit = project.unitFactor().value_or(1);
            const double factor = units.factor / drawingUnit;
            report.unitNote = drawingUnit == 1 ? units.note : drawingUnitNote(doc.units, project, factor);
            // Units given but not readable are taken as millimetres, and the report says so.
            if (!doc.unitsRead)
                report.unitNote = std::string(DXF::unreadUnitsNote) + (report.unitNote.empty() ? "" : "\n" + report.unitNote);
            const size_t limit = static_cast<size_t>(Project::maxBytes);
            Importer importer(project, doc, factor, limit - std::min(treeBytesBefore, limit), joinPieces);
            importer.reserve(warmer);
            const auto [treeStart, treeSize] = pooled::upcoming(importer.treeBytesAtLeast());
            warmer.add(treeStart, treeSize);
            importer.walk(doc.entities, Affine2(), "", 0);
            std::vector<DXF::RecordSpan>().swap(doc.entities);  // read; the flat objects hold the drawing now
            importer.endWalk();
            report.skipped.insert(importer.skipped.begin(), importer.skipped.end());
            report.work = importer.work();
            if (!doc.cutOff.empty()) ++report.skipped[cutOffLabel(doc.cutOff)];
            for (const auto& [label, count] : doc.lost) report.skipped[label] += count;
            if (doc.outsideSections > 0) report.skipped[std::string(DXF::strayDataLabel)] += doc.outsideSections;
            report.outsideSections = doc.outsideSections;
            report.noted = doc.noted;
            for (const auto& [label, count] : importer.noted()) report.noted[label] += count;
            report.unplacedBlocks = importer.unplacedBlocks();
            report.paperSpace = doc.paperSpace;
            // A drawing whose every object was lost to the file's damage is refused, naming the damage. A
            // container left open keeps what it holds: a drawing whose only fault is one holds no object, not
            // one lost. A missing EOF may be the end of a file cut short, with whatever was cut off.
            const bool damaged = importer.damaged() || !doc.cutOff.empty() || !doc.lost.empty() ||
                                 doc.noted.contains(std::string(DXF::missingEOFLabel));
            if (damaged && !importer.madeObjects()) throw CAMError(report.damagedMessage());
            if (joinPieces) {
                const std::optional<int> joined = importer.joinFlat();
                report.joined = joined.value_or(0);
                if (importer.doubledPieces() > 0) report.skipped[std::string(doubledLabel)] += importer.doubledPieces();
                joinInDocument = !joined;
            }
            // What the walk counted is at least what stays; what will be written is counted now, before a
            // node of it is built.
            report.plannedBytes = importer.plannedBytes();
            if (report.plannedBytes > limit - std::min(treeBytesBefore, limit))
                throw CAMError(std::string(dxfProjectTooLargeMessage));
            const auto [nodesStart, nodesSize] = pooled::upcoming(importer.treeBytes());
            warmer.add(nodesStart, nodesSize);
            touched = true;
            created = importer.attach();
            addedBytes = importer.addedBytesAtMost();
        }
        project.setChanged(true);
        project.reload();

        if (joinInDocument) {
            const std::set<std::string> ids(created.begin(), created.end());
            report.joined = joinTouchingPieces(project, ids, 0.001);
        }
        // The project may not pass the size limit in either format. The own format differs from CamBam's
        // only in the root's name and two attributes; the bound below covers those, so only a drawing that
        // comes near the limit is serialised, one format at a time (either may be tens of megabytes).
        const size_t ownRootBytes = 2 * ProjectFormat::rootName.size() + 32 + 10 * ProjectFormat::generator.size();
        const size_t boundBytes =
            joinInDocument || addedBytes > SIZE_MAX / 2 ? SIZE_MAX : treeBytesBefore + addedBytes + ownRootBytes;
        if (boundBytes > Project::maxBytes) {
            const size_t camBamBytes = project.data(ProjectFormat::cambam).size();
            const size_t ownBytes = project.data(ProjectFormat::quorvane).size();
            if (std::max(camBamBytes, ownBytes) > Project::maxBytes) throw CAMError(std::string(dxfProjectTooLargeMessage));
        }
    } catch (...) {
        if (touched) {
            project.restoreSnapshot(before);
            project.setChanged(wasChanged);
            project.autosaveDirty = wasAutosaveDirty;
        }
        throw;
    }
    if (joinInDocument) {
        for (const std::string& id : created)
            if (project.shape(id)) report.created.push_back(id);
    } else {
        report.created = std::move(created);  // every object attached is in the document
    }
    return report;
}

}  // namespace qv

