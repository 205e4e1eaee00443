// The state of one DXF import: the walk of the reader's entities through block references into flat
// objects (numbers in shared pools, no document nodes), the join of touching pieces on those, and the
// elements the objects that stay become. Used by importDXF alone.
#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/NumberText.h"
#include "document/Project.h"
#include "document/V.h"
#include "document/Xml.h"
#include "interchange/DXF.h"
#include "interchange/DXFConvert.h"
#include "interchange/DXFDuplicates.h"
#include "interchange/DXFImport.h"
#include "interchange/DXFImportObjects.h"
#include "interchange/DXFWalkMemo.h"
#include "platform/PageWarmer.h"
#include "platform/PooledHeap.h"

namespace qv::dxfimport {

// The flat data of an import lives in spans of the pooled heap where it can: freed before or as the
// document nodes are built, its memory, already backed, takes the nodes' first blocks.
template <class T>
using SpanVector = std::vector<T, pooled::SpanAllocator<T>>;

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
    // The inserts kept with a note, by label: each INSERT of the file counted once, however many copies of
    // its block the walk reads it in.
    std::map<std::string, int> noted() const;
    // The blocks holding entities that no insert the walk read names (layout and anonymous blocks, whose
    // names begin with "*", left out: other records than inserts place them).
    int unplacedBlocks() const;
    // Whether the walk kept any object.
    bool madeObjects() const { return !objects_.empty(); }
    // The walk is over: no object is looked up by its shape any more.
    void endWalk() { decltype(shapeIndex_)().swap(shapeIndex_); }

    // Walks the entities through T. A block's records are remembered by their place among all blocks'
    // records: one whose record alone decides that it makes nothing (its fate) is not read again for a
    // later copy, and every other reading after the first is work (its values and the points it makes).
    void walk(const std::vector<DXF::RecordSpan>& entities, const Affine2& T, const std::string& inherited, int depth);

    // Room for the objects of the drawing's entities, mostly one object of one or two points each; the
    // warmer backs the part that the entities that make geometry will fill.
    void reserve(PageWarmer& warmer);

    // At least the bytes of document nodes the drawing's entities become: every entity that makes
    // geometry gives a vertex (a joined piece adds one to its contour) or an object of its own.
    size_t treeBytesAtLeast() const;

    // About the bytes of document nodes of the objects that stay after the join, somewhat less.
    size_t treeBytes() const;

    // Joins touching open pieces on the flat objects (as joinTouchingPieces would join them once they
    // were in the document); returns the number of contours formed, or none when the drawing holds
    // objects whose ends the flat data cannot give (splines), which are then joined in the document.
    std::optional<int> joinFlat();

    // The pieces of contours the join made that lie exactly on an object kept (or on a contour joined
    // before) are that object drawn a second time, in pieces: they were dropped with their contour and
    // counted under skipped as doubled after the walk.
    int doubledPieces() const { return doubledPieces_; }

    // Writes the new layers and the objects that stay into the document; returns their ids in creation
    // order.
    std::vector<std::string> attach();

    // No fewer bytes than attach added to the serialised document (SIZE_MAX when it cannot tell).
    size_t addedBytesAtMost() const { return added_; }

    // The bytes the elements attach will write for the objects that stay, counted from their texts as the
    // writers format them, before any is built.
    size_t plannedBytes() const;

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
    std::unordered_set<std::uint64_t> countedHashes_;  // the shape hashes of the objects only counted
    Recording* recording_ = nullptr;  // the copy being recorded, if any
    Emission moved_;                  // a recorded object moved to its copy
    std::unordered_map<const DXF::FlatBlock*, bool> holdsInserts_;
    std::unordered_set<const DXF::FlatBlock*> placedBlocks_;  // the blocks an insert the walk read names
    std::set<std::size_t> countBelowOne_;  // the INSERT records (by their start) with a count below 1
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
    int dropPiecesOfOthers();

    // A drawing may hold a contour twice, once whole and once in pieces that the join makes into the same
    // contour (each piece lies on a part of it only, so the walk keeps them): the joined copy is dropped
    // with its pieces. Returns how many joined contours were dropped.
    int dropJoinedCopies();

    // Drops the pieces joined away and the points of the joined ones from the pools, in place (objects
    // and points only move towards the front), then lets the object list go down to what stays.
    void compact();

