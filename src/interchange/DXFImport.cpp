// DXF import: the reader's entities walked through block references and turned into CamBam objects.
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
#include "interchange/DXFWalkMemo.h"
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

using namespace dxfimport;

namespace {

// The flat data of an import lives in spans of the pooled heap where it can: freed before or as the
// document nodes are built, its memory, already backed, takes the nodes' first blocks.
template <class T>
using SpanVector = std::vector<T, pooled::SpanAllocator<T>>;

template <class T>
void reserveSpans(SpanVector<T>& v, size_t capacity) {
    v.reserve(capacity);
    if (!pooled::owns(v.data())) adviseHugePages(v.data(), v.capacity() * sizeof(T));
}

// The walk turns entities into flat objects (numbers in shared pools, no document nodes); touching
// pieces are joined on those, and only the objects that stay become elements, once.
class Importer {
public:
    // room: the bytes the saved project may still grow by; joining: touching open pieces will be joined.
    Importer(Project& project, const DXF::FlatDocument& doc, double scale, size_t room, bool joining)
        : project_(project),
          doc_(doc),
          s_(scale),
          room_(room),
          joining_(joining),
          converter_(scale, [this](std::string_view label) { converterSkip_ = std::string(label); }),
          scratch_(17),
          memo_(doc) {
        for (const Shape& shape : project.shapes()) {
            // Only ids in the canonical decimal form can meet the ones given out here.
            const std::string id = shape.id();
            if (auto n = parseInteger(id); n && *n > 0 && std::to_string(*n) == id) numericIDs_.insert(*n);
        }
        if (xmlNode* layers = child(project.root(), "layers")) {
            for (xmlNode* layer : elements(layers)) {
                const std::string name = attr(layer, "name").value_or("");
                if (!layerIndex_.contains(name)) {
                    layerIndex_[name] = layers_.size();
                    layers_.push_back({layer, name});
                }
            }
        }
    }
    Importer(const Importer&) = delete;
    Importer& operator=(const Importer&) = delete;

    std::map<std::string, int, std::less<>> skipped;

    // Whether some entity was skipped for a damage of the file (a number that does not read, a record
    // without data).
    bool damaged() const { return damaged_; }
    long long work() const { return memo_.work(); }
    // Whether the walk kept any object.
    bool madeObjects() const { return !objects_.empty(); }
    // The walk is over: no object is looked up by its shape any more.
    void endWalk() { decltype(shapeIndex_)().swap(shapeIndex_); }

