// Constraint, link and dimension markers: reading comment texts, writing them, finding them on an
// element and replacing the marker of a key.
#include "document/DimensionMarker.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "EditTestSupport.h"
#include "document/Project.h"

namespace qv {
namespace {

using test::commentTexts;
using test::drawingWith;
using test::shapeNode;

// Checks the markers that are kept as XML comments on drawing elements: a fixed prefix, a key, and
// optional "off" and "val" numbers. The first tests take fromComment() and comment() as a pair on
// plain text. The later ones work on an element of a project, where markerNodes() finds the
// markers and writeMarker() replaces them. Both halves depend on one rule: a key is written only
// if reading would accept it again.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The constructor takes the key, the offset and then the value, whatever the order in the text. A
// bad key rejects the whole comment, but a bad field is only dropped. Field names are
// case-sensitive, so "Off=4" is ignored, and numbers must stay below 1e7 in size: 9999999.5 passes
// and 10000000 does not. A later unreadable field does not erase an earlier good one.
TEST(DimensionMarker, ReadsCommentTexts) {
    struct Case {
        std::string text;
        std::optional<DimensionMarker> expected;
    };
    const std::vector<Case> cases = {
        {"VorelCAM.Dimension.v1:width", DimensionMarker("width", std::nullopt, std::nullopt)},
        {"VorelCAM.Dimension.v1:edge:2;off=-1.5", DimensionMarker("edge:2", -1.5)},
        {"VorelCAM.Dimension.v1:link:7;val=12.25;off=3", DimensionMarker("link:7", 3.0, 12.25)},
        {"VorelCAM.Dimension.v1:cpar:0:2", DimensionMarker("cpar:0:2", std::nullopt)},
        // Keys hold Unicode letters and numbers too.
        {"VorelCAM.Dimension.v1:wymiarŁ:٣", DimensionMarker("wymiarŁ:٣", std::nullopt)},
        // Not markers: another prefix or letter case, an empty key, a key with any other character.
        {"vorelcam.Dimension.v1:width", std::nullopt},
        {" VorelCAM.Dimension.v1:width", std::nullopt},
        {"VorelCAM.Dimension.v1:", std::nullopt},
        {"VorelCAM.Dimension.v1:;off=1", std::nullopt},
        {"VorelCAM.Dimension.v1:bad key", std::nullopt},
        {"VorelCAM.Dimension.v1:edge-1", std::nullopt},
        {"VorelCAM.Dimension.v1:edge_1", std::nullopt},
        {"VorelCAM.Dimension.v1:edge.1", std::nullopt},
        {"VorelCAM.Dimension.v1:a=b", std::nullopt},
        {"VorelCAM.Dimension.v1:a/b", std::nullopt},
        {"VorelCAM.Dimension.v1:\xC5", std::nullopt},  // not UTF-8
        // Unreadable, non-finite or too large fields are dropped; the last acceptable one wins.
        {"VorelCAM.Dimension.v1:edge:0;off=abc", DimensionMarker("edge:0", std::nullopt)},
        {"VorelCAM.Dimension.v1:edge:0;off=1,5", DimensionMarker("edge:0", std::nullopt)},
        {"VorelCAM.Dimension.v1:edge:0;off=10000000", DimensionMarker("edge:0", std::nullopt)},
        {"VorelCAM.Dimension.v1:edge:0;off=-1e7", DimensionMarker("edge:0", std::nullopt)},
        {"VorelCAM.Dimension.v1:edge:0;off=9999999.5", DimensionMarker("edge:0", 9999999.5)},
        {"VorelCAM.Dimension.v1:edge:0;off=inf;val=nan", DimensionMarker("edge:0", std::nullopt)},
        {"VorelCAM.Dimension.v1:edge:0;off=1;off=2", DimensionMarker("edge:0", 2.0)},
        {"VorelCAM.Dimension.v1:edge:0;off=2;off=x", DimensionMarker("edge:0", 2.0)},
        {"VorelCAM.Dimension.v1:edge:0;;Off=4;x=1;off=", DimensionMarker("edge:0", std::nullopt)},
    };
    for (const Case& c : cases) EXPECT_EQ(DimensionMarker::fromComment(c.text), c.expected) << c.text;
}

TEST(DimensionMarker, WritesCommentTextsThatReadBack) {
    struct Case {
        DimensionMarker marker;
        std::string text;
        DimensionMarker readBack;
    };
    const DimensionMarker none("width", std::nullopt);
    const std::vector<Case> cases = {
        {none, "VorelCAM.Dimension.v1:width", none},
        {DimensionMarker("edge:1", -0.00001), "VorelCAM.Dimension.v1:edge:1;off=-1e-05", DimensionMarker("edge:1", -0.00001)},
        {DimensionMarker("edge:2", -1.5), "VorelCAM.Dimension.v1:edge:2;off=-1.5", DimensionMarker("edge:2", -1.5)},
        // Offsets keep 9 significant digits; driven values read back as the same double.
        {DimensionMarker("edge:2", 1.0 / 3), "VorelCAM.Dimension.v1:edge:2;off=0.333333333",
         DimensionMarker("edge:2", 0.333333333)},
        {DimensionMarker("link:3", std::nullopt, 0.1), "VorelCAM.Dimension.v1:link:3;val=0.10000000000000001",
         DimensionMarker("link:3", std::nullopt, 0.1)},
        {DimensionMarker("link:3", std::nullopt, 0.1 + 0.2), "VorelCAM.Dimension.v1:link:3;val=0.30000000000000004",
         DimensionMarker("link:3", std::nullopt, 0.1 + 0.2)},
        {DimensionMarker("link:3", 2.0, -25.0), "VorelCAM.Dimension.v1:link:3;off=2;val=-25",
         DimensionMarker("link:3", 2.0, -25.0)},
        // Non-finite numbers are left out.
        {DimensionMarker("link:3", kNaN, -kInf), "VorelCAM.Dimension.v1:link:3", DimensionMarker("link:3", std::nullopt)},
    };
    // Number text never follows the process locale.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // Polish uses a decimal comma, which would turn "off=-1.5" into text that does not read back.
    // If this locale is not installed, the call changes nothing and the cases run under the
    // current one.
    std::setlocale(LC_ALL, "pl_PL.UTF-8");
    for (const Case& c : cases) {
        const std::string text = c.marker.comment();
        EXPECT_EQ(text, c.text);
        // XML forbids "--" inside a comment, so a negative number must not bring a second hyphen
        // next to another, not even with an exponent as in "-1e-05".
        EXPECT_EQ(text.find("--"), std::string::npos) << text;
        EXPECT_EQ(DimensionMarker::fromComment(text), c.readBack) << text;
    }
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(DimensionMarker, NodesAreTheDirectMarkerCommentsInOrder) {
    Project project = drawingWith(
        "<pline id=\"1\" Closed=\"true\"><!--VorelCAM.Dimension.v1:ch:0--><!-- a note -->"
        "<pts><p>0,0,0</p><!--VorelCAM.Dimension.v1:edge:1--></pts>"
        "<!--VorelCAM.Dimension.v1:bad key--><!--VorelCAM.Dimension.v1:edge:0;off=2--></pline>");
    const std::vector<MarkerNode> nodes = markerNodes(shapeNode(project, "1"));
    // Of the five comments only two count. The note has no prefix, "bad key" contains a space, and
    // the edge:1 marker sits inside the points and not directly under the element.
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].marker, DimensionMarker("ch:0", std::nullopt));
    EXPECT_EQ(nodes[1].marker, DimensionMarker("edge:0", 2.0));
    EXPECT_EQ(nodes[1].node->parent, shapeNode(project, "1"));
    EXPECT_TRUE(hasCommentChild(shapeNode(project, "1")));
    const Project plain = drawingWith("<pline id=\"2\"><pts><p>0,0,0</p><!--VorelCAM.Dimension.v1:edge:1--></pts></pline>");
    EXPECT_FALSE(hasCommentChild(shapeNode(plain, "2"))) << "a comment deeper down is no marker";
    EXPECT_TRUE(markerNodes(shapeNode(plain, "2")).empty());
}

TEST(DimensionMarker, WritingReplacesEveryMarkerOfTheKeyByOneAtTheEnd) {
    Project project = drawingWith(
        "<pline id=\"1\"><!--VorelCAM.Dimension.v1:link:2;off=1;val=30--><!-- note -->"
        "<!--VorelCAM.Dimension.v1:ch:0--><pts><p>0,0,0</p><p>5,0,0</p></pts>"
        "<!--VorelCAM.Dimension.v1:link:2;off=4;val=40--><!--VorelCAM.Dimension.v1:edge:0;off=-3--></pline>");
    xmlNode* element = shapeNode(project, "1");

    // Absent fields keep those of the last marker of the key; a given offset wins.
    writeMarker(project, element, "link:2", 7.5, std::nullopt);
    // The key had two markers, with offsets 1 and 4 and values 30 and 40. The call gives the
    // offset 7.5 and no value, so 40 comes from the last one, and both old markers make way for a
    // single new one. Other comments keep their order.
    EXPECT_EQ(commentTexts(element),
              (std::vector<std::string>{" note ", "VorelCAM.Dimension.v1:ch:0", "VorelCAM.Dimension.v1:edge:0;off=-3",
                                        "VorelCAM.Dimension.v1:link:2;off=7.5;val=40"}));
    // The new marker goes after all children, the points included, and not into the place of the
    // old one.
    EXPECT_EQ(element->last->type, XML_COMMENT_NODE);

    // Rewriting a key without any field keeps its numbers but moves it to the end. The third call
    // therefore puts edge:0 behind width again, with its old offset -3 and the new value 2.
    writeMarker(project, element, "edge:0", std::nullopt, std::nullopt);
    writeMarker(project, element, "width", std::nullopt, std::nullopt);
    writeMarker(project, element, "edge:0", std::nullopt, 2.0);
    EXPECT_EQ(commentTexts(element),
              (std::vector<std::string>{" note ", "VorelCAM.Dimension.v1:ch:0",
                                        "VorelCAM.Dimension.v1:link:2;off=7.5;val=40", "VorelCAM.Dimension.v1:width",
                                        "VorelCAM.Dimension.v1:edge:0;off=-3;val=2"}));
    // The markers survive the bytes of the project.
    project.setChanged(true);
    // A second project is built from the saved bytes, so the markers have to survive writing and
    // parsing as well as the change in memory.
    Project copy(project.data());
    EXPECT_EQ(commentTexts(shapeNode(copy, "1")), commentTexts(element));
}

TEST(DimensionMarker, WritingOnlyTheOffsetOfTheLastMarkerIsKept) {
    Project project = drawingWith(
        "<pline id=\"1\"><!--VorelCAM.Dimension.v1:edge:0;off=5--><!--VorelCAM.Dimension.v1:edge:0--></pline>");
    xmlNode* element = shapeNode(project, "1");
    // Missing fields are filled from the last marker only. That one has no offset, so the 5 of the
    // earlier marker is dropped and not brought back.
    writeMarker(project, element, "edge:0", std::nullopt, std::nullopt);
    EXPECT_EQ(commentTexts(element), std::vector<std::string>{"VorelCAM.Dimension.v1:edge:0"});
}

TEST(DimensionMarker, KeysThatWouldNotReadBackAreRefusedBeforeAnyChange) {
    Project project = drawingWith(
        "<pline id=\"1\"><!--VorelCAM.Dimension.v1:edge:0;off=5--></pline>");
    // "a--b" and "edge-" would also break the XML comment around them. "edge:0;off=1" would read
    // back as the shorter key edge:0 with an offset, and "\xC5" alone is an incomplete UTF-8
    // character.
    for (const std::string key : {"", "bad key", "a--b", "edge-", "edge:0;off=1", "a=b", "x\xC5"}) {
        test::expectRefused(
            project, [&] { writeMarker(project, shapeNode(project, "1"), key, 1.0, std::nullopt); },
            "Nieobsługiwany wymiar.");
    }
    // The check covers letters and digits of any script, as reading does, so the Arabic digit
    // passes and the space does not.
    EXPECT_TRUE(isMarkerKey("wymiarŁ:٣"));
    EXPECT_FALSE(isMarkerKey("a b"));
}

}  // namespace
}  // namespace qv
