// Loading projects: both formats, the refusals with their messages, version reading and the format upgrade.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/CAMError.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/LanguageScope.h"
#include "TestSupport.h"

namespace qv {
namespace {

// A small CamBam document with CRLF line ends, a comment, an unknown element and two operations.
const std::string kCrlfCamBam =
    "<?xml version='1.0' encoding='utf-8'?>\r\n"
    "<CADFile units=\"Millimeters\" Version=\"0.9.8.0\" Name='próba'>\r\n"
    "  <!-- kept -->\r\n"
    "  <layers>\r\n"
    "    <layer name=\"A\" color=\"1,2,3\"><objects>\r\n"
    "      <circle id=\"1\" c=\"5,5,0\" d=\"4\"/>\r\n"
    "      <pline id=\"2\" Closed=\"true\"><pts><p>0,0,0</p><p>1,0,0</p><p>1,1,0</p></pts></pline>\r\n"
    "    </objects></layer>\r\n"
    "    <layer name=\"B\"><objects><rect id=\"7\"/></objects></layer>\r\n"
    "  </layers>\r\n"
    "  <Unknown x=\"1\"><Deep/></Unknown>\r\n"
    "  <parts><part Name=\"P\"><machineops>\r\n"
    "    <profile><Name>Kontur</Name><primitive><prim>1</prim></primitive></profile>\r\n"
    "    <pocket><Name>Kontur</Name><primitive><prim>1</prim></primitive></pocket>\r\n"
    "  </machineops></part></parts>\r\n"
    "</CADFile>\r\n";

std::string qvx(const std::string& rootAttributes, const std::string& children = "<layers/><parts/>") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<QuorvaneProject" + rootAttributes + ">" + children +
           "</QuorvaneProject>\n";
}

std::string loadError(std::string bytes) {
    try {
        Project project(std::move(bytes));
    } catch (const CAMError& error) {
        return error.message();
    }
    return "(accepted)";
}

std::vector<std::string> childNames(const xmlNode* element) {
    std::vector<std::string> out;
    for (xmlNode* c : elements(element)) out.push_back(nodeName(c));
    return out;
}

TEST(ProjectLoad, CamBamFileIsListedAndWrittenBackByteForByte) {
    Project project(kCrlfCamBam, std::filesystem::path("/tmp/x.cb"));
    EXPECT_EQ(project.sourceFormat, ProjectFormat::cambam);
    EXPECT_EQ(project.url, std::filesystem::path("/tmp/x.cb"));
    EXPECT_FALSE(project.changed());
    EXPECT_FALSE(project.autosaveDirty);
    EXPECT_FALSE(project.migratedFrom);
    EXPECT_EQ(project.shapeIDs(), (std::vector<std::string>{"1", "2", "7"}));
    EXPECT_EQ(project.shapes()[2].layer(), elements(child(project.root(), "layers"))[1]);
    ASSERT_EQ(project.operations().size(), 2u);  // operations may share names and sources
    EXPECT_EQ(project.operations()[1].kind(), "pocket");
    EXPECT_EQ(project.data(), kCrlfCamBam);
    EXPECT_EQ(project.data(ProjectFormat::cambam), kCrlfCamBam);
    EXPECT_EQ(project.original(), kCrlfCamBam);
}

TEST(ProjectLoad, OwnFormatVersion2IsReadUnderACamBamRoot) {
    const std::string bytes = qvx(" units=\"Millimeters\" Format=\"2\" Generator=\"Quorvane 0.5\"",
                                  "<layers><layer><objects><circle id=\"3\"/></objects></layer></layers><parts/>");
    Project project(bytes);
    EXPECT_EQ(project.sourceFormat, ProjectFormat::quorvane);
    EXPECT_FALSE(project.migratedFrom);
    EXPECT_EQ(nodeName(project.root()), "CADFile");
    EXPECT_FALSE(attr(project.root(), "Format"));
    EXPECT_FALSE(attr(project.root(), "Generator"));
    EXPECT_EQ(project.shapeIDs(), std::vector<std::string>{"3"});
    EXPECT_EQ(project.data(ProjectFormat::quorvane), bytes);
    // Asked for the other format, the tree is written with the CamBam root.
    EXPECT_NE(project.data().find("<CADFile units=\"Millimeters\"><layers>"), std::string::npos);
}

TEST(ProjectLoad, FormatVersionText) {
    struct Case {
        std::string attribute;
        std::string expected;  // "" = loads
    };
    const std::string unknown = "Nieznana wersja formatu pliku .qvx.";
    const std::vector<Case> cases = {
        {" Format=\"2\"", ""},
        {" Format=\" 2\t\"", ""},
        {" Format=\"+2\"", ""},
        {" Format=\"0\"", unknown},
        {" Format=\"-1\"", unknown},
        {" Format=\"x\"", unknown},
        {" Format=\"\"", unknown},
        {" Format=\"2.0\"", unknown},
        {" Format=\"3\"",
         "Ten projekt zapisano w nowszej wersji Quorvane (format 3, ten program obsługuje do 2). Zaktualizuj "
         "Quorvane, aby go otworzyć."},
        {" Format=\"99\"",
         "Ten projekt zapisano w nowszej wersji Quorvane (format 99, ten program obsługuje do 2). Zaktualizuj "
         "Quorvane, aby go otworzyć."},
    };
    for (const auto& c : cases) {
        std::string result = loadError(qvx(c.attribute));
        EXPECT_EQ(result, c.expected.empty() ? "(accepted)" : c.expected) << c.attribute;
    }
}

TEST(ProjectLoad, Version1IsUpgraded) {
    // No Format attribute: version 1; units missing, layers and parts missing.
    Project bare(qvx("", "<MachiningOptions/>"));
    EXPECT_EQ(bare.migratedFrom, 1);
    EXPECT_EQ(attr(bare.root(), "units"), "Millimeters");
    EXPECT_EQ(childNames(bare.root()), (std::vector<std::string>{"layers", "MachiningOptions", "parts"}));
    EXPECT_FALSE(bare.changed());

    // Blank units are filled in; existing layers and parts stay where they are.
    Project framed(qvx(" units=\" \" Format=\"1\"", "<parts/><X/><layers/>"));
    EXPECT_EQ(framed.migratedFrom, 1);
    EXPECT_EQ(attr(framed.root(), "units"), "Millimeters");
    EXPECT_EQ(childNames(framed.root()), (std::vector<std::string>{"parts", "X", "layers"}));

    // Other units survive the upgrade.
    Project inches(qvx(" units=\"Inches\""));
    EXPECT_EQ(attr(inches.root(), "units"), "Inches");
}

TEST(ProjectLoad, UpgradedFileIsWrittenAsVersion2WithFormatAndGeneratorLast) {
    Project project(qvx(" Name=\"n\"", "<layers/><parts/>"));
    const std::string own = project.data(ProjectFormat::quorvane);
    EXPECT_NE(own.find("<QuorvaneProject Name=\"n\" units=\"Millimeters\" Format=\"2\" Generator=\"Quorvane 0.5\">"),
              std::string::npos)
        << own;
    // The live tree keeps its CamBam root.
    EXPECT_EQ(nodeName(project.root()), "CADFile");
    Project reread(own);
    EXPECT_FALSE(reread.migratedFrom);
    EXPECT_EQ(reread.data(ProjectFormat::quorvane), own);
}

TEST(ProjectLoad, MigrationTable) {
    EXPECT_EQ(ProjectFormat::steps().size(), 1u);
    EXPECT_TRUE(ProjectFormat::steps().count(1));
    auto doc = parseXml("<CADFile/>");
    try {
        ProjectFormat::migrate(xmlDocGetRootElement(doc.get()), 0);
        ADD_FAILURE() << "missing step accepted";
    } catch (const CAMError& error) {
        EXPECT_EQ(error.message(), "Brak migracji formatu .qvx 0 → 1.");
    }
    ProjectFormat::migrate(xmlDocGetRootElement(doc.get()), 2);  // nothing to do at the current version
}

TEST(ProjectLoad, Refusals) {
    const std::string dtd = "Dokumenty z DTD lub encjami zewnętrznymi nie są obsługiwane.";
    const std::string root = "To nie jest projekt Quorvane (.qvx) ani plik CamBam (.cb).";
    const std::string ids = "Obiekty mają brakujące lub powtórzone identyfikatory.";
    struct Case {
        std::string name;
        std::string bytes;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"not UTF-8", "<CADFile Name=\"\xff\"/>", "Obsługiwane kodowanie pliku: UTF-8."},
        {"overlong UTF-8", "<CADFile Name=\"\xc0\xaf\"/>", "Obsługiwane kodowanie pliku: UTF-8."},
        {"doctype", "<!DOCTYPE CADFile [<!ENTITY x SYSTEM 'file:///etc/passwd'>]><CADFile/>", dtd},
        {"lower-case doctype in a comment", "<CADFile><!-- <!doctype x> --></CADFile>", dtd},
        {"entity in CDATA", "<CADFile><![CDATA[<!Entity]]></CADFile>", dtd},
        {"other root", "<Other/>", root},
        {"prefixed own root", "<q:QuorvaneProject xmlns:q=\"u\"/>", root},
        // The parser would stop at the NUL and read only the first root.
        {"NUL after the root", std::string("<CADFile/>\n\0<CADFile><x/></CADFile>", 35),
         "Błąd XML w wierszu 2: niedozwolony znak NUL."},
        {"object without id",
         "<CADFile><layers><layer><objects><circle id=\"1\"/><circle/></objects></layer></layers></CADFile>", ids},
        {"object with id ?", "<CADFile><layers><layer><objects><circle id=\"?\"/></objects></layer></layers></CADFile>",
         ids},
        {"repeated id across layers",
         "<CADFile><layers><layer><objects><circle id=\"4\"/></objects></layer>"
         "<layer><objects><pline id=\"4\"/></objects></layer></layers></CADFile>",
         ids},
    };
    for (const auto& c : cases) EXPECT_EQ(loadError(c.bytes), c.message) << c.name;

