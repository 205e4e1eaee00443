// CamBam style libraries: parsing, folder imports, snapshots and the parent chain of a style.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tools/CAMStyleEnvironment.h"
#include "platform/CAMError.h"
#include "document/Xml.h"
#include "TestSupport.h"

using namespace qv;
using namespace qv::test;
namespace fs = std::filesystem;

namespace {

// One message covers several refusals: a DTD or entity marker, broken UTF-8 and data above the
// size limit. A matching message therefore does not tell which of these checks refused the data.
const char* kE1 = "Nieprawidłowa biblioteka stylów: kodowanie UTF-8, bez DTD, maks. 10 MB.";

// The five styles: the default one, "cutout", "cutout+tabs" (parent "cutout") and a cycle.
const char* kSample = R"(<?xml version="1.0" encoding="utf-8"?>
<CAMStyleLibrary Version="0.9.8.0">
  <!-- comments between styles are ignored -->
  <CAMStyle Name="">
    <Style></Style>
    <CutFeedrate state="Value">800</CutFeedrate>
    <DepthIncrement state="Value">0.4</DepthIncrement>
    <ToolDiameter state="Auto">0</ToolDiameter>
    <HoldingTabs state="Value"><TabMethod>None</TabMethod><Width>3</Width></HoldingTabs>
  </CAMStyle>
  <CAMStyle Name="cutout"><Style/><DepthIncrement state="Value">1</DepthIncrement></CAMStyle>
  <CAMStyle Name="cutout+tabs"><Style> cutout
  </Style><DepthIncrement state="Default">7</DepthIncrement>
    <HoldingTabs state="Value"><TabMethod>Automatic</TabMethod><Width>3</Width></HoldingTabs></CAMStyle>
  <CAMStyle Name="cycle-a"><Style>cycle-b</Style></CAMStyle>
  <CAMStyle Name="cycle-b"><Style>cycle-a</Style></CAMStyle>
  <CAMStyle Name="odd"><Style>missing</Style><Feed state="Later">1</Feed></CAMStyle>
</CAMStyleLibrary>)";

// Wraps bare styles in the root element with no XML declaration and no Version attribute; the
// importer accepts a library without either.
std::string library(const std::string& styles) { return "<CAMStyleLibrary>" + styles + "</CAMStyleLibrary>"; }

}  // namespace

// Follows one import from text to lookup. The origin text of the environment changes from its
// initial wording to the one passed in, and each style stays a whole XML element that is found by
// its exact name.
TEST(CAMStyleEnvironment, ParsesStylesWhole) {
    CAMStyleEnvironment env;
    EXPECT_EQ(env.originDescription, "Nie zaimportowano środowiska CamBam.");
    env.importLibrary(kSample, "Standard-mm", "Synthetic tests");
    EXPECT_EQ(env.originDescription, "Synthetic tests");
    const CAMImportedStyleLibrary* lib = env.library("Standard-mm");
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->name, "Standard-mm");
    // A library parsed from a string has no source path, whereas a folder import records the file
    // it came from.
    EXPECT_FALSE(lib->sourceURL);
    // The six are the default style, "cutout", "cutout+tabs", "cycle-a", "cycle-b" and "odd". A
    // cycle or a missing parent does not stop the import, because parents are followed only when a
    // value is asked for.
    EXPECT_EQ(lib->styles.size(), 6u);
    EXPECT_EQ(text(lib->style(""), "CutFeedrate"), "800");
    // The nested element must survive with its children, since a parameter such as HoldingTabs is
    // a small tree and not a single text.
    EXPECT_EQ(text(child(lib->style("cutout+tabs"), "HoldingTabs"), "TabMethod"), "Automatic");

    // A second library of the same name replaces the first.
    env.importLibrary(library(R"(<CAMStyle Name=" padded "/>)"), "Standard-mm", "again");
    // The new library is not merged into the old one; a merge would leave seven styles here.
    EXPECT_EQ(env.library("Standard-mm")->styles.size(), 1u);
    // Style names keep their outer spaces and are compared exactly. The parent name inside a Style
    // element is different: it is trimmed before the lookup.
    EXPECT_TRUE(env.library("Standard-mm")->style(" padded "));
    EXPECT_FALSE(env.library("Standard-mm")->style("padded"));
}

