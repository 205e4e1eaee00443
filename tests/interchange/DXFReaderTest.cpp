// The DXF reader: line ends, pairs, records, layers, units, escapes, numbers and the colour table.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>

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

// The group codes DXF defines, as its reference gives their value types (999, a comment, borders on the
// extended data, 1000 to 1071). A code outside them in a record
// of the drawing (a value line read as a code, a damaged code line) ends the record as damage, named by its
// kind and the code; one inside them is a pair of the record like any other. At every border of every range,
// in a record of a kind the reader draws and of one it does not read.
TEST(DXFReader, ACodeDXFDoesNotDefineEndsTheRecordAsDamage) {
    const std::vector<std::pair<std::int64_t, std::int64_t>> reference = {
        {0, 79}, {90, 102}, {105, 105}, {110, 149}, {160, 179}, {210, 239}, {270, 481}, {999, 1071}};
    EXPECT_EQ(DXF::definedCodeRanges(), reference);
    std::set<std::int64_t> borders = {-5, -1, std::numeric_limits<std::int64_t>::max()};
    for (const auto& [first, last] : DXF::definedCodeRanges()) borders.insert({first - 1, first, last, last + 1});
    size_t undefined = 0;
    for (const std::string kind : {"LINE", "TEXT"}) {
        // The codes the LINE holds once end it when they come twice: not the case here.
        const auto singles = DXF::singleCodes("LINE");
        for (const std::int64_t code : borders) {
            if (code == 0 || std::find(singles.begin(), singles.end(), code) != singles.end()) continue;
            SCOPED_TRACE(kind + " " + std::to_string(code));
            const DXFLines record = {"0", kind, "8", "A", "10", "1", "20", "2", std::to_string(code), "1", "11", "3", "21", "4"};
            const DXF::Document doc = DXF::parse(dxfFile(record));
            if (DXF::definedCode(code)) {
                ASSERT_EQ(doc.entities.size(), 1u);
                EXPECT_EQ(doc.entities[0].codes.size(), 6u);
                EXPECT_TRUE(doc.lost.empty());
            } else {
                ++undefined;
                EXPECT_TRUE(doc.entities.empty());
                EXPECT_EQ(doc.lost, (std::map<std::string, int>{{kind + " z nieznanym kodem " + std::to_string(code), 1}}));
            }
        }
    }
    EXPECT_GT(undefined, 20u);
    // A value that its code can hold, at the pair where a record ends: text for a text, a number for a real
    // or an integer, hexadecimal digits for a handle, a brace for a control string.
    EXPECT_TRUE(DXF::valueFits(8, "LINE"));
    EXPECT_TRUE(DXF::valueFits(5, "1F"));
    EXPECT_FALSE(DXF::valueFits(5, "LINE"));
    EXPECT_TRUE(DXF::valueFits(21, "-2.5e3"));
    EXPECT_FALSE(DXF::valueFits(21, "ENDSEC"));
    EXPECT_TRUE(DXF::valueFits(102, "{ACAD_REACTORS"));
    EXPECT_FALSE(DXF::valueFits(102, "VERTEX"));
    EXPECT_FALSE(DXF::valueFits(180, "1"));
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