    // Malformed XML names the line of the parser's first error, in Polish with the parser's own text: the
    // mismatched tag, not the premature end that follows from it.
    EXPECT_EQ(loadError("<CADFile>\n<layers>\n</CADFile>\n"),
              "Błąd XML w wierszu 3: znacznik zamykający nie pasuje do otwierającego (komunikat parsera: Opening and "
              "ending tag mismatch: layers line 2 and CADFile).");
    EXPECT_EQ(loadError("<CADFile>\n<layer Name=\"a\" Name=\"b\"/>\n</CADFile>"),
              "Błąd XML w wierszu 2: powtórzony atrybut (komunikat parsera: Attribute Name redefined).");
    EXPECT_EQ(xmlErrorMessage(7, -1, "Something odd\n"),
              "Błąd XML w wierszu 7: dokument nie jest poprawnym XML (komunikat parsera: Something odd).");
    EXPECT_TRUE(loadError("<CADFile><layers></CADFile>").starts_with("Błąd XML"));
    EXPECT_TRUE(loadError("<CADFile Name=\"&foo;\"/>").starts_with("Błąd XML"));
    EXPECT_TRUE(loadError("<CADFile>&foo;</CADFile>").starts_with("Błąd XML"));
    EXPECT_TRUE(loadError("").starts_with("Błąd XML"));
}

