// Library tools written into operations, and the report of operations that differ from the library.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cam/CAMSettings.h"
#include "cam/CreateOperation.h"
#include "cam/ToolProfiles.h"
#include "camsetup/ApplyTool.h"
#include "cli/AuditMode.h"
#include "cli/ExportMode.h"
#include "threed/ReliefCache.h"
#include "tools/ToolEntry.h"
#include "tools/ToolLibrary.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "TestSupport.h"

using namespace qv;
using namespace qv::test;

namespace {

// Every tool built here has the same cutting values (diameter 4, feed 900, plunge 200, spindle
// 20000, depth step 0.5, step-over 0.35). The tests that read these numbers back depend on them,
// so a change here must be carried into their expected values.
ToolEntry tool(std::int64_t number, const std::string& profile, std::optional<double> vAngle = std::nullopt) {
    return {number, "Frez " + profile, profile, 4, vAngle, 1, 900, 200, 20000, 0.5, 0.35, ""};
}

// A blank project with one operation of that kind on a circle of 20 mm; returns its view.
Operation addOperation(Project& project, const std::string& kind, double x = 0) {
    CAMSettings settings;
    return createOperation(project, kind, {project.addCircle(V(x, 0), 20)}, settings, true, sampleTools());
}

// The whole document as text. Comparing it before and after a refused call shows that no element
// or attribute was touched, not just the parameters a test thinks of.
std::string bytes(const Project& project) { return serializeXml(project.xml()); }

// Looks the operation up afresh on each call, so the pointer comes from the project's current
// list. An index past the end throws instead of reading out of bounds.
const xmlNode* node(const Project& project, size_t index = 0) { return project.operations().at(index).node(); }

}  // namespace

// Each row pairs an operation kind with a cutter profile it must refuse. The message is checked at
// both ends, and the document must be the same text afterwards.
TEST(ApplyTool, RefusesProfilesTheKindDoesNotTakeAndChangesNothing) {
    struct Case {
        const char* kind;
        const char* profile;
        // Only the beginning of the expected message. The rest holds the operation's name, which
        // is known once the operation has been created.
        const char* start;
    };
    const Case cases[] = {
        {"profile", "Drill", "Wiertło nie pasuje do operacji „"},
        {"profile", "BallNose", "Frez Kulisty nie pasuje"},
        {"pocket", "VCutter", "Frez V nie pasuje"},
        {"pocket", "BallNose", "Frez Kulisty nie pasuje"},
        {"pocket", "Drill", "Wiertło nie pasuje"},
        {"engrave", "Drill", "Wiertło nie pasuje"},
        {"engrave", "BallNose", "Frez Kulisty nie pasuje"},
        {"drill", "VCutter", "Frez V nie pasuje"},
        {"drill", "BallNose", "Frez Kulisty nie pasuje"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.profile);
        Project project = Project::blank();
        const Operation operation = addOperation(project, c.kind);
        const std::string before = bytes(project);
        const std::string message = thrownMessage([&] { applyTool(project, tool(12, c.profile), operation); });
        // rfind with position 0 can match only at the very start, so this is a "starts with"
        // check.
        EXPECT_EQ(message.rfind(c.start, 0), 0u) << message;
        // The tail names the operation and its kind, so a pocket row must contain the name
        // followed by ” (pocket).
        EXPECT_NE(message.find(operation.name() + "” (" + c.kind + ")."), std::string::npos) << message;
        EXPECT_EQ(bytes(project), before);
    }
}

