// Extrusion operations: ordinary machining operations that carry the tag comment
// "Quorvane.ExtrudeOp.v1 feature=<id>" and follow their feature's depth and contours.
#include "threed/ExtrudeOperation.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "cam/CAMSettings.h"
#include "cam/CreateOperation.h"
#include "cam/CutterFitError.h"
#include "cam/HoldingTabSettings.h"
#include "document/DrawingNumber.h"
#include "document/ExtrudeMarker.h"
#include "document/Model3DMarker.h"
#include "document/NcNumber.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/CAMError.h"
#include "platform/Loc.h"
#include "threed/ExtrudeFeature.h"
#include "threed/StockSetup.h"

namespace qv {

namespace {

// Ties a machining operation to its extrusion feature through a comment inside the operation's XML
// node. No link is kept in memory: each lookup scans the project's operations for the tag built
// here. createExtrudeOperation tags a new pocket or profile, or passes an already tagged one to
// updateExtrudeOperation. Both take the depth from extrudeTargetDepth and the contours from
// contourList, so a new and an updated operation follow the same rules.
std::string extrudeTag(std::int64_t featureID) { return std::string(ExtrudeMarker::op) + std::to_string(featureID); }

// The boundary first (islands), then the contours in the feature's order.
std::vector<std::string> contourList(const ExtrudeFeature& feature) {
    std::vector<std::string> ids;
    if (feature.bound) ids.push_back(*feature.bound);
    ids.insert(ids.end(), feature.ids.begin(), feature.ids.end());
    return ids;
}

// An island's boundary is made by the extrusion, not drawn by the user: a cutter that does not fit beside
// it is refused by what the user gave, the band of stock margin round the island, naming the user's own
// contours that it does not fit in either.
CutterFitError islandBandMisfit(const Project& project, const ExtrudeFeature& feature, const CutterFitError& error) {
    const std::vector<std::string>& misfits = error.contours();
    // The bound test comes first because the search dereferences it. A misfit that does not
    // involve the boundary keeps its original message.
    if (!feature.bound || std::find(misfits.begin(), misfits.end(), *feature.bound) == misfits.end()) return error;
    std::vector<std::string> own;
    for (const std::string& id : misfits)
        if (id != *feature.bound) own.push_back(id);
    std::string message = "Frez Ø" + ncNumber(error.cutter()) + " mm nie mieści się w pasie " +
                          ncNumber(islandBand(project)) +
                          " mm między wyspą a krawędzią obróbki (margines materiału). Zwiększ margines materiału "
                          "albo wybierz mniejszy frez.";
    if (!own.empty()) message += " " + contoursText(own);
    // The message has to be finished before this line, since own is moved from here.
    return CutterFitError(std::move(message), std::move(own), error.cutter(), false);
}

}  // namespace

std::optional<Operation> extrudeOperation(const Project& project, std::int64_t featureID) {
    const std::string tag = extrudeTag(featureID);
    // The whole comment is compared, not its beginning, so the tag of feature 1 does not match
    // that of feature 12.
    for (const Operation& operation : project.operations())
        for (const xmlNode* c = operation.node()->children; c; c = c->next)
            if (c->type == XML_COMMENT_NODE && commentText(c) == tag) return operation;
    return std::nullopt;
}

double extrudeTargetDepth(const Project& project, const ExtrudeFeature& feature, double defaultThickness) {
    if (!feature.unread.empty()) throw CAMError(feature.unread);
    const double through = throughDepth(usedStock(project, defaultThickness).thickness);
    // In 10 mm stock a depth of 4 gives -4, while a depth of 50 stops at -(10 + breakthrough).
    if (feature.kind == "cut" || feature.kind == "boss") return -std::min(feature.depth, through);
    // Any other kind goes right through, and feature.depth plays no part.
    return -through;
}

double throughDepth(double thickness) { return thickness + ExtrudeMarker::breakthrough; }

void checkExtrudeTabs(const Project& project, const ExtrudeFeature& feature, double thickness) {
    if (feature.usesDepth()) return;
    const std::optional<Operation> operation = extrudeOperation(project, feature.id);
    const auto tabs = operation ? HoldingTabSettings::read(*operation) : std::nullopt;
    // Uses the thickness passed in, not the project's own, so a value can be tested before it is
    // stored.
    const double through = throughDepth(thickness);
    // Tabs exactly as high as the cut is deep are refused too. The negated comparison also catches
    // a height that is not a number.
    if (tabs && tabs->method != "None" && !(tabs->height < through))
        throw CAMError("Grubość materiału " + exactNumber(thickness) + " mm: mostki wyciągnięcia „" + feature.name +
                       "” (" + exactNumber(tabs->height) + " mm) nie są niższe niż głębokość cięcia (" +
                       exactNumber(documentRounded(through)) + " mm); zwiększ grubość albo obniż mostki.");
}

Operation createExtrudeOperation(Project& project, const ExtrudeFeature& feature, const ToolEntry& tool,
                                 double defaultThickness, const ToolSnapshot& tools, double tabHeight,
                                 double tabWidth, TrialCheck trial) {
    // A feature keeps a single operation: calling this again refreshes the tagged one and leaves
    // its tool and tab settings alone.
    if (extrudeOperation(project, feature.id)) {
        updateExtrudeOperation(project, feature, defaultThickness);
        auto operation = extrudeOperation(project, feature.id);
        QV_ASSERT(operation);
        return *operation;
    }
    // The tool checks and the depth calculation come before createOperation, so a refusal from
    // them leaves the project untouched.
    if (tool.profile != "EndMill") throw CAMError("Do wyciągnięć wybierz frez płaski.");
    tool.validate();

    const bool pocket = feature.kind == "cut" || feature.kind == "boss";
    CAMSettings settings;
    settings.depth = extrudeTargetDepth(project, feature, defaultThickness);
    settings.toolProfile = "EndMill";
    settings.increment = tool.depthPerPass;
    settings.diameter = tool.diameter;
    settings.feed = tool.feed;
    settings.plunge = tool.plunge;
    settings.spindle = tool.spindle;
    settings.clearance = 5;
    settings.tool = static_cast<double>(tool.number);
    // For a pocket the tab arguments are ignored and the CAMSettings defaults stay.
    if (!pocket) {
        settings.tabHeight = tabHeight;
        settings.tabWidth = tabWidth;
    }
    const std::vector<std::string> list = contourList(feature);
    // The set drops contourList's order; that order counts in updateExtrudeOperation, which writes
    // the ids one by one.
    const std::set<std::string> ids(list.begin(), list.end());
    const Operation created = [&] {
        try {
            // The flag is false for an outline alone, which is cut on the outside; a through hole
            // is cut inside.
            return createOperation(project, pocket ? "pocket" : "profile", ids, settings, feature.kind != "outline",
                                   tools, "SpiralMill_CW", trial);
        } catch (const CutterFitError& error) {
            throw islandBandMisfit(project, feature, error);
        }
    }();

    xmlNode* node = created.node();
    put(node, "Name", Loc::t("Wyciągnięcie:") + " " + feature.name);
    // Written only on pockets, after creation, because the settings above carry no step-over.
    if (pocket) put(node, "StepOver", number(tool.stepOver), true);
    const std::string tag = extrudeTag(feature.id);
    // XML forbids two hyphens in a row inside a comment, so the tag is tested before it goes into
    // the document.
    QV_ASSERT(Model3DMarker::commentSafe(tag));
    // Without this tag the lookup below would find nothing, and a later call would create a second
    // operation for the same feature.
    appendComment(node, tag);
    project.setChanged(true);
    project.reload();
    auto operation = extrudeOperation(project, feature.id);
    // Comparing nodes proves that the reload kept the XML node and that the first tagged operation
    // is the one just made.
    QV_ASSERT(operation && operation->node() == node);
    return *operation;
}

void updateExtrudeOperation(Project& project, const ExtrudeFeature& feature, double defaultThickness) {
    auto operation = extrudeOperation(project, feature.id);
    if (!operation) return;
    xmlNode* node = operation->node();
    put(node, "TargetDepth", number(extrudeTargetDepth(project, feature, defaultThickness)), true);
    xmlNode* primitive = ensure(node, "primitive");
    // The old entries must go before the new ones are appended, or the operation would cut both
    // lists. With boundary 9 and contours 3 and 5, the result is 9, 3, 5.
    for (xmlNode* element : elements(primitive)) project.detach(element);
    for (const std::string& id : contourList(feature)) setText(appendElement(primitive, "prim"), id);
    project.setChanged(true);
}

}  // namespace qv
