// The XML element helpers and the safe parser.
#include <gtest/gtest.h>

#include "platform/CAMError.h"
#include "document/Xml.h"
#include "document/XmlElement.h"
#include "TestSupport.h"

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace qv;

namespace {

// The pointer is borrowed from the document, so it is valid only while the XmlDocPtr lives.
xmlNode* root(const XmlDocPtr& doc) { return xmlDocGetRootElement(doc.get()); }

}  // namespace

TEST(Xml, AttributesKeepTheirPlaceAndAbsentIsNotEmpty) {
    auto doc = parseXml(R"(<op a="1" b="" c="3"/>)");
    xmlNode* op = root(doc);
    // attr returns an optional: an attribute that is there but empty gives "", and one that is not
    // there gives no value. Code that treats both alike would lose this difference.
    EXPECT_EQ(attr(op, "b"), "");
    EXPECT_FALSE(attr(op, "missing"));
    // Setting an existing attribute changes it where it stands, and a new one goes last, so the
    // order of a, b, c survives. The value is passed raw; the < becomes &lt; only when it is
    // serialised.
    setAttr(op, "a", "x<y");
    setAttr(op, "d", "4");
    EXPECT_EQ(serializeNode(op), R"(<op a="x&lt;y" b="" c="3" d="4"/>)");
}

TEST(Xml, NamespacedAttributesByQualifiedName) {
    auto doc = parseXml(R"(<e xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:type="Region"/>)");
    // The prefix is part of the name asked for, so the bare "type" finds nothing. The write must
    // find the same attribute again through its prefix.
    EXPECT_EQ(attr(root(doc), "xsi:type"), "Region");
    EXPECT_FALSE(attr(root(doc), "type"));
    setAttr(root(doc), "xsi:type", "Other");
    EXPECT_EQ(attr(root(doc), "xsi:type"), "Other");
}

TEST(Xml, ChildTextEnsureAndElements) {
    auto doc = parseXml("<op>\n  <!-- note -->\n  <Name>a<![CDATA[b]]><i>c</i></Name>\n  <Name>second</Name>\n</op>");
    xmlNode* op = root(doc);
    // The text is that of the first Name, gathered through CDATA and nested elements: "a", "b" and
    // "c" join to "abc". The second Name is not consulted.
    EXPECT_EQ(text(op, "Name"), "abc");
    EXPECT_EQ(text(op, "Missing"), "");
    // The comment and the white space between the tags are nodes as well, but elements counts just
    // the two Name elements.
    EXPECT_EQ(elements(op).size(), 2u);
    // ensure returns the first child of that name when there is one, and otherwise appends an
    // empty element after the existing ones.
    EXPECT_EQ(ensure(op, "Name"), child(op, "Name"));
    xmlNode* added = ensure(op, "Depth");
    EXPECT_EQ(elements(op).back(), added);
    EXPECT_TRUE(elements(child(op, "Depth")).empty());
}

TEST(Xml, PutReplacesContentAndMarksExplicitValues) {
    auto doc = parseXml("<op><Depth state=\"Default\">1<x/></Depth></op>");
    xmlNode* op = root(doc);
    put(op, "Feed", "300", true);
    // The second put must find the Feed made by the first and replace 300, not append to it or add
    // another Feed.
    put(op, "Feed", "a&b", true);
    // Without the last argument the state attribute is left alone, so Depth stays "Default".
    // Replacing the content also removes the nested x, not just the text "1".
    put(op, "Depth", "-2");
    EXPECT_EQ(serializeNode(op), R"(<op><Depth state="Default">-2</Depth><Feed state="Value">a&amp;b</Feed></op>)");
}

