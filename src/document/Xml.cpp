// XML document helpers over libxml2.
#include "document/Xml.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlmemory.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "platform/CAMError.h"
#include "platform/PooledHeap.h"
#include "platform/RunControl.h"
#include "platform/ThreadBudget.h"

namespace qv {

void XmlDocFree::operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }

void XmlNodeFree::operator()(xmlNode* node) const { xmlFreeNode(node); }

namespace {

// Every block of the XML library comes from the pooled heap, set up before main: a loaded project is
// millions of small nodes, and a fresh process would otherwise meet each new 4 KiB page of them with a
// page fault. Blocks handed out before this ran still go back to the system allocator. Without the pooled
// heap the blocks come from the C library. Either way each allocation passes here, so that one that comes
// back empty is counted on its thread: libxml2 passes over some of them in silence (a comment it cannot
// copy is left out of a parsed tree), and the count tells a tree that lost a part.
char* duplicateWithMalloc(const char* text) { return ::strdup(text); }

std::atomic<void* (*)(size_t)> gAllocate{std::malloc};
std::atomic<void* (*)(void*, size_t)> gReallocate{std::realloc};
std::atomic<char* (*)(const char*)> gDuplicate{duplicateWithMalloc};
thread_local std::uint64_t tFailedAllocations = 0;

void* countedAllocate(size_t bytes) {
    void* block = gAllocate.load(std::memory_order_relaxed)(bytes);
    if (!block) ++tFailedAllocations;
    return block;
}
void* countedReallocate(void* block, size_t bytes) {
    void* moved = gReallocate.load(std::memory_order_relaxed)(block, bytes);
    if (!moved) ++tFailedAllocations;
    return moved;
}
char* countedDuplicate(const char* text) {
    char* copy = gDuplicate.load(std::memory_order_relaxed)(text);
    if (!copy) ++tFailedAllocations;
    return copy;
}

[[maybe_unused]] const bool xmlAllocatorInPlace = [] {
    if (pooled::available()) {
        gAllocate = pooled::allocate;
        gReallocate = pooled::reallocate;
        gDuplicate = pooled::duplicate;
        return xmlMemSetup(pooled::release, countedAllocate, countedReallocate, countedDuplicate) == 0;
    }
    return xmlMemSetup(std::free, countedAllocate, countedReallocate, countedDuplicate) == 0;
}();

// Whether an allocation of the XML library failed on this thread since the watch was made.
class AllocationWatch {
public:
    bool failed() const { return tFailedAllocations != start_; }

private:
    std::uint64_t start_ = tFailedAllocations;
};

[[noreturn]] void noMemory() { throw CAMError(std::string(xmlNoMemoryMessage)); }

// What libxml2 returned for an allocation; its null is the out-of-memory refusal.
template <class T>
T* allocated(T* made) {
    if (!made) noMemory();
    return made;
}

// The node libxml2 makes, refused when it, or any part of it, could not be allocated: the library makes a
// node even when it cannot copy its name or text, and leaves out of a copy what it cannot allocate.
template <class Make>
XmlNodePtr madeWhole(Make make) {
    const AllocationWatch watch;
    XmlNodePtr node(allocated(make()));
    if (watch.failed()) noMemory();
    return node;
}

// A text node holding the value.
XmlNodePtr newText(xmlDoc* doc, std::string_view value) {
    return madeWhole([&] {
        return xmlNewDocTextLen(doc, reinterpret_cast<const xmlChar*>(value.data()), static_cast<int>(value.size()));
    });
}

const xmlChar* xc(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
const char* cc(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

bool qualifiedNameIs(const xmlNs* ns, const xmlChar* local, std::string_view name) {
    std::string_view localName = cc(local);
    if (ns && ns->prefix) {
        std::string_view prefix = cc(ns->prefix);
        return name.size() == prefix.size() + 1 + localName.size() && name.substr(0, prefix.size()) == prefix &&
               name[prefix.size()] == ':' && name.substr(prefix.size() + 1) == localName;
    }
    return name == localName;
}

xmlAttr* findAttr(const xmlNode* element, std::string_view name) {
    if (!element || element->type != XML_ELEMENT_NODE) return nullptr;
    for (xmlAttr* a = element->properties; a; a = a->next)
        if (qualifiedNameIs(a->ns, a->name, name)) return a;
    return nullptr;
}

std::string takeString(xmlChar* s) {
    if (!s) return {};
    std::string out;
    try {
        out = cc(s);
    } catch (...) {
        xmlFree(s);
        throw;
    }
    xmlFree(s);
    return out;
}

}  // namespace

XmlAllocator exchangeXmlAllocator(const XmlAllocator& next) {
    return {gAllocate.exchange(next.allocate), gReallocate.exchange(next.reallocate), gDuplicate.exchange(next.duplicate)};
}

bool containsDtdMarker(std::string_view bytes) {
    // Scans from one "<!" to the next; projects are large, so no per-byte case folding.
    auto matchesAt = [&](size_t pos, std::string_view upper) {
        if (bytes.size() - pos < upper.size()) return false;
        for (size_t i = 0; i < upper.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(bytes[pos + i])) != upper[i]) return false;
        return true;
    };
    for (size_t pos = bytes.find("<!"); pos != std::string_view::npos; pos = bytes.find("<!", pos + 2))
        if (matchesAt(pos + 2, "DOCTYPE") || matchesAt(pos + 2, "ENTITY")) return true;
    return false;
}

namespace {

// Bytes in memory served to the parser's input callback.
struct MemoryReader {
    std::string_view rest;
};

int readFromMemory(void* context, char* buffer, int length) {
    auto* reader = static_cast<MemoryReader*>(context);
    const size_t count = std::min(reader->rest.size(), static_cast<size_t>(std::max(length, 0)));
    std::memcpy(buffer, reader->rest.data(), count);
    reader->rest.remove_prefix(count);
    return static_cast<int>(count);
}

// The first error the parser reports: later ones mostly follow from it ("premature end of data" after a
// mismatched tag), so the first names the place to look.
struct FirstXmlError {
    bool seen = false;
    int line = 0;
    int code = 0;
    std::string text;
};

// What one parse watches for, reached through the parser context's _private.
struct ParseWatch {
    FirstXmlError firstError;
    size_t maxDepth = maxXmlDepth;
    size_t depth = 0;          // elements open around the parser's position
    int tooDeepLine = 0;       // the line of the first element past maxDepth; 0 while none
};

// The parser's structured error handler; its user data is the parser context.
void keepFirstError(void* userData, xmlErrorPtr error) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(userData);
    auto* watch = ctxt ? static_cast<ParseWatch*>(ctxt->_private) : nullptr;
    FirstXmlError* first = watch ? &watch->firstError : nullptr;
    if (!first || first->seen || !error || error->level < XML_ERR_ERROR) return;
    first->seen = true;
    first->line = error->line;
    first->code = error->code;
    try {
        first->text = error->message ? error->message : "";
    } catch (...) {
        // Out of memory while copying the text: the line and the Polish description still tell the place.
    }
}

// The Polish description of the parser's error codes that a damaged or hand-edited file usually shows.
std::string_view polishXmlProblem(int code) {
    switch (code) {
        case XML_ERR_DOCUMENT_EMPTY: return "dokument jest pusty";
        case XML_ERR_DOCUMENT_END: return "po elemencie głównym jest dalsza treść";
        case XML_ERR_TAG_NAME_MISMATCH: return "znacznik zamykający nie pasuje do otwierającego";
        case XML_ERR_TAG_NOT_FINISHED: return "dokument urywa się przed zamknięciem elementu";
        case XML_ERR_GT_REQUIRED:
        case XML_ERR_LTSLASH_REQUIRED: return "niedomknięty znacznik";
        case XML_ERR_UNDECLARED_ENTITY:
        case XML_WAR_UNDECLARED_ENTITY: return "nieznana encja";
        case XML_ERR_ENTITYREF_SEMICOL_MISSING: return "odwołanie do encji bez średnika";
        case XML_ERR_LT_IN_ATTRIBUTE:
        case XML_ERR_ATTRIBUTE_NOT_STARTED:
        case XML_ERR_ATTRIBUTE_WITHOUT_VALUE: return "błędna wartość atrybutu";
        case XML_ERR_ATTRIBUTE_REDEFINED: return "powtórzony atrybut";
        case XML_ERR_INVALID_CHAR: return "niedozwolony znak";
        default: return "dokument nie jest poprawnym XML";
    }
}

// The tree builder's element callbacks, counting the depth. XML_PARSE_HUGE lifts libxml2's own depth limit
// (with the limits on text and names that a 50 MB project with large embedded data needs lifted), so the
// depth is bounded here: the element past the limit stops the parser before it enters the tree.
void startElementWithinDepth(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                             int namespaceCount, const xmlChar** namespaces, int attributeCount,
                             int defaultedCount, const xmlChar** attributes) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
    auto* watch = static_cast<ParseWatch*>(ctxt->_private);
    if (watch->depth >= watch->maxDepth) {
        if (watch->tooDeepLine == 0) watch->tooDeepLine = std::max(xmlSAX2GetLineNumber(context), 1);
        ctxt->wellFormed = 0;
        xmlStopParser(ctxt);
        return;
    }
    ++watch->depth;
    xmlSAX2StartElementNs(context, localName, prefix, uri, namespaceCount, namespaces, attributeCount,
                          defaultedCount, attributes);
}

