// Edited projects keep the source's layout: declaration, line ends, attribute quotes and places.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "document/Project.h"
#include "document/ProjectFormat.h"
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

// The own format is the tree written as if its root were renamed and given Format and Generator: the bytes
// of a twin whose root really is, whatever the root's quotes, namespace places, attributes of those names,
// line ends or size; the tree itself is left as it was.
TEST(ProjectLayout, TheOwnFormatIsTheTreeWithItsRootRenamed) {
    std::string large = "<CADFile a='1'>\n<layers>\n";
    for (int i = 0; i < 6000; ++i)
        large += "<layer name=\"L" + std::to_string(i) + "\"><objects><circle id=\"" + std::to_string(i + 1) +
                 "\" c=\"0,0,0\" d=\"1\"/></objects></layer>\n";
    large += "</layers>\n</CADFile>\n";
    std::string largeUnmarked = large;
    largeUnmarked.replace(largeUnmarked.find("a='1'"), 5, "a=\"1\"");
    const struct {
        const char* name;
        std::string source;
        std::function<void(Project&)> edit;
    } cases[] = {
        {"CR LF and comments", crlfFixture(), {}},
        {"quotes and a namespace after an attribute",
         "<CADFile a='1' xmlns:q=\"u\" b=\"it's\">\n<layers/>\n</CADFile>", {}},
        {"attributes of those names", "<CADFile Generator='x' a=\"1\" Format='7' b='2'><layers/></CADFile>", {}},
        {"one of them", "<?xml version=\"1.0\"?>\n<CADFile Generator=\"x\" a='1'><layers/></CADFile>\n", {}},
        {"a default namespace", "<CADFile xmlns=\"urn:q\" a=\"1\"><layers/></CADFile>", {}},
        {"empty with an end tag", "<CADFile a='1'></CADFile>", {}},
        {"empty", "<CADFile/>", {}},
        {"a namespace after an attribute since removed", "<CADFile a=\"1\" b='2' xmlns:q=\"u\"><layers/></CADFile>",
         [](Project& p) { removeAttr(p.root(), "a"); }},
        {"large", largeUnmarked, {}},
        {"large and marked", large, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Project own(c.source), twin(c.source);
        for (Project* p : {&own, &twin}) {
            if (c.edit) c.edit(*p);
            p->setChanged(true);
        }
        const std::string live = own.data();
        xmlNode* top = twin.root();
        xmlNodeSetName(top, reinterpret_cast<const xmlChar*>("QuorvaneProject"));
        setAttr(top, "Format", std::to_string(ProjectFormat::current));
        setAttr(top, "Generator", ProjectFormat::generator);
        const std::string renamed = twin.data();
        EXPECT_EQ(own.data(ProjectFormat::quorvane), renamed);
        EXPECT_EQ(own.fileData(ProjectFormat::quorvane), renamed);
        EXPECT_EQ(own.fileDataLater(ProjectFormat::quorvane).run(), renamed);
        EXPECT_EQ(own.data(), live);
    }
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
