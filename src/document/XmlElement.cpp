// An XML element that owns itself.
#include "document/XmlElement.h"

#include <string>
#include <utility>

#include "platform/CAMError.h"

namespace qv {

XmlElement::XmlElement(const xmlNode* element) {
    QV_ASSERT(isElement(element));
    XmlDocPtr doc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
    if (!doc) throw CAMError(std::string(xmlNoMemoryMessage));
    // The copy is made in the new document, and release() hands it over so that the document alone
    // frees it.
    xmlDocSetRootElement(doc.get(), copyNode(element, doc.get()).release());
    doc_ = std::move(doc);
}

XmlElement XmlElement::named(std::string_view name) {
    XmlElement out;
    out.doc_ = newXmlDocument(name);
    return out;
}

// A moved-from source has no document, so its copy is empty too.
XmlElement::XmlElement(const XmlElement& other) : doc_(other.doc_ ? copyXml(other.doc_.get()) : nullptr) {}

XmlElement& XmlElement::operator=(const XmlElement& other) {
    // The copy is complete before the old document is replaced, so if copyXml throws, this value
    // keeps its element.
    if (this != &other) doc_ = other.doc_ ? copyXml(other.doc_.get()) : nullptr;
    return *this;
}

xmlNode* XmlElement::node() const { return doc_ ? xmlDocGetRootElement(doc_.get()) : nullptr; }

}  // namespace qv
