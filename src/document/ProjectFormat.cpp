// The upgrade steps of the own project format.
#include "document/ProjectFormat.h"

#include <string>

#include "platform/CAMError.h"
#include "document/NumberText.h"
#include "document/Xml.h"

namespace qv {

namespace {

// Version 1 files may lack the units attribute and the layers and parts frame.
void upgradeFrom1(xmlNode* root) {
    auto units = attr(root, "units");
    if (!units || trimSpacesAndTabs(*units).empty()) setAttr(root, "units", "Millimeters");
    if (!child(root, "layers")) {
        xmlNode* layers = newElement(root->doc, "layers").release();
        if (root->children)
            xmlAddPrevSibling(root->children, layers);
        else
            xmlAddChild(root, layers);
    }
    ensure(root, "parts");
}

}  // namespace

const std::map<int, ProjectFormat::Step>& ProjectFormat::steps() {
    static const std::map<int, Step> table = {{1, upgradeFrom1}};
    return table;
}

void ProjectFormat::migrate(xmlNode* root, int from) {
    for (int version = from; version < current; ++version) {
        auto step = steps().find(version);
        if (step == steps().end())
            throw CAMError("Brak migracji formatu .qvx " + std::to_string(version) + " → " +
                           std::to_string(version + 1) + ".");
        step->second(root);
    }
}

}  // namespace qv
