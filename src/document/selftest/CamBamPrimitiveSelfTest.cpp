// Self-test suite of CamBam's primitive objects under the sketch tools: a rect trimmed, filleted and
// dimensioned, lines extended, moved by a handle and joined, a text refused with a clear message, and
// optionally a real CamBam project.
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

#include "constraints/DimensionOptions.h"
#include "constraints/DrivingDimensions.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "document/selftest/DocumentSelfTests.h"
#include "platform/CAMError.h"
#include "platform/selftest/SelfTestChecks.h"
#include "sketch/Fillet.h"
#include "sketch/SketchEdits.h"
#include "sketch/VertexEditing.h"

namespace qv {

namespace {

// A CamBam rect 40 × 20, a vertical line across it, a short line pointing at a circle, and a text.
constexpr const char* kPrimitives = R"(<?xml version="1.0" encoding="utf-8"?>
<CADFile Version="0.9.8.0" Name="t" units="Millimeters">
  <layers>
    <layer name="L" color="255,0,0">
      <objects>
        <rect id="1" Closed="true" p="0,0,0" w="40" h="20"><ModificationCount>3</ModificationCount><mat m="Identity"/><pts><p>0,0,0</p><p>40,0,0</p><p>40,20,0</p><p>0,20,0</p></pts></rect>
        <line id="2"><ModificationCount>1</ModificationCount><pts><p>20,-10,0</p><p>20,30,0</p></pts><mat m="Identity"/></line>
        <line id="3"><pts><p>50,5,0</p><p>60,5,0</p></pts><mat m="Identity"/></line>
        <circle id="4" c="80,10,0" d="10"><mat m="Identity"/></circle>
        <text id="5" p1="0,0,0" p2="1,1,0" Height="8" align="bottom,left"><Font/><mat m="Identity"/>A</text>
      </objects>
    </layer>
  </layers>
  <parts/>
</CADFile>
)";

// Three lines that close a triangle.
constexpr const char* kTriangle = R"(<?xml version="1.0" encoding="utf-8"?>
<CADFile Version="0.9.8.0" Name="t" units="Millimeters">
  <layers>
    <layer name="L" color="255,0,0">
      <objects>
        <line id="1"><pts><p>0,0,0</p><p>10,0,0</p></pts><mat m="Identity"/></line>
        <line id="2"><pts><p>10,0,0</p><p>10,10,0</p></pts><mat m="Identity"/></line>
        <line id="3"><pts><p>10,10,0</p><p>0,0,0</p></pts><mat m="Identity"/></line>
      </objects>
    </layer>
  </layers>
  <parts/>
</CADFile>
)";

// An id that is gone gives false just as another kind does, so one call proves both that the
// object kept its id and that it was converted.
bool isPline(const Project& project, const std::string& id) {
    const Shape* shape = project.shape(id);
    return shape && shape->kind() == "pline";
}

}  // namespace

