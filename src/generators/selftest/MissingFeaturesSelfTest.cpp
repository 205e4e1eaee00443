// Self-test suite of features across the generators: ramp and spiral pocket entries, zigzag fills,
// self-intersecting profiles, drill dwell, helical holes, V-cutter radius, slowed sharp corners, nesting
// by shape on a sheet, inch drawings converted to millimetres and the feeds calculator.
#include "generators/selftest/MissingFeaturesSelfTest.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "cam/CAMSettings.h"
#include "cam/CreateOperation.h"
#include "cam/Mach3.h"
#include "camsetup/FeedsCalculator.h"
#include "document/NumberText.h"
#include "document/ObjectBounds.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "generators/Replicate.h"
#include "generators/SheetLayout.h"
#include "geometry/Geometry.h"
#include "platform/selftest/SelfTestChecks.h"
#include "document/selftest/ProjectProbes.h"
#include "tools/selftest/SampleTools.h"

namespace qv {

namespace {

// Runs each feature through the real path: draw shapes in a blank project, create an operation,
// change its parameters where needed, generate the program and inspect its moves or text. Most
// sections have a project of their own, so they do not affect each other. Within the pocket
// section one operation is edited step by step and regenerated, so each check there builds on the
// parameters set before it. The last checks call the feeds calculator directly.
CAMSettings suiteSettings() {
    CAMSettings settings;
    settings.depth = -6;
    settings.increment = 2;
    settings.diameter = 6;
    settings.tool = 1;
    return settings;
}

// Cutting moves below the level, in order.
std::vector<Move> cutBelow(const NCProgram& program, double level) {
    std::vector<Move> cut;
    for (const Move& move : program.moves)
        if (!move.rapid && move.p.z < level) cut.push_back(move);
    return cut;
}

// Straight-down feed moves into the material.
int plungeCount(const std::vector<Move>& moves) {
    int count = 0;
    // Starts at the second move, since a plunge is judged against the position before it.
    for (size_t i = 1; i < moves.size(); ++i) {
        const Move& a = moves[i - 1];
        const Move& b = moves[i];
        // A plunge keeps x and y, goes lower and ends below the surface. A ramp moves sideways as
        // it descends and is therefore not counted.
        if (!b.rapid && !b.dwell && std::hypot(b.p.x - a.p.x, b.p.y - a.p.y) < 1e-9 && b.p.z < a.p.z - 1e-6 && b.p.z < 0)
            ++count;
    }
    return count;
}

bool programContains(const NCProgram& program, std::string_view text) { return program.text.find(text) != std::string::npos; }

// A parameter with an explicit value.
void setValue(const Operation& operation, std::string_view name, std::string_view value) {
    // The state is written along with the text, so the parameter counts as set explicitly and not
    // as a default.
    xmlNode* parameter = ensure(operation.node(), name);
    setAttr(parameter, "state", "Value");
    setText(parameter, value);
}

std::string pointText(const V& p) {
    return "(" + shortestText(p.x) + ", " + shortestText(p.y) + ", " + shortestText(p.z) + ", " + shortestText(p.bulge) + ")";
}

}  // namespace

std::int64_t runMissingFeaturesTests() {
    SuiteChecks checks("Nowe funkcje", "Nowe funkcje: ", "Nowe funkcje: ");
    const ToolSnapshot tools = sampleTools();
    const CAMRunContext run = sampleRun();
    constexpr double inf = std::numeric_limits<double>::infinity();

    // A: a pocket's entries and fills.
    Project a = Project::blank();
    const std::string pocketRect = a.addRect(V(0, 0), 60, 40);
    const Operation pocket = createOperation(a, "pocket", {pocketRect}, suiteSettings(), false, tools);
    const NCProgram ramped = Mach3::generate(a, pocket, run);
    // The lead-in has not been touched yet, so this tests what a new pocket operation does by
    // itself.
    checks.check(plungeCount(ramped.moves) == 0 && programContains(ramped, "rampa 5"),
                 "kieszeń: wejście rampą 5°, zero pionowych wgłębień");
    double lowest = inf;
    for (const Move& move : ramped.moves) lowest = std::min(lowest, move.p.z);
    // Ramping must not cost depth: the lowest move still has to reach the full -6.
    checks.check(std::fabs(lowest + 6) <= 1e-6, "kieszeń z rampą dochodzi do −6");

    xmlNode* leadIn = ensure(pocket.node(), "LeadInMove");
    setAttr(leadIn, "state", "Value");
    put(leadIn, "LeadInType", "None");
    // Also proves that the counter finds plunges, so the zero above means something.
    checks.check(plungeCount(Mach3::generate(a, pocket, run).moves) > 0, "wejście „None” = proste wgłębienie");
    put(leadIn, "LeadInType", "Spiral");
    put(leadIn, "SpiralAngle", "3");
    checks.check(programContains(Mach3::generate(a, pocket, run), "rampa 3"), "kąt rampy z wejścia (3°)");

    setValue(pocket, "RegionFillStyle", "HorizontalHatch");
    const NCProgram hatched = Mach3::generate(a, pocket, run);
    bool inside = true;
    std::set<long long> rows;
    for (const Move& move : cutBelow(hatched, -1)) {
        // A 6 mm cutter in a 60 × 40 pocket must keep its centre 3 mm from the walls, within x 3
        // to 57 and y 3 to 37.
        inside = inside && move.p.x >= 2.999 && move.p.x <= 57.001 && move.p.y >= 2.999 && move.p.y <= 37.001;
        // Heights are rounded to hundredths of a millimetre, so tiny differences do not make one
        // row count as two.
        rows.insert(std::llround(move.p.y * 100));
    }
    checks.check(programContains(hatched, "zygzak poziomo") && inside, "zygzak poziomy w granicach kieszeni");
    checks.check(rows.size() >= 8, "zygzak: co najmniej 8 wierszy (" + std::to_string(rows.size()) + ")");
    setValue(pocket, "RegionFillStyle", "VerticalHatch");
    checks.check(programContains(Mach3::generate(a, pocket, run), "zygzak pionowo"), "zygzak pionowy");

    // B: a bow tie whose two triangles touch at (20, 20).
    const auto xRange = [](const std::vector<Move>& moves) {
        // With no moves the range stays inverted, at plus and minus infinity, and the comparisons
        // below fail instead of passing by accident.
        double lo = inf, hi = -inf;
        for (const Move& move : moves) lo = std::min(lo, move.p.x), hi = std::max(hi, move.p.x);
        return std::pair{lo, hi};
    };
    Project b = Project::blank();
    // The point order makes the two diagonals cross, leaving one triangle on the left and one on
    // the right.
    const std::string bow = b.addPolyline({V(0, 0), V(40, 40), V(40, 0), V(0, 40)}, true);
    const Operation outsideBow = createOperation(b, "profile", {bow}, suiteSettings(), false, tools);
    const auto [outLo, outHi] = xRange(cutBelow(Mach3::generate(b, outsideBow, run), -0.1));
    // The shape spans x 0 to 40 and the cutter radius is 3, so a pass around both halves goes
    // beyond -2.5 and 42.5.
    checks.check(outLo < -2.5 && outHi > 42.5, "kontur samoprzecinający się (kokardka): obrobiony dookoła obu części");
    CAMSettings narrow = suiteSettings();
    narrow.diameter = 3;
    const NCProgram insideBow = Mach3::generate(b, createOperation(b, "profile", {bow}, narrow, true, tools), run);
    const auto [inLo, inHi] = xRange(cutBelow(insideBow, -0.1));
    // Cutting below x 10 and above x 30 shows that neither triangle was dropped.
    checks.check(programContains(insideBow, "przecina sam siebie") && inLo < 10 && inHi > 30,
                 "kokardka od środka: dwa osobne kontury (lewy i prawy)");

    // C: holes.
    Project c = Project::blank();
    const std::string small = c.addCircle(V(10, 10), 5);
    const Operation drill = createOperation(c, "drill", {small}, suiteSettings(), false, tools, "CannedCycle");
    setValue(drill, "Dwell", "1.5");
    checks.check(programContains(Mach3::generate(c, drill, run), "G4 P1.5"), "wiercenie: postój G4 P1.5 na dnie");
    // Added after the drilling operation and used by the helix alone, in the same project.
    const std::string large = c.addCircle(V(50, 50), 30);
    const Operation helix = createOperation(c, "drill", {large}, suiteSettings(), false, tools, "SpiralMill_CW");
    double rMin = inf, rMax = -inf;
    for (const Move& move : cutBelow(Mach3::generate(c, helix, run), -0.1)) {
        const double r = std::hypot(move.p.x - 50, move.p.y - 50);
        rMin = std::min(rMin, r), rMax = std::max(rMax, r);
    }
    // The outermost path has radius 15 - 3 = 12. A smallest radius under 3 means the cutter also
    // clears the middle and leaves no core.
    checks.check(std::fabs(rMax - 12) <= 0.01 && rMin < 3, "otwór Ø30 frezem Ø6: od środka do promienia 12");

    // D: a V cutter cuts with the radius at its depth.
    Project d = Project::blank();
    const std::string square = d.addRect(V(0, 0), 40, 40);
    CAMSettings vCut = suiteSettings();
    vCut.depth = -2;
    vCut.increment = 1;
    const Operation vProfile = createOperation(d, "profile", {square}, vCut, false, tools);
    setValue(vProfile, "ToolProfile", "VCutter");
    vProfile.setVAngle(90);
    const auto [vLo, vHi] = xRange(cutBelow(Mach3::generate(d, vProfile, run), -0.1));
    // At 90° the cutting radius equals the depth, 2 · tan 45° = 2, whereas half the tool diameter
    // would give 3.
    checks.check(std::fabs(vLo + 2) <= 0.05, "frez V 90° na −2 mm: odsunięcie 2 mm (nie 3)");

    // E: sharp inside corners slow the feed.
    Project e = Project::blank();
    const std::string corners = e.addRect(V(0, 0), 40, 30);
    const Operation cornerProfile = createOperation(e, "profile", {corners}, suiteSettings(), true, tools);
    // A missing feed becomes 0 and is refused by f > 0 below; otherwise moves without a feed would
    // match 0.6 · 0.
    const double f = parseDouble(text(cornerProfile.node(), "CutFeedrate")).value_or(0);
    const NCProgram slowed = Mach3::generate(e, cornerProfile, run);
    bool slowedFeed = false;
    for (const Move& move : slowed.moves) slowedFeed = slowedFeed || std::fabs(move.feed.value_or(0) - 0.6 * f) <= 1e-6;
    checks.check(f > 0 && slowedFeed && programContains(slowed, "Naroza"), "ostre naroża: posuw 60%");

    // F: triangles nested by shape beat the bounding-box grid.
    Project sheet = Project::blank();
    const std::string triangle = sheet.addPolyline({V(0, 0), V(100, 0), V(0, 100)}, true);
    // Treated as 100 mm squares, only two fit side by side on 210 × 110. Nesting by shape must
    // therefore place at least three, using the free half of each square.
    const std::int64_t capacity = sheetLayout(100, 100, 210, 110, 0, 2, true).capacity();
    replicate(sheet, {triangle}, 0, Sheet{210, 110}, 0, 2, true, true);
    const std::size_t pieces = sheet.shapes().size();
    const Bounds placed = bounds(sheet, allIDs(sheet));
    checks.check(static_cast<std::int64_t>(pieces) > capacity && placed.lo.x >= -0.001 && placed.lo.y >= -0.001 &&
                     placed.hi.x <= 210.001 && placed.hi.y <= 110.001,
                 "trójkąty według kształtu: " + std::to_string(pieces) + " szt. zamiast " + std::to_string(capacity) +
                     ", na arkuszu (lo: " + pointText(placed.lo) + ", hi: " + pointText(placed.hi) + ")");
    std::vector<std::vector<V>> outlines;
    for (const Shape& shape : sheet.shapes()) outlines.push_back(Geometry::source(shape));
    bool apart = true;
    // Each pair is compared once, and both loops stop at the first overlap found.
    for (size_t i = 0; i < outlines.size() && apart; ++i)
        for (size_t j = i + 1; j < outlines.size() && apart; ++j)
            for (const GeometryRing& ring : Geometry::boolean({outlines[i]}, {outlines[j]}, 3))
                apart = apart && std::fabs(ring.area()) <= 1;
    checks.check(apart, "sztuki nie nachodzą na siebie");

    // G: an inch drawing converted to millimetres.
    Project g = Project::blank();
    const std::string inchRect = g.addRect(V(0, 0), 1, 2);
    CAMSettings inch = suiteSettings();
    inch.depth = -0.25;
    inch.increment = 0.1;
    inch.diameter = 0.125;
    const Operation inchProfile = createOperation(g, "profile", {inchRect}, inch, false, tools);
    // The drawing is marked as inches only after it is built. The numbers stay as they were until
    // the conversion multiplies them by 25.4.
    setAttr(g.root(), "units", "Inches");
    g.convertToMillimeters();
    const Bounds converted = bounds(g, {inchRect});
    const auto depth = parseDouble(text(inchProfile.node(), "TargetDepth"));
    const auto diameter = parseDouble(text(inchProfile.node(), "ToolDiameter"));
    // Geometry and operation must scale together: 1 × 2 becomes 25.4 × 50.8, depth -0.25 becomes
    // -6.35 and diameter 0.125 becomes 3.175.
    checks.check(g.isMillimeters() && std::fabs(converted.hi.x - 25.4) <= 1e-6 && std::fabs(converted.hi.y - 50.8) <= 1e-6 &&
                     depth && std::fabs(*depth + 6.35) <= 1e-9 && diameter && std::fabs(*diameter - 3.175) <= 1e-9,
                 "cale → mm: geometria, głębokość, średnica");

    const FeedsResult free = FeedsCalculator::compute(6, 2, WoodMaterial::softwood, 24000, 10000);
    // 24000 rpm with 2 edges gives 48000 cuts a minute, so 5760 mm/min is 0.12 mm per cut.
    checks.check(std::fabs(free.feed - 5760) <= 1 && !free.limited && std::fabs(free.depth - 6) <= 1e-9,
                 "posuw: Ø6, 2 ostrza, sosna, 24000 → 5760 mm/min");
    const FeedsResult limited = FeedsCalculator::compute(6, 2, WoodMaterial::softwood, 24000, 3000);
    // When the machine cannot feed fast enough the speed drops instead, keeping 0.12 mm per cut:
    // 3000 / (2 · 0.12) = 12500.
    checks.check(limited.limited && limited.feed <= 3000 && std::fabs(limited.rpm - 12500) <= 1,
                 "maszyna max 3000: obroty 12500");
    return checks.passed();
}

}  // namespace qv