    // Whether an entity in its own plane lies in the drawing's: its extrusion direction (210, 220, 230; +Z
    // when not given) is +Z or −Z (which mirrors it), to the precision the document holds. An entity in
    // world coordinates is looked at by its points instead.
    static bool inDrawingPlane(const EntityView& entity);
    // Why an entity is skipped for what its record alone says wherever it stands (numbers that do not read
    // (`numbersRead`), a point given in part, not in the drawing's plane): the label and whether it is
    // damage; none when the record does not say so.
    struct OwnSkip {
        std::string label;
        bool damage;
    };
    static std::optional<OwnSkip> ownSkip(const EntityView& entity, bool numbersRead);

    // Counts `count` entities skipped under the label: in the copy being recorded (counted with each copy),
    // in the tally of the block walked (what a summary of it gives again), and, unless the copies are only
    // counted, in the report.
    void skip(std::string_view label, bool damage = false, long long count = 1);

    static int saturatedInt(long long n) { return static_cast<int>(std::min<long long>(n, std::numeric_limits<int>::max())); }

    void visit();
    // Counts `copies` visits of `each` more visits each, refusing past the limit without an overflow.
    void visits(long long copies, long long each);

    // Counts `copies` copies of a walk without walking them again: `each` visits and the skipped entities
    // `skips` for every copy, as a block's summary or a recorded first copy gives them.
    void countCopies(long long copies, long long each, const std::vector<std::pair<std::string, long long>>& skips);

    // The key a walk of the block through T at the depth is remembered by: T's linear part.
    static WalkMemo::Key memoKey(const DXF::FlatBlock& block, const Affine2& T, int depth) {
        return WalkMemo::Key{&block, T.a, T.b, T.c, T.d, depth};
    }

    // Walks a copy of a block through T. A walk that made no object gives the same skipped entities and
    // visits for every map with the same linear part at the same depth: it is kept as a summary, and a later
    // such copy counts the summary instead of reading the block again.
    void walkBlock(const DXF::FlatBlock& block, const Affine2& T, const std::string& layer, int depth);

    // The INSERT `record` (read as `entity`) walked through T.
    void insert(const DXF::RecordSpan& record, const EntityView& entity, const Affine2& T, const std::string& layer,
                int depth);

    // Whether the block holds an INSERT (its copies are then walked one by one).
    bool holdsInserts(const DXF::FlatBlock& block);

    // An object the walk made, checked against the range, its repeated vertices merged, then kept (or
    // only counted); skipped and counted when it leaves the range or has no size. While a copy is
    // recorded it is only recorded.
    void place(std::string_view type, Emission& e, std::string_view layer);

    // Keeps the object (emit) when the label is empty; else skips it under the label.
    void keepOrSkip(const Emission& e, std::string_view layer, const std::string& label);

    // Checks and merges the object; the label it is skipped under, empty when it stays.
    static std::string prepare(std::string_view type, Emission& e);

    // One copy of a recorded block, moved by (dx, dy) in the drawing: counted as many visits as the first,
    // its skips counted again, its objects moved and placed. An object whose box leaves the range is
    // skipped without a look at its points. A copy that does not move is the first once more: what
    // preparing the first gave is used again.
    void replay(Recording& recording, double dx, double dy);

    // Keeps the object (only counts it while counting_), its numbers as the document writes them, unless
    // an object kept before lies exactly on it (or, while counting_, one counted before has its hash): that
    // one is dropped and counted as doubled, never as an object toward the limits.
    void emit(const Emission& e, std::string_view layer);

    // Appends the object's numbers to the pools as the document writes them (writing such a number
    // again gives the same text, so every later count and text is as it would have been).
    void pool(const Emission& e, size_t count, Object& object);

    ShapeView viewOf(const Object& object) const;

    // Counts one more object and the bytes it adds to the saved project (see savedBytesAtLeast), refusing
    // the drawing past the object limit or the project limit: as the walk goes, before a node is built.
    void countObject(size_t bytes);

    // The bytes the object adds to the saved project, counted from its texts as the writers format them.
    // An object that stays is written by element (elementBytes, exact). An open piece may instead be
    // joined into a contour that keeps no element of it and shares its first vertex with the piece before
    // it: it counts each later vertex as the joined contour writes it, without its arc (its vertices were
    // merged, so the join passes over none of its segments). The id is the one the object will take, or
    // one that is no longer.
    size_t savedBytesAtLeast(const Emission& e, size_t count, bool closed, long long id) const;

    // The index of the project layer named after the DXF layer (control characters made "_", "0" for
    // none), registered as a new layer at its first use.
    size_t layerIndexOf(std::string_view layerName);

    // The element of an object as the import writes it: its own attributes, then the id; its own
    // children, then the identity matrix.
    XmlNodePtr element(const Object& object, const std::string& id) const;
};

}  // namespace qv::dxfimport
