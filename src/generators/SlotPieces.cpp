// Slot-together pieces into the project with their cutting operation, and the text form of a ring.
#include <charconv>
#include <cmath>
#include <set>

#include "cam/CreateOperation.h"
#include "camsetup/OperationCutter.h"
#include "document/EditLimits.h"
#include "document/NcNumber.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "generators/GeneratorRuns.h"
#include "generators/TargetLayerScope.h"
#include "document/Xml.h"
#include "generators/SlotTogether.h"
#include "platform/CAMError.h"
#include "platform/Loc.h"

namespace qv {

namespace {

// Draws slot-together pieces side by side as closed polylines, cuts them all with one profile
// operation, and converts a ring to and from text. addSlotPieces must draw first, because the
// operation is created from the ids of the new polylines; the project is reloaded last and the
// operation looked up again. encodeRing and decodeRing share one format, "x,y" points parted by
// spaces, and have to change together.
constexpr std::string_view kPieceColor = "230,140,40";

// The cutting settings of a board of thickness T with cutter D: through the board with tabs and dogbones.
CAMSettings pieceSettings(const SlotSettings& s, const ToolSnapshot& tools, const Project& project) {
    const double T = s.thickness, D = s.tool;
    // The cut goes below the board by the through allowance: 4 mm with 0.3 gives a depth of -4.3.
    const double cutDepth = T + s.through;
    CAMSettings settings;
    settings.depth = -cutDepth;
    settings.dogbone = true;
    // A third of the thickness, held within 0.8 and 2 mm: a 2 mm board gets 0.8, a 3 mm one 1, a 9
    // mm one 2. Boards under 2 mm get no tabs.
    settings.tabHeight = T < 2 ? 0 : std::max(std::min(T / 3, 2.0), 0.8);
    // Grows with the cutter but not below 4 mm: a 3 mm cutter gives 4.5, a 2 mm one 4.
    settings.tabWidth = std::max(1.5 * D, 4.0);
    useCutter(settings, D, cutDepth, tools, project);
    return settings;
}

// A whole finite decimal number (digits, one point, an exponent); none for anything else, "inf",
// "nan" and hexadecimal included.
std::optional<double> decimalNumber(std::string_view text) {
    // from_chars does not accept a leading plus sign.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // The character filter keeps out "inf" and "nan", which from_chars would read as numbers.
    if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string_view::npos) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // Reading must reach the end of the text, so "1.2.3" is refused instead of being cut short to
    // 1.2.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

SlotPieces addSlotPieces(Project& project, const std::vector<SlotTogether::Piece>& pieces, V at, double gap,
                         const SlotSettings& s, const std::string& name, const ToolSnapshot& tools) {
    std::vector<std::string> ids;
    {
        TargetLayerScope scope(project, TargetLayer{Loc::t(SlotTogether::layer), std::string(kPieceColor)});
        double x = at.x;
        for (const SlotTogether::Piece& piece : pieces) {
            // An empty piece takes no room in the row and adds no gap.
            if (piece.empty()) continue;
            // The first ring has to be the outer one, as cut arranges it. Its box sets the shift
            // for the whole piece, so holes keep their place inside it.
            const SlotTogether::Box box = SlotTogether::bounds(piece.front());
            const double dx = x - box.lo.x, dy = at.y - box.lo.y;
            for (const SlotTogether::Ring& ring : piece) {
                std::vector<V> moved;
                moved.reserve(ring.size());
                for (const V& p : ring) moved.emplace_back(p.x + dx, p.y + dy);
                ids.push_back(project.addPolyline(moved, true));
            }
            // Pieces 60 mm wide with a gap of 5 start at 0, 65 and 130 when the row starts at 0.
            x += (box.hi.x - box.lo.x) + gap;
        }
    }
    const std::set<std::string> idSet(ids.begin(), ids.end());
    const Operation created = createOperation(project, "profile", idSet, pieceSettings(s, tools, project), false, tools);
    put(created.node(), "Name", Loc::t(name));
    requireOperationCutter(project, created, tools);
    project.setChanged(true);
    project.reload();
    // The operation is matched by its node in the reloaded list; the handle made before the reload
    // is returned only if no match turns up.
    for (const Operation& operation : project.operations())
        if (operation.node() == created.node()) return SlotPieces{std::move(ids), operation};
    return SlotPieces{std::move(ids), created};
}

std::string encodeRing(const SlotTogether::Ring& ring) {
    std::string text;
    for (const V& p : ring) {
        if (!text.empty()) text += ' ';
        text += ncNumber(p.x) + "," + ncNumber(p.y);
    }
    return text;
}

std::optional<SlotTogether::Ring> decodeRing(std::string_view text) {
    SlotTogether::Ring ring;
    size_t pos = 0;
    while (pos < text.size()) {
        // Without a further space the piece runs to the end of the text, and pos then lands past
        // the end and stops the loop.
        const size_t space = std::min(text.find(' ', pos), text.size());
        const std::string_view piece = text.substr(pos, space - pos);
        pos = space + 1;
        // Doubled or leading spaces are skipped, not treated as bad points.
        if (piece.empty()) continue;
        const size_t comma = std::min(piece.find(','), piece.size());
        const std::optional<double> x = decimalNumber(piece.substr(0, comma));
        const std::optional<double> y = comma < piece.size() ? decimalNumber(piece.substr(comma + 1)) : std::nullopt;
        // A point that does not read is refused, never left out: the part would come out another shape.
        if (!x || !y || !belowLimit(*x) || !belowLimit(*y)) throw CAMError(badNumberMessage("ring", piece));
        ring.emplace_back(*x, *y);
    }
    // Too few points is not an error but no ring; an empty text ends here too.
    if (ring.size() < 3) return std::nullopt;
    return ring;
}

}  // namespace qv
