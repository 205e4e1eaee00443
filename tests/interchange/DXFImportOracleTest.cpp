// The import against ezdxf's own reading of the same files: LWPOLYLINE bulges, INSERT arrays (turned and
// stretched, mirrored by a −Z extrusion), ELLIPSE and SPLINE flattened by ezdxf must lie within 0.01 mm of what we import.
#include <gtest/gtest.h>

#include "DXFTestSupport.h"
#include "EzdxfOracle.h"
#include "TestSupport.h"
#include "document/Project.h"
#include "interchange/DXFImport.h"
#include "interchange/RoundTrip.h"

namespace qv {
namespace {

using test::DXFLines;
using test::operator+;

// One drawing to compare: the groups of its ENTITIES section and of the blocks its INSERTs refer
// to, empty where there are none. The name appears only in failure messages.
struct Case {
    const char* name;
    DXFLines entities;
    DXFLines blocks;
};

// Flattens the cases with ezdxf and compares them with our import of the same files.
void expectEzdxfMatches(const std::vector<Case>& cases) {
    // The ASSERT and SKIP macros return from this function, so the first case that fails one, or a
    // missing ezdxf, ends the loop and leaves the later cases unchecked. A failed EXPECT lets the
    // loop go on.
    for (const Case& c : cases) {
        const test::TempFolder folder;
        // ezdxf reads these entities only in a file of DXF 2000 or later.
        std::string text = test::dxfFile(c.entities, 4, c.blocks);
        // The version goes in as a whole variable ahead of $INSUNITS, which keeps the pairs of
        // code and value in step. The header has to contain that text: if it were not found,
        // replace would throw.
        text.replace(text.find("9\n$INSUNITS"), 0, "9\n$ACADVER\n1\nAC1015\n");
        test::writeAll(folder / "in.dxf", text);
        Project project = Project::blank();
        const DXFImportReport report = importDXF(project, text, false);
        ASSERT_FALSE(report.created.empty()) << c.name;
        // An entity passed over by the import would be lacking from our side, so it is reported
        // here by name instead of only as a large distance below.
        EXPECT_TRUE(report.skipped.empty()) << c.name << "\n" << report.text();
        project.save(folder / "ours.cb");
        // One script flattens both files, the DXF as ezdxf reads it and our saved project, and
        // prints a tag and two coordinates for each point. The tag A marks the points from ezdxf's
        // reading.
        const auto out = test::ezdxf(test::flattenScript, (folder / "in.dxf").string() + " " + (folder / "ours.cb").string());
        if (!out) GTEST_SKIP() << "MISSING ORACLE: /usr/bin/python3 cannot import ezdxf (python3-ezdxf); the import was NOT checked";
        std::vector<V> theirs, ours;
        std::istringstream in(*out);
        std::string tag;
        double x, y;
        while (in >> tag >> x >> y) (tag == "A" ? theirs : ours).emplace_back(x, y);
        // Reading stops at the first output that is not a tag and two numbers, so an error text
        // leaves few points. The lower limits keep a comparison of almost empty sets from passing,
        // and the start of the output shows what went wrong.
        ASSERT_GT(theirs.size(), 100u) << c.name << "\n" << out->substr(0, 2000);
        ASSERT_GT(ours.size(), 100u) << c.name;
        // The distance is taken over all points of the case together, so entities need not come in
        // the same order or number on both sides.
        EXPECT_LT(RoundTrip::hausdorff(theirs, ours), 0.01) << c.name;
    }
}

// The kinds whose points DXF stores in world coordinates (LINE, POINT, SPLINE, ELLIPSE, 3D POLYLINE) lie
// where ezdxf's world coordinates put them whatever their extrusion, −Z or off the axes; the kinds in their
// own plane (CIRCLE, ARC, LWPOLYLINE, 2D POLYLINE) are mirrored by a −Z extrusion as ezdxf maps them.
TEST(DXFImportOracle, WorldAndOwnPlaneCoordinatesMatchEzdxfUnderAnyExtrusion) {
    const auto extruded = [](const std::string& x, const std::string& y, const std::string& z) {
        return DXFLines{"210", x, "220", y, "230", z};
    };
    // Each world kind with the extrusion, at the height h.
    const auto worldKinds = [&](const DXFLines& e, const std::string& h) {
        // The extrusion e is put in before the next group 0, since it would otherwise belong to
        // the following entity. On the POLYLINE it stands on the head and not on the vertices.
        // With −Z the line from (10, 5) to (30, 5) has to stay there; read as lying in its own
        // plane it would run from (−10, 5) to (−30, 5). The spline's 8 knots are its 4 control
        // points plus the degree 3 plus 1.
        return DXFLines{"0", "LINE", "100", "AcDbEntity", "8", "0", "100", "AcDbLine", "10", "10", "20", "5", "30", h,
                        "11", "30", "21", "5", "31", h} + e +
               DXFLines{"0", "POINT", "100", "AcDbEntity", "8", "0", "100", "AcDbPoint", "10", "3", "20", "4", "30", h} + e +
               DXFLines{"0", "SPLINE", "100", "AcDbEntity", "8", "0", "100", "AcDbSpline"} + e +
               DXFLines{"70", "8", "71", "3", "72", "8", "73", "4", "74", "0", "40", "0", "40", "0", "40", "0", "40", "0",
                        "40", "1", "40", "1", "40", "1", "40", "1", "10", "0", "20", "20", "30", h, "10", "10", "20", "32",
                        "30", h, "10", "20", "20", "12", "30", h, "10", "30", "20", "24", "30", h,
                        "0", "POLYLINE", "100", "AcDbEntity", "8", "0", "100", "AcDb3dPolyline", "66", "1", "10", "0", "20", "0",
                        "30", "0", "70", "8"} + e +
               DXFLines{"0", "VERTEX", "100", "AcDbEntity", "8", "0", "100", "AcDbVertex", "100", "AcDb3dPolylineVertex",
                        "10", "40", "20", "0", "30", h, "70", "32",
                        "0", "VERTEX", "100", "AcDbEntity", "8", "0", "100", "AcDbVertex", "100", "AcDb3dPolylineVertex",
                        "10", "50", "20", "10", "30", h, "70", "32",
                        "0", "VERTEX", "100", "AcDbEntity", "8", "0", "100", "AcDbVertex", "100", "AcDb3dPolylineVertex",
                        "10", "45", "20", "-5", "30", h, "70", "32", "0", "SEQEND", "100", "AcDbEntity", "8", "0"};
    };
    // The extrusion still matters for an ellipse, as the minor axis is the extrusion crossed with
    // the major one. For the axis (20, 5) and the ratio 0.4 it is (−2, 8) under +Z and (2, −8)
    // under −Z. Only a part, from 0.3 to 2.5, is drawn, because a whole ellipse would look the
    // same either way.
    const auto ellipse = [](const DXFLines& e, const std::string& mx, const std::string& my) {
        return DXFLines{"0", "ELLIPSE", "100", "AcDbEntity", "8", "0", "100", "AcDbEllipse", "10", "5", "20", "1", "30", "0",
                        "11", mx, "21", my, "31", "0"} + e + DXFLines{"40", "0.4", "41", "0.3", "42", "2.5"};
    };
    // Each kind in its own plane with the extrusion.
    const auto ownPlaneKinds = [](const DXFLines& e) {
        // Under −Z a point (x, y) of these kinds lands at (−x, y): the circle about (−20, 3) moves
        // to (20, 3), and the arc from 20° to 130° about (10, 0) becomes one from 50° to 160°
        // about (−10, 0). The bulges change sign with it. The ARC takes its extrusion among the
        // circle's groups, before its own angles.
        return DXFLines{"0", "CIRCLE", "100", "AcDbEntity", "8", "0", "100", "AcDbCircle", "10", "-20", "20", "3", "40", "4"} + e +
               DXFLines{"0", "ARC", "100", "AcDbEntity", "8", "0", "100", "AcDbCircle", "10", "10", "20", "0", "40", "5"} + e +
               DXFLines{"100", "AcDbArc", "50", "20", "51", "130",
                        "0", "LWPOLYLINE", "100", "AcDbEntity", "8", "0", "100", "AcDbPolyline", "90", "3", "70", "0", "10", "0",
                        "20", "0", "42", "0.5", "10", "8", "20", "0", "10", "8", "20", "6"} + e +
               DXFLines{"0", "POLYLINE", "100", "AcDbEntity", "8", "0", "100", "AcDb2dPolyline", "66", "1", "10", "0", "20", "0",
                        "30", "0", "70", "1"} + e +
               DXFLines{"0", "VERTEX", "100", "AcDbEntity", "8", "0", "100", "AcDbVertex", "100", "AcDb2dVertex", "10", "-5",
                        "20", "-5", "42", "-0.3", "0", "VERTEX", "100", "AcDbEntity", "8", "0", "100", "AcDbVertex", "100",
                        "AcDb2dVertex", "10", "-15", "20", "-5", "0", "VERTEX", "100", "AcDbEntity", "8", "0", "100", "AcDbVertex",
                        "100", "AcDb2dVertex", "10", "-15", "20", "-12", "0", "SEQEND", "100", "AcDbEntity", "8", "0"};
    };
    const DXFLines minusZ = extruded("0", "0", "-1");
    // The extrusions are unit vectors, as 0.6² + 0.8² = 1. The heights 2 and −3 would shift the
    // points in the plane if an extrusion were wrongly applied to them. In the third case the
    // ellipse keeps the plain +Z.
    expectEzdxfMatches({
        {"world kinds with a −Z extrusion", worldKinds(minusZ, "2") + ellipse(minusZ, "20", "5"), {}},
        {"world kinds with the extrusion X", worldKinds(extruded("1", "0", "0"), "0") + ellipse(extruded("0.6", "0", "0.8"), "20", "0"), {}},
        {"world kinds with a tilted extrusion", worldKinds(extruded("0.6", "0.8", "0"), "-3") + ellipse(extruded("0", "0", "1"), "-6", "8"), {}},
        {"kinds in their own plane with a −Z extrusion", ownPlaneKinds(minusZ), {}},
    });
}

TEST(DXFImportOracle, EzdxfFlatteningMatchesOurImport) {
    // The base point (1, 0) is what lands on the insertion point, so it is taken off before
    // scaling and turning. In the first INSERT, at (20, 5) with the scale 1.5 and 30°, the block's
    // origin goes to about (18.70, 4.25).
    const DXFLines arcBlock = {"0", "BLOCK", "2", "K", "10", "1", "20", "0",
                               "0", "LWPOLYLINE", "100", "AcDbEntity", "100", "AcDbPolyline", "70", "0", "10", "0", "20", "0", "42", "0.7", "10", "4", "20", "0",
                               "42", "-0.3", "10", "6", "20", "3",
                               "0", "LINE", "10", "0", "20", "0", "11", "0", "21", "5", "0", "ENDBLK"};
    // The first shape leaves out the bulge of its third vertex, which has to read as straight, and
    // puts its last bulge on the closing side. The first INSERT makes 3 columns by 2 rows, six
    // copies; the one scaled 2 by 0.5 turns circular arcs into elliptic ones. The second ellipse
    // ends at 1.2 after starting at 5.5, so it runs through zero over about 1.98 radians. The
    // spline has 6 control points, 10 knots and unequal weights, which makes it rational.
    const std::vector<Case> cases = {
        {"LWPOLYLINE bulges",
         {"0", "LWPOLYLINE", "100", "AcDbEntity", "100", "AcDbPolyline", "70", "1", "10", "0", "20", "0", "42", "1", "10", "10", "20", "0", "42", "-0.4142135623730950",
          "10", "10", "20", "10", "10", "0", "20", "10", "42", "0.2"},
         {}},
        {"INSERT arrays, turned and stretched",
         {"0", "INSERT", "100", "AcDbEntity", "100", "AcDbBlockReference", "2", "K", "10", "20", "20", "5", "41", "1.5", "42", "1.5", "50", "30", "70", "3", "71", "2",
          "44", "12", "45", "9",
          "0", "INSERT", "100", "AcDbEntity", "100", "AcDbBlockReference", "2", "K", "10", "-40", "20", "0", "41", "2", "42", "0.5", "50", "15"},
         arcBlock},
        {"INSERT with a −Z extrusion, turned and as an array",
         {"0", "INSERT", "100", "AcDbEntity", "100", "AcDbBlockReference", "2", "K", "10", "20", "20", "5", "41", "1.5", "42", "1.5", "50", "30", "70", "2", "71", "2",
          "44", "12", "45", "9", "210", "0", "220", "0", "230", "-1"},
         arcBlock},
        {"ELLIPSE",
         {"0", "ELLIPSE", "100", "AcDbEntity", "100", "AcDbEllipse", "10", "5", "20", "1", "11", "20", "21", "5", "40", "0.4", "41", "0", "42", "6.283185307179586",
          "0", "ELLIPSE", "100", "AcDbEntity", "100", "AcDbEllipse", "10", "-30", "20", "0", "11", "0", "21", "-8", "40", "0.6", "41", "5.5", "42", "1.2"},
         {}},
        {"SPLINE",
         {"0", "SPLINE", "100", "AcDbEntity", "100", "AcDbSpline", "71", "3", "40", "0", "40", "0", "40", "0", "40", "0", "40", "0.3", "40", "0.6", "40", "1",
          "40", "1", "40", "1", "40", "1", "41", "1", "41", "2", "41", "0.5", "41", "1", "41", "1", "41", "3",
          "10", "0", "20", "0", "10", "5", "20", "12", "10", "12", "20", "-3", "10", "20", "20", "9", "10", "26",
          "20", "2", "10", "30", "20", "10"},
         {}},
    };
    expectEzdxfMatches(cases);
}

}  // namespace
}  // namespace qv
