// Operation edits beyond the built-in suite: copy names of unnamed operations, the order of refusals,
// and the parameter choice lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditTestSupport.h"
#include "tools/ToolLibrary.h"
#include "tools/selftest/SampleTools.h"
#include "document/ParameterChoices.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/LanguageScope.h"

namespace qv {
namespace {

using test::drawingWith;
using test::expectRefused;

// A Name that holds only blanks counts as no name, so the copy is built on "Operacja". The drill
// already holds "Operacja — kopia", which makes the first free name "Operacja — kopia 2".
TEST(OperationEdits, UnnamedOperationsAreCopiedAsOperacja) {
    Project project = drawingWith("", "<profile><Name> \n </Name></profile>\n<pocket/><drill><Name>Operacja — kopia</Name></drill>");
    const Operation first = project.duplicateOperation(project.operations()[0]);
    EXPECT_EQ(first.name(), "Operacja — kopia 2");
    // The first copy was placed right after its source, so the list is now profile, copy, pocket,
    // drill, and index 2 is the pocket.
    const Operation second = project.duplicateOperation(project.operations()[2]);
    EXPECT_EQ(second.name(), "Operacja — kopia 3");
    // A Name appended to an operation without one.
    EXPECT_EQ(serializeNode(second.node()), "<pocket><Name>Operacja — kopia 3</Name></pocket>");
    EXPECT_EQ(project.operations().size(), 5u);
}

// A copy's name is made in the interface language; the name it copies stays as it is.
TEST(OperationEdits, CopiesAreNamedInTheInterfaceLanguage) {
    // Held to the end of the test, so the copies below are named while English is the interface
    // language.
    const test::LanguageScope english("en");
    Project project = drawingWith("", "<profile><Name>Profil 1</Name></profile><pocket/><drill><Name>Profil 1 — copy</Name></drill>");
    // The drill already has the name "Profil 1 — copy", so this copy takes the number 2.
    EXPECT_EQ(project.duplicateOperation(project.operations()[0]).name(), "Profil 1 — copy 2");
    EXPECT_EQ(project.duplicateOperation(project.operations()[2]).name(), "Operation — copy");
    EXPECT_EQ(project.operations()[0].name(), "Profil 1");
}

TEST(OperationEdits, EditsOfAnOperationTakenFromTheListItRebuilds) {
    // Every edit rebuilds operations(); the view passed from that list must not be read afterwards.
    Project project("<CADFile units=\"Millimeters\"><layers><layer name=\"L\"><objects/></layer></layers><parts>"
                    "<part Name=\"P1\"><machineops><profile><Name>A</Name></profile></machineops></part>"
                    "<part Name=\"P2\"><machineops><pocket><Name>B</Name></pocket><drill><Name>C</Name></drill>"
                    "</machineops></part></parts></CADFile>");
    // Goes from the back, because each copy is inserted at i + 1: the places still to be visited
    // stay where they were.
    for (size_t i : {2u, 1u, 0u}) {
        // Taken as a string before the edit, so the comparison below does not depend on the list
        // that the edit rebuilds.
        const std::string part = *attr(project.operations()[i].part(), "Name");
        const Operation copy = project.duplicateOperation(project.operations()[i]);
        ASSERT_EQ(copy, project.operations().at(i + 1));
        // The copy must stay in the part of its source: the copy of C belongs to P2, not to the
        // first part.
        EXPECT_EQ(attr(copy.part(), "Name"), part);
        EXPECT_EQ(copy.name(), project.operations()[i].name() + " — kopia");
    }
    std::vector<std::string> names;
    for (const Operation& operation : project.operations()) names.push_back(operation.name());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "A — kopia", "B", "B — kopia", "C", "C — kopia"}));

    // Index 3 is "B — kopia"; moving it up swaps it with B, as the two checks at the end show.
    project.moveOperation(project.operations()[3], -1);
    // Passes an element of operations() to another kind of edit, which must cope with the same
    // rebuild.
    project.setReferences(project.operations()[0], {});
    EXPECT_EQ(project.operations()[2].name(), "B — kopia");
    EXPECT_EQ(project.operations()[3].name(), "B");
}

