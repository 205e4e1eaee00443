// Reading and writing STL files, bounds and flat faces.
#include "threed/STLFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TestSupport.h"
#include "threed/ThreeDTestSupport.h"
#include "threed/selftest/LayFlatSelfTest.h"

namespace qv {
namespace {

using test::thrownMessage;

const std::string kNotSTL = "To nie jest poprawny plik STL (binarny ani tekstowy).";

std::string asciiSTL(const std::vector<Tri3>& mesh, const std::string& lineEnd, bool upper) {
    const std::string vertex = upper ? "VERTEX" : "vertex";
    const auto num = [](double v) { return std::to_string(static_cast<long long>(v)) + ".0"; };
    std::string text = "solid step" + lineEnd;
    for (const Tri3& t : mesh) {
        text += "  facet normal 0 0 1" + lineEnd + "    outer loop" + lineEnd;
        for (const V* v : {&t.a, &t.b, &t.c})
            text += "      " + vertex + " " + num(v->x) + " " + num(v->y) + "\t" + num(v->z) + lineEnd;
        text += "    endloop" + lineEnd + "  endfacet" + lineEnd;
    }
    return text + "endsolid step" + lineEnd;
}

TEST(STLFile, BinaryByExactSizeWhateverTheHeader) {
    const std::vector<Tri3> two = {{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, {V(1, 0, 0), V(1, 1, 0.5), V(0, 1, 0)}};
    std::string bytes = STLFile::binary(two);
    std::memcpy(bytes.data(), "solid vertex 1 2 3", 18);
    EXPECT_EQ(STLFile::parse(bytes), two);
    EXPECT_EQ(thrownMessage([&] { STLFile::parse(bytes + " "); }), "Plik STL nie zawiera trójkątów.");
    std::string plain = STLFile::binary(two);
    EXPECT_EQ(thrownMessage([&] { STLFile::parse(plain + "x"); }), kNotSTL);

    // A count of 0 is text; "hello" is neither form.
    std::string empty(84, '\0');
    EXPECT_EQ(thrownMessage([&] { STLFile::parse(empty); }), kNotSTL);
    EXPECT_EQ(thrownMessage([&] { STLFile::parse("hello"); }), kNotSTL);
}

TEST(STLFile, WritesOneTriangleAndReadsItBack) {
    const std::vector<Tri3> one = {{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}};
    const std::string bytes = STLFile::binary(one);
    ASSERT_EQ(bytes.size(), 134u);
    EXPECT_EQ(bytes.substr(0, 80), std::string(80, '\0'));
    std::uint32_t count;
    std::memcpy(&count, bytes.data() + 80, 4);
    EXPECT_EQ(count, 1u);
    float normal[3];
    std::memcpy(normal, bytes.data() + 84, 12);
    EXPECT_EQ(normal[0], 0);
    EXPECT_EQ(normal[1], 0);
    EXPECT_EQ(normal[2], 1);
    EXPECT_EQ(bytes.substr(132), std::string(2, '\0'));
    EXPECT_EQ(STLFile::parse(bytes), one);
    // A degenerate triangle gets a zero normal.
    const std::string flat = STLFile::binary(std::vector<Tri3>{{V(0, 0, 0), V(1, 1, 1), V(2, 2, 2)}});
    std::memcpy(normal, flat.data() + 84, 12);
    EXPECT_EQ(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2], 0);
}

TEST(STLFile, StepInBinaryAndAscii) {
    const std::vector<Tri3> mesh = test::step();
    ASSERT_EQ(mesh.size(), 24u);
    const std::string bytes = STLFile::binary(mesh);
    EXPECT_EQ(bytes.size(), 1284u);
    EXPECT_EQ(STLFile::parse(bytes), mesh);
    // Lower and upper case keywords, LF and CR LF line ends all read the same.
    for (const auto& [end, upper] : {std::pair{"\n", false}, {"\r\n", true}, {"\r\n", false}})
        EXPECT_EQ(STLFile::parse(asciiSTL(mesh, end, upper)), mesh) << upper;
}

TEST(STLFile, AsciiVertexCountsAndUnreadableNumbers) {
    std::string seven;
    for (int k = 0; k < 7; ++k) seven += "vertex " + std::to_string(k) + " 0 " + std::to_string(k % 2) + "\n";
    EXPECT_EQ(STLFile::parse(seven).size(), 2u);
    EXPECT_EQ(thrownMessage([] { STLFile::parse("vertex 1 2 3\nvertex 4 5 6\n"); }), "Plik STL nie zawiera trójkątów.");
    // A comma is no decimal point: that vertex does not read, and its triangle is left out with it.
    EXPECT_EQ(thrownMessage([] { STLFile::parse("vertex 1,5 0 0 vertex 0 0 0 vertex 1 0 0 vertex 0 1 0"); }),
              "Plik STL nie zawiera poprawnych trójkątów.");
    // Exponents, signs and Latin-1 bytes in names.
    EXPECT_EQ(STLFile::parse("solid n\xE9 vertex +1e1 -2.5E0 .5 vertex 0 0 0 vertex 0 1 0"),
              (std::vector<Tri3>{{V(10, -2.5, 0.5), V(0, 0, 0), V(0, 1, 0)}}));
}

TEST(STLFile, DropsTrianglesOutOfRange) {
    const auto text = [](const std::string& x) { return "vertex " + x + " 0 0 vertex 0 1 0 vertex 0 0 1"; };
    EXPECT_EQ(STLFile::parse(text("9999999")).size(), 1u);
    EXPECT_EQ(thrownMessage([&] { STLFile::parse(text("10000000")); }), "Plik STL nie zawiera poprawnych trójkątów.");
    EXPECT_EQ(thrownMessage([&] { STLFile::parse(text("nan")); }), "Plik STL nie zawiera poprawnych trójkątów.");
    EXPECT_EQ(thrownMessage([&] { STLFile::parse(text("1e999")); }), "Plik STL nie zawiera poprawnych trójkątów.");
    EXPECT_EQ(STLFile::parse(text("10000000") + " " + text("3")).size(), 1u);
}

// Every triangle the reader cannot use is left out and counted: a coordinate that is not finite or too
// far, a vertex whose numbers do not read (the triangles after it keep their own vertices), the vertices
// of a triangle cut off at the end of the file, a last facet that ends before its "endloop" (its last
// number may be cut short) or before its vertices; binary and ASCII alike.
TEST(STLFile, CountsTheTrianglesItLeavesOut) {
    const std::string good = "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n";
    const auto facet = [](const std::string& a) {
        return "facet normal 0 0 1\nouter loop\nvertex " + a + "\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n";
    };
    const auto binaryWith = [](double x) {
        return STLFile::binary(std::vector<Tri3>{{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, {V(x, 0, 0), V(1, 1, 0), V(0, 1, 0)}});
    };
    struct Case {
        const char* what;
        std::string data;
        size_t kept, dropped;
    };
    const Case cases[] = {
        {"clean", "solid vertex 1\n" + good + good + "endsolid vertex 1\n", 2, 0},
        {"NaN", good + facet("nan 0 0") + good, 2, 1},
        {"infinity", good + facet("0 -inf 0"), 1, 1},
        {"beyond the range", facet("0 0 1e7") + good, 1, 1},
        {"past the double range", facet("1e999 0 0") + good, 1, 1},
        {"a decimal comma", facet("0,5 0 0") + good + good, 2, 1},
        {"a number missing", facet("0 0") + good, 1, 1},
        {"a word for a number", facet("0 zero 0") + good, 1, 1},
        {"cut off after two vertices", good + good + "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n", 2, 1},
        {"cut off after one", good + "facet normal 0 0 1\nouter loop\nvertex 0 0 0\n", 1, 1},
        {"cut off within its last number", good + good + "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0.3", 2, 1},
        {"cut off before its endloop", good + "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n", 1, 1},
        {"cut off before its vertices", good + good + "facet normal 0 0 1\nouter lo", 2, 1},
        {"cut off after its endloop", good + "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\n", 2, 0},
        {"binary with NaN", binaryWith(NAN), 1, 1},
        {"binary with infinity", binaryWith(-INFINITY), 1, 1},
        {"binary beyond the range", binaryWith(2e7), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const STLFile::Triangles read = STLFile::read(c.data);
        EXPECT_EQ(read.kept.size(), c.kept);
        EXPECT_EQ(read.dropped, c.dropped);
        for (const Tri3& t : read.kept) EXPECT_EQ(t.b, V(1, 0, 0));  // the kept triangles kept their own vertices
    }
    EXPECT_EQ(STLFile::droppedNote(0), "");
    EXPECT_EQ(STLFile::droppedNote(3), "Pominięto trójkątów bez poprawnych współrzędnych: 3.");
}

TEST(STLFile, Bounds) {
    const auto b = STLFile::bounds(test::step());
    EXPECT_EQ(b.min, V(100, 100, 0));
    EXPECT_EQ(b.max, V(130, 130, 6));
    const auto none = STLFile::bounds({});
    EXPECT_TRUE(std::isinf(none.min.x) && none.min.x > 0 && std::isinf(none.max.z) && none.max.z < 0);
}

TEST(STLFile, FlatFacesOfBoxAndWedge) {
    const auto faces = STLFile::flatFaces(test::box(V(0, 0, 0), V(30, 20, 10)));
    ASSERT_EQ(faces.size(), 5u);
    EXPECT_DOUBLE_EQ(faces[0].area, 600);
    EXPECT_DOUBLE_EQ(faces[1].area, 600);
    EXPECT_DOUBLE_EQ(faces[4].area, 200);
    for (const auto& f : faces) EXPECT_DOUBLE_EQ(std::fabs(f.normal.x) + std::fabs(f.normal.y) + std::fabs(f.normal.z), 1);
    EXPECT_TRUE(STLFile::flatFaces(test::box(V(0, 0, 0), V(1, 1, 1)), 0).empty());
    EXPECT_EQ(STLFile::flatFaces(test::box(V(0, 0, 0), V(1, 1, 1)), 10).size(), 6u);

    const auto wedge = STLFile::flatFaces(layFlatWedge());
    ASSERT_EQ(wedge.size(), 5u);
    EXPECT_LT(wedge[0].normal.z, -0.99);
    EXPECT_GT(wedge[0].normal.x, 0.05);
    EXPECT_NEAR(wedge[0].area, 6019.2, 0.5);
    EXPECT_NEAR(wedge[1].area, 6000, 1e-9);
    EXPECT_NEAR(wedge[2].area, 1600, 1e-9);
    EXPECT_NEAR(wedge[4].area, 1200, 1e-9);
}

}  // namespace
}  // namespace qv
