// The XML helpers when the XML library cannot allocate: a clean refusal that changes nothing, never an
// assertion on a node that was not made nor a value lost in silence.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "document/Project.h"
#include "document/XmlAllocationFailure.h"
#include "document/Xml.h"
#include "document/XmlElement.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace qv {
namespace {

using test::XmlAllocationFailure;

// libxml2 (2.9) drops, without freeing them, the nodes and attributes of a list it has copied so far when a
// later one cannot be allocated. Those blocks are the library's loss, not the program's, so the leak check
// looks away while such a copy fails; a copy refused at its first allocation is checked with it on.
class LibraryCopyLossIgnored {
public:
    explicit LibraryCopyLossIgnored(bool on) : on_(on) {
#if defined(__SANITIZE_ADDRESS__)
        if (on_) __lsan_disable();
#endif
    }
    ~LibraryCopyLossIgnored() {
#if defined(__SANITIZE_ADDRESS__)
        if (on_) __lsan_enable();
#endif
    }
    LibraryCopyLossIgnored(const LibraryCopyLossIgnored&) = delete;
    LibraryCopyLossIgnored& operator=(const LibraryCopyLossIgnored&) = delete;

private:
    bool on_;
};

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
        {"copyNode", [&] { copyNode(root, doc.get()); }},
        {"setContent", [&] { setContent(root->children, "new"); }},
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
        {"setContent", [](xmlNode* root) { setContent(root->children, "new text"); }},
        {"a copy appended", [](xmlNode* root) { xmlAddChild(root, copyNode(child(root, "kept"), root->doc).release()); }},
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
                message = test::thrownMessage([&, &edit = edit] { edit(xmlDocGetRootElement(doc.get())); });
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

// A copy of drawing objects that cannot be made whole, wherever the library's allocation fails, is
// refused and leaves the drawing as it was.
TEST(XmlMemory, ACopyOfObjectsIsAllOrNothing) {
    Project done = Project::blank();
    const std::set<std::string> ids = {done.addCircle(V(0, 0), 5), done.addRect(V(10, 0), 10, 5)};
    done.duplicate(ids, 30, 0);
    const std::string after = done.data();
    for (long n = 0;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        Project project = Project::blank();
        project.addCircle(V(0, 0), 5);
        project.addRect(V(10, 0), 10, 5);
        const std::string before = project.data();
        std::string message;
        bool failed = false;
        {
            const LibraryCopyLossIgnored ignored(n > 0);
            const XmlAllocationFailure failure(n);
            message = test::thrownMessage([&] { project.duplicate(ids, 30, 0); });
            failed = XmlAllocationFailure::failed();
        }
        if (message.empty()) {
            EXPECT_EQ(project.data(), after);
        } else {
            EXPECT_EQ(message, xmlNoMemoryMessage);
            EXPECT_EQ(project.data(), before);
        }
        if (!failed) break;
    }
}

}  // namespace
}  // namespace qv