    // Walks the entities through T. A block's records are remembered by their place among all blocks'
    // records: one whose record alone decides that it makes nothing (its fate) is not read again for a
    // later copy, and every other reading after the first is work (its values and the points it makes).
    void walk(const std::vector<DXF::RecordSpan>& entities, const Affine2& T, const std::string& inherited, int depth) {
        if (depth > 15) throw CAMError(std::string(dxfNestingLimitMessage));
        // Each depth reads into its own buffers, so a block walked from an INSERT leaves the caller's alone.
        Scratch& scratch = scratch_[static_cast<size_t>(depth)];
        const std::optional<size_t> firstRecord = memo_.firstRecord(entities);
        for (size_t n = 0; n < entities.size(); ++n) {
            const DXF::RecordSpan& record = entities[n];
            visit();
            const std::optional<size_t> index = firstRecord ? std::optional(*firstRecord + n) : std::nullopt;
            if (index)
                if (const WalkMemo::Fate* fate = memo_.fate(*index)) {
                    skip(fate->label, fate->damage);
                    continue;
                }
            const bool again = index && memo_.readAgain(*index);
            // Skipped for what the record alone says: every copy of it is.
            const auto settle = [&](const std::string& label, bool damage) {
                if (index) memo_.setFate(*index, label, damage);
                skip(label, damage);
            };
            scratch.reader.clear();
            scratch.codes.clear();
            scratch.reader.read(doc_.text, record.begin, record.end, scratch.codes);
            size_t values = scratch.codes.size();
            if (scratch.vertices.size() < record.vertexCount) scratch.vertices.resize(record.vertexCount);
            for (std::uint32_t i = 0; i < record.vertexCount; ++i) {
                const auto& [begin, end] = doc_.vertexSpans[record.firstVertex + i];
                scratch.vertices[i].clear();
                scratch.reader.read(doc_.text, begin, end, scratch.vertices[i]);
                values += scratch.vertices[i].size();
            }
            if (again) memo_.addWork(static_cast<long long>(values) + 1);
            const EntityView entity{record.type, scratch.codes,
                                    std::span<const std::vector<DXF::Field>>(scratch.vertices.data(), record.vertexCount)};
            // A record without a single pair is a marker left over, not an object with every value taken
            // by default.
            if (record.begin == record.end && record.vertexCount == 0) {
                settle(DXF::emptyRecordLabel(entity.type), true);
                continue;
            }
            const std::string_view* own = entity.first(8);
            std::string_view layer = own ? *own : std::string_view("0");
            if (layer == "0" && !inherited.empty()) layer = inherited;
            if (entity.type == "INSERT") {
                insert(entity, T, std::string(layer), depth);
                continue;
            }
            if (!entity.numbersRead()) {
                settle(unreadNumberLabel(entity.type), true);
                continue;
            }
            if (!entity.pointsWhole()) {
                settle(DXF::incompletePointLabel(entity.type), true);
                continue;
            }
            if (!inDrawingPlane(entity)) {
                settle(offPlaneLabel(entity.type), false);
                continue;
            }
            scratch.out.clear();
            converterSkip_.reset();
            try {
                converter_.convert(entity, T, scratch.out);
            } catch (const OutOfRange&) {
                // Whether a bulge or an arc can be sampled depends on the map.
                skip(outOfRangeLabel(entity.type));
                continue;
            } catch (const NoSize&) {
                settle(sizelessLabel(entity.type), false);
                continue;
            } catch (const OffPlane&) {
                settle(offPlaneLabel(entity.type), false);
                continue;
            } catch (const Damaged& damage) {
                settle(damage.label, true);
                continue;
            }
            if (converterSkip_) {
                QV_ASSERT(scratch.out.empty());
                settle(*converterSkip_, false);
                continue;
            }
            for (Emission& e : scratch.out) {
                if (again) memo_.addWork(static_cast<long long>(e.points.size()));
                place(entity.type, e, layer);
            }
        }
    }

    // Room for the objects of the drawing's entities, mostly one object of one or two points each; the
    // warmer backs the part that the entities that make geometry will fill.
    void reserve(PageWarmer& warmer) {
        reserveSpans(objects_, std::min(doc_.entities.size(), static_cast<size_t>(maxDXFObjects)));
        reserveSpans(points_, objects_.capacity() * 2);
        size_t drawn = 0;
        for (const DXF::RecordSpan& record : doc_.entities) drawn += makesGeometry(record.type);
        drawn = std::min(drawn, objects_.capacity());
        warmer.add(objects_.data(), drawn * sizeof(Object));
        warmer.add(points_.data(), 2 * drawn * sizeof(V));
    }

    // At least the bytes of document nodes the drawing's entities become: every entity that makes
    // geometry gives a vertex (a joined piece adds one to its contour) or an object of its own.
    size_t treeBytesAtLeast() const {
        size_t bytes = 0;
        for (const DXF::RecordSpan& record : doc_.entities) {
            if (!makesGeometry(record.type)) continue;
            bytes += record.type == "CIRCLE" || record.type == "POINT" ? kObjectNodeBytes : kVertexNodeBytes;
        }
        return bytes;
    }

    // About the bytes of document nodes of the objects that stay after the join, somewhat less.
    size_t treeBytes() const {
        size_t bytes = 0;
        for (const Object& object : objects_) {
            if (object.removed) continue;
            const size_t count = object.joined == noJoin ? object.count + object.knots : joinedShapes_[object.joined].count;
            bytes += kObjectNodeBytes + count * kVertexNodeBytes;
        }
        return bytes;
    }

