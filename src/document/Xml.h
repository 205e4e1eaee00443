// XML document helpers over libxml2: safe parsing, serialisation and the element operations
// through which every subsystem reads and writes the project document.
#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/XmlTypes.h"
#include "platform/CAMError.h"

namespace qv {

// The deepest nesting of elements a document may have, the root counting as level 1. No project, style
// or tool library comes near it (a project's deepest parameters stand about ten levels down), and every
// document in memory stays within it: parseXml refuses deeper ones, and nothing grafts a subtree deeper
// than it came (a paste is parsed with a smaller limit). So the walks that recurse over the tree (ours
// and libxml2's copying) never go more than this many calls deep, which any thread's stack holds.
inline constexpr size_t maxXmlDepth = 256;

// Parses bytes with white space, CDATA and comments kept and the network off. Documents with a DTD or
// entity declaration are refused before and after parsing ("Dokumenty z DTD lub encjami zewnętrznymi nie
// są obsługiwane."); a malformed document throws CAMError with xmlErrorMessage of the parser's first
// error. With readAsUtf8 the bytes are decoded as UTF-8 whatever encoding the XML declaration names (for
// callers that have checked that the bytes are UTF-8, so that a stray declaration cannot garble the text).
// A document nested deeper than maxDepth levels throws XmlTooDeepError as soon as the parser opens the
// first element past it, so no deeper tree is ever built.
XmlDocPtr parseXml(std::string_view bytes, bool readAsUtf8 = false, size_t maxDepth = maxXmlDepth);

// What parseXml refuses before it parses: a DTD or entity marker (dtdRefusedMessage) and a NUL byte
// ("Błąd XML w wierszu 3: niedozwolony znak NUL."). Throws CAMError.
void refuseBeforeParsing(std::string_view bytes);

// The levels of elements from the element down to its deepest descendant, the element counting as 1; 0
// for a node that is no element. Iterative, so any depth is measured.
size_t elementDepth(const xmlNode* element);

// The refusal of a document nested too deep: "Błąd XML w wierszu 4: elementy są zagnieżdżone zbyt głęboko
// (dopuszczalna głębokość: 256)." with the line of the first element past the limit.
class XmlTooDeepError : public CAMError {
public:
    XmlTooDeepError(int line, size_t maxDepth);
};

// The message of a malformed document: the line, a Polish description of the parser's error code and the
// parser's own text, "Błąd XML w wierszu 3: znacznik zamykający nie pasuje do otwierającego (komunikat
// parsera: Opening and ending tag mismatch: a line 2 and b).". Without a parser text the parenthesis is left out.
std::string xmlErrorMessage(int line, int code, std::string_view parserText);

// The refusal of a document with a DTD or an entity declaration.
inline constexpr std::string_view dtdRefusedMessage = "Dokumenty z DTD lub encjami zewnętrznymi nie są obsługiwane.";

// True when the text holds "<!DOCTYPE" or "<!ENTITY" in any letter case, anywhere.
bool containsDtdMarker(std::string_view bytes);

// The refusal of every helper here when libxml2 cannot allocate a node, a text or a copy: the helpers
// throw it as CAMError rather than hand on a null node or lose the value.
inline constexpr std::string_view xmlNoMemoryMessage = "Brak pamięci na dokument XML.";

// The functions the XML library's blocks come from (the pooled heap where it is available, else the C
// library's heap). Every allocation of the library passes through wrappers that count, per thread, the
// ones that come back empty: libxml2 passes over some of those in silence, so a tree parsed, copied or
// written while the count grew is refused rather than trusted.
struct XmlAllocator {
    void* (*allocate)(std::size_t);
    void* (*reallocate)(void*, std::size_t);
    char* (*duplicate)(const char*);
};
// Puts the functions in place and returns those that were. Blocks are still freed where they came from, so
// the new functions hand every allocation they serve on to the old ones (a test makes one fail this way).
XmlAllocator exchangeXmlAllocator(const XmlAllocator& next);
// A new document holding a root element of that name.
XmlDocPtr newXmlDocument(std::string_view rootName);

// A new element of that name in the document, in no tree yet.
XmlNodePtr newElement(xmlDoc* doc, std::string_view name);

// A new comment holding the text in the document, in no tree yet.
XmlNodePtr newComment(xmlDoc* doc, std::string_view text);
// A new comment holding the text appended as the node's last child.
xmlNode* appendComment(xmlNode* parent, std::string_view text);
// The whole text of a comment or text node; when it cannot be allocated, refused with the node unchanged.
void setContent(xmlNode* node, std::string_view text);

// A deep copy of the node and its subtree made in the document, in no tree yet; refused whole when any
// part of it cannot be allocated.
XmlNodePtr copyNode(const xmlNode* node, xmlDoc* doc);

// Deep copy of a whole document.
XmlDocPtr copyXml(const xmlDoc* doc);

// Serialises without pretty printing, UTF-8; with or without the XML declaration.
std::string serializeXml(const xmlDoc* doc, bool withDeclaration = true);
// Serialises one element and its subtree exactly as it stands inside serializeXml's output.
std::string serializeElement(const xmlNode* element);
// The same text appended to out.
void appendSerializedElement(std::string& out, const xmlNode* element);
// The same text appended to out, a large subtree written on the threads the budget lends, in pieces of
// sibling nodes that are joined in order. Only while no thread changes the tree.
void appendSerializedElementInParallel(std::string& out, const xmlNode* element);
// No fewer bytes than serializeElement writes for the element; SIZE_MAX when the subtree holds a node
// other than elements without namespaces, attributes and text.
size_t serializedBytesAtMost(const xmlNode* element);
// Serialises one node and its subtree (no declaration).
std::string serializeNode(const xmlNode* node);

// The element's qualified name ("prefix:name" when it has a prefix).
std::string nodeName(const xmlNode* node);
bool isElement(const xmlNode* node);
bool isElement(const xmlNode* node, std::string_view name);

// The attribute's value; absent (not empty) when the element has no such attribute.
std::optional<std::string> attr(const xmlNode* element, std::string_view name);
// The refusal of text that the project file cannot hold.
inline constexpr std::string_view forbiddenCharacterMessage = "Tekst zawiera znak niedozwolony w pliku projektu.";

// True when the text holds a character XML 1.0 does not allow: a control character other than tab, line
// feed and carriage return, or U+FFFE / U+FFFF. Such text would be written raw and the file, an undo
// snapshot or an autosave made from it would no longer read.
bool hasForbiddenXmlCharacter(std::string_view text);
// The first such character of UTF-8 text, as a refusal names it ("U+0007"); none when the text holds none.
std::optional<std::string> forbiddenXmlCharacter(std::string_view text);

// Sets an existing attribute in place (keeping its position) or appends a new one. Throws CAMError
// forbiddenCharacterMessage, changing nothing, for a value hasForbiddenXmlCharacter refuses.
void setAttr(xmlNode* element, std::string_view name, std::string_view value);
// Removes the attribute when present.
void removeAttr(xmlNode* element, std::string_view name);

// The first child element with that name, or null.
xmlNode* child(const xmlNode* element, std::string_view name);
// The whole string value (all descendant text and CDATA) of the first child of that name; "" when none.
std::string text(const xmlNode* element, std::string_view name);
// The first child of that name, appended as a new empty last child when there is none.
xmlNode* ensure(xmlNode* element, std::string_view name);
// A new empty element child of that name appended as the last child.
xmlNode* appendElement(xmlNode* element, std::string_view name);
// ensure(name), then its whole content becomes the text; explicitly also sets state="Value". A value
// with a forbidden character is refused before anything changes (as by setText).
void put(xmlNode* element, std::string_view name, std::string_view value, bool explicitValue = false);
// The element children in document order.
std::vector<xmlNode*> elements(const xmlNode* element);
// The number of elements with that name below the node, at any depth (the node itself not counted).
size_t countElementsNamed(const xmlNode* node, std::string_view name);

// All descendant text of a node (its string value).
std::string stringValue(const xmlNode* node);
// The direct text and CDATA children of an element joined without separator.
std::string directText(const xmlNode* element);
// The text of a comment (or any node's own content); empty when it has none. Valid while the node lives.
std::string_view commentText(const xmlNode* node);
// The element's direct comment children whose text begins with the prefix, in document order.
std::vector<xmlNode*> commentChildren(const xmlNode* element, std::string_view prefix);
// Replaces all children of an element by one text node. Throws CAMError forbiddenCharacterMessage,
// changing nothing, for a value hasForbiddenXmlCharacter refuses.
void setText(xmlNode* element, std::string_view value);

}  // namespace qv