void endElementWithinDepth(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri) {
    auto* watch = static_cast<ParseWatch*>(static_cast<xmlParserCtxtPtr>(context)->_private);
    if (watch->depth > 0) --watch->depth;
    xmlSAX2EndElementNs(context, localName, prefix, uri);
}

}  // namespace

XmlTooDeepError::XmlTooDeepError(int line, size_t maxDepth)
    : CAMError("Błąd XML w wierszu " + std::to_string(line) +
               ": elementy są zagnieżdżone zbyt głęboko (dopuszczalna głębokość: " + std::to_string(maxDepth) +
               ").") {}

std::string xmlErrorMessage(int line, int code, std::string_view parserText) {
    std::string text(parserText);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    std::string message = "Błąd XML w wierszu " + std::to_string(line) + ": " + std::string(polishXmlProblem(code));
    if (!text.empty()) message += " (komunikat parsera: " + text + ")";
    return message + ".";
}

void refuseBeforeParsing(std::string_view bytes) {
    if (containsDtdMarker(bytes)) throw CAMError(std::string(dtdRefusedMessage));
    // libxml2 ends a document at a NUL byte after its root and ignores the rest, so any NUL is refused here.
    if (const size_t nul = bytes.find('\0'); nul != std::string_view::npos) {
        const auto line = std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(nul), '\n') + 1;
        throw CAMError("Błąd XML w wierszu " + std::to_string(line) + ": niedozwolony znak NUL.");
    }
}