TEST(Xml, TextTheFileCannotHoldIsRefusedByEveryWriterWithNothingChanged) {
    struct Case {
        std::string text;
        bool allowed;
    };
    // XML 1.0 has no way to hold the refused characters, not even as references. The case with a
    // NUL passes its length, since a plain literal would end at the "a".
    const std::vector<Case> cases = {
        {"Profil\t1\r\nlinia", true},        // tab, carriage return and line feed are allowed
        {"Kieszeń ∅ 3 \x7f", true},           // letters beyond ASCII and DEL are allowed
        {"\xef\xbf\xbd", true},               // U+FFFD
        {std::string("a\0b", 3), false},
        {"a\x01b", false},
        {"\x1f", false},
        {"\x0b\x0c", false},                   // vertical tab, form feed
        {"x\xef\xbf\xbe", false},             // U+FFFE
        {"\xef\xbf\xbfy", false},             // U+FFFF
    };
    // Two of the writers add something that is not there yet, the attribute "other" and the child
    // Missing, so a refusal that came too late would leave an empty one behind.
    const std::vector<std::pair<std::string, std::function<void(xmlNode*, const std::string&)>>> writers = {
        {"setText", [](xmlNode* op, const std::string& t) { setText(child(op, "Name"), t); }},
        {"setAttr", [](xmlNode* op, const std::string& t) { setAttr(op, "note", t); }},
        {"setAttr new", [](xmlNode* op, const std::string& t) { setAttr(op, "other", t); }},
        {"put", [](xmlNode* op, const std::string& t) { put(op, "Missing", t, true); }},
    };
    for (const auto& [writer, write] : writers)
        for (const Case& c : cases) {
            SCOPED_TRACE(writer + ": " + c.text);
            // Each pair of writer and text gets a fresh document, so that nothing written by one
            // case can hide a change made by the next.
            auto doc = parseXml(R"(<op note="n"><Name>A</Name></op>)");
            const std::string before = serializeXml(doc.get());
            // The predicate and the writers must agree on every case, as a caller may ask first
            // and write afterwards.
            EXPECT_EQ(hasForbiddenXmlCharacter(c.text), !c.allowed);
            if (c.allowed) {
                write(root(doc), c.text);
                // What was written reads back from the serialised document.
                auto again = parseXml(serializeXml(doc.get()));
                // The second parse throws if the written text made the document malformed; the
                // inequality then shows that the write did change it.
                EXPECT_NE(serializeXml(again.get()), before);
            } else {
                try {
                    write(root(doc), c.text);
                    ADD_FAILURE() << "written";
                } catch (const CAMError& error) {
                    EXPECT_STREQ(error.what(), "Tekst zawiera znak niedozwolony w pliku projektu.");
                }
                // Comparing the whole document catches leftovers anywhere in it, such as an empty
                // Missing child created before its text was checked.
                EXPECT_EQ(serializeXml(doc.get()), before);
            }
        }
}

// A large subtree written in pieces on several threads is the same text as libxml2 writes it whole: split
// elements, runs of small siblings, escaped text and attributes, comments, CDATA, namespaced elements left
// whole, empty elements and white space between markup.
TEST(Xml, LargeSubtreeWrittenInPiecesIsTheSameText) {
    std::string body;
    for (int layer = 0; layer < 3; ++layer) {
        body += "<layer name=\"L" + std::to_string(layer) + " &amp; &quot;ż&quot;\" color=\"1,2,3\">\n  <objects>";
        // 27,000 plines over three layers come to more than two million bytes. The rarer markup is
        // mixed in at intervals, so it falls between long runs of small siblings.
        for (int i = 0; i < 9000; ++i) {
            body += "<pline id=\"" + std::to_string(i) + "\" t=\"a&lt;b\"><pts><p>" + std::to_string(i) +
                    ",0.5,0</p><p>x&gt;y &amp; ó</p></pts></pline>";
            if (i % 1000 == 0) body += "<!-- uwaga " + std::to_string(i) + " --><![CDATA[<surowe> & ]]>\r\n\t<empty/>";
            if (i % 4000 == 0) body += "<n:e xmlns:n=\"urn:x\" n:a=\"1\"><n:c>t</n:c></n:e>";
        }
        body += "</objects>\n</layer>";
    }
    auto doc = parseXml("<CADFile Version=\"1\"><layers>" + body + "</layers><parts/></CADFile>");
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    // Both functions append, so the text already in the string must stay in front of the element,
    // also when the pieces are joined.
    std::string whole = "prefix", pieces = "prefix";
    appendSerializedElement(whole, root);
    appendSerializedElementInParallel(pieces, root);
    // This stops the test if the document ever shrinks to a size at which the comparison would say
    // little about splitting.
    ASSERT_GT(whole.size(), 1'000'000u);
    // A plain truth check keeps a mismatch from printing two strings of megabytes each.
    EXPECT_TRUE(pieces == whole);
    // A small element is written whole.
    auto small = parseXml("<a b=\"&amp;\"><c>d</c></a>");
    std::string one;
    appendSerializedElementInParallel(one, xmlDocGetRootElement(small.get()));
    EXPECT_EQ(one, "<a b=\"&amp;\"><c>d</c></a>");
}