    // Joins touching open pieces on the flat objects (as joinTouchingPieces would join them once they
    // were in the document); returns the number of contours formed, or none when the drawing holds
    // objects whose ends the flat data cannot give (splines), which are then joined in the document.
    std::optional<int> joinFlat() {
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

    // The pieces of contours the join made that lie exactly on an object kept (or on a contour joined
    // before) are that object drawn a second time, in pieces: they were dropped with their contour and
    // counted under skipped as doubled after the walk.
    int doubledPieces() const { return doubledPieces_; }

    // Writes the new layers and the objects that stay into the document; returns their ids in creation
    // order.
    std::vector<std::string> attach() {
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

    // No fewer bytes than attach added to the serialised document (SIZE_MAX when it cannot tell).
    size_t addedBytesAtMost() const { return added_; }

    // The bytes the elements attach will write for the objects that stay, counted from their texts as the
    // writers format them, before any is built.
    size_t plannedBytes() const {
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

private:
    static constexpr size_t noJoin = static_cast<size_t>(-1);
    // Heap bytes of the nodes of an object without its vertices (element, id, matrix, list) and of one
    // vertex element with its text, each rounded down.
    static constexpr size_t kObjectNodeBytes = 1000, kVertexNodeBytes = 250;

    static bool makesGeometry(std::string_view type) {
        return type == "LINE" || type == "LWPOLYLINE" || type == "POLYLINE" || type == "CIRCLE" || type == "ARC" ||
               type == "ELLIPSE" || type == "SPLINE" || type == "POINT";
    }

    // One object to be written: its numbers lie in the pools (points: vertices, the circle's centre, the
    // spline's control points; extras: the circle's diameter, the spline's knots and then its weights).
    struct Object {
        Emission::Kind kind = Emission::Kind::pline;
        bool closed = false;
        bool removed = false;  // joined into another piece
        std::uint32_t layer = 0;
        long long id = 0;
        std::uint32_t first = 0, count = 0;
        std::uint32_t extra = 0, knots = 0;
        int degree = 0;
        size_t joined = noJoin;  // the joined contour it becomes
    };
    struct JoinedShape {
        std::uint32_t first = 0, count = 0;  // its vertices in joinedPoints_
        bool closed = false;
        std::uint32_t firstPiece = 0, pieces = 0;  // the object that becomes it, and how many were joined
    };
    struct Layer {
        xmlNode* element;  // none until a new layer is written
        std::string name;
    };
    // An object of the first copy of a block, as the walk made it, before any check.
    struct Recorded {
        std::string_view type;
        Emission emission;
        std::string layer;
        Bounds bounds;
    };
    // The first copy of a block: its objects, the labels of the entities it skipped, the visits it took,
    // and, once a copy did not move, what preparing its objects gave (a label or the merged object).
    struct Recording {
        std::vector<Recorded> items;
        SkipTally skips;
        long long visits = 0;
        std::optional<std::vector<std::pair<std::string, Emission>>> prepared;
    };
    struct Scratch {
        DXF::FieldReader reader;
        std::vector<DXF::Field> codes;
        std::vector<std::vector<DXF::Field>> vertices;
        std::vector<Emission> out;
    };

    Project& project_;
    const DXF::FlatDocument& doc_;
    double s_;
    size_t room_;
    bool joining_;
    EntityConverter converter_;
    std::vector<Scratch> scratch_;
    std::unordered_set<long long> numericIDs_;
    long long nextID_ = 1;
    long long visits_ = 0;
    long long placed_ = 0;                       // objects placed (or recorded to be placed with each copy)
    WalkMemo memo_;
    std::vector<SkipTally*> tallies_;            // of the blocks being walked, innermost last
    std::optional<std::string> converterSkip_;  // the label the converter skipped the entity under
    size_t savedBytes_ = 0;      // the fewest bytes the objects counted so far add to the saved project
    size_t countedObjects_ = 0;  // the objects kept, or while counting_ only counted
    bool counting_ = false;      // copies are walked to be counted, nothing kept
    Recording* recording_ = nullptr;  // the copy being recorded, if any
    Emission moved_;                  // a recorded object moved to its copy
    std::unordered_map<const DXF::FlatBlock*, bool> holdsInserts_;
    std::vector<Layer> layers_;
    std::unordered_map<std::string, size_t> layerIndex_;
    std::string lastLayer_;
    size_t lastLayerIndex_ = noJoin;
    SpanVector<Object> objects_;
    SpanVector<V> points_;
    std::vector<double> extras_;
    std::vector<JoinedShape> joinedShapes_;
    SpanVector<V> joinedPoints_;
    std::set<std::string> removedIDs_;
    // The objects kept so far by shapeHash: the candidates an object may lie exactly on.
    std::unordered_multimap<std::uint64_t, std::uint32_t> shapeIndex_;
    size_t added_ = 0;
    bool damaged_ = false;
    int doubledPieces_ = 0;

    // An open piece each segment of which is a segment of one other open piece on its layer (lines along
    // an open polyline) is a part of that piece drawn a second time: joined, it would run back over its
    // copy and close a contour of no area with it. It is dropped and counted as doubled. Returns how many
    // pieces were dropped. (A piece along an edge of a closed object stays: it may be the shared edge of a
    // neighbouring contour drawn in pieces; a whole contour joined from pieces onto a closed copy is
    // dropped after the join.)
    int dropPiecesOfOthers() {
        const auto segmentCount = [](const Object& object) -> size_t {
            if (object.kind != Emission::Kind::pline || object.closed || object.count < 2) return 0;
            return object.count - 1;
        };
        const auto from = [this](const Object& object, size_t segment) -> const V& { return points_[object.first + segment]; };
        const auto to = [this](const Object& object, size_t segment) -> const V& {
            return points_[object.first + segment + 1];
        };
        // Every segment of every object, by a hash its direction does not change.
        std::unordered_multimap<std::uint64_t, std::uint32_t> owners;
        for (std::uint32_t i = 0; i < objects_.size(); ++i)
            for (size_t k = 0; k < segmentCount(objects_[i]); ++k)
                owners.emplace(segmentHash(objects_[i].layer, from(objects_[i], k), to(objects_[i], k)), i);
        int dropped = 0;
        std::vector<std::uint32_t> candidates, holding;
        for (std::uint32_t i = 0; i < objects_.size(); ++i) {
            Object& piece = objects_[i];
            if (segmentCount(piece) == 0) continue;
            // The other objects (not dropped themselves) that hold each of the piece's segments so far.
            candidates.clear();
            for (size_t k = 0; k < segmentCount(piece); ++k) {
                holding.clear();
                const V& a = from(piece, k);
                const V& b = to(piece, k);
                for (auto [at, end] = owners.equal_range(segmentHash(piece.layer, a, b)); at != end; ++at) {
                    const std::uint32_t j = at->second;
                    const Object& other = objects_[j];
                    if (j == i || other.removed || other.layer != piece.layer) continue;
                    if (k > 0 && std::find(candidates.begin(), candidates.end(), j) == candidates.end()) continue;
                    for (size_t m = 0; m < segmentCount(other); ++m)
                        if (sameSegment(a, b, from(other, m), to(other, m))) {
                            holding.push_back(j);
                            break;
                        }
                }
                candidates.swap(holding);
                if (candidates.empty()) break;
            }
            if (candidates.empty()) continue;
            piece.removed = true;
            ++doubledPieces_;
            ++dropped;
        }
        return dropped;
    }

    // A drawing may hold a contour twice, once whole and once in pieces that the join makes into the same
    // contour (each piece lies on a part of it only, so the walk keeps them): the joined copy is dropped
    // with its pieces. Returns how many joined contours were dropped.
    int dropJoinedCopies() {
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

    // Drops the pieces joined away and the points of the joined ones from the pools, in place (objects
    // and points only move towards the front), then lets the object list go down to what stays.
    void compact() {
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

    // Whether an entity in its own plane lies in the drawing's: its extrusion direction (210, 220, 230; +Z
    // when not given) is +Z or −Z (which mirrors it), to the precision the document holds. An entity in
    // world coordinates is looked at by its points instead.
    static bool inDrawingPlane(const EntityView& entity) {
        if (!DXF::hasExtrusion(entity.type) || worldCoordinates(entity)) return true;
        const double nx = entity.num(210, 0), ny = entity.num(220, 0), nz = entity.num(230, 1);
        return nz != 0 && std::hypot(nx, ny) <= writtenRelativeStep * std::fabs(nz);
    }

    // Counts `count` entities skipped under the label: in the copy being recorded (counted with each copy),
    // in the tally of the block walked (what a summary of it gives again), and, unless the copies are only
    // counted, in the report.
    void skip(std::string_view label, bool damage = false, long long count = 1) {
        damaged_ = damaged_ || damage;
        if (recording_) {
            recording_->skips.add(std::string(label), count);
            return;
        }
        if (!tallies_.empty()) tallies_.back()->add(std::string(label), count);
        if (counting_) return;  // the walk that keeps the objects counts it
        auto found = skipped.find(label);
        if (found == skipped.end()) found = skipped.emplace(std::string(label), 0).first;
        found->second = saturatedInt(static_cast<long long>(found->second) + count);
    }

    static int saturatedInt(long long n) { return static_cast<int>(std::min<long long>(n, std::numeric_limits<int>::max())); }

    void visit() {
        if (++visits_ > maxDXFVisits) throw CAMError(std::string(dxfVisitLimitMessage));
    }
    // Counts `copies` visits of `each` more visits each, refusing past the limit without an overflow.
    void visits(long long copies, long long each) {
        if (static_cast<double>(visits_) + static_cast<double>(copies) * static_cast<double>(each) > static_cast<double>(maxDXFVisits))
            throw CAMError(std::string(dxfVisitLimitMessage));
        visits_ += copies * each;
    }

    // Walks a copy of a block through T. A walk that made no object gives the same skipped entities and
    // visits for every map with the same linear part at the same depth: it is kept as a summary, and a later
    // such copy counts the summary instead of reading the block again.
    void walkBlock(const DXF::FlatBlock& block, const Affine2& T, const std::string& layer, int depth) {
        const WalkMemo::Key key{&block, T.a, T.b, T.c, T.d, depth};
        if (const WalkMemo::Summary* summary = memo_.summary(key)) {
            visits(1, summary->visits);
            for (const auto& [label, count] : summary->skips) skip(label, false, count);
            return;
        }
        SkipTally tally;
        tallies_.push_back(&tally);
        const long long visitsBefore = visits_;
        const long long placedBefore = placed_;
        try {
            walk(block.entities, T, layer, depth);
        } catch (...) {
            tallies_.pop_back();
            throw;
        }
        tallies_.pop_back();
        if (!tallies_.empty())
            for (const auto& [label, count] : tally.entries()) tallies_.back()->add(label, count);
        if (placed_ == placedBefore) memo_.keep(key, WalkMemo::Summary{tally.entries(), visits_ - visitsBefore});
    }

    void insert(const EntityView& entity, const Affine2& T, const std::string& layer, int depth) {
        const std::string_view* name = entity.first(2);
        const auto block = name ? doc_.blocks.find(std::string(*name)) : doc_.blocks.end();
        if (!entity.numbersRead() || (block != doc_.blocks.end() && !block->second.baseRead)) {
            skip(unreadNumberLabel(entity.type), true);
            return;
        }
        if (!entity.pointsWhole()) {
            skip(DXF::incompletePointLabel(entity.type), true);
            return;
        }
        if (!inDrawingPlane(entity)) {
            skip(offPlaneLabel(entity.type));
            return;
        }
        if (block == doc_.blocks.end()) {
            skip(undefinedBlockLabel);
            return;
        }
        // A block whose own record was damaged may stand at another base or under another name.
        if (!block->second.damage.empty()) {
            skip(damagedBlockLabel, true);
            return;
        }
        const double sx = entity.num(41, 1), sy = entity.num(42, 1), theta = entity.num(50);
        // A −Z extrusion mirrors the insert's own plane: its point, turn and array lie mirrored in X.
        const Affine2 mirror = entity.num(230, 1) < 0 ? Affine2{-1, 0, 0, 1, 0, 0} : Affine2{};
        // A scale of 0 flattens the block into lines or a point, and so does one the document cannot tell
        // from 0 beside the other axis: nothing of it can be machined.
        if (flattens(Affine2::insert(V(), sx, sy, theta).then(mirror).then(T))) {
            skip(flatInsertLabel);
            return;
        }
        const long long columns = std::max(1LL, integerPart(entity.num(70, 1)));
        const long long rows = std::max(1LL, integerPart(entity.num(71, 1)));
        const double columnSpacing = entity.num(44), rowSpacing = entity.num(45);
        const double ix = entity.num(10), iy = entity.num(20);
        const V base = block->second.base;
        const Affine2 linear = Affine2::insert(V(), sx, sy, theta);
        // The array turns with the insert (as the grid of a multiple insert does in every DXF reader) but is
        // not scaled: copy (r, k), row r and column k, lies this far from the first, in the block's frame.
        const double cosine = std::cos(theta * degree), sine = std::sin(theta * degree);
        auto offset = [&](long long r, long long k) {
            const double ox = static_cast<double>(k) * columnSpacing, oy = static_cast<double>(r) * rowSpacing;
            return std::pair(cosine * ox - sine * oy, sine * ox + cosine * oy);
        };
        auto placement = [&](long long r, long long k) {
            const auto [ax, ay] = offset(r, k);
            Affine2 L = linear;
            L.e = linear.a * (-base.x * s_) + linear.c * (-base.y * s_) + (ix + ax) * s_;
            L.f = linear.b * (-base.x * s_) + linear.d * (-base.y * s_) + (iy + ay) * s_;
            return L.then(mirror).then(T);
        };
        // The copies of an array differ only by where they lie. A block without inserts of its own is read
        // and converted once; every copy is that first one moved, so the block's text is not read again.
        std::optional<Recording> recording;
        if ((rows > 1 || columns > 1) && !holdsInserts(block->second)) {
            recording.emplace();
            const long long visitsBefore = visits_;
            Recording* outer = std::exchange(recording_, &*recording);
            try {
                walk(block->second.entities, placement(0, 0), layer, depth + 1);
            } catch (...) {
                recording_ = outer;
                throw;
            }
            recording_ = outer;
            recording->visits = visits_ - visitsBefore;
            visits_ = visitsBefore;
        }
        auto copy = [&](long long r, long long k) {
            visit();
            if (!recording) {
                walkBlock(block->second, placement(r, k), layer, depth + 1);
                return;
            }
            // The move of the copy in the drawing: the offset through the insert's own frame and T.
            const auto [ox, oy] = offset(r, k);
            const double ax = mirror.a * ox, ay = oy;
            replay(*recording, T.a * ax * s_ + T.c * ay * s_, T.b * ax * s_ + T.d * ay * s_);
        };
        // Every copy after the first, in row order.
        auto others = [&] {
            for (long long r = 0; r < rows; ++r)
                for (long long k = r == 0 ? 1 : 0; k < columns; ++k) copy(r, k);
        };
        const size_t before = savedBytes_;
        copy(0, 0);
        if (rows == 1 && columns == 1) return;
        // Copies that make nothing skip what the first skipped: counted together, none of them walked.
        const long long rest = rows > std::numeric_limits<long long>::max() / columns ? std::numeric_limits<long long>::max()
                                                                                      : rows * columns - 1;
        if (recording && recording->items.empty()) {
            visits(rest, 1 + recording->visits);
            for (const auto& [label, count] : recording->skips.entries()) skip(label, false, rest * count);
            return;
        }
        if (!recording)
            if (const WalkMemo::Summary* summary =
                    memo_.summary(WalkMemo::Key{&block->second, placement(0, 0).a, placement(0, 0).b, placement(0, 0).c,
                                                placement(0, 0).d, depth + 1})) {
                visits(rest, 1 + summary->visits);
                for (const auto& [label, count] : summary->skips) skip(label, false, rest * count);
                return;
            }
        // The first copy tells about what each copy adds. When the copies at that rate would pass the
        // project limit, the rest are first only counted, nothing kept: a few kilobytes that would expand
        // to gigabytes are refused without a record of them. Copies the range leaves out count nothing,
        // so the count decides, not the rate.
        const size_t first = savedBytes_ - before;
        if (!counting_ && first > 0 && static_cast<double>(savedBytes_) + static_cast<double>(rows) * static_cast<double>(columns) * static_cast<double>(first) - static_cast<double>(first) >
                                           static_cast<double>(room_)) {
            const size_t bytes = savedBytes_;
            const long long visits = visits_;
            const size_t objects = countedObjects_;
            counting_ = true;
            try {
                others();
            } catch (...) {
                counting_ = false;
                throw;
            }
            counting_ = false;
            savedBytes_ = bytes;
            visits_ = visits;
            countedObjects_ = objects;
        }
        others();
    }

    // Whether the block holds an INSERT (its copies are then walked one by one).
    bool holdsInserts(const DXF::FlatBlock& block) {
        const auto [found, fresh] = holdsInserts_.emplace(&block, false);
        if (fresh)
            for (const DXF::RecordSpan& record : block.entities) found->second = found->second || record.type == "INSERT";
        return found->second;
    }

    // An object the walk made, checked against the range, its repeated vertices merged, then kept (or
    // only counted); skipped and counted when it leaves the range or has no size. While a copy is
    // recorded it is only recorded.
    void place(std::string_view type, Emission& e, std::string_view layer) {
        ++placed_;
        if (recording_) {
            recording_->items.push_back(Recorded{type, e, std::string(layer), Bounds::of(e)});
            return;
        }
        const std::string label = prepare(type, e);
        if (label.empty()) {
            emit(e, layer);
        } else {
            skip(label);
        }
    }

    // Checks and merges the object; the label it is skipped under, empty when it stays.
    static std::string prepare(std::string_view type, Emission& e) {
        try {
            e.check();
        } catch (const OutOfRange&) {
            return outOfRangeLabel(type);
        }
        return e.merge() ? std::string() : sizelessLabel(type);
    }

    // One copy of a recorded block, moved by (dx, dy) in the drawing: counted as many visits as the first,
    // its skips counted again, its objects moved and placed. An object whose box leaves the range is
    // skipped without a look at its points. A copy that does not move is the first once more: what
    // preparing the first gave is used again.
    void replay(Recording& recording, double dx, double dy) {
        visits(1, recording.visits);
        for (const auto& [label, count] : recording.skips.entries()) skip(label, false, count);
        placed_ += static_cast<long long>(recording.items.size());
        if (dx == 0 && dy == 0) {
            if (!recording.prepared) {
                recording.prepared.emplace();
                for (const Recorded& item : recording.items) {
                    Emission e = item.emission;
                    std::string label = prepare(item.type, e);
                    recording.prepared->push_back({std::move(label), std::move(e)});
                }
            }
            for (size_t i = 0; i < recording.items.size(); ++i) {
                const auto& [label, e] = (*recording.prepared)[i];
                if (label.empty()) {
                    memo_.addWork(static_cast<long long>(e.points.size()) + 1);
                    emit(e, recording.items[i].layer);
                } else {
                    skip(label);
                }
            }
            return;
        }
        for (const Recorded& item : recording.items) {
            if (item.bounds.leaves(dx, dy)) {
                skip(outOfRangeLabel(item.type));
                continue;
            }
            memo_.addWork(static_cast<long long>(item.emission.points.size()) + 1);
            moved_ = item.emission;
            moved_.translate(dx, dy);
            const std::string label = prepare(item.type, moved_);
            if (label.empty()) {
                emit(moved_, item.layer);
            } else {
                skip(label);
            }
        }
    }

    // Keeps the object (only counts it while counting_), its numbers as the document writes them, unless
    // an object kept before lies exactly on it: that one is dropped and counted as doubled.
    void emit(const Emission& e, std::string_view layer) {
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
        if (!counting_) {
            pool(e, count, object);
            object.layer = static_cast<std::uint32_t>(layerIndexOf(layer));
            const ShapeView shape = viewOf(object);
            const std::uint64_t hash = shapeHash(shape);
            for (auto [at, end] = shapeIndex_.equal_range(hash); at != end; ++at) {
                if (!sameShape(viewOf(objects_[at->second]), shape)) continue;
                points_.resize(object.first);
                extras_.resize(object.extra);
                skip(doubledLabel);
                return;
            }
            shapeIndex_.emplace(hash, static_cast<std::uint32_t>(objects_.size()));
        }
        while (numericIDs_.contains(nextID_)) ++nextID_;
        countObject(savedBytesAtLeast(e, count, object.closed, nextID_));
        if (counting_) return;
        object.id = nextID_++;
        objects_.push_back(object);
    }

    // Appends the object's numbers to the pools as the document writes them (writing such a number
    // again gives the same text, so every later count and text is as it would have been).
    void pool(const Emission& e, size_t count, Object& object) {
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

    ShapeView viewOf(const Object& object) const {
        const size_t extras = object.kind == Emission::Kind::circle   ? 1
                              : object.kind == Emission::Kind::spline ? object.knots + object.count
                                                                      : 0;
        return ShapeView{object.kind, object.closed, object.layer, std::span<const V>(points_.data() + object.first, object.count),
                         std::span<const double>(extras_.data() + object.extra, extras), object.degree};
    }

    // Counts one more object and the bytes it adds to the saved project (see savedBytesAtLeast), refusing
    // the drawing past the object limit or the project limit: as the walk goes, before a node is built.
    void countObject(size_t bytes) {
        if (countedObjects_ >= static_cast<size_t>(maxDXFObjects))
            throw CAMError(
                "Plik DXF ma ponad 300 000 obiektów — to zwykle eksport Gerbera/ścieżek PCB, a nie rysunek do obróbki.");
        ++countedObjects_;
        savedBytes_ += bytes;
        if (savedBytes_ > room_) throw CAMError(std::string(dxfProjectTooLargeMessage));
    }

    // The bytes the object adds to the saved project, counted from its texts as the writers format them.
    // An object that stays is written by element (elementBytes, exact). An open piece may instead be
    // joined into a contour that keeps no element of it and shares its first vertex with the piece before
    // it: it counts each later vertex as the joined contour writes it, without its arc (its vertices were
    // merged, so the join passes over none of its segments). The id is the one the object will take, or
    // one that is no longer.
    size_t savedBytesAtLeast(const Emission& e, size_t count, bool closed, long long id) const {
        if (joining_ && !closed && e.kind == Emission::Kind::pline) {
            size_t bytes = 0;
            for (size_t k = 1; k < count; ++k) bytes += vertexElementBytes + numberBytes(e.points[k].x) + numberBytes(e.points[k].y) + 3;
            return bytes;
        }
        const std::span<const V> points =
            e.kind == Emission::Kind::circle ? std::span<const V>(&e.centre, 1) : std::span<const V>(e.points.data(), count);
        return elementBytes(e.kind, closed, points, e.diameter, e.degree, e.knots, e.weights, id);
    }

    // The index of the project layer named after the DXF layer (control characters made "_", "0" for
    // none), registered as a new layer at its first use.
    size_t layerIndexOf(std::string_view layerName) {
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

    // The element of an object as the import writes it: its own attributes, then the id; its own
    // children, then the identity matrix.
    XmlNodePtr element(const Object& object, const std::string& id) const {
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
};

}  // namespace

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
            report.noted = doc.noted;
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
