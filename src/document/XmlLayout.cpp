// Document layout: reading it from the source bytes and writing a tree back in it.
#include "document/XmlLayout.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/CAMError.h"
#include "platform/LargeBuffer.h"
#include "document/Xml.h"

namespace qv {

namespace {

constexpr size_t npos = std::string_view::npos;

// The address that marks a single-quoted attribute or namespace declaration.
char singleQuoteMark;
void* singleQuote() { return &singleQuoteMark; }

enum class PieceKind { text, startTag, emptyTag, endTag, comment, cdata, instruction };

struct Piece {
    PieceKind kind;
    size_t end;  // one past its last byte
};

// The piece of well-formed XML that begins at pos.
Piece pieceAt(std::string_view s, size_t pos) {
    auto through = [&](std::string_view closing, size_t from) {
        const size_t at = s.find(closing, from);
        QV_ASSERT(at != npos);
        return at + closing.size();
    };
    if (s[pos] != '<') {
        const size_t at = s.find('<', pos);
        return {PieceKind::text, at == npos ? s.size() : at};
    }
    const std::string_view rest = s.substr(pos);
    if (rest.starts_with("<!--")) return {PieceKind::comment, through("-->", pos + 4)};
    if (rest.starts_with("<![CDATA[")) return {PieceKind::cdata, through("]]>", pos + 9)};
    if (rest.starts_with("<?")) return {PieceKind::instruction, through("?>", pos + 2)};
    if (rest.starts_with("</")) return {PieceKind::endTag, through(">", pos + 2)};
    // A start tag; '>' may stand inside a quoted attribute value.
    for (size_t i = s.find_first_of("\"'>", pos + 1); i != npos; i = s.find_first_of("\"'>", i + 1)) {
        if (s[i] == '>') return {s[i - 1] == '/' ? PieceKind::emptyTag : PieceKind::startTag, i + 1};
        i = s.find(s[i], i + 1);
        QV_ASSERT(i != npos);
    }
    invariantFailed("start tag without its end", __FILE__, __LINE__);
}

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isBlank(std::string_view s) { return std::all_of(s.begin(), s.end(), isXmlSpace); }

bool isNamespaceDeclaration(std::string_view name) { return name == "xmlns" || name.starts_with("xmlns:"); }

// Whether ns is the namespace node libxml2 made of a declaration ("xmlns" or "xmlns:p"). Some declarations
// get none: the xml prefix bound to its own name and an empty name for a prefix are dropped, and a prefix
// that is no name is kept as an ordinary attribute under the whole name.
bool declares(std::string_view declaration, const xmlNs* ns) {
    if (!ns) return false;
    if (declaration == "xmlns") return ns->prefix == nullptr;
    return ns->prefix != nullptr && declaration.substr(6) == reinterpret_cast<const char*>(ns->prefix);
}

bool isUnprefixedNamed(const xmlAttr* property, std::string_view name) {
    return property && !property->ns && name == reinterpret_cast<const char*>(property->name);
}

struct TagAttribute {
    std::string_view name;
    char quote;
    std::string_view value;  // as written, between the quotes
};

// Calls visit for every attribute of a start tag (from '<' to '>') in order; returns the offset of the
// tag's closing "/>" or ">".
template <typename Visit>
size_t forEachAttribute(std::string_view tag, Visit&& visit) {
    size_t i = 1;
    while (!isXmlSpace(tag[i]) && tag[i] != '>' && tag[i] != '/') ++i;
    for (;;) {
        const size_t spaceStart = i;
        while (isXmlSpace(tag[i])) ++i;
        if (tag[i] == '>' || tag[i] == '/') return spaceStart;
        const size_t nameStart = i;
        while (tag[i] != '=' && !isXmlSpace(tag[i])) ++i;
        const std::string_view name = tag.substr(nameStart, i - nameStart);
        while (tag[i] != '=') ++i;
        ++i;
        while (isXmlSpace(tag[i])) ++i;
        const char quote = tag[i];
        const size_t close = tag.find(quote, i + 1);
        QV_ASSERT((quote == '"' || quote == '\'') && close != npos);
        visit(TagAttribute{name, quote, tag.substr(i + 1, close - i - 1)});
        i = close + 1;
    }
}

// The element after node in document order within top's subtree; null after the last.
xmlNode* nextElement(xmlNode* node, const xmlNode* top) {
    for (;;) {
        if (node->type == XML_ELEMENT_NODE && node->children) {
            node = node->children;
        } else {
            while (node != top && !node->next) node = node->parent;
            if (node == top) return nullptr;
            node = node->next;
        }
        if (node->type == XML_ELEMENT_NODE) return node;
    }
}

// An element's own mark: bit 0 set when it was written empty with an end tag ("<a></a>"), the other bits
// the number of ordinary attributes its start tag held before its namespace declarations (0 when the
// declarations came first, as libxml2 writes them).
uintptr_t elementMark(const xmlNode* element) { return reinterpret_cast<uintptr_t>(element->_private); }
void setElementMark(xmlNode* element, uintptr_t mark) { element->_private = reinterpret_cast<void*>(mark); }
constexpr uintptr_t writtenWithEndTag = 1;
size_t attributesBeforeNamespaces(const xmlNode* element) { return elementMark(element) >> 1; }

// Marks one element from its start tag in the source.
void markStartTag(std::string_view tag, xmlNode* element, bool& marked) {
    xmlNs* ns = element->nsDef;
    xmlAttr* property = element->properties;
    size_t propertiesBefore = 0;
    bool namespaceSeen = false;
    forEachAttribute(tag, [&](const TagAttribute& attribute) {
        const bool single = attribute.quote == '\'';
        const bool declaration = isNamespaceDeclaration(attribute.name);
        if (declaration && !declares(attribute.name, ns) && !isUnprefixedNamed(property, attribute.name))
            return;  // not in the tree, so never written back
        if (declaration && declares(attribute.name, ns)) {
            if (single) ns->_private = singleQuote();
            if (!namespaceSeen && propertiesBefore > 0)
                setElementMark(element, elementMark(element) | propertiesBefore << 1);
            namespaceSeen = true;
            ns = ns->next;
        } else {
            QV_ASSERT(property != nullptr);
            if (single) property->_private = singleQuote();
            if (!namespaceSeen) ++propertiesBefore;
            property = property->next;
        }
        marked = marked || single || element->_private;
    });
    QV_ASSERT(ns == nullptr && property == nullptr);
}

bool carriesMarks(const xmlNode* element) {
    if (element->_private) return true;
    for (const xmlNs* ns = element->nsDef; ns; ns = ns->next)
        if (ns->_private) return true;
    for (const xmlAttr* a = element->properties; a; a = a->next)
        if (a->_private) return true;
    return false;
}

// Appends text with every line feed written as CR LF.
void appendWithCrlf(std::string& out, std::string_view s) {
    size_t from = 0;
    for (size_t lf = s.find('\n'); lf != npos; lf = s.find('\n', lf + 1)) {
        out.append(s, from, lf - from);
        if (lf == 0 || s[lf - 1] != '\r') out += '\r';
        from = lf;
    }
    out.append(s, from);
}

// Appends one attribute as written by libxml2 (double quotes, '"' escaped), in single quotes when marked.
void appendAttribute(std::string& out, const TagAttribute& attribute, const void* mark) {
    out += ' ';
    out += attribute.name;
    out += '=';
    if (mark != singleQuote()) {
        out += '"';
        out += attribute.value;
        out += '"';
        return;
    }
    out += '\'';
    const std::string_view value = attribute.value;
    size_t from = 0;
    for (size_t at = value.find_first_of("&'"); at != npos; at = value.find_first_of("&'", at + 1)) {
        out.append(value, from, at - from);
        from = at;
        if (value[at] == '\'') {
            out += "&apos;";
            from = at + 1;
        } else if (value.substr(at).starts_with("&quot;")) {
            out += '"';
            from = at + 6;
        }
    }
    out.append(value, from);
    out += '\'';
}

// The attributes of one start tag and their nodes' marks, in libxml2's order; kept between tags.
struct TagScratch {
    std::vector<TagAttribute> items;
    std::vector<const void*> marks;
};

// Appends a start tag written by libxml2 (namespace declarations first, then the attributes in order)
// with the element's marks applied.
// `added` attributes at the tag's end are not the element's (a root written as another, see writeRootAs).
void appendMarkedTag(std::string& out, std::string_view tag, const xmlNode* element, TagScratch& scratch,
                     size_t added = 0) {
    std::vector<TagAttribute>& items = scratch.items;
    std::vector<const void*>& marks = scratch.marks;
    items.clear();
    marks.clear();
    const size_t closing = forEachAttribute(tag, [&](const TagAttribute& attribute) { items.push_back(attribute); });
    for (const xmlNs* ns = element->nsDef; ns; ns = ns->next) marks.push_back(ns->_private);
    const size_t namespaces = marks.size();
    for (const xmlAttr* a = element->properties; a; a = a->next) marks.push_back(a->_private);
    marks.resize(marks.size() + added, nullptr);
    QV_ASSERT(marks.size() == items.size());
    const size_t before = std::min(attributesBeforeNamespaces(element), items.size() - namespaces);

    out += tag.substr(0, tag.find_first_of(" />"));
    for (size_t i = namespaces; i < namespaces + before; ++i) appendAttribute(out, items[i], marks[i]);
    for (size_t i = 0; i < namespaces; ++i) appendAttribute(out, items[i], marks[i]);
    for (size_t i = namespaces + before; i < items.size(); ++i) appendAttribute(out, items[i], marks[i]);
    out += tag.substr(closing);
}

// Appends an empty-element tag written by libxml2 as a start tag and the end tag of that name.
void appendWithEndTag(std::string& out, std::string_view emptyTag, std::string_view name) {
    out += emptyTag.substr(0, emptyTag.size() - 2);
    out += "></";
    out += name;
    out += '>';
}

// The root's qualified name were its local name `name`.
std::string rootNamed(const xmlNode* root, std::string_view name) {
    std::string qualified;
    if (root->ns && root->ns->prefix) {
        qualified = reinterpret_cast<const char*>(root->ns->prefix);
        qualified += ':';
    }
    qualified += name;
    return qualified;
}

// Text that libxml2 writes unchanged as an attribute value, and that reads the same in single quotes.
bool isPlainValue(std::string_view value) {
    return std::none_of(value.begin(), value.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == '<' || c == '>' || c == '&' || c == '"' || c == '\'';
    });
}

// Rewrites the root's start tag at `at` in s, as libxml2 wrote it, and its end tag at the end of s into what
// libxml2 writes for the root renamed and given the attributes (namespace declarations first, then the
// attributes in order, a new one last); returns how many attributes it added.
size_t writeRootAs(std::string& s, size_t at, const xmlNode* root, const RootAs& as) {
    const Piece piece = pieceAt(s, at);
    QV_ASSERT(piece.kind == PieceKind::startTag || piece.kind == PieceKind::emptyTag);
    const std::string liveName = nodeName(root);
    const std::string name = rootNamed(root, as.name);
    std::string made = "<" + name;
    size_t added = 0;
    {
        const std::string_view tag(s.data() + at, piece.end - at);
        QV_ASSERT(tag.substr(1).starts_with(liveName));
        size_t copied = 1 + liveName.size();
        std::vector<bool> placed(as.attributes.size(), false);
        // The first attribute of the name takes the value, as findAttr finds it.
        const size_t closing = forEachAttribute(tag, [&](const TagAttribute& attribute) {
            for (size_t i = 0; i < as.attributes.size(); ++i) {
                if (placed[i] || attribute.name != as.attributes[i].first) continue;
                const size_t value = static_cast<size_t>(attribute.value.data() - tag.data());
                made.append(tag, copied, value - copied);
                made += as.attributes[i].second;
                copied = value + attribute.value.size();
                placed[i] = true;
                return;
            }
        });
        made.append(tag, copied, closing - copied);
        for (size_t i = 0; i < as.attributes.size(); ++i) {
            QV_ASSERT(isPlainValue(as.attributes[i].second));
            if (placed[i]) continue;
            made += ' ';
            made += as.attributes[i].first;
            made += "=\"";
            made += as.attributes[i].second;
            made += '"';
            ++added;
        }
        made.append(tag, closing);
    }
    s.replace(at, piece.end - at, made);
    if (piece.kind == PieceKind::startTag) {
        const std::string end = "</" + liveName + ">";
        QV_ASSERT(s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0);
        s.replace(s.size() - end.size(), end.size(), "</" + name + ">");
    }
    return added;
}

size_t topLevelCount(const xmlDoc* doc) {
    size_t count = 0;
    for (const xmlNode* n = doc->children; n; n = n->next) ++count;
    return count;
}

}  // namespace

