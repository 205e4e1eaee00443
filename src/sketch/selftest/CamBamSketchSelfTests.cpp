// Self-test suites of the sketch tools on CamBam's own objects (arc, spline, region, points) and on a
// real CamBam dial drawing.
#include "sketch/selftest/CamBamSketchSelfTests.h"

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cam/CAMSettings.h"
#include "cam/CreateOperation.h"
#include "cam/Mach3.h"
#include "document/CamBamPrimitives.h"
#include "document/Project.h"
#include "geometry/Geometry.h"
#include "platform/CAMError.h"
#include "platform/selftest/SelfTestChecks.h"
#include "sketch/SketchEdits.h"
#include "sketch/SketchPrim.h"
#include "tools/selftest/SampleTools.h"

namespace qv {

namespace {

// A quarter arc R10 from 0 to 90 degrees, the lines that close it into a square with a rounded corner,
// a quadratic spline, two points and a region with one hole; every object with an identity matrix.
constexpr const char* kArcSplineFixture =
    R"(<?xml version="1.0" encoding="utf-8"?>
<CADFile Version="0.9.8.0" Name="arc" units="Millimeters">
  <layers>
    <layer name="L" color="255,0,0">
      <objects>
        <arc id="1" p="0,0,0" r="10" s="0" w="90"><mat m="Identity"/></arc>
        <line id="2"><pts><p>0,10,0</p><p>-20,10,0</p></pts><mat m="Identity"/></line>
        <line id="3"><pts><p>10,0,0</p><p>10,-20,0</p></pts><mat m="Identity"/></line>
        <line id="4"><pts><p>-20,10,0</p><p>-20,-20,0</p><p>10,-20,0</p></pts><mat m="Identity"/></line>
        <spline id="5" deg="2" flags="0"><knots><k>0</k><k>0</k><k>0</k><k>1</k><k>1</k><k>1</k></knots><ctrl><p>30,0,0</p><p>40,20,0</p><p>50,0,0</p></ctrl><weights><w>1</w><w>1</w><w>1</w></weights><mat m="Identity"/></spline>
        <points id="6"><pts><p>5,5,0</p><p>-5,-5,0</p></pts><mat m="Identity"/></points>
        <entity id="7"><OuterCurve Closed="true"><pts><p>100,0,0</p><p>140,0,0</p><p>140,30,0</p><p>100,30,0</p></pts></OuterCurve><HoleCurves><Polyline><pts><p>110,10,0</p><p>120,10,0</p><p>120,20,0</p></pts></Polyline></HoleCurves><mat m="Identity"/></entity>
      </objects>
    </layer>
  </layers>
  <parts/>
</CADFile>
)";

// Gives an empty list for an unknown id, so a lost object fails its check instead of dereferencing
// null; callers therefore test the size before using front() or back().
std::vector<V> sampledOf(const Project& project, const std::string& id) {
    const Shape* shape = project.shape(id);
    return shape ? shape->sampled() : std::vector<V>();
}

// Counts only a CAMError as a refusal. An exception of another type leaves the suite, so a crash
// inside the action can't pass for a proper refusal.
bool throws(const std::function<void()>& action) {
    try {
        action();
    } catch (const CAMError&) {
        return true;
    }
    return false;
}

}  // namespace

