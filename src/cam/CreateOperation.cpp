// New 2D machining operations written from CAMSettings into the "VorelCAM" part, test-generated first.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "cam/AdvancedCAM.h"
#include "cam/CreateOperation.h"
#include "cam/Mach3.h"
#include "cam/RegionRules.h"
#include "platform/CAMError.h"
#include "platform/Loc.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/Xml.h"

namespace qv {

namespace {

// Assembles a new operation as loose XML, has the generator try it, and only then hooks it into
// the document. A table gives the parameters common to the kinds, and later steps add leads, a
// finishing pass, a cut width and tabs where the kind and settings call for them. The order
// matters: argument and setting checks come first, the trial needs the finished element with its
// shape list, and the project is reloaded after attaching so that the returned view comes from the
// fresh operation list.
constexpr std::string_view receivingPartName = "VorelCAM";

// Parameter name, value, and whether the kind (and drill method) writes it.
struct Parameter {
    std::string name;
    std::string value;
    bool written;
};

// Builds one table for the four kinds and marks with a flag the rows that apply, so the caller
// skips the rest. A canned drill, for example, gets PeckDistance and RetractHeight but no
// SpiralFlatBase, and a spiral drill the reverse.
std::vector<Parameter> parameters(const std::string& kind, const CAMSettings& s, bool inside,
                                  const std::string& drillMethod) {
    const bool profile = kind == "profile", pocket = kind == "pocket", engrave = kind == "engrave";
    const bool canned = kind == "drill" && drillMethod == "CannedCycle";
    const bool spiral = kind == "drill" && drillMethod == "SpiralMill_CW";
    // StockSurface is fixed at 0, so TargetDepth is a negative Z for a real cut. Some fixed values
    // meet demands of the drill generator: the spiral method refuses a RoughingClearance other
    // than 0 and requires SpiralFlatBase to be true, while a RetractHeight equal to the clearance
    // stays within the canned cycle's upper limit.
    std::vector<Parameter> list = {
        {"ClearancePlane", number(s.clearance), true},
        {"CutFeedrate", number(s.feed), true},
        {"CutOrdering", "DepthFirst", profile || pocket || engrave},
        {"DepthIncrement", number(s.increment), true},
        {"DrillingMethod", drillMethod, canned || spiral},
        {"InsideOutside", inside ? "Inside" : "Outside", profile},
        {"MillingDirection", "Conventional", profile || pocket},
        {"PeckDistance", number(s.peck), canned},
        {"PlungeFeedrate", number(s.plunge), true},
        {"RetractHeight", number(s.clearance), canned},
        {"RoughingClearance", "0", true},
        {"SpindleDirection", "CW", true},
        {"SpindleSpeed", number(s.spindle), true},
        {"SpiralFlatBase", "True", spiral},
        {"StepOver", "0.4", pocket},
        {"StockSurface", "0", true},
        {"TargetDepth", number(s.depth), true},
        {"ToolDiameter", number(s.diameter), true},
        {"ToolNumber", number(s.tool), true},
        {"ToolProfile", s.toolProfile, true},
        {"WorkPlane", "XY", true},
    };
    // Keeps the written order alphabetical wherever a new row is put in the table. The names are
    // distinct, so an unstable sort still gives one fixed result.
    std::sort(list.begin(), list.end(), [](const Parameter& a, const Parameter& b) { return a.name < b.name; });
    return list;
}

// leadValue means an angle or a radius depending on the lead type, and the setting that does not
// apply gets a fixed value. With a value of 5, "Spiral" writes angle 5 and radius 0, while
// "Tangent" writes angle 30 and radius 5.
void writeLead(xmlNode* op, std::string_view element, const CAMSettings& s) {
    xmlNode* lead = ensure(op, element);
    setAttr(lead, "state", "Value");
    put(lead, "LeadInType", s.leadType);
    put(lead, "SpiralAngle", s.leadType == "Spiral" ? number(s.leadValue) : "30");
    put(lead, "TangentRadius", s.leadType == "Tangent" ? number(s.leadValue) : "0");
    put(lead, "LeadInFeedrate", "0");
}

}  // namespace

Operation createOperation(Project& project, const std::string& kind, const std::set<std::string>& ids,
                          const CAMSettings& settings, bool inside, const ToolSnapshot& tools,
                          const std::string& drillMethod, TrialCheck trial) {
    static const std::vector<std::string> kinds = {"profile", "pocket", "drill", "engrave"};
    // The drill method is checked for the other kinds too, so callers creating a profile or pocket
    // must still pass one of the two names or leave the default.
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end() ||
        (drillMethod != "SpiralMill_CW" && drillMethod != "CannedCycle") || ids.empty())
        throw CAMError("Zaznacz geometrię nowej operacji.");
    Mach3::validateSettings(settings);

    // The parts list is created only when the operation is attached: a refused operation leaves the
    // document as it was.
    xmlNode* part = nullptr;
    for (xmlNode* candidate : elements(child(project.root(), "parts"))) {
        if (attr(candidate, "Name") == std::string(receivingPartName)) {
            part = candidate;
            break;
        }
    }
    // New elements stay outside the document, freed on a refusal, until the operation is whole.
    XmlNodePtr newPart;
    // newPart owns the element until it is attached, and part is a plain pointer used from here on
    // for both the found and the new case.
    if (!part) {
        newPart = newElement(project.xml(), "part");
        part = newPart.get();
        setAttr(part, "Name", receivingPartName);
    }
    XmlNodePtr op = newElement(project.xml(), kind);
    setAttr(op.get(), "Enabled", "true");
    // The name is the user's from now on: it is written in the interface language.
    put(op.get(), "Name", Loc::t(operationKindTitle(kind, drillMethod)) + " " + std::to_string(project.operations().size() + 1));