XmlLayout readXmlLayout(std::string_view bytes, xmlDoc* doc) {
    XmlLayout layout;
    layout.topLevelNodes = topLevelCount(doc);
    xmlNode* root = xmlDocGetRootElement(doc);
    // Attributes are read only when one of them can carry a mark.
    const bool readAttributes = bytes.find('\'') != npos || bytes.find("xmlns") != npos;
    bool lineEndKnown = false;
    size_t depth = 0;
    size_t rootBegin = npos;
    size_t rootEnd = npos;
    xmlNode* element = nullptr;
    for (size_t pos = 0; pos < bytes.size();) {
        const Piece piece = pieceAt(bytes, pos);
        const std::string_view s = bytes.substr(pos, piece.end - pos);
        switch (piece.kind) {
        case PieceKind::text:
            if (!lineEndKnown && isBlank(s)) {
                if (const size_t lf = s.find('\n'); lf != npos) {
                    lineEndKnown = true;
                    layout.crlf = lf > 0 && s[lf - 1] == '\r';
                }
            }
            break;
        case PieceKind::startTag:
        case PieceKind::emptyTag:
            if (depth == 0) {
                QV_ASSERT(rootBegin == npos);
                rootBegin = pos;
                element = root;
            } else {
                element = nextElement(element, root);
                QV_ASSERT(element != nullptr);
            }
            if (readAttributes) markStartTag(s, element, layout.marked);
            if (piece.kind == PieceKind::startTag && element->children == nullptr) {
                setElementMark(element, elementMark(element) | writtenWithEndTag);
                layout.marked = true;
            }
            if (piece.kind == PieceKind::startTag) ++depth;
            else if (depth == 0) rootEnd = piece.end;
            break;
        case PieceKind::endTag:
            QV_ASSERT(depth > 0);
            if (--depth == 0) rootEnd = piece.end;
            break;
        default:
            break;
        }
        pos = piece.end;
    }
    QV_ASSERT(rootBegin != npos && rootEnd != npos);
    QV_ASSERT(nextElement(element, root) == nullptr);
    layout.sourceBytes = bytes.size();
    layout.prolog = bytes.substr(0, rootBegin);
    layout.epilog = bytes.substr(rootEnd);
    return layout;
}