// Runs on two projects built from the same fixture. The first is joined and then machined, so the
// read checks on arc 1 and spline 5 must come before join(); the trim and drilling checks need the
// arc still separate and use the second.
std::int64_t runCamBamArcSplineTests() {
    SuiteChecks checks("CamBamArc", "CamBamArc: ");
    Project project{std::string(kArcSplineFixture)};

    const std::vector<V> arc = sampledOf(project, "1");
    // Both ends of a plain chord also lie on the circle, so more than four samples are required.
    // This also guarantees that arc.back() below is read from a non-empty list.
    bool onCircle = arc.size() > 4;
    for (const V& p : arc) onCircle = onCircle && std::fabs(std::hypot(p.x, p.y) - 10) <= 1e-9;
    // The arc starts at (10,0) and sweeps 90 degrees, so its last sample must be (0,10); a wrong
    // sweep or direction gives another y.
    checks.check(onCircle && std::fabs(arc.back().y - 10) <= 1e-9, "CamBam arc visible: quarter circle R10");

    const std::vector<V> spline = sampledOf(project, "5");
    bool peak = false;
    if (!spline.empty()) {
        // The control points give x = 30 + 20t and y = 40t(1 - t), so the peak is (40,10) at t =
        // 0.5. Sampling need not hit that t, hence the search for the nearest x; the 0.05
        // tolerance accepts a sample up to about 0.7 mm beside the peak.
        const V* nearest = &spline.front();
        for (const V& p : spline)
            if (std::fabs(p.x - 40) < std::fabs(nearest->x - 40)) nearest = &p;
        peak = std::fabs(nearest->y - 10) <= 0.05 && std::fabs(spline.front().x - 30) <= 1e-9 &&
               std::fabs(spline.back().x - 50) <= 1e-6;
    }
    checks.check(peak, "CamBam spline visible (quadratic Bézier peak 10)");

    const Shape* region = project.shape("7");
    checks.check(region && region->sampled().size() > 3 && camBamRegionLoops(region->node()).size() == 2,
                 "CamBam region: outer curve + 1 hole read");

    // The four pieces meet end to end at (0,10), (-20,10), (10,-20) and (10,0), but they are not
    // all drawn in the same direction round the loop, so the join has to cope with reversed
    // pieces.
    const std::string joined = join(project, {"1", "2", "3", "4"});
    const Shape* contour = project.shape(joined);
    bool keptArc = false;
    // A straight segment has bulge 0 and a quarter arc tan(22.5°), about 0.414, so 0.1 tells a
    // kept arc from one flattened into short chords.
    if (contour)
        for (const V& v : contour->vertices()) keptArc = keptArc || std::fabs(v.bulge) > 0.1;
    checks.check(contour && contour->closed() && keptArc, "arc + lines joined into a closed contour with the arc kept");

    // The square from -20 to 10 has area 900; the rounded corner takes away 100 - 25π = 21.46,
    // which leaves 878.54. A straight chord in place of the arc would give 850. The inner fabs
    // drops the sign, which depends on the contour's direction.
    checks.check(std::fabs(std::fabs(Geometry::area(Geometry::source(*project.shape(joined)))) - 878.5398163397448) <=
                     0.05,
                 "joined contour area exact (arc included)");

    CAMSettings settings;
    settings.depth = -1;
    const Operation profile = createOperation(project, "profile", {joined}, settings, false, sampleTools());
    (void)Mach3::generate(project, profile, sampleRun());
    // Reached only when creating the operation and generating its program threw nothing; the
    // constant true records that as a counted check.
    checks.check(true, "profile on joined CamBam geometry generates");

    Project copy{std::string(kArcSplineFixture)};
    copy.addPolyline({V(0, 0), V(20, 20)}, false);
    // The added line runs along the 45° diagonal and crosses the arc once. The picked point is
    // (10·cos 0.2, 10·sin 0.2), about 11.5° along the arc, so the part from 0° to 45° is the one
    // to go.
    trim(copy, "1", V(9.800665778412416, 1.9866933079506122));
    const Shape* trimmed = copy.shape("1");
    // The samples must not be empty, or the loop below would pass without testing a single point.
    bool upperHalf = trimmed && trimmed->kind() == "pline" && !trimmed->sampled().empty();
    if (upperHalf)
        for (const V& p : trimmed->sampled())
            upperHalf = upperHalf && std::fabs(std::hypot(p.x, p.y) - 10) <= 1e-6 &&
                        std::atan2(p.y, p.x) >= 0.7853971633974483;
    checks.check(upperHalf, "CamBam arc trimmed at the crossing line (45°..90° left)");

    CAMSettings drilling;
    drilling.depth = -3;
    const Operation drill = createOperation(copy, "drill", {"6"}, drilling, false, sampleTools(), "CannedCycle");
    // The count is checked along with the two flags: the flags prove that both points are reached,
    // and the count of exactly two rules out a repeated or stray feed move at Z-3.
    int atDepth = 0;
    bool first = false, second = false;
    for (const Move& move : Mach3::generate(copy, drill, sampleRun()).moves) {
        if (move.rapid || std::fabs(move.p.z + 3) > 1e-9) continue;
        ++atDepth;
        first = first || (std::fabs(move.p.x - 5) <= 1e-9 && std::fabs(move.p.y - 5) <= 1e-9);
        second = second || (std::fabs(move.p.x + 5) <= 1e-9 && std::fabs(move.p.y + 5) <= 1e-9);
    }
    checks.check(atDepth == 2 && first && second, "drilling at every CamBam point");

    // The same region reads well for drawing above, outer curve and hole included; only its use as
    // a machining source has to be refused.
    checks.check(throws([&] { (void)Geometry::source(*copy.shape("7")); }),
                 "region refused for machining with a clear message");
    return checks.passed();
}

std::int64_t runDialQVXTests(const std::optional<std::filesystem::path>& fixtureDir) {
    if (!fixtureDir) return 0;
    const std::filesystem::path path = *fixtureDir / "Dial-QVX-19mm-kopia.cb";
    std::optional<Project> loaded;
    try {
        // Reading the file and building the project share one try, so a CAMError from either skips
        // the suite. The optional lets the project outlive this block.
        loaded.emplace(Project::readFile(path), path);
    } catch (const CAMError&) {
        return 0;
    }
    Project& project = *loaded;
    SuiteChecks checks("DialQVX", "DialQVX: ");

    bool editable = true;
    for (const Shape& shape : project.shapes()) editable = editable && sketchPrims(shape).has_value();
    checks.check(editable, "every object of Dial QVX usable by the sketch tools");

    // The picked point lies on the edge x = 42 between the two cuts expected below, at y = 27.087
    // and y = 30.932. Taking out that one stretch opens the rectangle but leaves it in one piece,
    // which keeps the ID.
    const std::vector<std::string> pieces = trim(project, "9", V(42, 30));
    const Shape* rect = project.shape("9");
    checks.check(!pieces.empty() && pieces.front() == "9" && rect && rect->kind() == "pline" && !rect->closed(),
                 "rect #9 trimmed (CamBam rect → polyline, ID kept)");

    bool outer = false, inner = false;
    // Looks only at vertices on the trimmed edge and needs both cut ends there; a cut at just one
    // circle leaves a flag false.
    for (const V& v : project.shape("9")->vertices()) {
        if (std::fabs(v.x - 42) > 1e-6) continue;
        outer = outer || std::fabs(v.y - 27.087069195080588) <= 1e-6;
        inner = inner || std::fabs(v.y - 30.932121802813867) <= 1e-6;
    }
    checks.check(outer && inner, "cut exactly at circles Ø46 and Ø38,5");

    // Goes through the serialised text, so an edit that lives only in memory or breaks the
    // document shows up as a failed load or a changed count.
    const Project reloaded(project.data());
    checks.check(reloaded.shapes().size() == project.shapes().size() &&
                     reloaded.operations().size() == project.operations().size(),
                 "Dial QVX saves and reloads after trimming");
    return checks.passed();
}

}  // namespace qv