// A spiral hole is milled with an end mill and a drilling cycle takes a drill bit, whichever way the drill
// bit comes: applied from the library, written by a new operation, or stored in a file (which still loads,
// and whose operation the audit and the export refuse by name and reason).
TEST(ApplyTool, ASpiralHoleTakesNoDrillBitWhereverItComesFrom) {
    const ToolEntry drill = sampleTools().tool(7).value();
    Project project = Project::blank();
    const Operation spiral = addOperation(project, "drill");
    // Stops the test if the default drilling method is not the spiral one, because the refusal
    // expected below applies to that method.
    ASSERT_EQ(drillingMethod(spiral), "SpiralMill_CW");
    const std::string before = bytes(project);
    EXPECT_EQ(thrownMessage([&] { applyTool(project, drill, spiral); }),
              "„" + spiral.name() + "”: " + std::string(spiralDrillMessage));
    EXPECT_EQ(bytes(project), before);

    // The counterpart: the same drill bit on a canned cycle is accepted, and the profile read back
    // from the second operation shows that it was written.
    const Operation canned = createOperation(project, "drill", {project.addCircle(V(40, 0), 6)}, CAMSettings(), false,
                                             sampleTools(), "CannedCycle");
    EXPECT_EQ(thrownMessage([&] { applyTool(project, drill, canned); }), "");
    EXPECT_EQ(text(node(project, 1), "ToolProfile"), "Drill");

    // The second way in: the profile comes from the settings of a new operation. The refusal then
    // has no operation name in front and ends with the offending parameter and its value.
    CAMSettings drilled;
    drilled.toolProfile = "Drill";
    EXPECT_EQ(thrownMessage([&] { createOperation(project, "drill", {project.addCircle(V(80, 0), 20)}, drilled, false, sampleTools()); }),
              std::string(spiralDrillMessage) + " Powód: ToolProfile = Drill.");

    // As a file holds it: the spiral's profile changed by hand.
    put(project.operations().at(0).node(), "ToolProfile", "Drill", true);
    // put is given only the node, not the project, so the change is flagged by hand before data()
    // is taken for the copies below.
    project.setChanged(true);
    const Project loaded(project.data());
    // Two operations, the spiral one and the canned one: the creation refused above left nothing
    // behind in the document.
    ASSERT_EQ(loaded.operations().size(), 2u);
    // The check gives one item per operation in document order. Item 0 carries the refusal, while
    // item 1 still gets its program, so one blocked operation does not take the other down.
    const ExportCheck check = checkExport(loaded, sampleRun());
    const std::string reason = std::string(spiralDrillMessage) + " Powód: ToolProfile = Drill.";
    EXPECT_EQ(check.items.at(0).reason, reason);
    EXPECT_EQ(check.items.at(0).refusal, "Operacja " + spiral.name() + ": " + reason);
    EXPECT_TRUE(check.items.at(1).program.has_value());
    Project audited(project.data());
    ReliefCache reliefs;
    std::ostringstream audit;
    auditProject(audited, sampleRun(), reliefs, audit);
    // The line breaks on both sides make this match one complete line of the audit, with nothing
    // before or after the reason.
    EXPECT_NE(audit.str().find("\nBLOKADA | " + spiral.name() + " | " + reason + "\n"),
              std::string::npos)
        << audit.str();
}

TEST(ApplyTool, RefusesUnknownKindsInvalidToolsAndForeignOperations) {
    Project project = Project::blank();
    const Operation operation = addOperation(project, "profile");
    // The kind is the name of the operation's XML element, so renaming the element gives a kind
    // that no rule knows. The cast is needed because libxml2 takes unsigned characters.
    xmlNodeSetName(operation.node(), reinterpret_cast<const xmlChar*>("lathe"));
    project.reload();
    const std::string before = bytes(project);
    EXPECT_EQ(thrownMessage([&] { applyTool(project, tool(12, "EndMill"), project.operations().at(0)); }),
              "Frez Płaski nie pasuje do operacji „" + operation.name() + "” (lathe).");

    Project other = Project::blank();
    const Operation profile = addOperation(other, "profile");
    ToolEntry invalid = tool(12, "EndMill");
    // Only the diameter is wrong here: the profile suits the operation and the operation belongs
    // to the project passed in, so the message must come from the tool's own range check.
    invalid.diameter = -1;
    EXPECT_EQ(thrownMessage([&] { applyTool(other, invalid, profile); }),
              "Średnica T12 „Frez EndMill”: -1 mm — dozwolone od 0,003 do mniej niż 200 mm.");
    // The operation belongs to the other project. Only the fact of a refusal is checked, not its
    // wording, and the project passed in must stay as it was.
    EXPECT_NE(thrownMessage([&] { applyTool(project, tool(12, "EndMill"), profile); }), "");
    EXPECT_EQ(bytes(project), before);
}