namespace {

// serializeXml, with the root written as `as` when given.
std::string serializeAs(const xmlDoc* doc, const XmlLayout& layout, const RootAs* as) {
    QV_ASSERT(topLevelCount(doc) == layout.topLevelNodes);
    xmlNode* root = xmlDocGetRootElement(doc);
    // Room for a document about as large as the one read, so a large one is written without regrowing.
    const size_t expected = layout.sourceBytes + layout.sourceBytes / 8 + 4096;
    std::string out;
    if (!layout.crlf && !layout.marked) {
        reserveLarge(out, expected);
        out += layout.prolog;
        const size_t at = out.size();
        appendSerializedElementInParallel(out, root);
        if (as) writeRootAs(out, at, root, *as);
        out += layout.epilog;
        return out;
    }
    std::string body;
    reserveLarge(body, expected);
    appendSerializedElementInParallel(body, root);
    const size_t added = as ? writeRootAs(body, 0, root, *as) : 0;
    const std::string rootName = as ? rootNamed(root, as->name) : nodeName(root);

    reserveLarge(out, layout.prolog.size() + body.size() + body.size() / 16 + layout.epilog.size());
    out += layout.prolog;
    xmlNode* element = nullptr;
    TagScratch scratch;
    std::string tagText;
    for (size_t pos = 0; pos < body.size();) {
        const Piece piece = pieceAt(body, pos);
        const std::string_view s(body.data() + pos, piece.end - pos);
        switch (piece.kind) {
        case PieceKind::text:
            if (layout.crlf && isBlank(s)) appendWithCrlf(out, s);
            else out += s;
            break;
        case PieceKind::comment:
        case PieceKind::instruction:
            if (layout.crlf) appendWithCrlf(out, s);
            else out += s;
            break;
        case PieceKind::startTag:
        case PieceKind::emptyTag:
            element = element ? nextElement(element, root) : root;
            QV_ASSERT(element != nullptr);
            if (!layout.marked || !carriesMarks(element)) {
                out += s;
                break;
            }
            if (piece.kind == PieceKind::startTag || !(elementMark(element) & writtenWithEndTag)) {
                appendMarkedTag(out, s, element, scratch, element == root ? added : 0);
                break;
            }
            // An element that was read as "<a></a>" and is still empty.
            tagText.clear();
            appendMarkedTag(tagText, s, element, scratch, element == root ? added : 0);
            appendWithEndTag(out, tagText, element == root ? std::string_view(rootName) : nodeName(element));
            break;
        default:
            out += s;
            break;
        }
        pos = piece.end;
    }
    out += layout.epilog;
    return out;
}

}  // namespace

std::string serializeXml(const xmlDoc* doc, const XmlLayout& layout) { return serializeAs(doc, layout, nullptr); }

std::string serializeXml(const xmlDoc* doc, const XmlLayout& layout, const RootAs& root) {
    return serializeAs(doc, layout, &root);
}

}  // namespace qv