size_t elementDepth(const xmlNode* element) {
    if (!isElement(element)) return 0;
    // Iterative: a tree built by hand may be deeper than any stack would hold.
    size_t deepest = 1, depth = 1;
    const xmlNode* node = element;
    while (true) {
        const xmlNode* next = node->children;
        while (next && next->type != XML_ELEMENT_NODE) next = next->next;
        if (next) {
            node = next;
            deepest = std::max(deepest, ++depth);
            continue;
        }
        // Up until a later sibling element is found, never past the starting element.
        while (node != element) {
            const xmlNode* sibling = node->next;
            while (sibling && sibling->type != XML_ELEMENT_NODE) sibling = sibling->next;
            if (sibling) {
                node = sibling;
                break;
            }
            node = node->parent;
            --depth;
        }
        if (node == element) return deepest;
    }
}

XmlDocPtr parseXml(std::string_view bytes, bool readAsUtf8, size_t maxDepth) {
    refuseBeforeParsing(bytes);
    const AllocationWatch watchMemory;
    xmlParserCtxtPtr ctxt = allocated(xmlNewParserCtxt());
    // Size is checked by every caller before the bytes are read whole, so the huge-text limit is safe.
    // Short text is kept inside its node instead of a block of its own: the same tree, far fewer allocations.
    int options = XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOWARNING | XML_PARSE_NOERROR | XML_PARSE_COMPACT;
    // The bytes are handed over piece by piece as the parser asks for them, so libxml2 keeps a small window
    // instead of a copy of the whole document.
    // When the encoding is given, libxml2 sets it before any byte has arrived and so would not skip a
    // byte order mark; it is skipped here, as the parser does with bytes it already holds.
    MemoryReader reader{readAsUtf8 && bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes};
    ParseWatch watch;
    watch.maxDepth = maxDepth;
    ctxt->_private = &watch;
    ctxt->sax->serror = keepFirstError;
    ctxt->sax->startElementNs = startElementWithinDepth;
    ctxt->sax->endElementNs = endElementWithinDepth;
    xmlDoc* doc = xmlCtxtReadIO(ctxt, readFromMemory, nullptr, &reader, nullptr, readAsUtf8 ? "UTF-8" : nullptr,
                                options);
    const FirstXmlError& firstError = watch.firstError;
    std::string message;
    // A parser that could not allocate stops and may hand back the part of the tree it had built.
    const bool outOfMemory = watchMemory.failed() || ctxt->errNo == XML_ERR_NO_MEMORY ||
                             (firstError.seen && firstError.code == XML_ERR_NO_MEMORY);
    if (watch.tooDeepLine == 0 && (!doc || !ctxt->wellFormed || outOfMemory))
        message = outOfMemory ? std::string(xmlNoMemoryMessage)
                  : firstError.seen ? xmlErrorMessage(firstError.line, firstError.code, firstError.text)
                                    : "Błąd XML: dokument nie jest poprawnym XML.";
    xmlFreeParserCtxt(ctxt);
    XmlDocPtr owned(doc);
    if (watch.tooDeepLine != 0) throw XmlTooDeepError(watch.tooDeepLine, maxDepth);
    if (!message.empty()) throw CAMError(message);
    if (owned->intSubset || owned->extSubset) throw CAMError(std::string(dtdRefusedMessage));
    if (!xmlDocGetRootElement(owned.get())) throw CAMError("Błąd XML: brak elementu głównego.");
    return owned;
}

