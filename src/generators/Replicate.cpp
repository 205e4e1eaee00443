// Replication of a part with its operations and saved holding tabs, in a grid or nested on a sheet.
#include "generators/Replicate.h"

#include <cmath>
#include <map>

#include "document/DimensionMarker.h"
#include "document/DrawingNumber.h"
#include "document/FreshIDs.h"
#include "document/LinkKeys.h"
#include "document/Matrix.h"
#include "document/NumberText.h"
#include "document/ObjectBounds.h"
#include "document/Project.h"
#include "document/TextList.h"
#include "document/Xml.h"
#include "generators/SheetLayout.h"
#include "platform/CAMError.h"

namespace qv {

namespace {

// A slot's placement: a quarter turn and a translation, applied after the object's own matrix.
struct Slot {
    int quarter = 0;
    double tx = 0;
    double ty = 0;
};

Matrix slotMatrix(const Slot& slot) {
    static constexpr double cosines[4] = {1, 0, -1, 0};
    static constexpr double sines[4] = {0, 1, 0, -1};
    const int q = ((slot.quarter % 4) + 4) % 4;
    Matrix m = identity;
    m[0] = cosines[q], m[1] = sines[q];
    m[4] = -sines[q], m[5] = cosines[q];
    m[12] = slot.tx, m[13] = slot.ty;
    return m;
}

// The inverse of a turn with translation: the transposed turn and the translation −(transposed · t).
Matrix inverseSlot(const Matrix& m) {
    Matrix inverse = identity;
    inverse[0] = m[0], inverse[1] = m[4];
    inverse[4] = m[1], inverse[5] = m[5];
    inverse[12] = -(inverse[0] * m[12] + inverse[4] * m[13]);
    inverse[13] = -(inverse[1] * m[12] + inverse[5] * m[13]);
    return inverse;
}

// Turns each tab's outward normal counter-clockwise by q quarters; tabs without a numeric normal stay.
void rotateTabs(const std::vector<xmlNode*>& tabs, int q) {
    q = ((q % 4) + 4) % 4;
    for (xmlNode* tab : tabs) {
        xmlNode* normal = child(tab, "Normal");
        if (!normal) continue;
        for (int step = 0; step < q; ++step) {
            const auto x = parseDouble(text(normal, "X"));
            const auto y = parseDouble(text(normal, "Y"));
            if (!x || !y) break;
            put(normal, "X", number(-*y));
            put(normal, "Y", number(*x));
        }
    }
}

// The key with the object it names replaced (the anchor of a centre-distance key, the second piece of a
// link-constraint key).
std::string renamedLinkKey(std::string_view key, const std::string& newID) {
    for (std::string_view prefix : {"link:", "hlink:", "vlink:"})
        if (key.starts_with(prefix)) return std::string(prefix) + newID;
    std::vector<std::string_view> pieces = splitKeepingEmpty(key, ':');
    int nonEmpty = 0;
    std::string renamed;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) renamed += ':';
        if (!pieces[i].empty() && ++nonEmpty == 2)
            renamed += newID;
        else
            renamed += pieces[i];
    }
    return renamed;
}

// In a copy, link and centre-distance markers follow the copies of the same slot; a marker naming an
// object outside the replicated set is dropped, so propagation never pulls a copy onto another piece.
void relinkMarkers(Project& project, xmlNode* copy, const std::map<std::string, std::string>& renamed) {
    for (const MarkerNode& found : markerNodes(copy)) {
        const auto other = linkedObject(found.marker.key);
        if (!other) continue;
        const auto target = renamed.find(*other);
        if (target == renamed.end()) {
            project.detach(found.node);
            continue;
        }
        const std::string newKey = renamedLinkKey(found.marker.key, target->second);
        const std::string_view old = commentText(found.node);
        const std::string oldHead = std::string(dimensionPrefix) + found.marker.key;
        std::string updated;
        if (old.starts_with(oldHead) && (old.size() == oldHead.size() || old[oldHead.size()] == ';')) {
            updated = std::string(dimensionPrefix) + newKey + std::string(old.substr(oldHead.size()));
        } else {
            DimensionMarker marker = found.marker;
            marker.key = newKey;
            updated = marker.comment();
        }
        setContent(found.node, updated);
    }
}

// Where the pieces go: a grid (cols, rows, turned) from its origin, or the placements of nesting by
// shape, and how many pieces there are, the source piece included.
struct PieceLayout {
    SheetLayout grid;
    V origin;
    std::vector<ShapePlacement> placements;
    bool usePlacements = false;
    std::int64_t pieces = 0;

