// Reading and writing STL files, bounds and flat faces.
#include "threed/STLFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>

#include "TestSupport.h"
#include "threed/DamagedSolids.h"
#include "threed/ThreeDTestSupport.h"
#include "threed/selftest/LayFlatSelfTest.h"

namespace qv {
namespace {

using test::thrownMessage;

const std::string kNotSTL = "To nie jest poprawny plik STL (binarny ani tekstowy).";
const std::string kTextCut = "Plik STL kończy się przedwcześnie: brak „endsolid” na końcu.";

// The refusal of a binary file whose size is not the one its triangle count gives.
std::string countAndSize(std::uint64_t count, std::uint64_t size) {
    const std::uint64_t expected = 84 + 50 * count;
    return std::string(size < expected ? "Plik STL kończy się przedwcześnie" : "Plik STL jest dłuższy, niż podaje nagłówek") +
           ": liczba trójkątów w nagłówku: " + std::to_string(count) + " (" + std::to_string(expected) +
           " B), rozmiar pliku: " + std::to_string(size) + " B.";
}

// The lines of an ASCII file of the mesh: "solid", seven lines per facet, "endsolid".
std::vector<std::string> asciiLines(const std::vector<Tri3>& mesh, bool upper = false) {
    const std::string vertex = upper ? "VERTEX" : "vertex";
    const auto num = [](double v) { return std::to_string(static_cast<long long>(v)) + ".0"; };
    std::vector<std::string> lines = {"solid step"};
    for (const Tri3& t : mesh) {
        lines.insert(lines.end(), {"  facet normal 0 0 1", "    outer loop"});
        for (const V* v : {&t.a, &t.b, &t.c})
            lines.push_back("      " + vertex + " " + num(v->x) + " " + num(v->y) + "\t" + num(v->z));
        lines.insert(lines.end(), {"    endloop", "  endfacet"});
    }
    lines.push_back("endsolid step");
    return lines;
}

std::string joinedLines(const std::vector<std::string>& lines, const std::string& lineEnd = "\n") {
    std::string text;
    for (const std::string& line : lines) text += line + lineEnd;
    return text;
}

std::string asciiSTL(const std::vector<Tri3>& mesh, const std::string& lineEnd, bool upper) {
    return joinedLines(asciiLines(mesh, upper), lineEnd);
}

// One facet of the three vertex texts, and a solid of facets.
std::string facetText(const std::string& a, const std::string& b = "1 0 0", const std::string& c = "0 1 0") {
    return "facet normal 0 0 1\nouter loop\nvertex " + a + "\nvertex " + b + "\nvertex " + c + "\nendloop\nendfacet\n";
}
std::string solidText(const std::string& facets) { return "solid t\n" + facets + "endsolid t\n"; }

const std::vector<Tri3> kThree = {{V(0, 0, 0), V(10, 0, 0), V(0, 10, 0)},
                                  {V(10, 0, 0), V(10, 10, 0), V(0, 10, 0)},
                                  {V(0, 0, -1), V(10, 10, -1), V(10, 0, -1)}};

TEST(STLFile, BinaryByExactSizeWhateverTheHeader) {
    const std::vector<Tri3> two = {{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, {V(1, 0, 0), V(1, 1, 0.5), V(0, 1, 0)}};
    std::string bytes = STLFile::binary(two);
    std::memcpy(bytes.data(), "solid vertex 1 2 3", 18);
    EXPECT_EQ(STLFile::parse(bytes), two);
    // One byte more: still binary by its count field, refused naming the count and the size.
    EXPECT_EQ(thrownMessage([&] { STLFile::parse(bytes + " "); }), countAndSize(2, 185));
    EXPECT_EQ(thrownMessage([&] { STLFile::parse(STLFile::binary(two) + "x"); }), countAndSize(2, 185));

    // An 800-triangle file whose header reads like text, three records short.
    std::vector<Tri3> many;
    for (int k = 0; k < 800; ++k) many.push_back({V(k, 0, 0), V(k + 1, 0, 0), V(k, 1, -0.001)});
    std::string cut = STLFile::binary(many);
    std::memcpy(cut.data(), "solid part\n  facet normal 0 0 1 vertex 0 0 0", 45);
    EXPECT_EQ(STLFile::parse(cut).size(), 800u);
    cut.resize(cut.size() - 150);
    EXPECT_EQ(thrownMessage([&] { STLFile::parse(cut); }),
              "Plik STL kończy się przedwcześnie: liczba trójkątów w nagłówku: 800 (40084 B), rozmiar pliku: 39934 B.");

    // A count of 0 with nothing after it holds no triangle; "hello" is neither form.
    EXPECT_EQ(thrownMessage([&] { STLFile::parse(std::string(84, '\0')); }), "Plik STL nie zawiera trójkątów.");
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

// Text is read facet by facet: vertices outside facets make no file, and a solid's name may hold any word.
TEST(STLFile, AsciiReadsFacets) {
    std::string seven;
    for (int k = 0; k < 7; ++k) seven += "vertex " + std::to_string(k) + " 0 " + std::to_string(k % 2) + "\n";
    EXPECT_EQ(thrownMessage([&] { STLFile::parse(seven); }), kNotSTL);
    EXPECT_EQ(thrownMessage([] { STLFile::parse("solid vertex 1 2 3\nendsolid vertex 1 2 3\n"); }),
              "Plik STL nie zawiera trójkątów.");
    // Exponents, signs and Latin-1 bytes in names; a file without its "solid" line still has its facets.
    EXPECT_EQ(STLFile::parse("solid n\xE9 vertex 1\n" + facetText("+1e1 -2.5E0 .5", "0 0 0") + "endsolid n\xE9\n"),
              (std::vector<Tri3>{{V(10, -2.5, 0.5), V(0, 0, 0), V(0, 1, 0)}}));
    EXPECT_EQ(STLFile::parse(facetText("0 0 0") + "endsolid\n").size(), 1u);
    // A solid named "solid", and a whole file on one line.
    EXPECT_EQ(STLFile::read("solid solid\n" + facetText("0 0 0") + "endsolid solid\n").kept.size(), 1u);
    std::string oneLine = "solid x " + facetText("0 0 0") + facetText("0 0 1") + "endsolid x";
    std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
    const STLFile::Triangles read = STLFile::read(oneLine);
    EXPECT_EQ(read.kept, (std::vector<Tri3>{{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, {V(0, 0, 1), V(1, 0, 0), V(0, 1, 0)}}));
    EXPECT_EQ(read.dropped, 0u);
}

// A solid's name runs to the end of its line, on the "solid" and the "endsolid" line alike, whatever
// keywords it holds: the file reads as if the name were plain. Only a facet written on the same line (a
// file on one line), a "facet" with a vertex after it, ends it earlier, whole or broken.
TEST(STLFile, SolidNamesAreFreeTextToTheEndOfTheLine) {
    const std::string facets = facetText("0 0 0") + facetText("0 0 1");
    const std::vector<Tri3> expected = STLFile::read(solidText(facets)).kept;
    ASSERT_EQ(expected.size(), 2u);
    const char* const names[] = {"my facet model",
                                 "facet",
                                 "facet normal map",
                                 "facet normal 0 0 1 outer loop",
                                 "vertex 1 2 3 vertex 4 5 6 vertex 7 8 9",
                                 "outer loop endloop endfacet",
                                 "endsolid first solid second",
                                 "FACET Normal 1 2 3"};
    for (const char* name : names)
        for (const char* lineEnd : {"\n", "\r\n"}) {
            SCOPED_TRACE(std::string(name) + (lineEnd[0] == '\r' ? " CR LF" : " LF"));
            std::string text = std::string("solid ") + name + lineEnd + facets + "endsolid " + name + lineEnd;
            if (lineEnd[0] == '\r')
                for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
                    if (text[at - 1] != '\r') text.insert(at, "\r");
            const STLFile::Triangles read = STLFile::read(text);
            EXPECT_EQ(read.kept, expected);
            EXPECT_EQ(read.dropped, 0u);
            // The last line without its line end: the name runs to the end of the file.
            EXPECT_EQ(STLFile::read(text.substr(0, text.size() - std::string(lineEnd).size())).kept, expected);
        }
    // A whole facet on the name's line still begins there; a "facet" without a vertex stays part of it.
    std::string oneLine = "solid a facet b " + facets + "endsolid c facet d";
    std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
    EXPECT_EQ(STLFile::read(oneLine).kept, expected);
    EXPECT_EQ(STLFile::read(oneLine).dropped, 0u);
    // A facet's keywords in the name never count as the file's only facet; a facet with a vertex on the
    // name's line is a facet, broken here, so the model is refused for it rather than read without it.
    EXPECT_EQ(thrownMessage([] { STLFile::read("solid facet normal 0 0 1 outer loop\nendsolid facet\n"); }),
              "Plik STL nie zawiera trójkątów.");
    EXPECT_EQ(thrownMessage([] { STLFile::read("solid facet normal 0 0 1 vertex 1 2 3\nendsolid facet\n"); }),
              "Plik STL nie zawiera poprawnych trójkątów.");
    EXPECT_EQ(thrownMessage([] { STLFile::readModel("solid facet normal 0 0 1 vertex 1 2 3\nendsolid facet\n"); }),
              test::textRefusal(1, 1, "brak „outer loop”"));
}

// A broken facet is left out and named wherever it begins: on the "solid" line of a file, in a file on
// one line, first or last, on the "solid" line of a second solid; a facet after the last "endsolid" leaves
// the file cut off. The other facets read whole.
TEST(STLFile, ABrokenFacetIsLeftOutWhereverItBegins) {
    for (const test::DamagedSolid& solid : test::damagedSolids()) {
        if (!solid.what.starts_with("ASCII on")) continue;
        SCOPED_TRACE(solid.what);
        const STLFile::Triangles read = STLFile::read(solid.bytes);
        EXPECT_EQ(read.kept.size(), 11u);
        EXPECT_EQ(read.dropped, 1u);
        EXPECT_EQ(thrownMessage([&] { STLFile::readModel(solid.bytes); }), solid.refusal);
    }
    const std::vector<Tri3> cube = test::closedCube();
    const std::vector<std::vector<std::string>> facets = test::facetLines(cube);
    for (const test::FacetDamage& damage : test::facetDamages()) {
        SCOPED_TRACE(damage.what);
        std::vector<std::string> broken = facets.front();
        damage.apply(broken);
        const std::vector<std::vector<std::string>> rest(facets.begin() + 1, facets.end());
        std::string text = test::asciiSolid(rest);
        text.pop_back();
        EXPECT_EQ(thrownMessage([&] { STLFile::readModel(text + test::onOneLine({broken}) + "\n"); }), kTextCut);
        // Whole, the same facet there is read, and the file is cut off all the same.
        EXPECT_EQ(thrownMessage([&] { STLFile::readModel(text + test::onOneLine({facets.front()}) + "\n"); }), kTextCut);
    }
}

// A binary file whose count field disagrees with its size names both, whatever the count: one of
// records too few or too many, one beyond what a file may hold, the largest a field can hold. Bytes that
// do not come out as whole records under such a count are no STL file, said with the sizes too.
TEST(STLFile, EveryCountThatDisagreesWithTheFileNamesBothSizes) {
    const std::string cube = STLFile::binary(test::closedCube());
    ASSERT_EQ(cube.size(), 684u);
    for (const std::uint32_t count : {0u, 1u, 11u, 13u, 20'000'000u, 20'000'001u, 30'000'000u, 0x20202020u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(count);
        std::string bytes = cube;
        std::memcpy(bytes.data() + 80, &count, 4);
        EXPECT_EQ(thrownMessage([&] { STLFile::readModel(bytes); }), countAndSize(count, 684));
        std::memcpy(bytes.data(), "solid cube", 10);  // a header that reads like text changes nothing
        EXPECT_EQ(thrownMessage([&] { STLFile::read(bytes); }), countAndSize(count, 684));
    }
    std::string picture(700, 'A');
    picture[3] = '\x1A';
    EXPECT_EQ(thrownMessage([&] { STLFile::readModel(picture); }),
              "To nie jest poprawny plik STL (binarny ani tekstowy): liczba trójkątów w nagłówku: 1094795585 "
              "(54739779334 B) nie zgadza się z rozmiarem pliku: 700 B.");
    // Text whose bytes 80 to 83 read as a large count is read as text.
    std::string text = test::asciiSolid(test::facetLines(test::closedCube()));
    EXPECT_EQ(STLFile::readModel(text).size(), 12u);
}

// Every structural line of a small ASCII file removed, doubled, or the file cut just before it or within
// its keyword: the facet the line belongs to is left out and counted while the others keep their own vertices, or
// the file is refused; a file that ends before "endsolid" is refused as cut off.
TEST(STLFile, AsciiDamagedAtEveryLine) {
    const std::vector<std::string> lines = asciiLines(kThree);
    ASSERT_EQ(lines.size(), 23u);
    enum Outcome { whole, withoutFacet, wholeOneCounted, cutOff, notSTL };
    struct Row {
        const char* keyword;
        Outcome removed, doubled;
    };
    // A repeated "facet normal" line is a facet without vertices: counted, the next facet kept.
    const Row rows[] = {{"solid", whole, whole},           {"facet", withoutFacet, wholeOneCounted},
                        {"outer", withoutFacet, withoutFacet}, {"vertex", withoutFacet, withoutFacet},
                        {"endloop", withoutFacet, withoutFacet}, {"endfacet", withoutFacet, whole},
                        {"endsolid", cutOff, whole}};
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string keyword = lines[i].substr(lines[i].find_first_not_of(' '));
        const Row* row = std::find_if(std::begin(rows), std::end(rows), [&](const Row& r) { return keyword.starts_with(r.keyword); });
        ASSERT_NE(row, std::end(rows)) << keyword;
        const size_t facet = i == 0 || i + 1 == lines.size() ? kThree.size() : (i - 1) / 7;
        std::vector<Tri3> without = kThree;
        if (facet < kThree.size()) without.erase(without.begin() + static_cast<std::ptrdiff_t>(facet));
        const std::string before = joinedLines({lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(i)});
        std::vector<std::string> removed = lines, doubled = lines;
        removed.erase(removed.begin() + static_cast<std::ptrdiff_t>(i));
        doubled.insert(doubled.begin() + static_cast<std::ptrdiff_t>(i), lines[i]);
        const std::tuple<const char*, std::string, Outcome> damages[] = {
            {"removed", joinedLines(removed), row->removed},
            {"doubled", joinedLines(doubled), row->doubled},
            {"cut before", before, i == 0 ? notSTL : cutOff},
            {"cut within", before + lines[i].substr(0, lines[i].find_first_not_of(' ') + 3), i == 0 ? notSTL : cutOff},
        };
        for (const auto& [what, text, outcome] : damages) {
            SCOPED_TRACE(std::to_string(i) + " " + keyword + " " + what);
            if (outcome == cutOff || outcome == notSTL) {
                EXPECT_EQ(thrownMessage([&text = text] { STLFile::read(text); }), outcome == cutOff ? kTextCut : kNotSTL);
                continue;
            }
            const STLFile::Triangles read = STLFile::read(text);
            EXPECT_EQ(read.kept, outcome == withoutFacet ? without : kThree);
            EXPECT_EQ(read.dropped, outcome == whole ? 0u : 1u);
        }
    }
}

// Every part of a small binary file (the header, which reads like text, the count, each record) removed,
// doubled, or the file cut just before it: refused, naming the count and the size where the count stands.
TEST(STLFile, BinaryDamagedAtEveryRecord) {
    std::string bytes = STLFile::binary(kThree);
    std::memcpy(bytes.data(), "solid fixture vertex 1 2 3", 26);
    ASSERT_EQ(STLFile::parse(bytes), kThree);
    std::vector<std::pair<size_t, size_t>> parts = {{0, 80}, {80, 4}};
    for (size_t k = 0; k < kThree.size(); ++k) parts.emplace_back(84 + 50 * k, 50);
    for (size_t p = 0; p < parts.size(); ++p) {
        const auto [at, size] = parts[p];
        const std::string part = bytes.substr(at, size);
        const std::tuple<const char*, std::string> damages[] = {
            {"removed", bytes.substr(0, at) + bytes.substr(at + size)},
            {"doubled", bytes.substr(0, at) + part + bytes.substr(at)},
            {"cut before", bytes.substr(0, at)},
        };
        for (const auto& [what, data] : damages) {
            SCOPED_TRACE(std::to_string(p) + " " + what);
            const std::string message = thrownMessage([&data = data] { STLFile::read(data); });
            if (p >= 2 || (p == 1 && std::string_view(what) == "doubled"))
                EXPECT_EQ(message, countAndSize(kThree.size(), data.size()));  // the count still stands at 80
            else if (data.empty())
                EXPECT_EQ(message, kNotSTL);
            else if (data.size() < 84)
                EXPECT_EQ(message, "Plik STL kończy się przedwcześnie: rozmiar pliku: 80 B, mniej niż 84 B nagłówka.");
            else
                EXPECT_NE(message, "");  // the count field holds other bytes: refused all the same
        }
    }
}

TEST(STLFile, DropsTrianglesOutOfRange) {
    const auto text = [](const std::string& x) { return facetText(x + " 0 0", "0 1 0", "0 0 1"); };
    EXPECT_EQ(STLFile::parse(solidText(text("9999999"))).size(), 1u);
    EXPECT_EQ(thrownMessage([&] { STLFile::parse(solidText(text("10000000"))); }), "Plik STL nie zawiera poprawnych trójkątów.");
    EXPECT_EQ(thrownMessage([&] { STLFile::parse(solidText(text("nan"))); }), "Plik STL nie zawiera poprawnych trójkątów.");
    EXPECT_EQ(thrownMessage([&] { STLFile::parse(solidText(text("1e999"))); }), "Plik STL nie zawiera poprawnych trójkątów.");
    EXPECT_EQ(STLFile::parse(solidText(text("10000000") + text("3"))).size(), 1u);
}

// Every triangle the reader cannot use is left out and counted: a coordinate that is not finite or too
// far, a vertex whose numbers do not read (the triangles after it keep their own vertices); binary and
// ASCII alike.
TEST(STLFile, CountsTheTrianglesItLeavesOut) {
    const std::string good = facetText("0 0 0");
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
        {"NaN", solidText(good + facetText("nan 0 0") + good), 2, 1},
        {"infinity", solidText(good + facetText("0 -inf 0")), 1, 1},
        {"beyond the range", solidText(facetText("0 0 1e7") + good), 1, 1},
        {"past the double range", solidText(facetText("1e999 0 0") + good), 1, 1},
        {"a decimal comma", solidText(facetText("0,5 0 0") + good + good), 2, 1},
        {"a number missing", solidText(facetText("0 0") + good), 1, 1},
        {"a word for a number", solidText(facetText("0 zero 0") + good), 1, 1},
        {"a number too many", solidText(good + facetText("0 0 0 0")), 1, 1},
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
}

// A solid with no facet at all is a file of no triangles, said so; text that is no solid is not an STL file.
TEST(STLFile, ASolidWithoutFacetsSaysSo) {
    const std::string none = "Plik STL nie zawiera trójkątów.";
    for (const std::string& text : {std::string("solid x\nendsolid x\n"), std::string("solid x\r\nendsolid x"),
                                    std::string("solid\nendsolid\n"), std::string("solid x\n\n  \nendsolid x\n")}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(thrownMessage([&] { STLFile::read(text); }), none);
        EXPECT_EQ(thrownMessage([&] { STLFile::readModel(text); }), none);
    }
    EXPECT_EQ(thrownMessage([] { STLFile::readModel("hello world\n"); }), kNotSTL);
}

// Closed solids with one facet damaged at the top, a side or the bottom: the reader leaves that facet out
// and counts it, and a model is refused naming the count, the first facet's line or record and why.
TEST(STLFile, AModelWithAFacetLeftOutIsRefusedNamingIt) {
    for (const test::DamagedSolid& solid : test::damagedSolids()) {
        SCOPED_TRACE(solid.what);
        const STLFile::Triangles read = STLFile::read(solid.bytes);
        EXPECT_EQ(read.dropped, 1u);
        EXPECT_EQ(read.kept.size(), solid.what.ends_with(".stl") ? 1u : 11u);
        EXPECT_EQ(STLFile::leftOutMessage(read), solid.refusal);
        EXPECT_EQ(thrownMessage([&] { STLFile::readModel(solid.bytes); }), solid.refusal);
    }
    // Undamaged solids and open surfaces read whole.
    const std::vector<Tri3> cube = test::closedCube();
    EXPECT_EQ(STLFile::readModel(STLFile::binary(cube)), cube);
    EXPECT_EQ(STLFile::readModel(test::asciiSolid(test::facetLines(cube))), cube);
    const std::vector<Tri3> open(cube.begin() + 2, cube.end());  // the bottom left out: open underneath
    EXPECT_EQ(STLFile::readModel(test::asciiSolid(test::facetLines(open))), open);
    EXPECT_EQ(STLFile::leftOutMessage(STLFile::read(STLFile::binary(cube))), "");
}

// Each way a text facet can break gets its own reason, at the line that holds the fault (where a line is
// missing, the line the reader found in its place, or the facet's last line before the next facet); the
// count takes every facet left out and the first one is named.
TEST(STLFile, EachDamageHasItsOwnReason) {
    const std::string good = facetText("0 0 0");  // lines 2 to 8 after "solid t"
    struct Case {
        const char* what;
        std::string facets;
        std::size_t line;
        std::string reason;
    };
    const std::string facetEnd = "outer loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n";
    const Case cases[] = {
        {"a word for a number", facetText("0 blah 0"), 4, "liczba, której nie można odczytać: „blah”"},
        {"a word for a number, further on", facetText("0 0 0", "1 blah 0"), 5, "liczba, której nie można odczytać: „blah”"},
        {"a decimal comma", good + facetText("0,5 0 0"), 11, "liczba, której nie można odczytać: „0,5”"},
        {"a long word", facetText("0 " + std::string(60, 'x') + " 0"), 4,
         "liczba, której nie można odczytać: „" + std::string(40, 'x') + "…”"},
        {"Latin-1 bytes", facetText("0 \xB5m 0"), 4, "liczba, której nie można odczytać: „µm”"},
        {"two numbers", facetText("0 0"), 4, "mniej niż trzy liczby w wierszu „vertex”"},
        {"four numbers", facetText("0 0 0 0"), 4, "więcej niż trzy liczby w wierszu „vertex”"},
        {"four vertices", "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nvertex 1 1 0\nendloop\nendfacet\n",
         7, "liczba wierzchołków 4 zamiast 3"},
        {"two vertices", "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nendloop\nendfacet\n", 6,
         "liczba wierzchołków 2 zamiast 3"},
        {"no endloop", "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendfacet\n", 7,
         "brak „endloop”"},
        {"no endfacet", good + "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\n" + good, 14,
         "brak „endfacet”"},
        {"no outer loop", "facet normal 0 0 1\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n", 3,
         "brak „outer loop”"},
        // A word where another belongs is named for what it is, not as a line missing.
        {"endloop twice", "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendloop\nendfacet\n",
         8, "słowo „endloop” zamiast „endfacet”"},
        {"outer loop twice", "facet normal 0 0 1\nouter loop\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n",
         4, "słowo „outer” zamiast „vertex”"},
        {"a word among the vertices", "facet normal 0 0 1\nouter loop\nvertex 0 0 0\ncolor 1 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n",
         5, "słowo „color” zamiast „vertex”"},
        {"a word before endloop", "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nEndLoops\nendfacet\n",
         7, "słowo „EndLoops” zamiast „endloop”"},
        {"a word for normal", "facet norm 0 0 1\n" + facetEnd, 2, "słowo „norm” zamiast „normal”"},
        {"no normal", "facet\n" + facetEnd, 2, "brak „normal”"},
        {"a normal of two numbers", "facet normal 0 1\n" + facetEnd, 2, "mniej niż trzy liczby w wierszu „facet normal”"},
        {"a normal of four numbers", "facet normal 0 0 1 0\n" + facetEnd, 2, "więcej niż trzy liczby w wierszu „facet normal”"},
        {"a normal that does not read", "facet normal 0 up 1\n" + facetEnd, 2, "liczba, której nie można odczytać: „up”"},
        {"no facet line", good + facetEnd + good, 9, "wierzchołki bez wiersza „facet normal” przed nimi"},
        {"a coordinate written nan", good + good + facetText("nan 0 0"), 18, "współrzędna, która nie jest liczbą skończoną"},
        {"nan on the last vertex", facetText("0 0 0", "1 0 0", "0 nan 0"), 6, "współrzędna, która nie jest liczbą skończoną"},
        {"past the double range", facetText("1e999 0 0"), 4, "współrzędna, która nie jest liczbą skończoną"},
        {"beyond the reader's range", facetText("0 0 -1e7"), 4, "współrzędna poza zakresem ±10 000 000 mm"},
        {"beyond the range before one not finite", facetText("0 0 -1e7", "nan 0 0"), 5, "współrzędna, która nie jest liczbą skończoną"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = solidText(c.facets + good);
        const STLFile::Triangles read = STLFile::read(text);
        ASSERT_EQ(read.dropped, 1u);
        EXPECT_EQ(read.first->line, c.line);
        EXPECT_EQ(read.first->reason, c.reason);
        EXPECT_EQ(thrownMessage([&] { STLFile::readModel(text); }), test::textRefusal(1, c.line, c.reason));
        // CR LF line ends count the same lines.
        std::string crlf;
        for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        EXPECT_EQ(thrownMessage([&] { STLFile::readModel(crlf); }), test::textRefusal(1, c.line, c.reason));
    }
    // Every facet left out is counted; the first in the file is named.
    EXPECT_EQ(thrownMessage([&] { STLFile::readModel(solidText(good + facetText("0 0") + good + facetText("a 0 0"))); }),
              test::textRefusal(2, 11, "mniej niż trzy liczby w wierszu „vertex”"));
    // Nothing but broken facets: the model's refusal names them too, not only that nothing is usable.
    EXPECT_EQ(thrownMessage([&] { STLFile::readModel(solidText(facetText("nan 0 0"))); }),
              test::textRefusal(1, 4, "współrzędna, która nie jest liczbą skończoną"));
    EXPECT_EQ(thrownMessage([&] { STLFile::read(solidText(facetText("nan 0 0"))); }), "Plik STL nie zawiera poprawnych trójkątów.");
    // A binary file names the first record and its byte.
    std::vector<Tri3> mesh = test::closedCube();
    mesh[4].c.z = NAN;
    mesh[9].a.y = 1e8;
    EXPECT_EQ(thrownMessage([&] { STLFile::readModel(STLFile::binary(mesh)); }),
              test::binaryRefusal(2, 5, "współrzędna, która nie jest liczbą skończoną"));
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
