// Slot-together parts: two flat pieces with crosswise slots that stand when pushed into each other, the
// two-piece tree outline and the clearance test comb, as pure geometry on point rings (mm, bulges
// ignored, z 0); and the edit that places the pieces with their cutting operation.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/Operation.h"
#include "document/V.h"
#include "tools/ToolEntry.h"
#include "tools/ToolLibrary.h"

namespace qv {

class Project;

struct SlotSettings {
    double thickness = 4;     // board thickness; the slot takes one board
    double clearance = 0.15;  // extra slot width on top of the thickness (may be negative)
    double tool = 3;          // cutter diameter; must fit into the slot
    double flare = 0.5;       // 45° chamfer on both sides of the slot mouth
    double extraDepth = 0.5;  // how far each slot runs past the middle of the part
    double through = 0.3;     // how far the profile cut goes below the board

    double slotWidth() const { return thickness + clearance; }
};

namespace SlotTogether {

// The drawing layer of every slot-together piece.
inline constexpr std::string_view layer = "Składanka na wpusty";

using Ring = std::vector<V>;
// A piece: its outer ring first, then its holes.
using Piece = std::vector<Ring>;

struct Span {
    double lo = 0;
    double hi = 0;
};

struct Box {
    V lo;
    V hi;
};

struct CrossPair {
    Piece a;  // slot from the top down past the middle
    Piece b;  // slot from the bottom up past the middle
    Span span;
};

// The lowest and highest crossing of the ring with the vertical line at x; none when it misses or the
// span is not above 1e-6 mm.
std::optional<Span> verticalSpan(const Ring& ring, double x);

// The ring's bounding box; (0, 0) for both corners of an empty ring.
Box bounds(const Ring& ring);

// Throws CAMError for settings no slot can be cut with.
void validate(const SlotSettings& s);

// The eight-point counter-clockwise slot on x = axis, open at y = edge, ending at y = bottom.
Ring slot(double axis, double edge, double bottom, const SlotSettings& s);

// The shape minus the slot: the one remaining outer ring, then its holes; throws CAMError (named
// after the piece) when nothing or more than one piece remains.
Piece cut(const Ring& shape, const Ring& slot, std::string_view name);

// Parts A and B of a closed contour, slotted on the vertical axis (the middle of its bounds when not
// given); throws CAMError.
CrossPair crossPair(const Ring& shape, std::optional<double> axisX, const SlotSettings& s);

// The mirror-symmetric outline of a tiered tree standing on y = 0 about x = 0; throws CAMError.
Ring treeOutline(double height, double width, int tiers, double trunkWidth, double trunkHeight);

// A strip with slots of widening clearance, opening at its top edge; throws CAMError.
Ring comb(const SlotSettings& s, const std::vector<double>& clearances, double slotDepth = 15,
          std::optional<double> pitch = std::nullopt);

}  // namespace SlotTogether

struct SlotPieces {
    std::vector<std::string> ids;
    Operation op;
};

// Places the pieces left to right from `at` (bottoms on at.y, gap mm between their boxes) on the
// slot-together layer and adds one outside profile over them that cuts through the board with holding
// tabs and dogbone corners, named `name`. The first end mill of `tools` (number order) with the
// cutter's diameter gives the tool number, feeds and depth per pass. The target layer is restored;
// throws CAMError.
SlotPieces addSlotPieces(Project& project, const std::vector<SlotTogether::Piece>& pieces, V at, double gap,
                         const SlotSettings& s, const std::string& name, const ToolSnapshot& tools);

// "x,y" of every point (numbers as in NC output) joined by one space.
std::string encodeRing(const SlotTogether::Ring& ring);
// The points of that text; none below 3 points. A piece that is not two finite decimal numbers below
// 10,000,000 in size is refused: CAMError "Nieprawidłowa liczba ring: <piece>.".
std::optional<SlotTogether::Ring> decodeRing(std::string_view text);

}  // namespace qv
