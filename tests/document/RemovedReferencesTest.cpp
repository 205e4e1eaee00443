// Removing shapes drops their ids from the records on the root and the link and centre-distance
// markers that name them, and changes nothing else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditTestSupport.h"
#include "document/Project.h"
#include "document/Xml.h"

namespace qv {
namespace {

using test::drawingWith;
using test::shapeNode;

using test::circle;

// Removes shapes and compares the comments that remain, on the root and inside surviving shapes.
// Each test builds a drawing whose comments name shape ids, removes shapes through removeShapes or
// removeShapesDetaching, then reads the comment texts back in document order. Root records are
// rewritten in place without the removed ids, while markers inside shapes are dropped whole.
std::vector<std::string> rootComments(const Project& project) { return test::commentTexts(project.root()); }

TEST(RemovedReferences, RecordsLoseTheRemovedIdsAndNothingElse) {
    // Each pair holds a record and its expected result; an empty result means no change. Ids are
    // compared whole and after percent-decoding: removing 5 from ids=5,%31%32,7 leaves 12,7, while
    // 15 and 51 stay. The bound field goes when it names the removed shape, but models=5 stays. A
    // list with a bad escape such as %zz5 is left alone.
    const std::vector<std::pair<std::string, std::string>> records = {
        {"Quorvane.Generator.v1 id=1;kind=box;ids=3,5,12;name=Pude%C5%82ko;p=e30=",
         "Quorvane.Generator.v1 id=1;kind=box;ids=3,12;name=Pude%C5%82ko;p=e30="},
        {"Quorvane.Extrude.v1 id=2;kind=boss;depth=3;ids=5;bound=5;name=W",
         "Quorvane.Extrude.v1 id=2;kind=boss;depth=3;ids=;name=W"},
        {"Quorvane.Extrude.v1 id=3;kind=cut;depth=3;ids=12,5", "Quorvane.Extrude.v1 id=3;kind=cut;depth=3;ids=12"},
        {"Quorvane.VCarve.v1 id=3;ids=5,%31%32,7;tool=5;on=1;name=Logo%201",
         "Quorvane.VCarve.v1 id=3;ids=12,7;tool=5;on=1;name=Logo%201"},
        {"Quorvane.ScriptOut.v1 shapes=5,6;models=5;extrudes=;vcarve=", "Quorvane.ScriptOut.v1 shapes=6;models=5;extrudes=;vcarve="},
        // Records that name no removed shape, other fields that hold the same number, and comments of
        // other kinds stay byte for byte.
        {"Quorvane.Generator.v1 id=5;kind=box;ids=15,51;name=5;p=e30=", ""},
        {"Quorvane.Script.v1 path=5;b64=NQ==", ""},
        {"Quorvane.Model3D.v1 id=5;kind=stl;name=x;data=", ""},
        {"Quorvane.VCarve.v1 id=4;ids=%zz5;name=x", ""},
        {" ids=5 ", ""},
    };
    std::string comments;
    for (const auto& [before, after] : records) comments += "<!--" + before + "-->";
    Project project = drawingWith(circle("5") + circle("6") + circle("7") + circle("12"), "", comments);
    // No shape 9 exists in the drawing, and asking for it does no harm.
    project.removeShapes({"5", "9"});

    const std::vector<std::string> result = rootComments(project);
    ASSERT_EQ(result.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(result[i], records[i].second.empty() ? records[i].first : records[i].second) << records[i].first;
    EXPECT_TRUE(project.changed());
}

TEST(RemovedReferences, ARecordNeverEndsInAHyphen) {
    // Dropping bound=5 would leave x- at the end, and a hyphen right before the closing marker
    // makes an XML comment malformed; the kept semicolon prevents that.
    Project project = drawingWith(circle("5"), "", "<!--Quorvane.Extrude.v1 id=2;kind=cut;ids=x-;bound=5-->");
    project.removeShapes({"5"});
    EXPECT_EQ(rootComments(project), (std::vector<std::string>{"Quorvane.Extrude.v1 id=2;kind=cut;ids=x-;"}));
    const Project reread(project.data());
    EXPECT_EQ(rootComments(reread), rootComments(project));
}

TEST(RemovedReferences, LinkAndCentreDistanceMarkersNamingRemovedShapesGo) {
    // The drawing has no shape 51, yet that marker stays: what counts is the ids being removed,
    // not ids that are missing. The id must also match whole, so 5-x is not 5, and the number
    // after cfix is not taken as a shape reference.
    const std::string kept[] = {
        "VorelCAM.Dimension.v1:width;off=2",
        "VorelCAM.Dimension.v1:link:51",
        "VorelCAM.Dimension.v1:lcoin:7:v0:v1",
        "VorelCAM.Dimension.v1:cfix:5",
        "VorelCAM.Dimension.v1:link:5-x",
        "other link:5",
    };
    // The id is recognised with or without further fields after it; in the lonl marker it follows
    // an empty field.
    const std::string dropped[] = {
        "VorelCAM.Dimension.v1:link:5;val=30",
        "VorelCAM.Dimension.v1:hlink:5",
        "VorelCAM.Dimension.v1:vlink:5;off=1",
        "VorelCAM.Dimension.v1:lcoin:5:v2:v0",
        "VorelCAM.Dimension.v1:lonl::5:1:c",
    };
    std::string comments;
    for (const std::string& text : kept) comments += "<!--" + text + "-->";
    for (const std::string& text : dropped) comments += "<!--" + text + "-->";
    Project project = drawingWith(circle("5") + circle("6", comments) + circle("7"));
    project.removeShapes({"5"});
    EXPECT_EQ(test::commentTexts(shapeNode(project, "6")), std::vector<std::string>(std::begin(kept), std::end(kept)));
}

TEST(RemovedReferences, DetachingRemovalPrunesToo) {
    // The profile uses shape 5, so plain removeShapes would refuse here; the detaching variant has
    // to clean the comments in the same way.
    Project project = drawingWith(circle("5") + circle("6", "<!--VorelCAM.Dimension.v1:link:5;val=3-->"),
                                  "<profile><Name>A</Name><primitive><prim>5</prim><prim>6</prim></primitive></profile>",
                                  "<!--Quorvane.VCarve.v1 id=1;ids=5,6;name=x-->");
    project.removeShapesDetaching({"5"});
    EXPECT_TRUE(test::commentTexts(shapeNode(project, "6")).empty());
    EXPECT_EQ(rootComments(project), (std::vector<std::string>{"Quorvane.VCarve.v1 id=1;ids=6;name=x"}));
}

}  // namespace
}  // namespace qv