TEST(Xml, WhitespaceAndCommentsSurviveSerialisation) {
    const char* bytes = "<CADFile>\n\t<layers> <!-- keep --> </layers>\n</CADFile>";
    auto doc = parseXml(bytes);
    // With false the output has no XML declaration; what libxml2 adds to the source is the final
    // line feed.
    EXPECT_EQ(serializeXml(doc.get(), false), std::string(bytes) + "\n");
    auto copy = copyXml(doc.get());
    EXPECT_EQ(serializeXml(copy.get(), false), serializeXml(doc.get(), false));
}

TEST(Xml, SerialisedSizeIsBoundedFromAbove) {
    // Parsed elements (escapes, non-ASCII, empty and nested ones) and built ones: the bound is never below
    // what is written; a comment or a namespace has no bound.
    const char* bounded[] = {
        "<pline id=\"12\" Closed=\"true\"><mat m=\"Identity\"/><pts><p>0,0,0</p><p b=\"0.5\">1.25,-3e-05,0</p></pts></pline>",
        "<layer name=\"A&amp;&lt;&quot;&gt;x\" color=\"1,2,3\"><objects/></layer>",
        "<t a=\"tab&#9;line&#10;cr&#13;\">&lt;&amp;&gt; \"ą切\" &#13;</t>",
        "<e></e>",
    };
    for (const char* text : bounded) {
        SCOPED_TRACE(text);
        auto doc = parseXml(text);
        EXPECT_GE(serializedBytesAtMost(root(doc)), serializeElement(root(doc)).size());
    }
    auto built = parseXml("<a/>");
    xmlNode* b = appendElement(root(built), "b");
    // The tree holds the raw characters, so the bound must allow for escaping: these three become
    // &quot;&amp;&quot;, 17 bytes.
    setAttr(b, "v", "\"&\"");
    setText(appendElement(b, "c"), "1 < 2 & 3 > 2");
    EXPECT_GE(serializedBytesAtMost(root(built)), serializeElement(root(built)).size());
    for (const char* unbounded : {"<a><!-- note --></a>", "<a xmlns:q=\"urn:q\"><q:b/></a>"}) {
        auto doc = parseXml(unbounded);
        // The largest size_t stands for "no bound", which still holds as an upper limit when it is
        // compared with a size.
        EXPECT_EQ(serializedBytesAtMost(root(doc)), std::numeric_limits<size_t>::max()) << unbounded;
    }
}

TEST(Xml, RefusesDtdEntitiesAndMalformedInput) {
    const std::string dtd = "Dokumenty z DTD lub encjami zewnętrznymi nie są obsługiwane.";
    // The last two inputs are well-formed XML, but the markers are refused in any letter case,
    // even inside a comment or CDATA.
    for (const char* bad : {"<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a>&x;</a>",
                            "<a><!-- <!doctype in a comment --></a>", "<a><![CDATA[<!EnTiTy]]></a>"}) {
        try {
            parseXml(bad);
            ADD_FAILURE() << bad;
        } catch (const CAMError& e) {
            EXPECT_EQ(e.message(), dtd);
        }
    }
    EXPECT_THROW(parseXml("<a><b></a>"), CAMError);
    EXPECT_THROW(parseXml(""), CAMError);
    // Without a DTD just the five predefined entities exist, so any other name is an error.
    EXPECT_THROW(parseXml("<a>&undefined;</a>"), CAMError);
}