    for (const auto& p : parameters(kind, settings, inside, drillMethod))
        if (p.written) put(op.get(), p.name, p.value, true);

    const bool profile = kind == "profile", pocket = kind == "pocket";
    // A tangent lead applies to profiles only: for a pocket it is skipped without an error, as is
    // a lead type other than these two. A spiral lead is written for the way in only, a tangent
    // one for both ways.
    if ((profile || pocket) && (settings.leadType == "Spiral" || settings.leadType == "Tangent") &&
        !(pocket && settings.leadType == "Tangent")) {
        // The value is checked only when a lead is really written, so an unused one cannot block
        // the operation. Infinity and NaN are refused along with zero and negatives.
        if (!(std::isfinite(settings.leadValue) && settings.leadValue > 0))
            throw CAMError("Podaj kąt rampy albo promień wejścia stycznego.");
        writeLead(op.get(), "LeadInMove", settings);
        if (settings.leadType == "Tangent") writeLead(op.get(), "LeadOutMove", settings);
    }
    if ((profile || pocket) && settings.finish > 0) {
        // The allowance has to be strictly smaller: with a 6 mm cutter 5.9 passes and 6 is
        // refused.
        if (!(settings.finish < settings.diameter))
            throw CAMError("Naddatek na wykańczanie musi być mniejszy niż średnica frezu.");
        put(op.get(), "FinishStepover", number(settings.finish), true);
        put(op.get(), "FinishStepoverAtTargetDepth", "True", true);
    }
    if (profile && settings.dogbone) put(op.get(), "CornerOvercut", "True", true);
    if (profile && settings.cutWidth > 0) {
        // The small tolerance lets a width equal to the cutter diameter through despite rounding.
        // A width of 0 or less never gets here and means a plain single-width cut.
        if (!(settings.cutWidth >= settings.diameter - 1e-9))
            throw CAMError("Szerokość cięcia musi być 0 albo co najmniej średnica frezu.");
        put(op.get(), "CutWidth", number(settings.cutWidth), true);
        // The parameter table gives StepOver to pockets only, so a widened profile has to receive
        // its own.
        put(op.get(), "StepOver", "0.4", true);
    }
    // A profile gets the tabs element even without tabs, with the method "None" stated outright.
    if (profile) {
        xmlNode* tabs = ensure(op.get(), "HoldingTabs");
        setAttr(tabs, "state", "Value");
        if (!(settings.tabHeight > 0)) {
            put(tabs, "TabMethod", "None");
        } else {
            // The depth is negative, so its negation is the height of the cut. At depth -10 a tab
            // of 3 passes, while one of 10 is refused because it would be as high as the cut
            // itself.
            if (!(std::isfinite(settings.tabHeight) && settings.tabHeight < -settings.depth &&
                  std::isfinite(settings.tabWidth) && settings.tabWidth > 0))
                throw CAMError("Mostki: wysokość większa od 0 i mniejsza niż głębokość cięcia, szerokość > 0.");
            // Readers look the tab settings up by name; this order is merely fixed.
            const std::pair<std::string_view, std::string> children[] = {
                {"TabMethod", "Automatic"}, {"Width", number(settings.tabWidth)},
                {"Height", number(settings.tabHeight)}, {"MinimumTabs", "4"}, {"MaximumTabs", "8"},
                {"TabDistance", "80"}, {"TabStyle", "Square"}, {"SizeThreshold", "0"}, {"UseLeadIns", "False"},
            };
            for (const auto& [name, value] : children) put(tabs, name, value);
        }
    }
    // Walking the project's shapes rather than the ids gives the document order and drops ids that
    // match nothing. If none match, the operation has no primitive list at all.
    for (const Shape& shape : project.shapes()) {
        if (!ids.count(shape.id())) continue;
        xmlNode* prim = appendElement(ensure(op.get(), "primitive"), "prim");
        setText(prim, shape.id());
    }

    // A caller that already ran the trial sets passed to avoid a second generation. The part is
    // handed over separately because the operation has no parent element yet. Any exception other
    // than the overlap error leaves the function here, and the two owning pointers free the loose
    // elements.
    if (!trial.passed) {
        try {
            (void)Mach3::generate(project, Operation(op.get(), part), CAMRunContext::capture(tools, trial.cancellation));
        } catch (const CAMOverlapError&) {
            // Overlapping pocket contours are settled later by a region rule; the operation is still valid.
        }
    }

    // Ownership passes to the document with release(). The part pointer stays valid afterwards,
    // since xmlAddChild merges and frees only text nodes, so the operation can be added beneath it
    // next.
    if (newPart) xmlAddChild(ensure(project.root(), "parts"), newPart.release());
    xmlNode* created = xmlAddChild(ensure(part, "machineops"), op.release());
    project.setChanged(true);
    project.reload();
    // The new element is recognised by its node address, so nothing depends on where its part
    // stands among the others. Searching from the end merely tends to find it sooner.
    for (auto it = project.operations().rbegin(); it != project.operations().rend(); ++it)
        if (it->node() == created) return *it;
    throw CAMError("Zaznacz geometrię nowej operacji.");
}

}  // namespace qv