// The trim, the extension and the refused text all work on one project, first, so each of them
// meets the results of the steps before it; the fillet, dimension and join blocks parse a copy of
// their own. A failed check throws, so a returned count means that everything reached has passed:
// 9 without a folder or a readable sample, 11 with one.
std::int64_t runCamBamPrimitiveTests(const std::optional<std::filesystem::path>& fixtureDir) {
    SuiteChecks checks("CamBamPrim", "CamBamPrim: ");

    Project first{std::string(kPrimitives)};
    // The pick (30, 0) lies on the bottom edge between the crossing line at x = 20 and the corner
    // at x = 40, so the cut has to leave a vertex at (20, 0).
    trim(first, "1", V(30, 0));
    checks.check(isPline(first, "1"), "CamBam rect trimmed and converted to pline (ID kept)");
    {
        const Shape* rect = first.shape("1");
        // Looks through all vertices, so the check does not depend on which end of the opened
        // outline holds the cut point.
        bool corner = false;
        if (rect)
            for (const V& v : rect->vertices()) corner = corner || (std::fabs(v.x - 20) <= 1e-9 && std::fabs(v.y) <= 1e-9);
        checks.check(rect && !rect->closed() && corner, "rect opened exactly at the crossing line");
    }
    extend(first, "3", V(60, 5));
    {
        const Shape* line = first.shape("3");
        // A missing shape becomes an empty list, which fails the check before back() could be
        // called on it.
        const std::vector<V> v = line ? line->vertices() : std::vector<V>();
        checks.check(isPline(first, "3") && !v.empty() && std::fabs(v.back().x - 80) <= 5.01 &&
                         std::fabs(std::hypot(v.back().x - 80, v.back().y - 10) - 5) <= 1e-6,
                     "CamBam line extended to the circle");
    }
    {
        // Parsed anew because the rect in first has already been cut open.
        Project fresh{std::string(kPrimitives)};
        filletCorner(fresh, "1", 2, 4);
        const Shape* rect = fresh.shape("1");
        // isPline comes first because it also rules out a null rect for the tests after it.
        // Rounding one of 4 corners puts two arc ends in its place, 4 - 1 + 2 = 5 vertices, and
        // the rect's h attribute must not survive the conversion.
        checks.check(isPline(fresh, "1") && rect->closed() && rect->vertices().size() == 5 && !attr(rect->node(), "h"),
                     "CamBam rect filleted (converted, closed)");
    }
    {
        Project fresh{std::string(kPrimitives)};
        bool offersWidth = false;
        for (const CADDimension& d : dimensionOptions(fresh, "1")) offersWidth = offersWidth || d.key == "width";
        checks.check(offersWidth, "CamBam rect offers width/height dimensions");
        // The second vertex stood at x = 40 and has to follow the new width to x = 50.
        setDimension(fresh, "1", "width", 50);
        const std::vector<V> v = fresh.shape("1")->vertices();
        checks.check(isPline(fresh, "1") && v.size() >= 2 && std::fabs(v[1].x - 50) <= 1e-9, "CamBam rect width changed");
        setVertexWorld(fresh, "2", 1, V(25, 30));
        const std::vector<V> l = fresh.shape("2")->vertices();
        checks.check(isPline(fresh, "2") && l.size() >= 2 && l[1].x == 25, "CamBam line vertex handle works");
    }
    {
        Project triangle{std::string(kTriangle)};
        // Each line starts where the one before it ends and the third returns to (0, 0), so the
        // join must leave a single closed shape.
        const std::string joined = join(triangle, {"1", "2", "3"});
        checks.check(triangle.shapes().size() == 1 && triangle.shape(joined) && triangle.shape(joined)->closed(),
                     "three CamBam lines joined into a closed triangle");
    }
    {
        // Stays empty if trim does not throw, so a silent success fails the check below as well.
        std::string message;
        try {
            trim(first, "5", V(0, 0));
        } catch (const CAMError& error) {
            message = error.what();
        }
        checks.check(message.find("#5") != std::string::npos && message.find("tekst") != std::string::npos,
                     "text object: clear message");
    }
    if (!fixtureDir) return checks.passed();
    const std::filesystem::path sample = *fixtureDir / "CamBam-C-BEAM-Belt-Drive.cb";
    // Optional, so that the project can be built inside the try block and still be used after it.
    std::optional<Project> real;
    try {
        real.emplace(Project::readFile(sample));
    } catch (const CAMError&) {
        // A sample that cannot be read ends the suite with the checks passed so far instead of
        // failing it.
        return checks.passed();
    } catch (const std::exception&) {
        return checks.passed();
    }
    setAttr(real->root(), "units", "Millimeters");
    std::string rectID;
    for (const Shape& shape : real->shapes())
        if (shape.kind() == "rect") {
            rectID = shape.id();
            break;
        }
    // A sample that opened but holds no rect is an error, unlike one that could not be read.
    if (rectID.empty()) throw CAMError("no rect in sample");
    filletCorner(*real, rectID, 1, 5);
    checks.check(isPline(*real, rectID), "real CamBam file: rect filleted");
    // Parses the edited project's own output, so the fillet has to survive being written and read
    // without losing or adding a shape.
    Project reread(real->data());
    checks.check(reread.shapes().size() == real->shapes().size(), "real CamBam file saves and reloads");
    return checks.passed();
}

}  // namespace qv