// Each refused import must leave the environment as it was, so one environment with a good library
// in it goes through all the bad inputs and is checked at the end.
TEST(CAMStyleEnvironment, RefusesBadLibrariesAndKeepsWhatWasImported) {
    struct Case {
        std::string data;
        std::string message;
    };
    // The DTD check works on the raw text: it ignores letter case and refuses an entity marker
    // even inside an XML comment. In the UTF-8 row, C3 opens a two-byte character but 28 is no
    // continuation byte. The size row is one byte over the limit. The repeated name is the empty
    // one, so its message has two spaces in a row. A single unknown or unnamed entry refuses the
    // whole library, although a good style stands before it.
    const Case cases[] = {
        {"<!DOCTYPE x><CAMStyleLibrary/>", kE1},
        {"<!doctype x><CAMStyleLibrary/>", kE1},
        {library("<!-- <!ENTITY x> --><CAMStyle Name=\"a\"/>"), kE1},
        {library("<CAMStyle Name=\"\xC3\x28\"/>"), kE1},
        {std::string(CAMStyleEnvironment::maxLibraryBytes + 1, ' '), kE1},
        {library(R"(<CAMStyle Name=""/><CAMStyle Name=""/>)"), "Powtórzona nazwa stylu  w Bad."},
        {"<CAMStyleLibrary>\n  <!-- none -->\n</CAMStyleLibrary>", "Pusta biblioteka stylów: Bad."},
        {"<StyleLibrary><CAMStyle Name=\"a\"/></StyleLibrary>", "Plik Bad nie jest biblioteką CAMStyleLibrary."},
        {library(R"(<CAMStyle Name="a"/><Other Name="b"/>)"), "Nieznany lub niekompletny wpis w bibliotece Bad."},
        {library(R"(<CAMStyle Name="a"/><CAMStyle/>)"), "Nieznany lub niekompletny wpis w bibliotece Bad."},
        {library("<CAMStyle Name=\"a\">" + nestedElements(100'000) + "</CAMStyle>"),
         "Błąd XML w wierszu 1: elementy są zagnieżdżone zbyt głęboko (dopuszczalna głębokość: 256)."},
    };
    CAMStyleEnvironment env;
    env.importLibrary(kSample, "Standard-mm", "Synthetic tests");
    for (const Case& c : cases) {
        // The failure text shows only the first 80 characters, because one row holds more than
        // maxLibraryBytes spaces.
        EXPECT_EQ(thrownMessage([&] { env.importLibrary(c.data, "Bad", "Test"); }), c.message) << c.data.substr(0, 80);
    }
    // The root element is never closed. The rest of this message is left unchecked; only the "Błąd
    // XML" wording has to appear in it.
    EXPECT_NE(thrownMessage([&] { env.importLibrary("<CAMStyleLibrary>", "Bad", "Test"); }).find("Błąd XML"),
              std::string::npos);
    // "Bad" is absent after all the attempts, so a library is stored only once it has been
    // accepted as a whole.
    EXPECT_EQ(env.libraryNames(), std::vector<std::string>{"Standard-mm"});
    EXPECT_EQ(env.originDescription, "Synthetic tests");
}

// Covers how files are picked from a folder, how libraries get their names, and the all-or-nothing
// rule of a folder import.
TEST(CAMStyleEnvironment, ImportsAFolderOrItsStylesSubfolder) {
    fs::path root = freshFolder("styles-folder");
    // This file is a valid library, yet it must not be imported: when the folder has a "styles"
    // subfolder, that subfolder is read instead.
    writeAll(root / "ignored.xml", library(R"(<CAMStyle Name=""/>)"));
    fs::path styles = root / "styles";
    // One call makes both the "styles" folder needed by the writes below and a directory whose
    // name ends in ".xml", which must be skipped although its extension matches.
    fs::create_directories(styles / "sub.xml");
    writeAll(styles / "Standard-mm.xml", kSample);
    // Upper-case extensions count as well, and the library name is the file name without its
    // extension.
    writeAll(styles / "MDF-mm.CBSTYLES", library(R"(<CAMStyle Name=""/>)"));
    writeAll(styles / "Alu-in.XML", library(R"(<CAMStyle Name="x"/>)"));
    writeAll(styles / "notes.txt", "not a library");

    CAMStyleEnvironment env;
    auto names = env.importSystemFolder(root);
    // The names come back in sorted order, which differs from the order in which the files were
    // written.
    const std::vector<std::string> expected = {"Alu-in", "MDF-mm", "Standard-mm"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(env.libraryNames(), expected);
    // The origin names the folder that was really read, here the subfolder and not the root passed
    // in.
    EXPECT_EQ(env.originDescription, "Zaimportowany folder stylów: " + styles.string());
    const CAMImportedStyleLibrary* lib = env.library("MDF-mm");
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->originDescription, "Zaimportowany folder: " + styles.string());
    EXPECT_EQ(lib->sourceURL, styles / "MDF-mm.CBSTYLES");

    // A bad file, two files of one name, an empty folder or no folder: nothing changes.
    fs::path other = freshFolder("styles-other");
    writeAll(other / "a.xml", library(R"(<CAMStyle Name=""/>)"));
    // Both files would give a library called "a". A direct import would replace the first by the
    // second, but a folder import refuses, since neither file has precedence.
    writeAll(other / "a.cbstyles", library(R"(<CAMStyle Name=""/>)"));
    EXPECT_EQ(thrownMessage([&] { env.importSystemFolder(other); }), "Powtórzona biblioteka stylów: a.");
    // The clash has to go first, or the next import would stop at it again and never report the
    // empty library.
    fs::remove(other / "a.cbstyles");
    writeAll(other / "b.xml", "<CAMStyleLibrary/>");
    // The valid "a.xml" in the same folder is not imported either; one bad file refuses the whole
    // folder.
    EXPECT_EQ(thrownMessage([&] { env.importSystemFolder(other); }), "Pusta biblioteka stylów: b.");
    fs::path empty = freshFolder("styles-empty");
    writeAll(empty / "readme.txt", "");
    EXPECT_EQ(thrownMessage([&] { env.importSystemFolder(empty); }), "Folder nie zawiera bibliotek CAMStyleLibrary (.xml).");
    EXPECT_EQ(thrownMessage([&] { env.importSystemFolder(empty / "missing"); }),
              "Wskaż folder systemowy CamBam albo jego podfolder styles.");
    // A path to a file gets the same answer as a path that does not exist, even though the file
    // itself is a valid library.
    EXPECT_EQ(thrownMessage([&] { env.importSystemFolder(styles / "Standard-mm.xml"); }),
              "Wskaż folder systemowy CamBam albo jego podfolder styles.");
    // After five refused imports the three libraries and the origin of the first import are still
    // in place.
    EXPECT_EQ(env.libraryNames(), expected);
    EXPECT_EQ(env.originDescription, "Zaimportowany folder stylów: " + styles.string());

    // A successful import replaces every library.
    fs::remove(other / "b.xml");
    // Here the folder has no "styles" subfolder, so its own files are read. The three earlier
    // libraries disappear, whereas importLibrary leaves libraries of other names alone.
    EXPECT_EQ(env.importSystemFolder(other), std::vector<std::string>{"a"});
    EXPECT_EQ(env.libraryNames(), std::vector<std::string>{"a"});
}

TEST(CAMStyleEnvironment, SnapshotIsIndependent) {
    CAMStyleEnvironment env;
    env.importLibrary(kSample, "Standard-mm", "Synthetic tests");
    CAMStyleEnvironment snap = env.snapshot();
    EXPECT_EQ(snap.originDescription, "Synthetic tests");
    // Different node addresses show that the snapshot has its own XML tree and not a second
    // reference to the same one.
    EXPECT_NE(snap.library("Standard-mm")->style(""), env.library("Standard-mm")->style(""));

    // Lookups give read-only nodes, so the cast is needed to change the tree in place. If the
    // snapshot shared that tree, it would read 900 below instead of 800.
    setText(child(const_cast<xmlNode*>(env.library("Standard-mm")->style("")), "CutFeedrate"), "900");
    env.importLibrary(library(R"(<CAMStyle Name=""/>)"), "Other", "later");
    EXPECT_EQ(text(snap.library("Standard-mm")->style(""), "CutFeedrate"), "800");
    EXPECT_EQ(snap.libraryNames(), std::vector<std::string>{"Standard-mm"});
    // Independence holds in the other direction too: an import into the snapshot does not reach
    // the environment.
    snap.importLibrary(library(R"(<CAMStyle Name=""/>)"), "OnlyInSnapshot", "snap");
    EXPECT_FALSE(env.library("OnlyInSnapshot"));
}

// The search starts at the named style and climbs through the Style elements until one style gives
// the parameter. The trace gets one line for each step up and a last line for the style that
// supplied the value.
TEST(CAMStyleEnvironment, WalksTheParentChain) {
    CAMStyleEnvironment env;
    env.importLibrary(kSample, "Standard-mm", "Synthetic tests");
    const CAMImportedStyleLibrary& lib = *env.library("Standard-mm");

    // "cutout+tabs" says "Default" for DepthIncrement, so its parent (trimmed name) gives it.
    auto depth = CAMStyleEnvironment::inheritedElement("DepthIncrement", "cutout+tabs", lib);
    // The text 7 in "cutout+tabs" is passed over because its state is "Default"; the 1 comes from
    // "cutout".
    EXPECT_EQ(stringValue(depth.element), "1");
    EXPECT_EQ(depth.styleName, "cutout");
    const std::vector<std::string> trace = {"Styl „cutout+tabs” → „cutout”", "Wartość ze stylu „cutout”"};
    EXPECT_EQ(depth.trace, trace);

    // Neither "cutout+tabs" nor "cutout" has this parameter. An empty Style leads to the default
    // style, so the trace has two steps and the line for the value, three in all.
    auto feed = CAMStyleEnvironment::inheritedElement("CutFeedrate", "cutout+tabs", lib);
    EXPECT_EQ(feed.styleName, "");
    EXPECT_EQ(feed.trace.size(), 3u);
    EXPECT_EQ(feed.trace[1], "Styl „cutout” → „”");

    // An Auto ends the search like a value does. The element is returned with its state, and the
    // calculation is left to the caller.
    auto diameter = CAMStyleEnvironment::inheritedElement("ToolDiameter", "", lib);
    EXPECT_EQ(CAMStyleEnvironment::state(diameter.element), CAMStyleValueState::automatic);

    // Neither style of the cycle has the parameter, so the walk goes from "cycle-a" to "cycle-b"
    // and back. The message names the style that was met twice.
    EXPECT_EQ(thrownMessage([&] { CAMStyleEnvironment::inheritedElement("DepthIncrement", "cycle-a", lib); }),
              "Cykl dziedziczenia stylów w Standard-mm: cycle-a.");
    // The unknown state is refused in the style itself, before its missing parent is looked up.
    // The next check asks for a parameter that "odd" lacks and so does reach the parent.
    EXPECT_EQ(thrownMessage([&] { CAMStyleEnvironment::inheritedElement("Feed", "odd", lib); }),
              "Nieznany stan parametru: Later.");
    EXPECT_EQ(thrownMessage([&] { CAMStyleEnvironment::inheritedElement("DepthIncrement", "odd", lib); }),
              "Brak stylu nadrzędnego „missing” w Standard-mm.");
    // The default style ends the chain; its empty Style does not lead back to itself. A parameter
    // that it lacks is an error, and no value is made up for it.
    EXPECT_EQ(thrownMessage([&] { CAMStyleEnvironment::inheritedElement("StepOver", "cutout", lib); }),
              "Domyślny styl Standard-mm nie określa parametru StepOver. Nie założono wartości wewnętrznej CamBam.");
}

TEST(CAMStyleEnvironment, ComparesCachedAndResolvedValues) {
    auto doc = parseXml(R"(<op>
  <a state="Default">800.0</a><a>800</a><a> 1e3 </a><a>1000</a><a>0,5</a><a>0.5</a><a unit="mm">0.5</a>
  <HoldingTabs state="Default"><TabMethod>None</TabMethod><!-- c --><Width>3</Width></HoldingTabs>
  <HoldingTabs state="Value"> <TabMethod>None</TabMethod><Width>3.0</Width></HoldingTabs>
  <HoldingTabs><TabMethod>None</TabMethod><Width>3</Width><Extra/></HoldingTabs>
  <b>0.5</b>
</op>)");
    auto e = elements(xmlDocGetRootElement(doc.get()));
    // The checks below use indexes up to 10, so a wrong count has to stop the test here. Text and
    // comments between the elements are not counted.
    ASSERT_EQ(e.size(), 11u);
    EXPECT_TRUE(CAMStyleEnvironment::sameValue(e[0], e[1]));   // state ignored, numbers compared
    EXPECT_TRUE(CAMStyleEnvironment::sameValue(e[2], e[3]));   // trimmed, exponent form
    EXPECT_FALSE(CAMStyleEnvironment::sameValue(e[4], e[5]));  // a comma is text, not a number
    EXPECT_FALSE(CAMStyleEnvironment::sameValue(e[5], e[6]));  // other attributes count
    EXPECT_FALSE(CAMStyleEnvironment::sameValue(e[5], e[10])); // other name
    // Children are compared in the same way as the parent: 3 equals 3.0, while comments, blank
    // text and the state attribute do not matter.
    EXPECT_TRUE(CAMStyleEnvironment::sameValue(e[7], e[8]));
    EXPECT_FALSE(CAMStyleEnvironment::sameValue(e[7], e[9]));
    EXPECT_FALSE(CAMStyleEnvironment::sameValue(e[9], e[1]));

    auto blanks = parseXml("<Style>\n \t</Style>");
    const xmlNode* blank = xmlDocGetRootElement(blanks.get());
    // Null and blank nodes are skipped, and the first remaining text is returned trimmed; the
    // later 800 is not used.
    EXPECT_EQ(CAMStyleEnvironment::firstNonempty({nullptr, blank, e[2], e[1]}), std::optional<std::string>("1e3"));
    EXPECT_FALSE(CAMStyleEnvironment::firstNonempty({nullptr, blank}));
    // An element without a state attribute counts as an explicit value.
    EXPECT_EQ(CAMStyleEnvironment::state(e[9]), CAMStyleValueState::value);
    EXPECT_EQ(CAMStyleEnvironment::state(e[0]), CAMStyleValueState::inherited);
}

TEST(CAMStyleEnvironment, ResolutionNumbersAndExplicitCopies) {
    auto doc = parseXml(R"(<op><CutFeedrate state="Default"> 12.5
</CutFeedrate><Comma>12,5</Comma><Huge>1e999</Huge><ToolDiameter state="Auto">0</ToolDiameter></op>)");
    auto e = elements(xmlDocGetRootElement(doc.get()));
    // The state is passed separately because it is the outcome of a resolution and may differ from
    // the attribute: the first element says "Default" but is resolved as a value.
    auto resolution = [&](size_t i, CAMStyleValueState state) {
        return CAMStyleResolution{nodeName(e[i]), XmlElement(e[i]), state, CAMStyleSource::drawingCache(), {}};
    };
    CAMStyleResolution feed = resolution(0, CAMStyleValueState::value);
    EXPECT_EQ(feed.number(), 12.5);
    XmlElement frozen = feed.explicitCopy();
    // Only the state attribute changes. The spaces and the line break in the text stay, although
    // number() ignores them.
    EXPECT_EQ(serializeNode(frozen.node()), "<CutFeedrate state=\"Value\"> 12.5\n</CutFeedrate>");
    EXPECT_EQ(attr(feed.element.node(), "state"), "Default");

    EXPECT_EQ(thrownMessage([&] { resolution(1, CAMStyleValueState::value).number(); }),
              "Parametr Comma nie zawiera prawidłowej liczby: 12,5");
    // The text has the form of a number but exceeds the range of a double, so it is refused and
    // not turned into infinity.
    EXPECT_EQ(thrownMessage([&] { resolution(2, CAMStyleValueState::value).number(); }),
              "Parametr Huge nie zawiera prawidłowej liczby: 1e999");

    // The element holds a readable 0, but while its state is Auto that 0 is no result. Both
    // number() and explicitCopy() must refuse it, or a diameter of 0 would pass as a real one.
    CAMStyleResolution pending = resolution(3, CAMStyleValueState::automatic);
    pending.source = CAMStyleSource::automaticPending();
    EXPECT_TRUE(pending.requiresAutomaticCalculation());
    EXPECT_EQ(thrownMessage([&] { pending.number(); }),
              "Parametr ToolDiameter wymaga obliczenia Auto; cache nie jest wynikiem obliczenia.");
    EXPECT_EQ(thrownMessage([&] { pending.explicitCopy(); }), "Nie można zamrozić nierozwiązanego Auto: ToolDiameter.");

    EXPECT_EQ(CAMStyleSource::library("Standard-mm", "cutout"), CAMStyleSource::library("Standard-mm", "cutout"));
    // Two library sources are equal only if the style matches as well as the library; the empty
    // name of the default style is a style of its own.
    EXPECT_NE(CAMStyleSource::library("Standard-mm", "cutout"), CAMStyleSource::library("Standard-mm", ""));
    EXPECT_NE(CAMStyleSource::drawingCache(), CAMStyleSource::explicitOperation());
    EXPECT_EQ(camStyleValueState("Auto"), CAMStyleValueState::automatic);
    // State names are case-sensitive, and an unknown one gives an empty optional here; the chain
    // walk turns that case into an error.
    EXPECT_FALSE(camStyleValueState("auto"));
    EXPECT_EQ(rawValue(CAMStyleValueState::inherited), "Default");
}
