// The DXF reader: line ends, pairs, records, layers, units, escapes, numbers and the colour table.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "DXFTestSupport.h"
#include "TestSupport.h"
#include "interchange/DXF.h"

namespace qv {
namespace {

using test::DXFLines;
using test::dxfFile;
using test::operator+;

TEST(DXFReader, LineEndsReadAlike) {
    const DXFLines entities = test::dxfLine(0, 0, 10, 5, "OBRYS") + DXFLines{"0", "CIRCLE", "8", "A", "40", "2"};
    const DXF::Document lf = DXF::parse(dxfFile(entities, 1, {}, {{"OBRYS", 1}}, "\n"));
    for (const char* end : {"\r\n", "\r"}) {
        const DXF::Document other = DXF::parse(dxfFile(entities, 1, {}, {{"OBRYS", 1}}, end));
        ASSERT_EQ(other.entities.size(), 2u) << end;
        EXPECT_EQ(other.units, 1);
        EXPECT_EQ(other.layers, lf.layers);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(other.entities[i].type, lf.entities[i].type);
            EXPECT_EQ(other.entities[i].codes, lf.entities[i].codes);
        }
    }
}

TEST(DXFReader, BlanksAroundCodesAndValuesAreTrimmed) {
    const DXF::Document doc = DXF::parse("0\nSECTION\n2\nENTITIES\n  0 \nLINE\n  10\t\n\t 12.5  \n0\nENDSEC\n");
    ASSERT_EQ(doc.entities.size(), 1u);
    ASSERT_EQ(doc.entities[0].codes.size(), 1u);
    EXPECT_EQ(doc.entities[0].codes[0], DXF::Pair(10, "12.5"));
}

TEST(DXFReader, RefusesBadCodeLinesAndBinaryFiles) {
    // Line 7 is a code line that reads LINE.
    EXPECT_EQ(test::thrownMessage([] { DXF::parse("0\nSECTION\n2\nENTITIES\n0\nLINE\nLINE\n10\n"); }),
              "To nie jest poprawny plik DXF (wiersz 7).");
    // Pairs after EOF are checked too; an empty code line is no integer.
    EXPECT_EQ(test::thrownMessage([] { DXF::parse("0\nEOF\n\nx\n"); }), "To nie jest poprawny plik DXF (wiersz 3).");
    EXPECT_EQ(test::thrownMessage([] { DXF::parse("0\nEOF\n1.5\nx\n"); }), "To nie jest poprawny plik DXF (wiersz 3).");
    EXPECT_EQ(test::thrownMessage([] { DXF::parse(std::string("AutoCAD Binary DXF\r\n\x1a", 22)); }),
              "Binarny DXF nie jest obsługiwany — zapisz plik jako DXF ASCII.");
}

TEST(DXFReader, EmptyAndOneLineFilesAreEmptyDocuments) {
    for (const char* text : {"", "0", "999\n"}) {
        const DXF::Document doc = DXF::parse(text);
        EXPECT_EQ(doc.units, 4);
        EXPECT_TRUE(doc.entities.empty() && doc.layers.empty() && doc.blocks.empty());
    }
}

TEST(DXFReader, LayerColours) {
    const DXF::Document doc = DXF::parse(
        "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n"
        "0\nLAYER\n2\nOFF\n62\n-3\n"
        "0\nLAYER\n2\nNONE\n"
        "0\nLAYER\n2\nBAD\n62\n1.5\n"
        "0\nLAYER\n62\n4\n"
        "0\nLAYER\n2\nHUGE\n62\n-99999999999999999999999\n"
        "0\nENDTAB\n0\nENDSEC\n");
    EXPECT_EQ(doc.layers.size(), 4u);
    EXPECT_EQ(doc.layers.at("OFF"), 3);
    EXPECT_EQ(doc.layers.at("NONE"), 7);
    EXPECT_EQ(doc.layers.at("BAD"), 7);
    EXPECT_GE(doc.layers.at("HUGE"), 0);
    EXPECT_FALSE(DXF::aciColour(doc.layers.at("HUGE")).empty());
}

TEST(DXFReader, Units) {
    EXPECT_EQ(DXF::parse("0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n1\n0\nENDSEC\n").units, 1);
    EXPECT_EQ(DXF::parse("0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\ncal\n0\nENDSEC\n").units, 4);
    EXPECT_EQ(DXF::parse("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n").units, 4);
}

TEST(DXFReader, PolylinesVerticesAndBlocks) {
    const DXF::Document doc = DXF::parse(dxfFile(
        {"0", "POLYLINE", "70", "1", "0", "VERTEX", "10", "0", "0", "VERTEX", "10", "1", "0", "VERTEX", "10", "2", "0",
         "SEQEND", "0", "VERTEX", "10", "5", "0", "SEQEND", "0", "POLYLINE", "0", "VERTEX", "10", "7"},
        4,
        {"0", "BLOCK", "2", "B", "10", "3", "20", "4", "0", "LINE", "0", "ENDBLK", "0", "BLOCK", "2", "B", "0", "CIRCLE",
         "0", "ARC", "0", "ENDBLK"}));
    // The polyline, the stray VERTEX, and the second polyline, which never saw its SEQEND: it ends with
    // its section and is counted.
    ASSERT_EQ(doc.entities.size(), 3u);
    EXPECT_EQ(doc.entities[0].type, "POLYLINE");
    EXPECT_EQ(doc.entities[0].vertices.size(), 3u);
    EXPECT_EQ(doc.entities[1].type, "VERTEX");
    EXPECT_EQ(doc.entities[2].type, "POLYLINE");
    EXPECT_EQ(doc.entities[2].vertices.size(), 1u);
    EXPECT_EQ(doc.noted, (std::map<std::string, int>{{std::string(DXF::unendedPolylineLabel), 1}}));
    ASSERT_EQ(doc.blocks.size(), 1u);
    EXPECT_EQ(doc.blocks.at("B").entities.size(), 2u);  // the second definition replaced the first
    EXPECT_EQ(doc.blocks.at("B").entities[0].type, "CIRCLE");
}

TEST(DXFReader, UnicodeEscapes) {
    EXPECT_EQ(DXF::unescapeDXF("\\U+5207\\U+65AD"), "切断");
    EXPECT_EQ(DXF::unescapeDXF("_U+5207_U+65AD_U+30D1_U+30B9"), "切断パス");
    EXPECT_EQ(DXF::unescapeDXF("a\\U+0041b_U+12"), "aAb_U+12");
    EXPECT_EQ(DXF::unescapeDXF("\\U+D800x"), "\\U+D800x");
    // Characters XML cannot hold stay as written, so a layer name stays storable.
    EXPECT_EQ(DXF::unescapeDXF("\\U+0001"), "\\U+0001");
    const DXF::Document doc = DXF::parse("0\nSECTION\n2\nTABLES\n0\nLAYER\n2\n_U+5207_U+65AD\n0\nENDSEC\n");
    EXPECT_TRUE(doc.layers.contains("切断"));
}

TEST(DXFReader, NumbersAreWholeFiniteValues) {
    const DXF::Entity entity{"X", {{10, "1e3"}, {20, "12abc"}, {30, "inf"}, {31, "nan"}, {40, "+2.5"}, {41, "1e999"}}, {}};
    EXPECT_EQ(DXF::num(entity, 10), 1000);
    EXPECT_EQ(DXF::num(entity, 20, 7), 7);
    EXPECT_EQ(DXF::num(entity, 30, 7), 7);
    EXPECT_EQ(DXF::num(entity, 31, 7), 7);
    EXPECT_EQ(DXF::num(entity, 40), 2.5);
    EXPECT_EQ(DXF::num(entity, 41, 7), 7);
    EXPECT_EQ(DXF::num(entity, 99, 3), 3);
    EXPECT_EQ(DXF::nums({{1, "1"}, {1, "x"}, {1, "2"}, {2, "5"}}, 1), (std::vector<double>{1, 2}));
    EXPECT_FALSE(DXF::integer("1.0"));
    EXPECT_EQ(DXF::integer("-12"), -12);
    EXPECT_EQ(DXF::integer("99999999999999999999"), std::numeric_limits<std::int64_t>::max());
}

TEST(DXFReader, UnitAndColourTables) {
    EXPECT_EQ(DXF::unitScale(1).factor, 25.4);
    EXPECT_EQ(DXF::unitScale(1).note, "Jednostki pliku: cale — przeliczono na mm (×25,4).");
    for (long long code : {3LL, 4LL, -1LL, 99LL}) {
        EXPECT_EQ(DXF::unitScale(code).factor, 1);
        EXPECT_EQ(DXF::unitScale(code).note, "");
    }
    EXPECT_EQ(DXF::unitScale(6).factor, 1000);
    EXPECT_EQ(DXF::aciColour(7), "220,220,220");
    EXPECT_EQ(DXF::aciColour(10), "255,42,0");
    EXPECT_EQ(DXF::aciColour(0), "255,0,0");
    EXPECT_EQ(DXF::aciColour(256), "33,255,0");
    EXPECT_EQ(DXF::aciColour(370), DXF::aciColour(10));
    const std::string extreme = DXF::aciColour(std::numeric_limits<long long>::max());
    EXPECT_EQ(std::count(extreme.begin(), extreme.end(), ','), 2);
}

}  // namespace
}  // namespace qv
