// Self-test suite of the slot-together parts, their placement and their generator records.
#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/selftest/SelfTestChecks.h"
#include "document/NumberText.h"
#include "document/ObjectBounds.h"
#include "document/Utf8.h"
#include "platform/CAMError.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "generators/GeneratorRecord.h"
#include "generators/GeneratorRegistry.h"
#include "generators/SlotTogether.h"
#include "generators/selftest/GeneratorSelfTests.h"
#include "geometry/Geometry.h"
#include "tools/selftest/SampleTools.h"

namespace qv {

namespace {

using SlotTogether::Piece;
using SlotTogether::Ring;

// Even-odd ray casting over all rings: the outer ring minus its holes.
bool insidePiece(const Piece& rings, double x, double y) {
    int containing = 0;
    for (const Ring& ring : rings) {
        bool odd = false;
        // Index j trails i and starts at the last point, so the closing edge is tested too. An
        // empty ring skips the loop, and its wrapped j is not used.
        for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            const V& a = ring[i];
            const V& b = ring[j];
            // The two strict comparisons count a vertex shared by two edges only once and skip
            // horizontal edges, which also keeps the division from meeting a zero b.y - a.y.
            if ((y < b.y) != (y < a.y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y)) odd = !odd;
        }
        if (odd) ++containing;
    }
    // A point in the material lies in one ring, a point in a hole in two, the outer ring and the
    // hole.
    return containing % 2 == 1;
}

// Needs at least one ring, the outer one first. Absolute values make the result independent of the
// direction in which each ring runs.
double pieceArea(const Piece& piece) {
    double area = std::fabs(Geometry::area(piece.front()));
    for (size_t i = 1; i < piece.size(); ++i) area -= std::fabs(Geometry::area(piece[i]));
    return area;
}

bool slotNear(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

// Loops of opposite winding cancel in the signed area of a self-crossing outline, so its area then
// differs from that of the first resulting polygon. An empty result counts as a failure.
bool selfUnionKeepsArea(const Ring& ring) {
    const auto result = Geometry::boolean({ring}, {}, 1);
    return !result.empty() && std::fabs(std::fabs(Geometry::area(ring)) - std::fabs(result.front().area())) <= 0.001;
}

// Returns a copy that stays valid after the project changes, or nothing when no record has the
// number.
std::optional<GeneratorRecord> recordNumbered(const Project& project, std::int64_t number) {
    for (GeneratorRecord& record : generatorRecords(project))
        if (record.id == number) return record;
    return std::nullopt;
}

}  // namespace

// The shapes are first probed as plain geometry. Two parts then go into a project, which is
// written out, read back, cleared and rebuilt under the same record number; each of these steps
// needs the result of the one before.
std::int64_t runSlotTogetherTests() {
    SuiteChecks checks("Składanka", "Składanka: ");
    // These values give a slot 4 + 0.15 = 4.15 wide and, in a shape 60 high, 60 / 2 + 0.5 = 30.5
    // deep. The coordinates probed below follow from them.
    const SlotSettings s0{4, 0.15, 3, 0, 0.5, 0.3};
    const Ring rect = {V(0, 0), V(100, 0), V(100, 60), V(0, 60)};
    const SlotTogether::CrossPair pair = SlotTogether::crossPair(rect, std::nullopt, s0);
    // A C with two arms 10 mm high, joined only by the strip from x = 0 to 10.
    const Ring cShape = {V(0, 0), V(100, 0), V(100, 10), V(10, 10), V(10, 50), V(100, 50), V(100, 60), V(0, 60)};
    const Ring tree = SlotTogether::treeOutline(300, 200, 3, 30, 25);
    const Ring comb = SlotTogether::comb(SlotSettings{4, 0.15, 3, 0.5, 0.5, 0.3}, {0, 0.1, 0.2});
    const Piece& A = pair.a;
    const Piece& B = pair.b;

    checks.check(slotNear(pair.span.lo, 0, 0.05) && slotNear(pair.span.hi, 60, 0.05), "oś przecina kształt od 0 do 60");
    // 100 × 60 = 6000, less 4.15 × 30.5 = 126.575, leaves 5873.425 for either part.
    checks.check(slotNear(pieceArea(A), 5873.425, 0.5) && slotNear(pieceArea(B), 5873.425, 0.5),
                 "pole: prostokąt minus wpust 4,15 × 30,5");
    checks.check(!insidePiece(A, 50, 45) && insidePiece(A, 50, 15) && insidePiece(A, 45, 45), "A: wpust od góry do połowy");
    checks.check(!insidePiece(B, 50, 15) && insidePiece(B, 50, 45) && insidePiece(B, 55, 15), "B: wpust od dołu do połowy");
    // Half of 4.15 puts the slot's right edge at x = 52.075, between the two probes.
    checks.check(!insidePiece(A, 52, 40) && insidePiece(A, 52.2, 40), "szerokość wpustu = grubość + luz");
    // A's slot ends at 60 − 30.5 = 29.5 and B's at 30.5. Each thus passes the middle at 30 by 0.5
    // mm, so the parts can close fully without meeting at the slot ends.
    checks.check(!insidePiece(A, 50, 29.6) && insidePiece(A, 50, 29.4) && !insidePiece(B, 50, 30.4) && insidePiece(B, 50, 30.6),
                 "po złożeniu wpusty zachodzą o zapas 0,5 mm");
    SlotSettings flared = s0;
    flared.flare = 0.5;
    const Piece flaredA = SlotTogether::crossPair(rect, std::nullopt, flared).a;
    // At x = 52.3 the point is beyond the plain slot edge of 52.075, so only the flare can open it
    // near the top; solid material at y = 58 shows that the widening stays at the mouth.
    checks.check(!insidePiece(flaredA, 52.3, 59.8) && insidePiece(flaredA, 52.3, 58), "faza u wejścia wpustu");
    const Piece shiftedA = SlotTogether::crossPair(rect, 20.0, s0).a;
    checks.check(!insidePiece(shiftedA, 20, 50) && insidePiece(shiftedA, 50, 50), "oś przesunięta na X=20");
    checks.rejects("frez szerszy niż wpust odrzucony", [&] {
        SlotSettings s = s0;
        s.tool = 4.2;
        (void)SlotTogether::crossPair(rect, std::nullopt, s);
    });
    // A tool exactly as wide as the slot is refused as well, so the tool has to be strictly
    // narrower.
    checks.rejects("frez równy szerokości wpustu odrzucony", [&] {
        SlotSettings s = s0;
        s.tool = 4.15;
        (void)SlotTogether::crossPair(rect, std::nullopt, s);
    });
    checks.rejects("oś poza kształtem odrzucona", [&] { (void)SlotTogether::crossPair(rect, 200.0, s0); });
    // At x = 50 a slot would cut through a 10 mm arm and leave its outer end detached.
    checks.rejects("wpust odcinający ramię kształtu: odrzucony", [&] { (void)SlotTogether::crossPair(cShape, 50.0, s0); });

    const SlotTogether::Box treeBox = SlotTogether::bounds(tree);
    checks.check(slotNear(treeBox.lo.y, 0, 0.05) && slotNear(treeBox.hi.y, 300, 0.05) && slotNear(treeBox.lo.x, -100, 0.05) &&
                     slotNear(treeBox.hi.x, 100, 0.05),
                 "choinka 200 × 300");
    // Each point needs a mirrored partner about x = 0, wherever it stands in the ring; a point on
    // the axis is its own partner.
    const bool symmetric = std::all_of(tree.begin(), tree.end(), [&](const V& p) {
        return std::any_of(tree.begin(), tree.end(), [&](const V& q) { return slotNear(q.x, -p.x, 1e-9) && slotNear(q.y, p.y, 1e-9); });
    });
    checks.check(symmetric, "choinka symetryczna");
    checks.check(selfUnionKeepsArea(tree), "choinka bez samoprzecięć");
    const SlotTogether::CrossPair treePair = SlotTogether::crossPair(tree, std::nullopt, s0);
    // A single ring means one connected outline without holes, so the slot did not split the tree.
    checks.check(treePair.a.size() == 1 && treePair.b.size() == 1, "choinka: obie części w jednym kawałku");
    // Stays true only if both builds throw CAMError; one that returns clears it, and an error of
    // another type ends the suite.
    bool treeRefused = true;
    for (const auto& build : {std::function<void()>([] { (void)SlotTogether::treeOutline(300, 200, 0, 30, 25); }),
                              std::function<void()>([] { (void)SlotTogether::treeOutline(100, 200, 3, 30, 60); })}) {
        try {
            build();
            treeRefused = false;
        } catch (const CAMError&) {
        }
    }
    checks.check(treeRefused, "błędne wymiary choinki odrzucone");

    const SlotTogether::Box combBox = SlotTogether::bounds(comb);
    // The slots sit at x = 20, 40 and 60, with another 20 mm after the last, which gives the width
    // of 80.
    checks.check(slotNear(combBox.hi.x, 80, 0.05) && slotNear(combBox.hi.y, 27, 0.05) && Geometry::area(comb) != 0,
                 "grzebień 80 × 27 mm, 3 wpusty");
    const Piece combPiece = {comb};
    checks.check(!insidePiece(combPiece, 20, 20) && !insidePiece(combPiece, 40, 20) && !insidePiece(combPiece, 60, 20) &&
                     insidePiece(combPiece, 30, 20),
                 "wpusty grzebienia w miejscach");
    // The listed allowances take the place of the 0.15 clearance: the third slot is 4 + 0.2 = 4.2
    // wide with its edge at 62.1, the first is 4 wide with its edge at 22.
    checks.check(!insidePiece(combPiece, 62.08, 20) && insidePiece(combPiece, 62.15, 20) && insidePiece(combPiece, 22.05, 20),
                 "wpusty grzebienia coraz szersze w prawo");
    checks.check(selfUnionKeepsArea(comb), "grzebień bez samoprzecięć");
    // The first slot is 3 + 0 = 3 mm wide, equal to the tool. Were the 0.15 clearance added, it
    // would be 3.15 and the tool would fit.
    checks.rejects("grzebień: frez Ø3 na wpust 3 mm odrzucony",
                   [] { (void)SlotTogether::comb(SlotSettings{3, 0.15, 3, 0.5, 0.5, 0.3}, {0, 0.1}); });

    Project first = Project::blank();
    const SlotPieces placed =
        addSlotPieces(first, {A, B}, V(0, 0), 10, s0, "Składanka (profil)", sampleTools());
    const auto onLayer = std::count_if(first.shapes().begin(), first.shapes().end(), [](const Shape& shape) {
        return attr(shape.layer(), "name") == std::optional<std::string>(SlotTogether::layer);
    });
    checks.check(placed.ids.size() == 2 && onLayer == 2, "dwie części na warstwie „Składanka na wpusty”");
    const xmlNode* insideOutside = child(placed.op.node(), "InsideOutside");
    // A missing element is accepted; when present, its text must contain "outside" in any letter
    // case.
    checks.check(!insideOutside || asciiLowercase(stringValue(insideOutside)).find("outside") != std::string::npos,
                 "profil zewnętrzny");
    // A round tool leaves a radius in inner corners, which would keep the square edge of the other
    // part from seating.
    const xmlNode* overcut = child(placed.op.node(), "CornerOvercut");
    checks.check(overcut && stringValue(overcut) == "True", "dogbone w narożnikach wpustów");
    // Stays empty when the element is missing or is not a number, so that the check below reports
    // the failure under its own name.
    std::optional<double> depth;
    if (child(placed.op.node(), "TargetDepth")) {
        try {
            depth = finiteNumber(text(placed.op.node(), "TargetDepth"));
        } catch (const CAMError&) {
        }
    }
    checks.check(depth && slotNear(*depth, -4.3, 1e-6), "głębokość: grubość + 0,3 mm przebicia");
    const std::set<std::string> placedSet(placed.ids.begin(), placed.ids.end());
    // Two parts 100 wide with a gap of 10 span 210; overlapping parts would span less than 200.
    checks.check(bounds(first, placedSet).width() > 200, "części obok siebie, bez nachodzenia");

    GeneratorRecord record;
    record.kind = "slot.cross";
    record.name = "Składanka -- test; a=b";
    // The values hold the characters that could break the stored form: a double hyphen,
    // separators, quotes and non-ASCII letters. The literal %20 must come back as written, not as
    // a space.
    record.params = {{"text", "a--b;c=d %20 ąę \"x\""}, {"thickness", "4"}, {"ring", encodeRing(rect)}};
    record.ids = placed.ids;
    // Saving comes first because it yields the number with which the operation is tagged, and both
    // must precede the writing of the bytes.
    const std::int64_t number = saveGeneratorRecord(first, record);
    tagOperation(first, placed.op, number);
    const std::string bytes = first.data();
    // From here on the checks use a project read from the saved bytes, so nothing held only in
    // memory can make them pass.
    Project project(bytes);
    const std::optional<GeneratorRecord> reread = recordNumbered(project, number);
    checks.check(reread && reread->params == record.params && reread->name == record.name && reread->kind == "slot.cross",
                 "rekord generatora: zapis i odczyt, także -- ; = i polskie znaki");
    const std::string_view marker = "<!--Quorvane.Generator.v1 ";
    bool commentClean = false;
    if (const size_t start = bytes.find(marker); start != std::string::npos) {
        // When the end mark is missing, the body simply runs to the end of the text, and the test
        // of end below turns that into a failure.
        const size_t end = bytes.find("-->", start + marker.size());
        const std::string body = bytes.substr(start + marker.size(), end - start - marker.size());
        // XML forbids a double hyphen inside a comment, so the one in the name must be encoded.
        // The letter ł appears as its two UTF-8 bytes, %C5%82.
        commentClean = end != std::string::npos && body.find("--") == std::string::npos &&
                       body.find("name=Sk%C5%82adanka") != std::string::npos;
    }
    checks.check(commentClean, "w komentarzu XML nie ma podwójnego myślnika");
    // The lookup starts from the second part, which shows that a record can be found from a part
    // other than the first.
    const std::optional<GeneratorRecord> found = generatorRecord(project, placed.ids[1]);
    checks.check(found && found->id == number && generatorOperations(project, number).size() == 1,
                 "rekord odnaleziony po części i operacji");
    std::optional<Ring> ring;
    if (reread && reread->params.contains("ring")) ring = decodeRing(reread->params.at("ring"));
    checks.check(ring && *ring == rect, "kontur zapisany w parametrach");

    // The origin is taken before clearing, while the parts still exist, and is needed again to
    // place the rebuilt ones.
    const std::optional<V> origin = reread ? generatedOrigin(project, *reread) : std::nullopt;
    bool cleared = false;
    if (origin) {
        clearGenerated(project, *reread);
        const bool shapesGone = std::none_of(reread->ids.begin(), reread->ids.end(),
                                             [&](const std::string& id) { return project.shape(id) != nullptr; });
        cleared = generatorOperations(project, number).empty() && shapesGone && generatorRecords(project).size() == 1;
    }
    checks.check(cleared, "czyszczenie: części i operacja usunięte, rekord zostaje");

    SlotSettings thicker = s0;
    thicker.thickness = 6;
    const SlotTogether::CrossPair rebuilt = SlotTogether::crossPair(rect, std::nullopt, thicker);
    // The origin is certain to be set here: without it cleared stays false and the check above
    // throws.
    const SlotPieces again = addSlotPieces(project, {rebuilt.a, rebuilt.b}, *origin, 10, thicker, "Składanka (profil)",
                                           sampleTools());
    GeneratorRecord rebuiltRecord;
    // Giving the old number makes the save replace the stored record; the single record counted
    // below confirms that no second one was added.
    rebuiltRecord.id = number;
    rebuiltRecord.kind = "slot.cross";
    rebuiltRecord.name = "Składanka";
    rebuiltRecord.params = {{"thickness", "6"}};
    rebuiltRecord.ids = again.ids;
    const std::int64_t sameNumber = saveGeneratorRecord(project, rebuiltRecord);
    tagOperation(project, again.op, sameNumber);
    const auto records = generatorRecords(project);
    checks.check(sameNumber == number && records.size() == 1 && records.front().params.contains("thickness") &&
                     records.front().params.at("thickness") == "6",
                 "odbudowa pod tym samym numerem rekordu");
    // The origin is the lower left corner of the parts' common bounds, so a change of thickness
    // must not shift it.
    const Bounds after = bounds(project, std::set<std::string>(again.ids.begin(), again.ids.end()));
    checks.check(slotNear(after.lo.x, origin->x, 1e-6) && slotNear(after.lo.y, origin->y, 1e-6), "odbudowa w tym samym miejscu");

    const auto& editors = GeneratorRegistry::editors();
    checks.check(editors.contains("slot.tree") && editors.contains("slot.comb") && editors.contains("slot.cross"),
                 "edycja zarejestrowana dla składanek");
    // The name and ids are filled in so that the kind, with its space, accented letter and
    // exclamation mark, is what gets refused.
    checks.rejects("nieprawidłowy rodzaj odrzucony", [&] {
        GeneratorRecord bad;
        bad.kind = "zły rodzaj!";
        bad.name = "x";
        bad.ids = {"1"};
        (void)saveGeneratorRecord(project, bad);
    });
    return checks.passed();
}

}  // namespace qv