TEST(OperationEdits, MoveUpAndDownRestoresTheExactText) {
    Project project = drawingWith("", "\n  <profile><Name>A</Name></profile>\n  <!--x-->\n  <pocket><Name>B</Name></pocket>\n");
    const std::string before = serializeXml(project.xml());
    // Held by value, since a reference into operations() would dangle once the move rebuilds the
    // list. The same copy must still be accepted by the second move.
    const Operation b = project.operations()[1];
    project.moveOperation(b, -1);
    // Shows that the first move did change something; two moves without effect would also satisfy
    // the last check.
    EXPECT_NE(serializeXml(project.xml()), before);
    project.moveOperation(b, +1);
    // Compares the whole serialised document, so the blanks and the comment between the operations
    // must return to their places too.
    EXPECT_EQ(serializeXml(project.xml()), before);
}

TEST(OperationEdits, TheDirectionIsCheckedFirst) {
    Project project = drawingWith("", "<profile/>");
    Project other = drawingWith("", "<profile/>");
    // Both arguments are wrong here, a step of 2 and an operation of another document, and the
    // message shows which check comes first.
    expectRefused(project, [&] { project.moveOperation(other.operations()[0], 2); },
                  "Kierunek zmiany kolejności musi wynosić −1 albo +1.");
    // With a valid step the foreign operation itself is refused.
    expectRefused(project, [&] { project.moveOperation(other.operations()[0], 1); },
                  "Operacja jest nieaktualna albo pochodzi z innego dokumentu. Zaznacz ją ponownie.");
    expectRefused(project, [&] { project.setReferences(other.operations()[0], {}); },
                  "Operacja jest nieaktualna albo pochodzi z innego dokumentu. Zaznacz ją ponownie.");
}

TEST(ParameterChoices, ListsByTheLastKeyPiece) {
    const std::vector<std::pair<std::string, std::string>> tabs = {{"1", "Tak — mostki włączone"},
                                                                   {"0", "Nie — bez mostków"}};
    EXPECT_EQ(polishChoices("TabsOnOff"), tabs);
    EXPECT_EQ(polishChoices("HoldingTabs/TabsOnOff"), tabs);
    // Slashes at either end do not hide the last piece of the key.
    EXPECT_EQ(polishChoices("/HoldingTabs/TabsOnOff/"), tabs);
    EXPECT_TRUE(polishChoices("TargetDepth").empty());
    // Keys are matched with their exact letter case.
    EXPECT_TRUE(polishChoices("tabsonoff").empty());
    EXPECT_TRUE(polishChoices("").empty());
    EXPECT_EQ(polishChoices("LeadInMove/LeadInType").size(), 3u);
    EXPECT_EQ(polishChoices("ToolProfile").back(), std::make_pair(std::string("Lathe"), std::string("Nóż tokarski")));
    EXPECT_EQ(polishChoices("SpiralFlatBase"), polishChoices("DrillLeadOut"));
}

TEST(ParameterChoices, LibraryToolListsTheLibrary) {
    // The fixed lists have nothing for this key; its choices come from toolChoices and the library
    // passed to it.
    EXPECT_TRUE(polishChoices("LibraryTool").empty());
    const ToolSnapshot library = sampleTools();
    const auto choices = toolChoices(library);
    const auto& tools = library.tools();
    // One entry more than there are tools, for the "-" placeholder at the front. The loop relies
    // on this size, so the test stops here if it is wrong.
    ASSERT_EQ(choices.size(), tools.size() + 1);
    EXPECT_EQ(choices[0], std::make_pair(std::string("-"), std::string("— wybierz z biblioteki —")));
    for (size_t i = 0; i < tools.size(); ++i) {
        // Tool i stands at i + 1 because of the placeholder, and its key is "T" followed by the
        // tool number.
        EXPECT_EQ(choices[i + 1].first, "T" + std::to_string(tools[i].number));
        EXPECT_EQ(choices[i + 1].second, tools[i].label());
    }
}

}  // namespace
}  // namespace qv