    // Slot j's turn and translation for a source piece with these bounds, the pieces `gap` apart.
    Slot slot(std::int64_t j, const Bounds& box, double gap) const {
        if (usePlacements) return {placements[j].quarter, placements[j].t.x, placements[j].t.y};
        const double w = box.width(), h = box.height();
        const std::int64_t col = j % grid.cols, row = j / grid.cols;
        const double pw = grid.rotated ? h : w, ph = grid.rotated ? w : h;
        const double x = origin.x + static_cast<double>(col) * (pw + gap);
        const double y = origin.y + static_cast<double>(row) * (ph + gap);
        if (grid.rotated) return {1, x + box.hi.y, y - box.lo.x};
        return {0, x - box.lo.x, y - box.lo.y};
    }
};

// Without a sheet: count pieces in a near-square grid next to the source piece.
PieceLayout gridLayout(const Bounds& box, std::int64_t count) {
    if (count < 2) throw CAMError("Bez arkusza podaj liczbę sztuk (co najmniej 2).");
    PieceLayout layout;
    layout.origin = box.lo;
    layout.grid.cols = static_cast<std::int64_t>(std::ceil(std::sqrt(static_cast<double>(count))));
    layout.grid.rows = (count + layout.grid.cols - 1) / layout.grid.cols;
    layout.pieces = count;
    return layout;
}

// On a sheet: the grid of sheetLayout from the margin, or with `byShape` the nesting by outline when it
// places every piece asked for (with count 0, at least as many as the grid). Refuses a sheet that holds
// fewer pieces than asked for.
PieceLayout sheetPieceLayout(const Project& project, const std::set<std::string>& ids, const Bounds& box,
                             std::int64_t count, const Sheet& sheet, double margin, double gap, bool allowRotate,
                             bool byShape) {
    const double w = box.width(), h = box.height();
    const double W0 = sheet.w, H0 = sheet.h;
    const auto sizeOK = [](double value) { return std::isfinite(value) && value > 0 && value < maxSheetSize; };
    if (!sizeOK(W0) || !sizeOK(H0)) throw CAMError("Podaj wymiary arkusza.");
    PieceLayout layout;
    layout.grid = sheetLayout(w, h, W0, H0, margin, gap, allowRotate);
    layout.origin = V(margin, margin);
    const SheetLayout& grid = layout.grid;
    const std::int64_t capacity = grid.capacity();
    if (capacity < 1)
        throw CAMError("Element " + drawingNumber(w) + " × " + drawingNumber(h) + " mm nie mieści się na arkuszu " +
                       drawingNumber(W0) + " × " + drawingNumber(H0) + " mm z marginesem " + drawingNumber(margin) +
                       " mm.");
    if (byShape) {
        if (const auto rings = outline(project, ids)) {
            layout.placements = shapeLayout(*rings, W0, H0, margin, gap, allowRotate, count);
            const auto placed = static_cast<std::int64_t>(layout.placements.size());
            if ((count > 0 && placed >= count) || (count == 0 && placed >= 1 && placed >= capacity)) {
                layout.usePlacements = true;
                layout.pieces = std::min(placed, maxPieces);
                return layout;
            }
            if (capacity < count)
                throw CAMError("Na arkuszu mieści się " + std::to_string(std::max(placed, capacity)) +
                               " szt., a zamówiono " + std::to_string(count) + ".");
        }
    }
    if (capacity < count)
        throw CAMError("Na arkuszu mieści się " + std::to_string(capacity) + " szt. (" + std::to_string(grid.cols) +
                       " × " + std::to_string(grid.rows) + (grid.rotated ? ", obrócone o 90°" : "") +
                       "), a zamówiono " + std::to_string(count) + ".");
    layout.pieces = count > 0 ? count : std::min(capacity, maxPieces);
    return layout;
}

// The objects of the set in document order, with their matrices; refuses one without an affine matrix.
struct SourcePiece {
    std::vector<Shape> objects;
    std::vector<Matrix> matrices;
};

SourcePiece sourcePiece(const Project& project, const std::set<std::string>& ids) {
    SourcePiece piece;
    for (const Shape& shape : project.shapes()) {
        if (!ids.contains(shape.id())) continue;
        const auto m = matrix(shape.node());
        if (!m || !isAffine(*m)) throw CAMError("Element ma nieobsługiwaną macierz.");
        piece.objects.push_back(shape);
        piece.matrices.push_back(*m);
    }
    return piece;
}

// An operation that machines one of the replicated objects: its element, its sources and the saved tabs
// on the replicated objects.
struct ConcernedOperation {
    xmlNode* node;
    std::vector<std::string> refs;
    std::vector<xmlNode*> tabs;
};

std::vector<ConcernedOperation> concernedOperations(const Project& project, const std::set<std::string>& ids) {
    std::vector<ConcernedOperation> operations;
    for (const Operation& operation : project.operations()) {
        bool uses = false;
        for (const std::string& ref : operation.refs()) uses = uses || ids.contains(ref);
        if (!uses) continue;
        ConcernedOperation entry{operation.node(), operation.refs(), {}};
        if (xmlNode* tabs = child(operation.node(), "Tabs"))
            for (xmlNode* tab : elements(tabs))
                if (ids.contains(text(tab, "ParentEntityID"))) entry.tabs.push_back(tab);
        operations.push_back(std::move(entry));
    }
    return operations;
}

