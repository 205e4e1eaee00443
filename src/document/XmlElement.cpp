// An XML element that owns itself.
#include "document/XmlElement.h"

#include <string>

#include "platform/CAMError.h"

namespace qv {

XmlElement::XmlElement(const xmlNode* element) {
    QV_ASSERT(isElement(element));
    const std::uint64_t failed = failedXmlAllocations();
    doc_.reset(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
    xmlNode* copy = doc_ ? xmlDocCopyNode(const_cast<xmlNode*>(element), doc_.get(), 1) : nullptr;
    // A copy that lost a node it could not allocate is no copy.
    if (!copy || failedXmlAllocations() != failed) {
        if (copy) xmlFreeNode(copy);
        doc_.reset();
        throw CAMError(std::string(xmlNoMemoryMessage));
    }
    xmlDocSetRootElement(doc_.get(), copy);
}

XmlElement XmlElement::named(std::string_view name) {
    XmlElement out;
    out.doc_ = newXmlDocument(name);
    return out;
}

XmlElement::XmlElement(const XmlElement& other) : doc_(other.doc_ ? copyXml(other.doc_.get()) : nullptr) {}

XmlElement& XmlElement::operator=(const XmlElement& other) {
    if (this != &other) doc_ = other.doc_ ? copyXml(other.doc_.get()) : nullptr;
    return *this;
}

xmlNode* XmlElement::node() const { return doc_ ? xmlDocGetRootElement(doc_.get()) : nullptr; }

}  // namespace qv