XmlDocPtr newXmlDocument(std::string_view rootName) {
    XmlDocPtr doc(allocated(xmlNewDoc(xc("1.0"))));
    xmlDocSetRootElement(doc.get(), newElement(doc.get(), rootName).release());
    return doc;
}

XmlNodePtr newElement(xmlDoc* doc, std::string_view name) {
    const std::string n(name);
    return madeWhole([&] { return xmlNewDocNode(doc, nullptr, xc(n.c_str()), nullptr); });
}

XmlDocPtr copyXml(const xmlDoc* doc) {
    const AllocationWatch watch;
    XmlDocPtr copy(xmlCopyDoc(const_cast<xmlDoc*>(doc), 1));
    // A copy that lost a node it could not allocate is no copy.
    if (!copy || watch.failed()) noMemory();
    return copy;
}

namespace {

// The output callback of a save context: appends to a std::string. An allocation failure cannot cross
// libxml2's frames; it is reported as a write error and remembered.
struct StringSink {
    std::string* out;
    bool failed = false;
};

int appendToSink(void* context, const char* bytes, int length) {
    auto* sink = static_cast<StringSink*>(context);
    try {
        sink->out->append(bytes, static_cast<size_t>(length));
        return length;
    } catch (...) {
        sink->failed = true;
        return -1;
    }
}

// Appends what libxml2 writes for a document or one node of it, UTF-8, nothing indented, straight into
// out (no intermediate buffer, so a large document is copied once).
void saveInto(std::string& out, xmlDoc* doc, xmlNode* node, int options) {
    const AllocationWatch watch;
    StringSink sink{&out};
    xmlSaveCtxtPtr save = allocated(xmlSaveToIO(appendToSink, nullptr, &sink, "UTF-8", options));
    if (node) xmlSaveTree(save, node);
    else xmlSaveDoc(save, doc);
    // libxml2 ends a save that cannot allocate with an error of its own, reported only here.
    const int written = xmlSaveClose(save);
    if (sink.failed) throw std::bad_alloc();
    if (written < 0 || watch.failed()) noMemory();
}

std::string saveToString(xmlDoc* doc, xmlNode* node, int options) {
    std::string out;
    saveInto(out, doc, node, options);
    return out;
}

}  // namespace

