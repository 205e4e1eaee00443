// Self-test suite of the part generators.
#include <algorithm>
#include <cmath>
#include <limits>

#include "cam/CreateOperation.h"
#include "cam/Mach3.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "generators/Generators.h"
#include "generators/selftest/GeneratorSelfTests.h"
#include "platform/selftest/SelfTestChecks.h"
#include "tools/selftest/SampleTools.h"

namespace qv {

namespace {

// The outline of panel i moved back to its own origin.
std::vector<V> atOrigin(const std::vector<Generators::BoxPanel>& panels, size_t i) {
    // Panels are laid out along x, so the widths of the earlier ones give the offset. No gap is
    // added, which fits the box built below with 0 as its last argument.
    double shift = 0;
    for (size_t k = 0; k < i; ++k) shift += panels[k].size.w;
    std::vector<V> outline = panels[i].outline;
    for (V& p : outline) p = V(p.x - shift, p.y);
    return outline;
}

// The mean of the corners is the centre only for a symmetric shape such as a regular hexagon; the
// list must not be empty.
V hexagonCentre(const std::vector<V>& points) {
    V sum;
    for (const V& p : points) sum = sum + p;
    return sum * (1.0 / double(points.size()));
}

std::set<std::string> idSet(const std::vector<std::string>& ids) { return {ids.begin(), ids.end()}; }

}  // namespace

std::int64_t runGeneratorTests() {
    SuiteChecks checks("Generatory", "Generatory: ");

    const auto box = Generators::fingerBox(120, 80, 60, 6, 12, 0, false, 0);
    std::vector<std::string> names;
    for (const auto& panel : box) names.push_back(panel.name);
    checks.check(names == std::vector<std::string>{"Dno", "Przód", "Tył", "Bok lewy", "Bok prawy"}, "open box: 5 panels");

    // Indices follow the panel order checked above: 0 is the bottom, 1 the front and 3 the left
    // side.
    const std::vector<V> bottom = atOrigin(box, 0), front = atOrigin(box, 1), side = atOrigin(box, 3);
    int clashes = 0;
    for (int j = 1; j <= 199; ++j) {
        const double x = 120.0 * j / 200;
        // Points 3 mm in lie halfway through the 6 mm joint strip. Exactly one of the two panels
        // should have material there, so equal answers mean an overlap or a hole. The outer 6 mm
        // at each end are skipped, because a third panel meets the joint there.
        if (Generators::contains(bottom, V(x, 3)) == Generators::contains(front, V(x, 3)) && x > 6 && x < 114) ++clashes;
        // Heights start above the 6 mm bottom, from 6.27 to 59.73.
        const double y = 54.0 * j / 200 + 6;
        if (Generators::contains(front, V(3, y)) == Generators::contains(side, V(3, y)) && y < 59.99) ++clashes;
        const double t = 80.0 * j / 200;
        // The bottom's left edge runs along y while the side's lower edge runs along x, hence the
        // swapped coordinates.
        if (Generators::contains(bottom, V(3, t)) == Generators::contains(side, V(t, 3)) && t > 6 && t < 74) ++clashes;
    }
    checks.check(clashes == 0, "every joint is complementary (bottom↔front, front↔side, bottom↔side): " +
                                   std::to_string(clashes) + " clashes");
    // An odd count makes an edge start and end with the same kind of segment. An edge shorter than
    // one finger still gets three.
    checks.check(Generators::segments(120, 12) % 2 == 1 && Generators::segments(60, 12) % 2 == 1 &&
                     Generators::segments(10, 12) == 3,
                 "odd finger count on every edge");

    const auto lidBox = Generators::fingerBox(120, 80, 60, 6, 12, 0.2, true);
    checks.check(lidBox.size() == 6 && lidBox[5].name == "Pokrywa", "box with lid: 6 panels");
    checks.rejects("too small box refused", [] { (void)Generators::fingerBox(10, 80, 60, 6, 12, 0, false); });

    const std::vector<V> gear = Generators::spurGear(2, 24);
    std::vector<double> radii;
    for (const V& p : gear) radii.push_back(p.length());
    const auto [smallest, largest] = std::minmax_element(radii.begin(), radii.end());
    // The pitch radius is 2 · 24 / 2 = 24; one module more gives the tip at 26 and 1.25 modules
    // less the root at 21.5.
    checks.check(std::fabs(*largest - 26) <= 1e-6 && std::fabs(*smallest - 21.5) <= 1e-6,
                 "gear m2 z24: tip Ø52, root Ø43");
    // Each tooth has two neighbouring tip points, so only the step down from the second one is
    // counted. The modulo closes the ring for the last tooth.
    int teeth = 0;
    for (size_t i = 0; i < radii.size(); ++i)
        if (radii[i] > 25.99 && radii[(i + 1) % radii.size()] < 25.99) ++teeth;
    checks.check(teeth == 24, "gear has 24 teeth (" + std::to_string(teeth) + ")");
    bool crosses = false;
    // The first 30 points are enough to cover a flank, and one of them must lie within 0.6 mm of
    // radius 24.
    for (size_t i = 0; i < std::min<size_t>(30, radii.size()); ++i) crosses = crosses || std::fabs(radii[i] - 24) <= 0.6;
    checks.check(crosses, "flank crosses the pitch circle");

    const auto plate = Generators::keyboardPlate(6, 4, 19.05, 14, 6, 3, 2.2);
    double plateX = -std::numeric_limits<double>::infinity(), plateY = plateX;
    for (const V& p : plate.front().points) plateX = std::max(plateX, p.x), plateY = std::max(plateY, p.y);
    // The width is 6 · 19.05 + 2 · 6 = 126.3 and the height 4 · 19.05 + 2 · 6 = 88.2. The count is
    // 1 + 24 + 4 = 29, with the outline first.
    checks.check(plate.size() == 29 && std::fabs(plateX - 126.3) <= 1e-9 && std::fabs(plateY - 88.2) <= 1e-9,
                 "keyboard plate 6×4: outline, 24 cutouts, 4 screw holes");

    const auto grid = Generators::holeGrid(150, 100, 5, 10, 8, false, false);
    const bool gridInside = std::all_of(grid.begin(), grid.end(), [](const GeneratedShape& s) {
        return s.circle && s.circle->c.x >= 10.499999999 && s.circle->c.x <= 139.500000001;
    });
    // Centres stay 8 + 2.5 = 10.5 mm from the edges. That leaves 129 mm for 13 columns and 79 mm
    // for 8 rows at a pitch of 10, or 104 holes.
    checks.check(grid.size() == 104 && gridInside, "hole grid 13 × 8 inside the margin");

    const auto comb = Generators::honeycomb(150, 100, 12, 3, 6, true);
    // The first shape is the plate outline, so cells are counted and examined from index 1.
    const size_t cells = comb.size() - 1;
    bool cellsInside = true;
    for (size_t i = 1; i < comb.size(); ++i)
        for (const V& p : comb[i].points)
            cellsInside = cellsInside && p.x >= 5.999999 && p.x <= 144.000001 && p.y >= 5.999999 && p.y <= 94.000001;
    checks.check(cells >= 21 && cellsInside, "honeycomb: " + std::to_string(cells) + " cells inside the margin");
    double nearest = std::numeric_limits<double>::infinity();
    const V first = hexagonCentre(comb[1].points);
    // The closest centre to the first cell is its direct neighbour, at 12 + 3 = 15 mm.
    for (size_t i = 2; i < comb.size(); ++i) nearest = std::min(nearest, (hexagonCentre(comb[i].points) - first).length());
    checks.check(std::fabs(nearest - 15) <= 1e-6, "honeycomb wall: centre spacing = cell + wall (15)");

    {
        Project project = Project::blank();
        std::vector<GeneratedShape> panels;
        for (const auto& panel : box) panels.push_back({panel.outline, std::nullopt});
        const auto ids = addGenerated(project, panels, "Pudełko");
        CAMSettings settings;
        // Cuts 0.3 mm deeper than the 6 mm board, so the panels come free apart from their tabs.
        settings.depth = -6.3;
        settings.dogbone = true;
        settings.tabHeight = 1.5;
        settings.increment = 2;
        settings.diameter = 3;
        const Operation operation = createOperation(project, "profile", idSet(ids), settings, false, sampleTools());
        const NCProgram program = Mach3::generate(project, operation, sampleRun());
        const auto onLayer = std::count_if(project.shapes().begin(), project.shapes().end(), [](const Shape& shape) {
            return attr(shape.layer(), "name") == std::optional<std::string>("Pudełko");
        });
        checks.check(program.moves.size() > 100 && onLayer == 5,
                     "box panels on their layer, profile with dogbones generates G-code");
    }
    {
        Project project = Project::blank();
        const std::vector<GeneratedShape> shapes = {{gear, std::nullopt}, {{}, GeneratedShape::Circle{V(0, 0), 6}}};
        const auto ids = addGenerated(project, shapes, "Koło");
        CAMSettings settings;
        settings.depth = -3;
        settings.increment = 1;
        // The gap between teeth is about 3.14 mm at the pitch circle and narrows towards the root,
        // so a thin cutter is used.
        settings.diameter = 0.6;
        // Only the gear outline goes into the operation; the circle added with it is left out.
        const Operation operation = createOperation(project, "profile", {ids.front()}, settings, false, sampleTools());
        checks.check(Mach3::generate(project, operation, sampleRun()).moves.size() > 50, "gear profile generates G-code");
    }
    return checks.passed();
}

}  // namespace qv