// The operation gets the copies of its replicated sources, and copies of their saved tabs turned by
// `quarters` more than the originals.
void extendOperation(Project& project, const ConcernedOperation& operation,
                     const std::map<std::string, std::string>& renamed, int quarters) {
    xmlNode* primitive = ensure(operation.node, "primitive");
    for (const std::string& ref : operation.refs)
        if (const auto found = renamed.find(ref); found != renamed.end())
            setText(appendElement(primitive, "prim"), found->second);
    if (operation.tabs.empty()) return;
    xmlNode* tabs = child(operation.node, "Tabs");
    std::vector<xmlNode*> tabCopies;
    for (xmlNode* tab : operation.tabs) {
        const auto found = renamed.find(text(tab, "ParentEntityID"));
        if (found == renamed.end()) continue;
        XmlNodePtr copy = copyNode(tab, project.xml());
        put(copy.get(), "ParentEntityID", found->second);
        tabCopies.push_back(xmlAddChild(tabs, copy.release()));
    }
    rotateTabs(tabCopies, quarters);
}

// One more piece: each source object copied under a fresh id with `rel` applied after its matrix, next
// to the original; the copies' markers name each other; the operations machine the copies too. Appends
// the new ids to `created`.
void addPiece(Project& project, const SourcePiece& source, const std::vector<ConcernedOperation>& operations,
              const Matrix& rel, int quarters, FreshIDs& fresh, std::vector<std::string>& created) {
    std::map<std::string, std::string> renamed;
    std::vector<xmlNode*> copies;
    for (size_t i = 0; i < source.objects.size(); ++i) {
        const std::string id = fresh.next();
        XmlNodePtr made = copyNode(source.objects[i].node(), project.xml());
        setAttr(made.get(), "id", id);
        setMatrix(made.get(), multiplied(rel, source.matrices[i]));
        xmlNode* copy = xmlAddChild(source.objects[i].node()->parent, made.release());
        renamed.emplace(source.objects[i].id(), id);
        copies.push_back(copy);
        created.push_back(id);
    }
    for (xmlNode* copy : copies) relinkMarkers(project, copy, renamed);
    for (const ConcernedOperation& operation : operations) extendOperation(project, operation, renamed, quarters);
}

}  // namespace

std::vector<std::string> replicate(Project& project, const std::set<std::string>& ids, std::int64_t count,
                                   std::optional<Sheet> sheet, double margin, double gap, bool allowRotate,
                                   bool byShape) {
    const auto lengthOK = [](double value) { return std::isfinite(value) && value >= 0 && value < 10000; };
    if (!lengthOK(margin) || !lengthOK(gap)) throw CAMError("Margines i odstęp: liczby ≥ 0.");
    if (count < 0 || count > maxPieces) throw CAMError("Liczba sztuk: od 1 do 2000 (0 = ile się zmieści).");

    const Bounds box = bounds(project, ids);
    const PieceLayout layout =
        sheet ? sheetPieceLayout(project, ids, box, count, *sheet, margin, gap, allowRotate, byShape)
              : gridLayout(box, count);
    const std::int64_t n = layout.pieces;
    SourcePiece source = sourcePiece(project, ids);
    if ((n - 1) * static_cast<std::int64_t>(source.objects.size()) > maxReplicatedObjects)
        throw CAMError(std::string(tooManyObjectsMessage));
    const std::vector<ConcernedOperation> operations = concernedOperations(project, ids);

    // Every check is done: from here on the document changes. With a sheet the source piece moves to
    // the first slot.
    const Slot slot0 = sheet ? layout.slot(0, box, gap) : Slot{};
    const Matrix t0 = slotMatrix(slot0);
    if (sheet) {
        for (size_t i = 0; i < source.objects.size(); ++i) {
            source.matrices[i] = multiplied(t0, source.matrices[i]);
            setMatrix(source.objects[i].node(), source.matrices[i]);
        }
        for (const ConcernedOperation& operation : operations) rotateTabs(operation.tabs, slot0.quarter);
    }

    const Matrix t0Inverse = inverseSlot(t0);
    FreshIDs fresh(project.shapes());
    std::vector<std::string> created;
    created.reserve(static_cast<size_t>((n > 1 ? n - 1 : 0) * static_cast<std::int64_t>(source.objects.size())));
    for (std::int64_t j = 1; j < n; ++j) {
        const Slot slot = layout.slot(j, box, gap);
        addPiece(project, source, operations, multiplied(slotMatrix(slot), t0Inverse), slot.quarter - slot0.quarter,
                 fresh, created);
    }
    project.setChanged(true);
    project.reload();
    return created;
}

}  // namespace qv