std::string serializeXml(const xmlDoc* doc, bool withDeclaration) {
    return saveToString(const_cast<xmlDoc*>(doc), nullptr, withDeclaration ? 0 : XML_SAVE_NO_DECL);
}

std::string serializeElement(const xmlNode* element) {
    QV_ASSERT(isElement(element));
    return saveToString(element->doc, const_cast<xmlNode*>(element), 0);
}

void appendSerializedElement(std::string& out, const xmlNode* element) {
    QV_ASSERT(isElement(element));
    saveInto(out, element->doc, const_cast<xmlNode*>(element), 0);
}

namespace {

// The largest subtree written on one thread, in nodes: below it, a handing over costs more than it saves.
constexpr size_t kPieceNodes = 16384;

// The nodes of the subtree, counted up to `limit` (then `limit`).
size_t nodesUpTo(const xmlNode* node, size_t limit) {
    size_t count = 0;
    for (const xmlNode* at = node; at && count < limit;) {
        ++count;
        if (at->type == XML_ELEMENT_NODE && at->children) {
            at = at->children;
            continue;
        }
        while (at && at != node && !at->next) at = at->parent;
        if (!at || at == node) break;
        at = at->next;
    }
    return count;
}

// Whether the element's own markup can be written apart from its children: libxml2 writes it the same from a
// copy without them (no namespace, no entity reference in an attribute).
bool splittable(const xmlNode* element) {
    if (element->type != XML_ELEMENT_NODE || element->ns || element->nsDef || !element->children) return false;
    for (const xmlAttr* a = element->properties; a; a = a->next) {
        if (a->ns) return false;
        for (const xmlNode* c = a->children; c; c = c->next)
            if (c->type != XML_TEXT_NODE) return false;
    }
    return true;
}

// A part of a serialisation: fixed text, or a run of sibling nodes [first, last] written by libxml2.
struct SavePiece {
    std::string text;
    const xmlNode* first = nullptr;
    const xmlNode* last = nullptr;
};

// The pieces that write the element as libxml2 does: whole when small, else its start tag, its children's
// pieces (small neighbours together) and its end tag.
void planPieces(const xmlNode* element, std::vector<SavePiece>& pieces) {
    if (!splittable(element) || nodesUpTo(element, kPieceNodes + 1) <= kPieceNodes) {
        pieces.push_back({{}, element, element});
        return;
    }
    // The start tag as libxml2 writes it for the element without its children: "<name attributes/>".
    const XmlNodePtr bare(xmlDocCopyNode(const_cast<xmlNode*>(element), element->doc, 2));
    if (!bare) noMemory();
    std::string tag = saveToString(element->doc, bare.get(), 0);
    QV_ASSERT(tag.size() >= 2 && tag.compare(tag.size() - 2, 2, "/>") == 0);
    tag.replace(tag.size() - 2, 2, ">");
    pieces.push_back({std::move(tag), nullptr, nullptr});
    size_t runNodes = 0;
    for (const xmlNode* child = element->children; child; child = child->next) {
        const size_t nodes = nodesUpTo(child, kPieceNodes + 1);
        if (nodes > kPieceNodes) {
            planPieces(child, pieces);
            runNodes = 0;
            continue;
        }
        SavePiece& run = pieces.back();
        if (run.first && run.last->next == child && runNodes + nodes <= kPieceNodes) {
            run.last = child;
            runNodes += nodes;
        } else {
            pieces.push_back({{}, child, child});
            runNodes = nodes;
        }
    }
    pieces.push_back({"</" + nodeName(element) + ">", nullptr, nullptr});
}

}  // namespace