TEST(Xml, NestingPastTheLimitIsRefusedAtTheFirstElementPastIt) {
    auto tooDeep = [](int line, size_t limit) {
        return "Błąd XML w wierszu " + std::to_string(line) +
               ": elementy są zagnieżdżone zbyt głęboko (dopuszczalna głębokość: " + std::to_string(limit) + ").";
    };
    struct Case {
        const char* label;
        std::string bytes;
        size_t limit;
        std::string message;  // empty when the document is read
    };
    // The root counts as level 1, so maxXmlDepth - 1 elements inside it just fit. With a limit of
    // 2, b inside a is level 3 and refused, while a and b side by side are both level 2. In the
    // malformed case the nesting is reported, because it comes before the wrong closing tag.
    const std::vector<Case> cases = {
        {"root and the deepest level allowed", "<r>" + test::nestedElements(maxXmlDepth - 1) + "</r>", maxXmlDepth, ""},
        {"one level more", "<r>\n" + test::nestedElements(maxXmlDepth) + "</r>", maxXmlDepth, tooDeep(2, maxXmlDepth)},
        {"three million levels", "<r>" + test::nestedElements(3'000'000) + "</r>", maxXmlDepth, tooDeep(1, maxXmlDepth)},
        {"too deep, then malformed", "<r>" + test::nestedElements(300) + "</x>", maxXmlDepth, tooDeep(1, maxXmlDepth)},
        {"a smaller limit", "<r><a><b/></a></r>", 2, tooDeep(1, 2)},
        {"at a smaller limit", "<r><a/><b/></r>", 2, ""},
    };
    for (const Case& c : cases) {
        std::string message;
        try {
            const XmlDocPtr doc = parseXml(c.bytes, false, c.limit);
            EXPECT_NE(doc, nullptr);
        } catch (const XmlTooDeepError& e) {
            // Only the nesting error is caught; any other exception leaves the test body and fails
            // the test.
            message = e.message();
        }
        EXPECT_EQ(message, c.message) << c.label;
    }
    // An earlier fault of the text is reported as it is, not as nesting.
    EXPECT_EQ(test::thrownMessage([] { parseXml("<r></x>" + test::nestedElements(300)); })
                  .rfind("Błąd XML w wierszu 1: znacznik zamykający nie pasuje", 0),
              0u);
}

TEST(XmlElement, OwnsADeepCopyThatOutlivesItsSource) {
    // The optional lets the copy be made inside the block and outlive the document, which is freed
    // at the closing brace.
    std::optional<XmlElement> kept;
    {
        auto doc = parseXml(R"(<r xmlns:x="urn:x"><HoldingTabs state="Value" x:k="1"><Width>3</Width></HoldingTabs></r>)");
        kept.emplace(child(root(doc), "HoldingTabs"));
        // Changing the source after the copy shows that the children were copied too: the copy
        // still reads 3, not 9.
        setText(child(child(root(doc), "HoldingTabs"), "Width"), "9");
    }
    EXPECT_EQ(text(kept->node(), "Width"), "3");
    // The prefix x is declared on r, which is not copied, so the copy must carry the namespace
    // itself for x:k to be found.
    EXPECT_EQ(attr(kept->node(), "x:k"), "1");

    // Copying an XmlElement duplicates its node, so each object owns its own and a change to one
    // does not reach the other.
    XmlElement copy = *kept;
    setAttr(copy.node(), "state", "Default");
    EXPECT_EQ(attr(kept->node(), "state"), "Value");
    EXPECT_NE(copy.node(), kept->node());

    XmlElement fresh = XmlElement::named("DepthIncrement");
    EXPECT_EQ(serializeNode(fresh.node()), "<DepthIncrement/>");
}