// A parameter the tool writes that the operation holds twice is never written in one of its places: the
// tool is refused naming it and nothing changes.
TEST(ApplyTool, RefusesAParameterTheOperationHoldsTwice) {
    Project project = Project::blank();
    const Operation operation = addOperation(project, "profile");
    // Adds a second SpindleSpeed beside the one the new operation already holds. It is a complete
    // explicit value, so neither element could be passed over as empty.
    xmlNode* again = appendElement(operation.node(), "SpindleSpeed");
    setAttr(again, "state", "Value");
    setText(again, "6000");
    const std::string before = bytes(project);
    EXPECT_EQ(thrownMessage([&] { applyTool(project, tool(12, "EndMill"), operation); }),
              repeatedParameterMessage("SpindleSpeed"));
    EXPECT_EQ(bytes(project), before);
}

TEST(ApplyTool, WritesExplicitValuesAndStepOverOnlyForPockets) {
    Project project = Project::blank();
    addOperation(project, "profile");
    addOperation(project, "pocket", 50);
    // Written without the explicit flag, so it has no state attribute. The checks below use this
    // to show that a profile operation's StepOver is left alone in both value and state.
    put(project.operations().at(0).node(), "StepOver", "0.7");
    put(project.operations().at(0).node(), "CutFeedrate", "100");
    project.reload();

    applyTool(project, tool(12, "EndMill"), project.operations().at(0));
    applyTool(project, tool(12, "EndMill"), project.operations().at(1));
    EXPECT_TRUE(project.changed());

    const xmlNode* profile = node(project, 0);
    // The values set in tool(), as they must appear in the XML: whole numbers carry no decimal
    // part, so the diameter is "4".
    const std::vector<std::pair<const char*, const char*>> written = {
        {"ToolNumber", "12"},        {"ToolDiameter", "4"},     {"ToolProfile", "EndMill"},
        {"CutFeedrate", "900"},      {"PlungeFeedrate", "200"}, {"SpindleSpeed", "20000"},
        {"DepthIncrement", "0.5"}};
    for (const auto& [name, value] : written) {
        SCOPED_TRACE(name);
        const xmlNode* element = child(profile, name);
        ASSERT_TRUE(element);
        EXPECT_EQ(stringValue(element), value);
        EXPECT_EQ(attr(element, "state"), "Value");
    }
    // The existing CutFeedrate was reused, not repeated.
    int feeds = 0;
    // isElement yields true or false, so the sum counts the CutFeedrate elements. A second one
    // would make the operation hold the parameter twice, which applyTool refuses.
    for (const xmlNode* c : elements(profile)) feeds += isElement(c, "CutFeedrate");
    EXPECT_EQ(feeds, 1);
    EXPECT_EQ(text(profile, "StepOver"), "0.7");
    EXPECT_FALSE(attr(child(profile, "StepOver"), "state"));

    const xmlNode* stepOver = child(node(project, 1), "StepOver");
    ASSERT_TRUE(stepOver);
    EXPECT_EQ(stringValue(stepOver), "0.35");
    EXPECT_EQ(attr(stepOver, "state"), "Value");
}

TEST(ApplyTool, SetsTheVAngleOfVCuttersAndRemovesItForOtherCutters) {
    Project project = Project::blank();
    addOperation(project, "engrave");
    // This cutter is given no angle and the operation reads back 90. The next one brings its own
    // 30, which must replace the earlier value.
    applyTool(project, tool(5, "VCutter"), project.operations().at(0));
    EXPECT_EQ(project.operations().at(0).vAngle(), 90);
    applyTool(project, tool(6, "VCutter", 30), project.operations().at(0));
    EXPECT_EQ(project.operations().at(0).vAngle(), 30);

    applyTool(project, tool(1, "EndMill"), project.operations().at(0));
    EXPECT_FALSE(project.operations().at(0).vAngle());
    // The getter returning nothing is not enough: the marker text itself must be gone from the
    // whole document.
    EXPECT_EQ(bytes(project).find(std::string(Operation::vAngleMarker)), std::string::npos);
}