void appendSerializedElementInParallel(std::string& out, const xmlNode* element) {
    QV_ASSERT(isElement(element));
    std::vector<SavePiece> pieces;
    planPieces(element, pieces);
    if (pieces.size() == 1) return appendSerializedElement(out, element);
    const ThreadLease leased = lease(RunControl{}, pieces.size());
    [[maybe_unused]] const int threads = static_cast<int>(leased.count());  // unused where OpenMP is off
    std::atomic<bool> failed{false};
    std::exception_ptr error;
#pragma omp parallel for schedule(dynamic) num_threads(threads) if (threads > 1)
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(pieces.size()); ++i) {
        SavePiece& piece = pieces[static_cast<size_t>(i)];
        if (!piece.first || failed) continue;
        try {
            const AllocationWatch watch;
            StringSink sink{&piece.text};
            xmlSaveCtxtPtr save = allocated(xmlSaveToIO(appendToSink, nullptr, &sink, "UTF-8", 0));
            for (const xmlNode* node = piece.first;; node = node->next) {
                xmlSaveTree(save, const_cast<xmlNode*>(node));
                if (node == piece.last) break;
            }
            const int written = xmlSaveClose(save);
            if (sink.failed) throw std::bad_alloc();
            if (written < 0 || watch.failed()) noMemory();
        } catch (...) {
            // Only the first piece to fail writes the error; it is read after the loop's end.
            if (!failed.exchange(true)) error = std::current_exception();
        }
    }
    if (error) std::rethrow_exception(error);
    size_t bytes = 0;
    for (const SavePiece& piece : pieces) bytes += piece.text.size();
    out.reserve(out.size() + bytes);
    for (const SavePiece& piece : pieces) out += piece.text;
}

namespace {

// No fewer bytes than the text takes escaped: markup characters become entities of up to six bytes, and
// bytes outside printable ASCII are given room for a character reference.
size_t escapedBytesAtMost(const xmlChar* text) {
    size_t bytes = 0;
    for (; text && *text; ++text) {
        const xmlChar c = *text;
        bytes += c == '&' || c == '<' || c == '>' || c == '"' ? 6 : (c < 0x20 || c >= 0x7F ? 10 : 1);
    }
    return bytes;
}

}  // namespace

size_t serializedBytesAtMost(const xmlNode* element) {
    constexpr size_t unknown = std::numeric_limits<size_t>::max();
    if (!isElement(element) || element->ns || element->nsDef) return unknown;
    const size_t name = std::strlen(cc(element->name));
    // <name attributes>children</name>, which is no shorter than <name attributes/>.
    size_t bytes = 2 * name + 5;
    for (const xmlAttr* a = element->properties; a; a = a->next) {
        if (a->ns) return unknown;
        bytes += std::strlen(cc(a->name)) + 4;
        for (const xmlNode* c = a->children; c; c = c->next) {
            if (c->type != XML_TEXT_NODE) return unknown;
            bytes += escapedBytesAtMost(c->content);
        }
    }
    for (const xmlNode* c = element->children; c; c = c->next) {
        size_t child = unknown;
        if (c->type == XML_TEXT_NODE) child = escapedBytesAtMost(c->content);
        else if (c->type == XML_ELEMENT_NODE) child = serializedBytesAtMost(c);
        if (child == unknown) return unknown;
        bytes += child;
    }
    return bytes;
}