TEST(ProjectLoad, NestingPastTheLimitIsRefusedWhereverItStands) {
    const std::string tooDeep = "Błąd XML w wierszu 1: elementy są zagnieżdżone zbyt głęboko (dopuszczalna głębokość: 256).";
    // Objects and operations stand five levels down (CADFile, layers or parts, layer or part, objects or
    // machineops); an operation's Tag one more.
    auto project = [](const std::string& objectInside, const std::string& tagInside) {
        return "<CADFile><layers><layer name=\"L\"><objects><circle id=\"1\" c=\"0,0,0\" d=\"2\">" + objectInside +
               "</circle></objects></layer></layers><parts><part><machineops><profile><Name>P</Name><Tag>" +
               tagInside + "</Tag><primitive><prim>1</prim></primitive></profile></machineops></part></parts></CADFile>";
    };
    struct Case {
        const char* label;
        std::string bytes;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"the deepest object and operation allowed",
         project(test::nestedElements(maxXmlDepth - 5), test::nestedElements(maxXmlDepth - 6)), "(accepted)"},
        {"an object one level deeper", project(test::nestedElements(maxXmlDepth - 4), ""), tooDeep},
        {"an operation's Tag one level deeper", project("", test::nestedElements(maxXmlDepth - 5)), tooDeep},
        {"an object 100,000 levels deep", project(test::nestedElements(100'000), ""), tooDeep},
        {"an operation's Tag 100,000 levels deep", project("", test::nestedElements(100'000)), tooDeep},
        {"3,000,000 levels under the root", "<CADFile>" + test::nestedElements(3'000'000) + "</CADFile>", tooDeep},
    };
    for (const Case& c : cases) EXPECT_EQ(loadError(c.bytes), c.message) << c.label;
}

TEST(ProjectLoad, SizeLimitIsCheckedFirst) {
    const std::string head = "<CADFile><!--", tail = "--></CADFile>";
    std::string bytes = head + std::string(Project::maxBytes - head.size() - tail.size(), 'x') + tail;
    ASSERT_EQ(bytes.size(), 50'000'000u);
    {
        Project project(bytes);
        EXPECT_TRUE(project.shapes().empty());
    }
    bytes.insert(head.size(), "\xff");  // one byte more, and not even UTF-8
    EXPECT_EQ(loadError(std::move(bytes)), "Plik jest większy niż 50 MB.");
}

TEST(ProjectLoad, DeclaredEncodingDoesNotGarbleUtf8Text) {
    const std::string bytes =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><CADFile><parts><part><machineops>"
        "<profile><Name>Ząb</Name></profile></machineops></part></parts></CADFile>";
    Project project(bytes);
    EXPECT_EQ(project.operations()[0].name(), "Ząb");
    project.setChanged(true);
    Project reread(project.data());
    EXPECT_EQ(reread.operations()[0].name(), "Ząb");
}

TEST(ProjectLoad, ReferencesAndEntitiesThatXmlDefines) {
    Project project("<CADFile Name=\"a&amp;b&#233;\"><parts><part><machineops><profile><Name>&lt;x&gt;&#x41;</Name>"
                    "</profile></machineops></part></parts></CADFile>");
    EXPECT_EQ(attr(project.root(), "Name"), "a&bé");
    EXPECT_EQ(project.operations()[0].name(), "<x>A");
}

TEST(ProjectLoad, IsMillimeters) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true},
        {" units=\"\"", true},
        {" units=\" \t\"", true},
        {" units=\"Millimeters\"", true},
        {" units=\" Millimeters\t\"", true},
        {" units=\"Inches\"", false},
        {" units=\"millimeters\"", false},
    };
    for (const auto& [attribute, expected] : cases)
        EXPECT_EQ(Project("<CADFile" + attribute + "/>").isMillimeters(), expected) << attribute;
}

TEST(ProjectLoad, BlankProject) {
    Project project = Project::blank();
    EXPECT_FALSE(project.changed());
    EXPECT_FALSE(project.autosaveDirty);
    EXPECT_FALSE(project.url);
    EXPECT_EQ(project.sourceFormat, ProjectFormat::cambam);
    EXPECT_TRUE(project.isMillimeters());
    EXPECT_TRUE(project.shapes().empty());
    EXPECT_TRUE(project.operations().empty());
    EXPECT_EQ(childNames(project.root()),
              (std::vector<std::string>{"layers", "MachiningOptions", "parts", "ActiveLayer"}));
    auto layers = elements(child(project.root(), "layers"));
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(attr(layers[0], "name"), "Rysunek");
    EXPECT_EQ(attr(layers[0], "color"), "60,180,230");
    EXPECT_EQ(attr(project.root(), "Name"), "Nowy projekt");
    EXPECT_EQ(text(project.root(), "ActiveLayer"), "Rysunek");
    EXPECT_TRUE(project.data().starts_with("<?xml version=\"1.0\" encoding=\"utf-8\"?><CADFile Version=\"0.9.8.0\""));
    EXPECT_EQ(Project(project.data()).data(), project.data());
}

// A new project and its first layer are the user's: they are named in the interface language.
TEST(ProjectLoad, BlankProjectsLayerInTheInterfaceLanguage) {
    const std::string polish = Project::blank().data();
    const struct {
        const char* language;
        std::string layer, project;
    } cases[] = {{"en", "Drawing", "New project"}, {"de", "Zeichnung", "Neues Projekt"}, {"cs", "Výkres", "Nový projekt"}};
    for (const auto& [language, name, projectName] : cases) {
        const qv::test::LanguageScope scope(language);
        Project project = Project::blank();
        EXPECT_FALSE(project.changed());
        EXPECT_EQ(attr(project.root(), "Name"), projectName);
        
        EXPECT_EQ(attr(elements(child(project.root(), "layers")).at(0), "name"), name);
        EXPECT_EQ(text(project.root(), "ActiveLayer"), name);
        EXPECT_EQ(Project(project.data()).data(), project.data());
    }
    EXPECT_EQ(Project::blank().data(), polish);
}

TEST(ProjectLoad, ChangedFlagMarksAutosave) {
    Project project = Project::blank();
    project.setChanged(true);
    EXPECT_TRUE(project.changed());
    EXPECT_TRUE(project.autosaveDirty);
    project.setChanged(false);
    EXPECT_FALSE(project.changed());
    EXPECT_TRUE(project.autosaveDirty);  // only a save or the autosave writer clears it
}

TEST(ProjectLoad, ReloadFollowsTheTree) {
    Project project(kCrlfCamBam);
    xmlNode* objects = child(elements(child(project.root(), "layers"))[1], "objects");
    xmlNode* added = xmlNewChild(objects, nullptr, reinterpret_cast<const xmlChar*>("line"), nullptr);
    setAttr(added, "id", "9");
    project.reload();
    EXPECT_EQ(project.shapeIDs(), (std::vector<std::string>{"1", "2", "7", "9"}));
    EXPECT_EQ(project.shapes()[3].node(), added);
    // An id given twice finds its first object, whichever order the ids come in.
    for (const char* id : {"1", "9", "0"}) {
        xmlNode* twin = xmlNewChild(objects, nullptr, reinterpret_cast<const xmlChar*>("line"), nullptr);
        setAttr(twin, "id", id);
    }
    project.reload();
    ASSERT_EQ(project.shapes().size(), 7u);
    EXPECT_EQ(project.shape("1"), &project.shapes()[0]);
    EXPECT_EQ(project.shape("9"), &project.shapes()[3]);
    EXPECT_EQ(project.shape("0"), &project.shapes()[6]);
    EXPECT_EQ(project.shape("2"), &project.shapes()[1]);
    EXPECT_EQ(project.shape("3"), nullptr);
}

// Background work builds its own project from bytes and hands it back: trees built on several threads at
// once and freed on another one are written back byte for byte, and so is one built afterwards from the
// freed memory.
TEST(ProjectLoad, ProjectsBuiltOnWorkersAndFreedElsewhereWriteBackTheirBytes) {
    std::string bytes = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile units=\"Millimeters\">\n  <layers><layer name=\"A\"><objects>\n";
    for (int id = 1; id <= 3000; ++id)
        bytes += "    <pline id=\"" + std::to_string(id) + "\" Closed='true'><!-- " + std::string(id % 40, 'x') +
                 " --><pts><p b=\"0.5\">" + std::to_string(id) + ",0,0</p><p>1,2,0</p></pts></pline>\n";
    bytes += "  </objects></layer></layers>\n  <parts/>\n</CADFile>\n";
    std::vector<std::unique_ptr<Project>> built(4);
    std::vector<std::string> written(built.size());
    std::vector<std::thread> workers;
    for (size_t i = 0; i < built.size(); ++i)
        workers.emplace_back([&, i] {
            built[i] = std::make_unique<Project>(bytes);
            built[i]->setChanged(true);
            written[i] = built[i]->data();
        });
    for (std::thread& worker : workers) worker.join();
    for (size_t i = 0; i < built.size(); ++i) {
        EXPECT_EQ(written[i], bytes) << i;
        EXPECT_EQ(built[i]->shapes().size(), 3000u);
    }
    built.clear();
    Project again(bytes);
    again.setChanged(true);
    EXPECT_EQ(again.data(), bytes);
}

}  // namespace
}  // namespace qv
