// Helpers for the tests of document edits: drawings built from object text, and refused edits that
// must leave the project exactly as it was.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/Xml.h"

namespace qv::test {

// A CamBam project with one layer "L" holding the objects and one part holding the operations.
inline Project drawingWith(const std::string& objects, const std::string& operations = "",
                           const std::string& rootExtra = "") {
    return Project("<CADFile units=\"Millimeters\"><layers><layer name=\"L\" color=\"1,2,3\"><objects>" + objects +
                   "</objects></layer></layers><parts><part Name=\"P\"><machineops>" + operations +
                   "</machineops></part></parts>" + rootExtra + "</CADFile>");
}

// The vertices of the object with the id, as Shape::vertices gives them.
inline std::vector<V> verticesOf(const Project& project, const std::string& id) { return project.shape(id)->vertices(); }

// A circle object at the origin (diameter 2) with the id and child elements.
inline std::string circle(const std::string& id, const std::string& children = "") {
    return "<circle id=\"" + id + "\" c=\"0,0,0\" d=\"2\">" + children + "</circle>";
}

// The element of the shape with that id; null when none.
inline xmlNode* shapeNode(const Project& project, const std::string& id) {
    const Shape* shape = project.shape(id);
    return shape ? shape->node() : nullptr;
}

// The texts of the element's direct comment children, in order.
inline std::vector<std::string> commentTexts(const xmlNode* element) {
    std::vector<std::string> out;
    for (xmlNode* c = element->children; c; c = c->next)
        if (c->type == XML_COMMENT_NODE) out.push_back(reinterpret_cast<const char*>(c->content));
    return out;
}

// The edit throws exactly this message, and data(), the serialised tree and the changed flag are as
// they were before.
inline void expectRefused(Project& project, const std::function<void()>& edit, const std::string& message) {
    const std::string data = project.data();
    const std::string tree = serializeXml(project.xml());
    const bool changed = project.changed();
    EXPECT_EQ(thrownMessage(edit), message);
    EXPECT_EQ(project.data(), data) << message;
    EXPECT_EQ(serializeXml(project.xml()), tree) << message;
    EXPECT_EQ(project.changed(), changed) << message;
}

// The message of a refused edit, which must leave the document bytes as they were.
inline std::string refusalKeepingData(Project& project, const std::function<void()>& edit) {
    const std::string before = project.data();
    const std::string message = thrownMessage(edit);
    EXPECT_EQ(project.data(), before) << message;
    return message;
}

// The numbers in a piece of document text (an element as serialised: attribute values, point texts,
// matrices) that are not written in the document's number form, such as "60.040000000000006" for 60.04.
// Bulges (the attribute b) are left out: they are no lengths, and every edit keeps all their digits.
inline std::vector<std::string> numbersNotInDocumentForm(const std::string& serialised) {
    static const std::regex numberPattern("-?[0-9]+(\\.[0-9]+)?(e[-+][0-9]+)?");
    static const std::regex bulge(" b=\"[^\"]*\"");
    const std::string text = std::regex_replace(serialised, bulge, "");
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), numberPattern); it != std::sregex_iterator(); ++it) {
        const std::string written = it->str();
        const std::optional<double> value = parseDouble(written);
        if (!value || number(*value) != written) out.push_back(written);
    }
    return out;
}

}  // namespace qv::test
