// Tests of the holding-tab switch of profile operations.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "cam/CAMSettings.h"
#include "cam/CreateOperation.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "generators/TabSwitch.h"

namespace qv::test {
namespace {

// A profile operation cut to the depth whose HoldingTabs group is taken away.
Operation bareProfile(Project& project, double depth) {
    const std::string r = project.addRect(V(0, 0), 50, 30);
    // createOperation writes a HoldingTabs group itself, so the group has to be detached to get an
    // operation that has none. The returned operation refers to a node in the caller's project,
    // which must outlive it.
    CAMSettings settings;
    settings.depth = depth;
    const Operation operation = createOperation(project, "profile", {r}, settings, false, sampleTools());
    project.detach(child(operation.node(), "HoldingTabs"));
    return operation;
}

TEST(TabSwitch, FirstSwitchOnWritesTheDefaults) {
    Project project = Project::blank();
    const Operation operation = bareProfile(project, -6);
    // A missing group counts as off, unlike a group whose method is empty.
    EXPECT_FALSE(tabsOn(operation));
    // Building the operation edits the project too, so the flag is cleared first; otherwise the
    // next check could pass without setTabs marking anything.
    project.setChanged(false);
    setTabs(project, true, operation, sampleTools());
    EXPECT_TRUE(project.changed());
    const xmlNode* tabs = child(operation.node(), "HoldingTabs");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(attr(tabs, "state"), "Value");
    const std::pair<const char*, const char*> expected[] = {
        {"Width", "6"},         {"Height", "2"},        {"MinimumTabs", "4"},     {"MaximumTabs", "8"},
        {"TabDistance", "80"},  {"TabStyle", "Square"}, {"SizeThreshold", "0"},   {"UseLeadIns", "False"},
        {"TabMethod", "Automatic"}};
    for (const auto& [name, value] : expected) EXPECT_EQ(text(tabs, name), value) << name;
    EXPECT_TRUE(tabsOn(operation));
}

TEST(TabSwitch, HeightFollowsTheCutDepth) {
    struct Case {
        double depth;
        const char* storedHeight;  // nullptr: the default
        const char* expected;
    };
    const Case cases[] = {{-1.5, nullptr, "0.5"}, {-6, nullptr, "2"}, {-9, "10", "3"}, {-3, "abc", "abc"}};
    for (const Case& c : cases) {
        Project project = Project::blank();
        const Operation operation = bareProfile(project, c.depth);
        // The group is created with a height and nothing else, so setTabs meets a partly filled
        // group.
        if (c.storedHeight) put(ensure(operation.node(), "HoldingTabs"), "Height", c.storedHeight);
        setTabs(project, true, operation, sampleTools());
        EXPECT_EQ(text(child(operation.node(), "HoldingTabs"), "Height"), c.expected) << c.depth;
    }
}

// Width and MaximumTabs fall back to their defaults at zero or below, but TabDistance keeps 0 and
// MinimumTabs keeps -1. The width " 0" survives because of its leading space: it is not taken as a
// number, so it is not seen as zero.
TEST(TabSwitch, OnlyMissingOrNonPositiveSizesAreReplaced) {
    struct Case {
        const char* name;
        const char* stored;
        const char* expected;
    };
    const Case cases[] = {{"Width", "0", "6"},        {"Width", "-3", "6"},      {"Width", "4", "4"},
                          {"TabDistance", "0", "0"},  {"MaximumTabs", "0", "8"}, {"MinimumTabs", "-1", "-1"},
                          {"Width", " 0", " 0"}};
    for (const Case& c : cases) {
        Project project = Project::blank();
        const Operation operation = bareProfile(project, -6);
        put(ensure(operation.node(), "HoldingTabs"), c.name, c.stored);
        setTabs(project, true, operation, sampleTools());
        EXPECT_EQ(text(child(operation.node(), "HoldingTabs"), c.name), c.expected) << c.name << " " << c.stored;
    }
}

TEST(TabSwitch, OffKeepsTheSizesAndOnRestoresThem) {
    Project project = Project::blank();
    const Operation operation = bareProfile(project, -6);
    setTabs(project, true, operation, sampleTools());
    // 4.5 differs from the default 6, so a switch that rewrote the defaults would show up.
    put(child(operation.node(), "HoldingTabs"), "Width", "4.5");
    setTabs(project, false, operation, sampleTools());
    const xmlNode* tabs = child(operation.node(), "HoldingTabs");
    EXPECT_EQ(text(tabs, "TabMethod"), "None");
    EXPECT_EQ(text(tabs, "Width"), "4.5");
    EXPECT_FALSE(tabsOn(operation));
    // The tabs pointer was taken before this call and is read after it, so setTabs has to edit the
    // existing group in place; replacing the node would leave the pointer dangling.
    setTabs(project, true, operation, sampleTools());
    EXPECT_EQ(text(tabs, "Width"), "4.5");
    EXPECT_TRUE(tabsOn(operation));
    put(child(operation.node(), "HoldingTabs"), "TabMethod", "");
    EXPECT_TRUE(tabsOn(operation));  // an empty method inside an existing group counts as on
}

TEST(TabSwitch, OtherOperationsAreRefused) {
    Project project = Project::blank();
    const std::string r = project.addRect(V(0, 0), 50, 30);
    const Operation pocket = createOperation(project, "pocket", {r}, CAMSettings(), false, sampleTools());
    // Comparing the whole document text shows that the refusal comes before any edit, with no
    // half-written group left in the pocket.
    const std::string before = project.data();
    EXPECT_EQ(thrownMessage([&] { setTabs(project, true, pocket, sampleTools()); }), "Mostki są tylko w operacji profilu.");
    EXPECT_EQ(project.data(), before);
    EXPECT_FALSE(tabsOn(pocket));
}

}  // namespace
}  // namespace qv::test
