// Self-test suite of the operation edits: copies keep every byte of their source and get fresh names,
// moves swap neighbours within one part only, and refused or stale edits change nothing.
#include <string>
#include <utility>
#include <vector>

#include "platform/selftest/SelfTestChecks.h"
#include "document/selftest/DocumentSelfTests.h"
#include "document/Project.h"
#include "document/Xml.h"

namespace qv {

namespace {

// Runs copies, moves and refused edits of operations on projects parsed from this one text, and
// compares serialised XML before and after each step. The fixture carries elements and attributes
// that an edit could easily lose, a comment between two operations, and a second part whose names
// already use up the first copy names. One project takes the copies, a second the moves and then
// the refusals, and a third only supplies operations that are foreign to the second. The copies
// are read back from saved bytes at the end.
constexpr std::string_view kFixture =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<CADFile Version=\"0.9.8.0\" Name=\"Operations\" units=\"Millimeters\">\n"
    "  <layers>\n"
    "    <layer name=\"Rysunek\" color=\"60,180,230\">\n"
    "      <objects>\n"
    "        <circle id=\"1\" c=\"10,10,0\" d=\"4\"><mat m=\"Identity\"/></circle>\n"
    "      </objects>\n"
    "    </layer>\n"
    "  </layers>\n"
    "  <parts>\n"
    "    <part Name=\"Pierwsza\">\n"
    "      <machineops>\n"
    "        <profile Enabled=\"false\" plugin=\"x\"><Name>Profil</Name>"
    "<TargetDepth state=\"Value\">-3</TargetDepth><ToolDiameter state=\"Default\">2.5</ToolDiameter>"
    "<primitive><prim>1</prim></primitive><Enabled>false</Enabled>"
    "<HoldingTabs state=\"Default\"><TabMethod>Automatic</TabMethod><Width>3</Width></HoldingTabs>"
    "<Tabs><HoldingTab><ParentEntityID>1</ParentEntityID><ParametricPoint>0.125</ParametricPoint>"
    "<Normal><X>0</X><Y>1</Y></Normal><NormalInverted>false</NormalInverted></HoldingTab></Tabs>"
    "<VendorData p=\"q\"><Nested a=\"b\">payload</Nested></VendorData></profile>\n"
    "        <!-- comment-before-pocket -->\n"
    "        <pocket><Name>Kieszeń</Name><primitive><prim>1</prim></primitive>"
    "<Unknown state=\"Auto\">opaque</Unknown></pocket>\n"
    "        <drill><Name>Otwory</Name><primitive><prim>1</prim></primitive></drill>\n"
    "      </machineops>\n"
    "    </part>\n"
    "    <part Name=\"Druga\">\n"
    "      <machineops>\n"
    "        <profile><Name>Profil — kopia</Name><primitive><prim>1</prim></primitive></profile>\n"
    "        <profile><Name>Profil — kopia 2</Name></profile>\n"
    "      </machineops>\n"
    "    </part>\n"
    "  </parts>\n"
    "</CADFile>\n";

// Parses the text on each call, so the projects share no nodes and an edit in one cannot affect
// another.
Project fixture() { return Project(std::string(kFixture)); }

// Lists the names across both parts in document order, which makes a wrong insertion place visible
// as well as a wrong name.
std::vector<std::string> operationNames(const Project& project) {
    std::vector<std::string> names;
    for (const Operation& operation : project.operations()) names.push_back(operation.name());
    return names;
}

// The whole tree as one string, for showing that an edit which must fail left nothing behind.
std::string treeBytes(const Project& project) { return serializeXml(project.xml()); }

// (index among all children, XML text) of every child that is not an element.
std::vector<std::pair<int, std::string>> nonElementChildren(const xmlNode* parent) {
    std::vector<std::pair<int, std::string>> out;
    // Counts elements too, so a comment or white space that shifted among its siblings gets
    // another index even if its text is the same.
    int index = 0;
    for (const xmlNode* c = parent->children; c; c = c->next, ++index)
        if (c->type != XML_ELEMENT_NODE) out.emplace_back(index, serializeNode(c));
    return out;
}

// The node returned belongs to the project's tree and is valid only as long as that is; null when
// no part has the name.
xmlNode* partNamed(const Project& project, std::string_view name) {
    for (xmlNode* part : elements(child(project.root(), "parts")))
        if (attr(part, "Name") == name) return part;
    return nullptr;
}

}  // namespace

// Steps within a project build on one another: the moves must restore the original order before
// the refusals index operations by position, and the changed flag cleared there is tested again at
// the stale edits.
std::int64_t runOperationEditingTests() {
    SuiteChecks t("OperationEditing", "Operation editing test failed: ", "Operation editing test accepted: ");

    // Copies.
    Project p1 = fixture();
    const std::vector<std::string> idsBefore = p1.shapeIDs();
    const Operation source = p1.operations()[0];
    // Kept as text because the source has to match it after both the duplication and the edits
    // made to the copy.
    const std::string sourceText = serializeNode(source.node());
    const Operation copy = p1.duplicateOperation(source);
    // The second part already holds "Profil — kopia" and "Profil — kopia 2", so the first free
    // number is 3 although the source's own part has no copy yet.
    t.check(copy.name() == "Profil — kopia 3", "copy name unique across parts");
    t.check(operationNames(p1) == std::vector<std::string>{"Profil", "Profil — kopia 3", "Kieszeń", "Otwory",
                                                           "Profil — kopia", "Profil — kopia 2"},
            "copy inserted immediately after source");
    t.check(p1.changed(), "successful copy marks document changed");
    t.check(copy.node() != source.node() && copy.part() == source.part(), "copy is independent in same part");
    // Both operations refer to the same shape, id 1; unchanged shape ids show that no second
    // circle was made for the copy.
    t.check(copy.refs() == source.refs() && p1.shapeIDs() == idsBefore, "copy preserves refs without copying geometry");
    // The fixture states Enabled twice, as an attribute and as a child element, and both forms
    // have to reach the copy.
    t.check(attr(copy.node(), "Enabled") == "false" && text(copy.node(), "Enabled") == "false",
            "disabled state representations preserved");
    xmlNode* toolDiameter = child(copy.node(), "ToolDiameter");
    // The value 2.5 stands beside a Default state; the copy must keep the two together rather than
    // drop or recompute the number.
    t.check(toolDiameter && attr(toolDiameter, "state") == "Default" && stringValue(toolDiameter) == "2.5",
            "cached defaults preserved");
    // A missing child gives an empty string, so callers also test for non-empty text: otherwise
    // two missing children would count as equal.
    auto childText = [](const Operation& operation, std::string_view name) {
        xmlNode* c = child(operation.node(), name);
        return c ? serializeNode(c) : std::string();
    };
    t.check(!childText(copy, "Tabs").empty() && childText(copy, "Tabs") == childText(source, "Tabs"),
            "saved tabs copied exactly");
    t.check(!childText(copy, "VendorData").empty() && childText(copy, "VendorData") == childText(source, "VendorData") &&
                attr(copy.node(), "plugin") == "x",
            "unknown attributes and subtree copied");
    // Writes deep inside the copy, since a copy that shared its nested nodes with the source would
    // still pass the comparisons above.
    setText(child(child(copy.node(), "VendorData"), "Nested"), "changed-copy");
    t.check(stringValue(child(child(source.node(), "VendorData"), "Nested")) == "payload",
            "copy nested XML is not shared");
    t.check(serializeNode(source.node()) == sourceText, "source unchanged by duplication and copy edits");
    // The copy named with 3 now counts as taken, so the same source yields 4.
    t.check(p1.duplicateOperation(source).name() == "Profil — kopia 4", "successive copies get fresh names");

    // Moves.
    Project p2 = fixture();
    // Fetched once and used again after the move, which reorders operations inside this element
    // without replacing it.
    xmlNode* machineops = child(p2.operations()[0].part(), "machineops");
    // Counting white space as children, the profile is child 1, the comment 3 and the pocket 5; a
    // swap has to exchange 1 and 5 and leave the rest in place.
    const auto layoutBefore = nonElementChildren(machineops);
    const std::string druga = serializeNode(partNamed(p2, "Druga"));
    const Operation pocket = p2.operations()[1];
    const std::string pocketText = serializeNode(pocket.node());
    // The pocket's handle is used again after this call for the move back, so a move must keep the
    // node itself and not put a copy in its place.
    p2.moveOperation(pocket, -1);
    auto firstThree = [](const Project& project) {
        std::vector<std::string> names = operationNames(project);
        // The moves concern the first part, which holds three operations. A shorter list would be
        // padded with empty names and fail the comparison.
        names.resize(3);
        return names;
    };
    t.check(firstThree(p2) == std::vector<std::string>{"Kieszeń", "Profil", "Otwory"}, "move up changes machining order");
    t.check(nonElementChildren(machineops) == layoutBefore, "whitespace and comments keep positions");
    t.check(serializeNode(pocket.node()) == pocketText, "moving preserves unknown Auto and complete operation XML");
    p2.moveOperation(pocket, +1);
    t.check(firstThree(p2) == std::vector<std::string>{"Profil", "Kieszeń", "Otwory"}, "move down restores order");
    t.check(serializeNode(partNamed(p2, "Druga")) == druga, "other part untouched");

    // Refused moves.
    p2.setChanged(false);
    const std::string kept = treeBytes(p2);
    t.rejects("cannot move first operation outside part", [&] { p2.moveOperation(p2.operations()[0], -1); });
    // Index 2 is the last operation of the first part; another follows in the project's list, but
    // it belongs to the second part.
    t.rejects("cannot move last operation into next part", [&] { p2.moveOperation(p2.operations()[2], +1); });
    // Zero is neither up nor down and has to be refused, not treated as a move that does nothing.
    t.rejects("invalid direction rejected", [&] { p2.moveOperation(p2.operations()[0], 0); });
    t.check(treeBytes(p2) == kept && !p2.changed(), "rejected moves are atomic");

    // Operations that are not current for the project.
    Project p3 = fixture();
    // Both projects come from the same text, so names and contents match and only the identity of
    // the node tells the foreign operation apart.
    t.rejects("foreign operation cannot duplicate", [&] { p2.duplicateOperation(p3.operations()[0]); });
    t.rejects("foreign operation cannot reorder", [&] { p2.moveOperation(p3.operations()[0], +1); });
    // Node and part both belong to the project here, but not to each other, so checking each of
    // them alone would not be enough.
    t.rejects("wrong part wrapper rejected",
              [&] { p2.duplicateOperation(Operation(p2.operations()[0].node(), partNamed(p2, "Druga"))); });
    // The wrapper is kept while its node leaves the tree, which makes it out of date for the
    // project it came from.
    const Operation stale = p2.operations()[1];
    p2.detach(stale.node());
    // Taken after the detach, so the comparison covers only the two refused edits.
    const std::string afterDetach = treeBytes(p2);
    t.rejects("detached stale operation cannot duplicate", [&] { p2.duplicateOperation(stale); });
    t.rejects("detached stale operation cannot reorder", [&] { p2.moveOperation(stale, +1); });
    // The flag was last cleared before the refused moves, so this also needs detach to leave it
    // unset.
    t.check(treeBytes(p2) == afterDetach && !p2.changed(), "stale rejects do not modify current XML");

    // Uses the first project with both of its copies, so the names compared include 3 and 4, and
    // the shape ids must still be those from before the duplication.
    const Project reread(p1.data());
    t.check(operationNames(reread) == operationNames(p1) && reread.shapeIDs() == idsBefore,
            "operation edits survive CB roundtrip");
    return t.passed();
}

}  // namespace qv
