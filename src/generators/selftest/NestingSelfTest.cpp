// Self-test suite of the sheet grid rule, replication on a sheet with operations and saved tabs, turned
// layouts, refusing more pieces than fit, and the grid without a sheet.
#include "generators/selftest/NestingSelfTest.h"

#include <cmath>
#include <string>

#include "cam/CAMSettings.h"
#include "cam/CreateOperation.h"
#include "cam/Mach3.h"
#include "document/ObjectBounds.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "generators/Replicate.h"
#include "generators/SheetLayout.h"
#include "platform/selftest/SelfTestChecks.h"
#include "document/selftest/ProjectProbes.h"
#include "tools/selftest/SampleTools.h"

namespace qv {

namespace {

// Cuts 6 mm deep in 2 mm steps with a 3 mm tool; the profile and the drilling below share these
// values, so a change here reaches both operations.
CAMSettings pieceSettings() {
    CAMSettings settings;
    settings.depth = -6;
    settings.increment = 2;
    settings.diameter = 3;
    settings.tool = 1;
    return settings;
}

}  // namespace

// Project a follows one part through layout, copied references, copied tabs and the generated
// program, so its checks depend on the replication before them. Projects b and c3 start blank and
// test turning and the grid without a sheet.
std::int64_t runNestingTests() {
    SuiteChecks checks("Nesting", "Nesting: ", "Nesting: ");

    // The margins leave 290 × 190. Across, 3 × 90 + 2 × 6 = 282 fits and a fourth piece would need
    // 378; up, 4 × 40 + 3 × 6 = 178 fits and a fifth row would need 224.
    const SheetLayout grid = sheetLayout(90, 40, 300, 200, 5, 6, false);
    checks.check(grid.cols == 3 && grid.rows == 4 && grid.capacity() == 12, "90×40 on 300×200 (margin 5, gap 6): 3 × 4");

    // The usable area is 120 × 320. Upright, two columns need 126, so there is one column of three
    // (312 high). Turned to 100 × 60 there is one column of four (258 high), since five would need
    // 324.
    const SheetLayout turned = sheetLayout(60, 100, 130, 330, 5, 6, true);
    const SheetLayout straight = sheetLayout(60, 100, 130, 330, 5, 6, false);
    checks.check(turned.rotated && turned.capacity() == 4 && straight.capacity() == 3, "turns the piece 90° when more fit");

    Project a = Project::blank();
    const std::string r = a.addRect(V(100, 100), 90, 40);
    const std::string c = a.addCircle(V(120, 120), 6);
    const Operation profile = createOperation(a, "profile", {r}, pieceSettings(), false, sampleTools());
    // The tab names its outline by ParentEntityID, so a copied outline needs a tab of its own.
    xmlNode* tab = appendElement(ensure(profile.node(), "Tabs"), "HoldingTab");
    put(tab, "ParentEntityID", r);
    put(tab, "ParametricPoint", "0.1");
    put(tab, "NormalInverted", "False");
    xmlNode* normal = ensure(tab, "Normal");
    put(normal, "X", "0");
    put(normal, "Y", "-1");
    createOperation(a, "drill", {c}, pieceSettings(), false, sampleTools(), "SpiralMill_CW");

    // The count 0 leaves the number of pieces to the sheet. The returned ids are those of the
    // copies, 11 × 2 = 22, while the project also holds the two originals.
    const auto ids = replicate(a, {r, c}, 0, Sheet{300, 200}, 5, 6, false, false);
    checks.check(ids.size() == 22 && a.shapes().size() == 24, "fills the sheet: 12 pieces (11 copies × 2 objects)");

    // The part was drawn at (100, 100), so a lower corner at (5, 5) shows that the layout moves
    // the original too.
    const Bounds all = bounds(a, allIDs(a));
    checks.check(std::fabs(all.lo.x - 5) <= 1e-6 && std::fabs(all.lo.y - 5) <= 1e-6 && all.hi.x <= 295.000001 &&
                     all.hi.y <= 195.000001,
                 "all pieces inside the sheet margins");

    checks.check(a.operations().size() >= 2 && a.operations()[0].refs().size() == 12 &&
                     a.operations()[1].refs().size() == 12,
                 "copies added to the same operations");

    const xmlNode* tabs = child(a.operations()[0].node(), "Tabs");
    checks.check(tabs && elements(tabs).size() == 12, "saved tabs copied with the pieces");

    // Twelve rectangles have 48 sides, so more than 48 moves are expected once plunges and links
    // are added.
    const NCProgram program = Mach3::generate(a, a.operations()[0], sampleRun());
    checks.check(occurrences(program.text, "M6") <= 1 && program.moves.size() > 48, "one operation cuts all 12 outlines");

    Project b = Project::blank();
    const std::string s = b.addRect(V(0, 0), 60, 100);
    replicate(b, {s}, 0, Sheet{130, 330}, 5, 6, true, false);
    const Bounds placed = bounds(b, allIDs(b));
    // Measuring the original s shows that it was turned along with its copies.
    const Bounds piece = bounds(b, {s});
    checks.check(b.shapes().size() == 4 && std::fabs(placed.lo.x - 5) <= 1e-6 && placed.hi.x <= 125.000001 &&
                     placed.hi.y <= 325.000001 && std::fabs(piece.width() - 100) <= 1e-6 &&
                     std::fabs(piece.height() - 60) <= 1e-6,
                 "rotated pieces are 100 × 60, 4 of them, on the sheet");

    // The layout above holds four pieces, so an explicit count of 50 has to be refused.
    checks.rejects("too many pieces for the sheet refused",
                   [&] { replicate(b, {s}, 50, Sheet{130, 330}, 5, 6, true, false); });

    Project c3 = Project::blank();
    const std::string d = c3.addCircle(V(0, 0), 10);
    checks.check(replicate(c3, {d}, 4, std::nullopt, 0, 2, false, false).size() == 3,
                 "4 pieces in a 2 × 2 grid without a sheet");

    return checks.passed();
}

}  // namespace qv