// Two profile operations, both set from library tool T12, so the starting state has no
// differences. Each line a test gets is therefore caused by its own edit.
class ToolLibraryMismatches : public ::testing::Test {
protected:
    void SetUp() override {
        library.upsert(tool(12, "EndMill"));
        addOperation(project, "profile");
        addOperation(project, "profile", 50);
        applyTool(project, tool(12, "EndMill"), project.operations().at(0));
        applyTool(project, tool(12, "EndMill"), project.operations().at(1));
    }
    // Writes the parameter of the first operation explicitly and reloads.
    void set(const char* name, const char* value, size_t index = 0) {
        // The index picks the operation, the first one unless another is given.
        put(project.operations().at(index).node(), name, value, true);
        project.reload();
    }

    // Declaration order matters: the library's path is built from the folder, so the folder must
    // be created first, and it is then also destroyed last.
    TempFolder folder;
    ToolLibrary library{folder / "narzedzia.json"};
    Project project = Project::blank();
};

TEST_F(ToolLibraryMismatches, ReportsDiameterAndProfileInDocumentOrder) {
    EXPECT_TRUE(toolLibraryMismatches(project, library).empty());
    set("ToolDiameter", "3.5", 0);
    set("ToolProfile", "VCutter", 1);
    const std::string first = project.operations().at(0).name(), second = project.operations().at(1).name();
    // One line per operation. The first differs in diameter, shown with a decimal comma. The
    // second still has the matching 4 mm, so its line is about the profile.
    EXPECT_EQ(toolLibraryMismatches(project, library),
              (std::vector<std::string>{"„" + first + "”: T12 Ø3,5 mm, a w bibliotece Ø4 mm (Frez EndMill)",
                                        "„" + second + "”: T12 to frez V, a w bibliotece frez płaski"}));

    // A diameter within 1e-6 mm is the same cutter; the profile is compared then.
    set("ToolDiameter", "4.0000005", 0);
    set("ToolProfile", "Drill", 0);
    // 4.0000005 differs from 4 by 0.0000005, which is under the limit. Only the front line is
    // compared because the second operation still differs from the earlier edit.
    EXPECT_EQ(toolLibraryMismatches(project, library).front(),
              "„" + first + "”: T12 to wiertło, a w bibliotece frez płaski");
}

TEST_F(ToolLibraryMismatches, SkipsWhatItCannotCompare) {
    struct Case {
        const char* name;
        const char* value;
        // True when the value is an attribute of the operation element itself, as Enabled is;
        // false when it is a child parameter.
        bool attribute;
    };
    // Values that give nothing to compare: a diameter with a decimal comma, a profile that is
    // empty or unspecified, a tool number that is not plain digits or not in the library, and an
    // operation whose Enabled is "false" or an unknown word.
    const Case cases[] = {
        {"ToolDiameter", "3,5", false}, {"ToolProfile", "Unspecified", false}, {"ToolProfile", "", false},
        {"ToolNumber", "12.0", false},  {"ToolNumber", " 12", false},          {"ToolNumber", "", false},
        {"ToolNumber", "77", false},    {"Enabled", "false", true},            {"Enabled", "tak", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        // Works on a copy, so each row starts from the same matching state and no edit carries
        // over to the next.
        Project copy(project.data());
        xmlNode* operation = copy.operations().at(0).node();
        // Each case alone would otherwise give a line: a wrong diameter, or for the profile cases a
        // matching diameter, and for the unreadable diameter also a wrong profile.
        const std::string name = c.name;
        put(operation, "ToolDiameter", name == "ToolProfile" ? "4" : "3.5", true);
        if (name == "ToolDiameter") put(operation, "ToolProfile", "Drill", true);
        // The row's own value is written last, so in the diameter row "3,5" replaces the 3.5 set
        // just above.
        if (c.attribute) setAttr(operation, c.name, c.value);
        else put(operation, c.name, c.value, true);
        copy.reload();
        EXPECT_TRUE(toolLibraryMismatches(copy, library).empty());
    }
}
