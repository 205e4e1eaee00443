// The shape clipboard text: copied object elements under a QuorvaneShapes root, and pasting it back.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/CAMError.h"
#include "document/EditLimits.h"
#include "document/FreshIDs.h"
#include "document/Matrix.h"
#include "document/ObjectBounds.h"
#include "document/Project.h"
#include "document/Utf8.h"
#include "document/Xml.h"
#include "document/XmlElement.h"

namespace qv {

namespace {

constexpr std::string_view kRoot = "QuorvaneShapes";
constexpr const char* kNoObjects = "Schowek nie zawiera obiektów Quorvane.";
constexpr const char* kBadMatrix = "Nieprawidłowa macierz w schowku.";
// Pasted objects stand under CADFile, layers, layer and objects instead of the clipboard's one root: three
// levels deeper, so the clipboard may nest three levels less than a document.
constexpr size_t kClipboardMaxDepth = maxXmlDepth - 3;

// Elements of the document's frame and machining tree: never drawing objects.
constexpr std::string_view kNotObjects[] = {
    "CADFile", "QuorvaneProject", "QuorvaneShapes", "layers", "layer", "objects", "parts", "part",
    "machineops", "MachiningOptions", "profile", "pocket", "drill", "engrave",
};

bool isObjectElement(const xmlNode* element) {
    for (std::string_view name : kNotObjects)
        if (isElement(element, name)) return false;
    return true;
}

}  // namespace

std::optional<std::string> Project::shapesXML(const std::set<std::string>& ids) const {
    std::string out;
    bool any = false;
    for (const Shape& shape : shapes_) {
        if (!ids.contains(shape.id())) continue;
        // Written from a self-owned copy, so that namespaces declared on the document's root (the
        // region's xsi:type) are declared on the element and the text stands on its own.
        out += serializeNode(XmlElement(shape.node()).node());
        any = true;
    }
    if (!any) return std::nullopt;
    return "<" + std::string(kRoot) + ">" + out + "</" + std::string(kRoot) + ">";
}

std::vector<std::string> Project::pasteShapes(std::string_view text, double dx, double dy) {
    if (text.size() > maxBytes) throw CAMError("Zawartość schowka jest większa niż 50 MB.");
    if (!isValidUtf8(text)) throw CAMError(kNoObjects);
    if (!belowLimit(dx) || !belowLimit(dy)) throw CAMError("Nieprawidłowe przesunięcie.");
    XmlDocPtr clipboard;
    try {
        clipboard = parseXml(text, /*readAsUtf8=*/true, kClipboardMaxDepth);
    } catch (const XmlTooDeepError&) {
        throw;
    } catch (const CAMError& error) {
        // A DTD or entity declaration and too deep a nesting keep their own refusals; any other parse
        // failure means no objects.
        if (error.message() == dtdRefusedMessage) throw;
        throw CAMError(kNoObjects);
    }
    xmlNode* top = xmlDocGetRootElement(clipboard.get());
    if (!isElement(top, kRoot)) throw CAMError(kNoObjects);

    // Every copy is built and checked before the first one enters the document.
    FreshIDs fresh(shapes_);
    std::vector<XmlNodePtr> copies;
    std::vector<std::string> ids;
    for (xmlNode* element : elements(top)) {
        if (!isObjectElement(element)) throw CAMError(kNoObjects);
        XmlNodePtr copy = copyNode(element, xml());
        std::string id = fresh.next();
        setAttr(copy.get(), "id", id);
        xmlNode* mat = ensure(copy.get(), "mat");
        const std::optional<std::string> stored = attr(mat, "m");
        auto m = stored ? parseMatrix(*stored) : std::optional<Matrix>(identity);
        if (!m) throw CAMError(kBadMatrix);
        (*m)[12] += dx;
        (*m)[13] += dy;
        for (size_t i : {12, 13, 14})
            if (!belowLimit((*m)[i])) throw CAMError(kBadMatrix);
        setAttr(mat, "m", matrixText(*m));
        // A copy lands within the drawing's bounds or not at all.
        if (!withinDrawingLimit(Shape(copy.get(), nullptr), identity))
            throw CAMError(std::string(coordinateTooLargeMessage));
        copies.push_back(std::move(copy));
        ids.push_back(std::move(id));
    }
    if (copies.empty()) throw CAMError(kNoObjects);

    xmlNode* objects = ensure(drawingLayer(), "objects");
    for (XmlNodePtr& copy : copies) xmlAddChild(objects, copy.release());
    setChanged(true);
    reload();
    return ids;
}

}  // namespace qv
