// Edited projects keep the source's layout: declaration, line ends, attribute quotes and places.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "document/Project.h"
#include "document/Xml.h"

namespace qv {
namespace {

std::string crlfFixture() { return test::readAll(std::filesystem::path(QUORVANE_FIXTURES) / "crlf-edit.cb"); }

// Every line feed of the text comes right after a carriage return.
bool onlyCrlf(const std::string& bytes) {
    for (size_t i = bytes.find('\n'); i != std::string::npos; i = bytes.find('\n', i + 1))
        if (i == 0 || bytes[i - 1] != '\r') return false;
    return true;
}

TEST(ProjectLayout, EditedCrlfFileDiffersOnlyByTheAddedCircle) {
    const std::string source = crlfFixture();
    ASSERT_TRUE(source.starts_with("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<!--"));
    Project project(source);
    project.targetLayer = TargetLayer{"Rysunek", "60,180,230"};
    const std::string id = project.addCircle(V(5, 6), 3);
    const std::string edited = project.data();

    const std::string circle = "<circle id=\"" + id + "\" c=\"5,6,0\" d=\"3\"><mat m=\"Identity\"/></circle>";
    std::string expected = source;
    expected.insert(source.find("</objects>"), circle);
    EXPECT_EQ(edited, expected);
    EXPECT_TRUE(onlyCrlf(edited));

    // Read back, the layout is found again: a second edit changes only the element it edits.
    Project reread(edited);
    EXPECT_EQ(attr(reread.shapes()[0].node(), "Tag"), "say \"hi\"");
    reread.move({id}, 1, 0);
    const std::string again = reread.data();
    const size_t circleAt = edited.find(circle);
    EXPECT_TRUE(again.starts_with(edited.substr(0, circleAt)));
    EXPECT_TRUE(again.ends_with(edited.substr(circleAt + circle.size())));
    EXPECT_TRUE(onlyCrlf(again));

    // The own format is the same bytes with the root renamed and carrying its two attributes.
    std::string own = edited;
    const std::string sourceRoot = source.substr(source.find("<CADFile"), source.find("\r\n", source.find("<CADFile")) -
                                                                              source.find("<CADFile"));
    own.replace(own.find(sourceRoot), sourceRoot.size(),
                "<QuorvaneProject" + sourceRoot.substr(8, sourceRoot.size() - 9) +
                    " Format=\"2\" Generator=\"Quorvane 0.5\">");
    own.replace(own.find("</CADFile>"), 10, "</QuorvaneProject>");
    EXPECT_EQ(project.data(ProjectFormat::quorvane), own);
    EXPECT_EQ(project.data(), edited);  // the live tree is as it was
}

TEST(ProjectLayout, MovingAnOperationDownAndBackUpGivesTheSourceBack) {
    // Neither file has a declaration; each keeps whatever surrounds its root and its own line end.
    const std::vector<std::string> sources = {
        "<CADFile a='1' xmlns:q=\"u\" b=\"it's\">\n  <layers/>\n  <parts>\n    <part>\n      <machineops>\n"
        "        <profile Enabled='true'><Name>A</Name><Tag></Tag></profile>\n        <!-- between -->\n"
        "        <pocket q:x='&lt;\"&gt;'><Name>B</Name></pocket>\n      </machineops>\n    </part>\n  </parts>\n"
        "</CADFile>",
        "\xEF\xBB\xBF<!-- before\r\n -->\r\n<CADFile>\r\n<parts><part><machineops>\r\n<profile/>\r\n<pocket/>\r\n"
        "</machineops></part></parts>\r\n</CADFile>\r\n<?after it?>\r\n",
    };
    for (const std::string& source : sources) {
        Project project(source);
        project.moveOperation(project.operations()[0], +1);
        EXPECT_EQ(nodeName(project.operations()[0].node()), "pocket");
        project.moveOperation(project.operations()[1], -1);
        ASSERT_TRUE(project.changed());
        EXPECT_EQ(project.data(), source);
    }
}

TEST(ProjectLayout, DeclarationsTheTreeDoesNotKeepLeaveTheOtherAttributesTheirQuotes) {
    // The xml prefix bound to its own name and an empty name for a prefix leave no trace in the tree; a
    // prefix that is no name stays an ordinary attribute. Such files used to stop the program.
    const std::string tail = "><parts><part><machineops><profile/><pocket/></machineops></part></parts></CADFile>";
    const std::string source = "<CADFile xmlns:xml=\"http://www.w3.org/XML/1998/namespace\" a='1' xmlns:p=\"\" "
                               "xmlns:8si='u' xmlns:q='w' b=\"2\"" + tail;
    Project project(source);
    project.moveOperation(project.operations()[0], +1);
    project.moveOperation(project.operations()[1], -1);
    EXPECT_EQ(project.data(), "<CADFile a='1' xmlns:8si='u' xmlns:q='w' b=\"2\"" + tail);
}

TEST(ProjectLayout, BlankProjectWritesNoLineBreaks) {
    Project project = Project::blank();
    project.addCircle(V(0, 0), 1);
    const std::string bytes = project.data();
    EXPECT_TRUE(bytes.starts_with("<?xml version=\"1.0\" encoding=\"utf-8\"?><CADFile "));
    EXPECT_EQ(bytes.find('\n'), std::string::npos);
    EXPECT_EQ(project.data(ProjectFormat::quorvane).find('\n'), std::string::npos);
}

// The parser gets a large document in pieces and the serialiser writes it in pieces: letters of two and
// three bytes that fall across those pieces, short and long text and a byte order mark come back whole.
TEST(ProjectLayout, LargeDocumentWithMultiByteTextComesBackByteForByte) {
    for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
        std::string source = mark + "<CADFile>\n<layers>\n";
        for (int i = 0; i < 3000; ++i) {
            const std::string n = std::to_string(i);
            source += "<layer name=\"Łódź " + n + "\" color=\"1,2,3\"><objects><pline id=\"" + n +
                      "\"><pts><p>" + std::string(static_cast<size_t>(i % 7), 'x') + "ą€" + n +
                      "</p></pts></pline></objects></layer>\n";
        }
        source += "</layers>\n</CADFile>\n";
        Project project(source);
        ASSERT_EQ(project.shapes().size(), 3000u);
        EXPECT_EQ(project.shapes()[2999].id(), "2999");
        project.setChanged(true);
        EXPECT_EQ(project.data(), source);
    }
}

}  // namespace
}  // namespace qv
