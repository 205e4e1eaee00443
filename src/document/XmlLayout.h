// How a parsed document was laid out in its bytes, so that an edited tree is written back with the
// source's declaration, line ends, attribute quotes and namespace-declaration places.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/XmlTypes.h"

namespace qv {

struct XmlLayout {
    // The bytes before the root's start tag (byte order mark, declaration, top-level comments and their
    // white space) and after the root's end, exactly as read; empty when there were none.
    std::string prolog;
    std::string epilog;
    // Line breaks are CR LF: decided by the first run of white space between markup that holds a line
    // break; LF when there is none.
    bool crlf = false;
    // Some element of the tree carries a mark of how it was written (single quotes, namespace
    // declarations after ordinary attributes, or empty with an end tag).
    bool marked = false;
    // Nodes at the document's top level (the root and the comments and instructions around it); the
    // prolog and epilog stand for all but the root, so nothing may add or remove one.
    size_t topLevelNodes = 0;
    // The size of the bytes read: the expected size of the document written back.
    size_t sourceBytes = 0;
};

// Reads the layout of bytes that parsed without error into doc, and marks doc's nodes with what the
// serialiser would otherwise lose: a single-quoted attribute or namespace declaration, the number of
// ordinary attributes written before an element's namespace declarations, and an empty element written
// as "<a></a>". Marks live in the nodes' _private field, so they follow a node through moves and are
// absent from copies and new nodes.
XmlLayout readXmlLayout(std::string_view bytes, xmlDoc* doc);

// The document in that layout: the prolog, the root as libxml2 writes it (UTF-8, nothing indented)
// with the marks applied (an element marked empty with an end tag keeps that form while it is empty)
// and, for a CR LF layout, CR LF in every line break of white space between markup, comments and
// processing instructions (text content and CDATA keep the parser's LF), then the epilog. A large tree is
// written on several threads (appendSerializedElementInParallel), so no thread may change it meanwhile.
std::string serializeXml(const xmlDoc* doc, const XmlLayout& layout);

// The root written under another name and with attributes set as setAttr would set them (an attribute of
// that name keeps its place, quotes and node marks and takes the value; another comes after the rest), the
// tree itself only read. The values are plain text: no markup character, quote or white space but the
// space, so they read the same in either quotes.
struct RootAs {
    std::string_view name;  // the local name; the root's prefix, if any, stays
    std::vector<std::pair<std::string_view, std::string>> attributes;
};
// serializeXml as if the root were renamed and given the attributes, bytes for bytes; only reads the tree,
// so it may run on another thread while the tree's own thread goes on reading it.
std::string serializeXml(const xmlDoc* doc, const XmlLayout& layout, const RootAs& root);

}  // namespace qv
