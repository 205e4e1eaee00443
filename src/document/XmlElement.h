// An XML element that owns itself: a deep copy kept in a private document, so that it outlives the
// document it came from and can be handed to another thread.
#pragma once

#include <string_view>

#include "document/Xml.h"

namespace qv {

// Copying the value copies the element deeply; nothing is shared between two values.
class XmlElement {
public:
    // A deep copy of the element: attributes, children and the namespaces they use.
    explicit XmlElement(const xmlNode* element);
    // A new element of that name without attributes or children.
    static XmlElement named(std::string_view name);

    XmlElement(const XmlElement& other);
    XmlElement& operator=(const XmlElement& other);
    XmlElement(XmlElement&& other) noexcept = default;
    XmlElement& operator=(XmlElement&& other) noexcept = default;

    // The element; never null except in a value that was moved from.
    xmlNode* node() const;

private:
    XmlElement() = default;
    XmlDocPtr doc_;
};

}  // namespace qv