std::string serializeNode(const xmlNode* node) {
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlNodeDump(buffer, node->doc, const_cast<xmlNode*>(node), 0, 0);
    std::string out(cc(xmlBufferContent(buffer)), static_cast<size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return out;
}

std::string nodeName(const xmlNode* node) {
    if (!node || !node->name) return {};
    if (node->type == XML_ELEMENT_NODE && node->ns && node->ns->prefix)
        return std::string(cc(node->ns->prefix)) + ":" + cc(node->name);
    return cc(node->name);
}

bool isElement(const xmlNode* node) { return node && node->type == XML_ELEMENT_NODE; }

bool isElement(const xmlNode* node, std::string_view name) {
    return isElement(node) && qualifiedNameIs(node->ns, node->name, name);
}

std::optional<std::string> attr(const xmlNode* element, std::string_view name) {
    xmlAttr* a = findAttr(element, name);
    if (!a) return std::nullopt;
    // The common value of one text node is read in place (no entity to expand, no libxml2 copy).
    if (const xmlNode* only = a->children; only && !only->next && only->type == XML_TEXT_NODE)
        return std::string(only->content ? cc(only->content) : "");
    if (!a->children) return std::string();
    return takeString(allocated(xmlNodeListGetString(a->doc, a->children, 1)));
}

namespace {

// The code point of the first character XML 1.0 does not allow; none when there is none.
std::optional<unsigned> firstForbidden(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') return byte;
        // U+FFFE and U+FFFF are EF BF BE and EF BF BF in UTF-8.
        if (byte == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(text[i + 2]) == 0xBE || static_cast<unsigned char>(text[i + 2]) == 0xBF))
            return static_cast<unsigned char>(text[i + 2]) == 0xBE ? 0xFFFEu : 0xFFFFu;
    }
    return std::nullopt;
}

}  // namespace

bool hasForbiddenXmlCharacter(std::string_view text) { return firstForbidden(text).has_value(); }

std::optional<std::string> forbiddenXmlCharacter(std::string_view text) {
    const std::optional<unsigned> code = firstForbidden(text);
    if (!code) return std::nullopt;
    char shown[8];
    std::snprintf(shown, sizeof shown, "%04X", *code);
    return "U+" + std::string(shown);
}

namespace {

void refuseForbiddenCharacters(std::string_view value) {
    if (hasForbiddenXmlCharacter(value)) throw CAMError(std::string(forbiddenCharacterMessage));
}

// Frees every child of the element and puts the text (none: nothing) in their place; allocates nothing.
void replaceChildren(xmlNode* element, XmlNodePtr text) {
    xmlNode* c = element->children;
    while (c) {
        xmlNode* next = c->next;
        xmlUnlinkNode(c);
        xmlFreeNode(c);
        c = next;
    }
    if (text) xmlAddChild(element, text.release());
}

}  // namespace

void setAttr(xmlNode* element, std::string_view name, std::string_view value) {
    QV_ASSERT(isElement(element));
    refuseForbiddenCharacters(value);
    // The value is made before the attribute changes: libxml2 would drop an old value before it finds it
    // cannot make the new one, and leave a new attribute without its value or its name.
    XmlNodePtr text;
    if (!value.empty()) text = newText(element->doc, value);
    xmlAttr* a = findAttr(element, name);
    if (a) {
        xmlFreeNodeList(a->children);
    } else {
        std::string n(name);
        const size_t colon = n.find(':');
        xmlNs* ns = nullptr;
        if (colon != std::string::npos) ns = xmlSearchNs(element->doc, element, xc(n.substr(0, colon).c_str()));
        a = allocated(ns ? xmlNewNsProp(element, ns, xc(n.substr(colon + 1).c_str()), nullptr)
                         : xmlNewProp(element, xc(n.c_str()), nullptr));
        if (!a->name) {
            xmlRemoveProp(a);
            noMemory();
        }
    }
    a->children = a->last = text.get();
    if (text) text.release()->parent = reinterpret_cast<xmlNode*>(a);
}

void removeAttr(xmlNode* element, std::string_view name) {
    if (xmlAttr* a = findAttr(element, name)) xmlRemoveProp(a);
}

xmlNode* child(const xmlNode* element, std::string_view name) {
    if (!element) return nullptr;
    for (xmlNode* c = element->children; c; c = c->next)
        if (isElement(c, name)) return c;
    return nullptr;
}

std::string text(const xmlNode* element, std::string_view name) {
    xmlNode* c = child(element, name);
    return c ? stringValue(c) : std::string();
}

XmlNodePtr newComment(xmlDoc* doc, std::string_view text) {
    const std::string t(text);
    return madeWhole([&] { return xmlNewDocComment(doc, xc(t.c_str())); });
}

