// The XML helpers when the XML library cannot allocate: a clean refusal that changes nothing, never an
// assertion on a node that was not made nor a value lost in silence.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "document/XmlAllocationFailure.h"
#include "document/Xml.h"
#include "document/XmlElement.h"

namespace qv {
namespace {

using test::XmlAllocationFailure;

TEST(XmlMemory, EveryHelperRefusesWhenTheLibraryCannotAllocate) {
    const std::string noMemory(xmlNoMemoryMessage);
    XmlDocPtr doc = parseXml("<root a=\"1\">old<kept/></root>");
    xmlNode* root = xmlDocGetRootElement(doc.get());
    const std::string before = serializeXml(doc.get());
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"appendElement", [&] { appendElement(root, "new"); }},
        {"ensure", [&] { ensure(root, "new"); }},
        {"setAttr, a new attribute", [&] { setAttr(root, "b", "2"); }},
        {"setAttr, an attribute there", [&] { setAttr(root, "a", "2"); }},
        {"setText", [&] { setText(root, "new"); }},
        {"put", [&] { put(root, "kept", "value"); }},
        {"newElement", [&] { newElement(doc.get(), "loose"); }},
        {"newComment", [&] { newComment(doc.get(), "loose"); }},
        {"appendComment", [&] { appendComment(root, "note"); }},
        {"newXmlDocument", [&] { newXmlDocument("other"); }},
        {"copyXml", [&] { copyXml(doc.get()); }},
        {"XmlElement", [&] { XmlElement copy(root); }},
        {"stringValue", [&] { stringValue(root); }},
        {"serializeXml", [&] { serializeXml(doc.get()); }},
        {"parseXml", [&] { parseXml("<a><b c=\"d\"/></a>"); }},
    };
    for (const auto& [what, action] : cases) {
        SCOPED_TRACE(what);
        std::string message;
        {
            const XmlAllocationFailure failure(0);
            message = test::thrownMessage(action);
            EXPECT_TRUE(XmlAllocationFailure::failed());
        }
        EXPECT_EQ(message, noMemory);
        EXPECT_EQ(serializeXml(doc.get()), before);
    }
}

// Wherever in a helper the one allocation fails, the helper either refuses with the message and leaves
// the tree as it was, or does its whole work.
TEST(XmlMemory, AFailureAnywhereInAHelperIsAllOrNothing) {
    const std::vector<std::pair<const char*, std::function<void(xmlNode*)>>> edits = {
        {"setText", [](xmlNode* root) { setText(root, "new text"); }},
        {"put, a new child", [](xmlNode* root) { put(root, "p", "value", true); }},
        {"put, a child there", [](xmlNode* root) { put(root, "kept", "value", true); }},
        {"setAttr, a new attribute", [](xmlNode* root) { setAttr(root, "b", "new"); }},
        {"setAttr, an attribute there", [](xmlNode* root) { setAttr(root, "a", "changed"); }},
        {"appendElement", [](xmlNode* root) { appendElement(root, "child"); }},
        {"appendComment", [](xmlNode* root) { appendComment(root, "a note"); }},
        {"a document read", [](xmlNode* root) {
             XmlDocPtr read = parseXml("<x y=\"z\"><w>text</w><!-- c --></x>");
             setText(root, serializeXml(read.get(), false));
         }},
    };
    for (const auto& [what, edit] : edits) {
        XmlDocPtr done = parseXml("<root a=\"1\">old<kept/></root>");
        edit(xmlDocGetRootElement(done.get()));
        const std::string after = serializeXml(done.get());
        for (long n = 0;; ++n) {
            SCOPED_TRACE(std::string(what) + ", allocation " + std::to_string(n));
            XmlDocPtr doc = parseXml("<root a=\"1\">old<kept/></root>");
            const std::string before = serializeXml(doc.get());
            std::string message;
            bool failed = false;
            {
                const XmlAllocationFailure failure(n);
                message = test::thrownMessage([&] { edit(xmlDocGetRootElement(doc.get())); });
                failed = XmlAllocationFailure::failed();
            }
            const std::string now = serializeXml(doc.get());
            if (message.empty()) {
                EXPECT_EQ(now, after);
            } else {
                EXPECT_EQ(message, xmlNoMemoryMessage);
                EXPECT_EQ(now, before);
            }
            if (!failed) break;
        }
    }
}

}  // namespace
}  // namespace qv
