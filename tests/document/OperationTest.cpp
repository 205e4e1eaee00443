// Operation views: the Enabled flag, sources, labels and the V-bit angle marker.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "EditTestSupport.h"
#include "platform/CAMError.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "tools/ToolLibrary.h"
#include "tools/selftest/SampleTools.h"

namespace qv {
namespace {

// Wraps the given operations in the smallest document these tests need: one part and no layers.
Project machining(const std::string& operations) {
    return Project("<CADFile><parts><part><machineops>" + operations + "</machineops></part></parts></CADFile>");
}

using test::thrownMessage;

TEST(Operation, XmlBoolean) {
    // Blanks around the word and its letter case do not matter.
    for (const char* yes : {"true", "1", " TRUE\n", "True"}) EXPECT_TRUE(xmlBoolean(yes, "Enabled")) << yes;
    for (const char* no : {"false", "0", "\tFalse "}) EXPECT_FALSE(xmlBoolean(no, "Enabled")) << no;
    // The message repeats the text untrimmed, hence the two blanks after the colon.
    EXPECT_EQ(thrownMessage([] { xmlBoolean(" maybe", "Enabled"); }), "Nieprawidłowy zapis logiczny Enabled:  maybe.");
    EXPECT_EQ(thrownMessage([] { xmlBoolean("", "Enabled"); }), "Nieprawidłowy zapis logiczny Enabled: .");
}

// An operation is found again by its place in document order; an element that is no operation has none.
TEST(Operation, PlaceInDocumentOrder) {
    const Project project = machining("<profile/><pocket/><drill/>");
    const std::vector<Operation>& all = project.operations();
    ASSERT_EQ(all.size(), 3u);
    // Finds each operation by its XML node, so the place can be looked up without comparing views.
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(operationPlace(project, all[i].node()), i);
    EXPECT_EQ(operationPlace(project, project.root()), std::nullopt);
    // A null node is a valid question and simply has no place.
    EXPECT_EQ(operationPlace(project, nullptr), std::nullopt);
}

TEST(Operation, EnabledFlag) {
    struct Case {
        std::string xml;
        std::string result;  // "true", "false" or the error message
    };
    // A missing flag means enabled. The flag may be an attribute, a child element or both; both
    // are compared by meaning, so "1" and "true" agree, while "false" and "true" are reported as a
    // contradiction.
    const std::vector<Case> cases = {
        {"<profile/>", "true"},
        {"<profile Enabled=\"1\"><Enabled>true</Enabled></profile>", "true"},
        {"<profile><Enabled> False </Enabled></profile>", "false"},
        {"<profile Enabled=\"0\"/>", "false"},
        {"<profile Enabled=\"false\"><Enabled>true</Enabled></profile>", "Sprzeczne atrybuty Enabled w profile."},
        {"<profile Enabled=\"maybe\"/>", "Nieprawidłowy zapis logiczny Enabled: maybe."},
        {"<pocket><Enabled>yes</Enabled></pocket>", "Nieprawidłowy zapis logiczny Enabled: yes."},
    };
    for (const auto& c : cases) {
        Project project = machining(c.xml);
        const Operation& operation = project.operations()[0];
        std::string result;
        try {
            result = operation.isEnabled() ? "true" : "false";
        } catch (const CAMError& error) {
            result = error.message();
        }
        EXPECT_EQ(result, c.result) << c.xml;
        // isEnabled throws on an unreadable or contradictory flag, while enabled() answers false
        // for it.
        EXPECT_EQ(operation.enabled(), c.result == "true") << c.xml;
        // The label follows enabled(), so an operation with a faulty flag shows the hollow circle
        // and can still be listed. These operations have no name, which leaves just the mark and a
        // blank.
        EXPECT_EQ(operation.label(), (c.result == "true" ? "● " : "○ ") + operation.name()) << c.xml;
    }
}

TEST(Operation, NameKindRefsAndLabel) {
    Project project = machining(
        "<profile Enabled=\"true\"><Name>Kontur</Name><primitive><prim>3</prim><prim></prim><prim> 5</prim>"
        "</primitive></profile><drill/>");
    const Operation& profile = project.operations()[0];
    EXPECT_EQ(profile.kind(), "profile");
    EXPECT_EQ(profile.name(), "Kontur");
    // References are kept as written: the empty one is not dropped and " 5" keeps its blank.
    EXPECT_EQ(profile.refs(), (std::vector<std::string>{"3", "", " 5"}));
    EXPECT_EQ(profile.label(), "● Kontur");
    const Operation& drill = project.operations()[1];
    EXPECT_EQ(drill.name(), "");
    EXPECT_TRUE(drill.refs().empty());
    EXPECT_EQ(drill.part(), profile.part());
    // Two views are equal when they stand for the same operation, not when their contents match.
    EXPECT_TRUE(profile == project.operations()[0]);
    EXPECT_FALSE(profile == drill);
}

TEST(Operation, VAngleMarker) {
    // Three operations: one with two markers and blanks around the angle, one with an angle of
    // 200, which is out of range, and one with the angle run into the marker name.
    Project project = machining(
        "<vcarve><!--Quorvane.VAngle.v1  45\t--><!--Quorvane.VAngle.v1 30--></vcarve>"
        "<vcarve><!--Quorvane.VAngle.v1 200--></vcarve>"
        "<vcarve><!--Quorvane.VAngle.v160--><!-- other --><ToolNumber>5</ToolNumber></vcarve>");
    EXPECT_EQ(project.operations()[0].vAngle(), 45);  // the first marker counts
    // The marker wins over the tool library; this operation has no ToolNumber at all.
    EXPECT_EQ(effectiveVAngle(project.operations()[0], sampleTools()), 45);
    // An angle out of range counts as no angle instead of raising an error.
    EXPECT_FALSE(project.operations()[1].vAngle());
    EXPECT_FALSE(project.operations()[2].vAngle());  // no space after the marker name
    // Without a marker the angle comes from the V-bit of that number in the tool library (the samples).
    EXPECT_EQ(effectiveVAngle(project.operations()[2], sampleTools()), 90);
}

// The tool number must be a whole number without blanks: "+5" is read as 5, while " 5" and "5.0"
// find no tool. A number that leads to no V-bit gives an empty result, not an error.
TEST(Operation, EffectiveVAngleNeedsALibraryVCutter) {
    struct Case {
        const char* toolNumber;
        std::optional<double> angle;
    };
    // Samples: 5 and 6 are V-bits of 90° and 30°, 1 is a flat end mill, 99 does not exist.
    const Case cases[] = {{"6", 30}, {"+5", 90}, {"1", std::nullopt}, {"99", std::nullopt},
                          {" 5", std::nullopt}, {"5.0", std::nullopt}, {"", std::nullopt}};
    for (const Case& c : cases) {
        // The state attribute says "Default", yet the number in the element is still used.
        Project project = machining(std::string("<vcarve><ToolNumber state=\"Default\">") + c.toolNumber +
                                    "</ToolNumber></vcarve>");
        EXPECT_EQ(effectiveVAngle(project.operations()[0], sampleTools()), c.angle) << c.toolNumber;
    }
}

TEST(Operation, SetVAngle) {
    Project project = machining(
        "<vcarve><!--Quorvane.VAngle.v1 10--><Name>V</Name><!-- other --><!--Quorvane.VAngle.v1 20-->\n</vcarve>");
    const Operation& operation = project.operations()[0];
    const std::string before = serializeNode(operation.node());
    // Values just outside both ends of the range, a negative one and NaN, for which every ordered
    // comparison is false.
    for (double bad : {0.5, 180.0, std::nan(""), -60.0}) {
        EXPECT_EQ(thrownMessage([&] { operation.setVAngle(bad); }), "Kąt freza V: od 1° do 179°.") << bad;
        // The angle is checked before the old markers are removed, so a refused value leaves both
        // of them in place.
        EXPECT_EQ(serializeNode(operation.node()), before);
    }
    operation.setVAngle(60);
    // Setting an angle replaces all earlier markers with a single one; the unrelated comment
    // stays.
    EXPECT_EQ(test::commentTexts(operation.node()), (std::vector<std::string>{" other ", "Quorvane.VAngle.v1 60"}));
    // The new marker is appended as the last child, after the line break that closed the element.
    EXPECT_EQ(operation.node()->last->type, XML_COMMENT_NODE);
    EXPECT_EQ(operation.vAngle(), 60);
    operation.setVAngle(1.5);
    EXPECT_EQ(test::commentTexts(operation.node()), (std::vector<std::string>{" other ", "Quorvane.VAngle.v1 1.5"}));
    // An empty value removes the marker and adds none.
    operation.setVAngle(std::nullopt);
    EXPECT_EQ(test::commentTexts(operation.node()), std::vector<std::string>{" other "});
    EXPECT_FALSE(operation.vAngle());
    EXPECT_EQ(text(operation.node(), "Name"), "V");
}

}  // namespace
}  // namespace qv