XmlNodePtr copyNode(const xmlNode* node, xmlDoc* doc) {
    return madeWhole([&] { return xmlDocCopyNode(const_cast<xmlNode*>(node), doc, 1); });
}

xmlNode* appendComment(xmlNode* parent, std::string_view text) {
    return xmlAddChild(parent, newComment(parent->doc, text).release());
}

xmlNode* appendElement(xmlNode* element, std::string_view name) {
    QV_ASSERT(isElement(element));
    // Made detached first, so that an element that cannot be made whole never enters the tree.
    return xmlAddChild(element, newElement(element->doc, name).release());
}

xmlNode* ensure(xmlNode* element, std::string_view name) {
    if (xmlNode* c = child(element, name)) return c;
    return appendElement(element, name);
}

void put(xmlNode* element, std::string_view name, std::string_view value, bool explicitValue) {
    refuseForbiddenCharacters(value);
    // A child that is not there yet is filled before it enters the tree; one that is there takes its
    // state before its text, which then changes without allocating anything that could fail after it.
    XmlNodePtr made;
    xmlNode* c = child(element, name);
    if (!c) {
        made = newElement(element->doc, name);
        c = made.get();
    }
    XmlNodePtr text;
    if (!value.empty()) text = newText(element->doc, value);
    if (explicitValue) setAttr(c, "state", "Value");
    replaceChildren(c, std::move(text));
    if (made) xmlAddChild(element, made.release());
}

std::vector<xmlNode*> elements(const xmlNode* element) {
    std::vector<xmlNode*> out;
    if (!element) return out;
    for (xmlNode* c = element->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) out.push_back(c);
    return out;
}

size_t countElementsNamed(const xmlNode* node, std::string_view name) {
    size_t count = 0;
    for (xmlNode* c = node->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        if (isElement(c, name)) ++count;
        count += countElementsNamed(c, name);
    }
    return count;
}

std::string stringValue(const xmlNode* node) {
    if (!node) return {};
    xmlChar* content = xmlNodeGetContent(node);
    // An element or attribute always has a string value (empty when it holds no text), a text its content:
    // none means libxml2 could not allocate it.
    const bool expected = node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE ||
                          ((node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) && node->content);
    return takeString(expected ? allocated(content) : content);
}

std::string_view commentText(const xmlNode* node) {
    return node->content ? std::string_view(reinterpret_cast<const char*>(node->content)) : std::string_view();
}

std::vector<xmlNode*> commentChildren(const xmlNode* element, std::string_view prefix) {
    std::vector<xmlNode*> comments;
    for (xmlNode* node = element->children; node; node = node->next)
        if (node->type == XML_COMMENT_NODE && commentText(node).starts_with(prefix)) comments.push_back(node);
    return comments;
}

std::string directText(const xmlNode* element) {
    std::string out;
    if (!element) return out;
    for (xmlNode* c = element->children; c; c = c->next)
        if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content) out += cc(c->content);
    return out;
}

void setText(xmlNode* element, std::string_view value) {
    QV_ASSERT(isElement(element));
    refuseForbiddenCharacters(value);
    // The new text is made before the old children go, so that a text that cannot be made changes nothing.
    replaceChildren(element, value.empty() ? XmlNodePtr() : newText(element->doc, value));
}

void setContent(xmlNode* node, std::string_view text) {
    QV_ASSERT(node->type == XML_COMMENT_NODE || node->type == XML_TEXT_NODE);
    // The new text is made before the old one goes, so that a text that cannot be made changes nothing.
    const std::string copy(text);
    xmlChar* made = allocated(xmlStrndup(xc(copy.c_str()), static_cast<int>(copy.size())));
    xmlChar* old = node->content;
    const bool owned = old && old != reinterpret_cast<xmlChar*>(&node->properties) &&
                       !(node->doc && node->doc->dict && xmlDictOwns(node->doc->dict, old));
    node->content = made;
    node->properties = nullptr;
    if (owned) xmlFree(old);
}

}  // namespace qv
