// New operations written from settings: structure, refusals and the receiving part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cam/CAMSettings.h"
#include "cam/CreateOperation.h"
#include "platform/CAMError.h"
#include "platform/LanguageScope.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "tools/selftest/SampleTools.h"

namespace qv {
namespace {

using test::LanguageScope;

// Keeps document order and repeats, so comparing the result with a list checks the sequence of the
// elements as well as their presence.
std::vector<std::string> childNames(const xmlNode* element) {
    std::vector<std::string> names;
    for (const xmlNode* c : elements(element)) names.push_back(nodeName(c));
    return names;
}

// Returns the refusal message, or an empty string when the operation was created; in that case the
// project has gained an operation. Only CAMError counts as a refusal, and another exception type
// would fail the calling test.
std::string creationError(Project& project, const std::string& kind, const std::set<std::string>& ids,
                          const CAMSettings& settings, const std::string& drillMethod = "SpiralMill_CW") {
    // Counted before the attempt, so that each refusal is also checked for leaving no partly
    // written operation behind.
    const size_t before = project.operations().size();
    try {
        createOperation(project, kind, ids, settings, false, sampleTools(), drillMethod);
    } catch (const CAMError& error) {
        EXPECT_EQ(project.operations().size(), before);
        return error.what();
    }
    return "";
}

// Fixes the written structure for a profile with tabs, then makes a second operation in the same
// project to see what is shared and what is counted on.
TEST(CreateOperation, ProfileHasSortedParametersTabsAndSourcesInDocumentOrder) {
    Project project = Project::blank();
    const std::string a = project.addRect(V(0, 0), 30, 20);
    // Large enough that four 6 mm tabs with the 3 mm cutter leave stretches cut at the full depth.
    const std::string b = project.addRect(V(50, 0), 20, 20);
    CAMSettings settings;
    // A height above 0 is what turns tabs on. It has to stay below the cutting depth, here 1
    // against the default depth of 3.
    settings.tabHeight = 1;
    // The sources are passed as b, a, while the refs check below expects a, b, the order in which
    // the shapes were added.
    const Operation op = createOperation(project, "profile", {b, a}, settings, true, sampleTools());
    EXPECT_TRUE(project.changed());
    EXPECT_EQ(op.kind(), "profile");
    EXPECT_EQ(op.name(), "Profil 1");
    EXPECT_EQ(attr(op.node(), "Enabled"), "true");
    EXPECT_EQ(attr(op.part(), "Name"), "VorelCAM");
    // Name comes first, then the parameters in alphabetical order, then HoldingTabs and the source
    // list. A new parameter has to be added to this list at its sorted place.
    EXPECT_EQ(childNames(op.node()),
              (std::vector<std::string>{"Name", "ClearancePlane", "CutFeedrate", "CutOrdering", "DepthIncrement",
                                        "InsideOutside", "MillingDirection", "PlungeFeedrate", "RoughingClearance",
                                        "SpindleDirection", "SpindleSpeed", "StockSurface", "TargetDepth",
                                        "ToolDiameter", "ToolNumber", "ToolProfile", "WorkPlane", "HoldingTabs",
                                        "primitive"}));
    // Parameters carry a state attribute next to their text, whereas Name, checked below, has
    // none.
    EXPECT_EQ(attr(child(op.node(), "TargetDepth"), "state"), "Value");
    EXPECT_EQ(text(op.node(), "TargetDepth"), "-3");
    // Comes from the flag passed as true to createOperation.
    EXPECT_EQ(text(op.node(), "InsideOutside"), "Inside");
    EXPECT_FALSE(attr(child(op.node(), "Name"), "state"));
    const xmlNode* tabs = child(op.node(), "HoldingTabs");
    EXPECT_EQ(attr(tabs, "state"), "Value");
    // Unlike the parameters of the operation, the tab fields are written in a fixed order that is
    // not alphabetical.
    EXPECT_EQ(childNames(tabs), (std::vector<std::string>{"TabMethod", "Width", "Height", "MinimumTabs", "MaximumTabs",
                                                          "TabDistance", "TabStyle", "SizeThreshold", "UseLeadIns"}));
    EXPECT_EQ(text(tabs, "Width"), "6");
    EXPECT_EQ(text(tabs, "Height"), "1");
    EXPECT_EQ(op.refs(), (std::vector<std::string>{a, b}));

    // The second creation reuses the part and counts the operations already listed.
    settings.tabHeight = 0;
    // The id that matches no shape is dropped without an error because a valid one remains. The
    // number in the name counts operations of every kind, so the first pocket is number 2.
    const Operation second = createOperation(project, "pocket", {a, "missing"}, settings, false, sampleTools());
    EXPECT_EQ(second.name(), "Kieszeń 2");
    EXPECT_EQ(second.part(), project.operations().front().part());
    EXPECT_EQ(elements(child(project.root(), "parts")).size(), 1u);
    EXPECT_EQ(second.refs(), (std::vector<std::string>{a}));
    EXPECT_EQ(text(second.node(), "StepOver"), "0.4");
    EXPECT_EQ(text(second.node(), "MillingDirection"), "Conventional");
}

// A new operation is named in the interface language; operations already in the project keep their names.
TEST(CreateOperation, NamesNewOperationsInTheInterfaceLanguage) {
    struct Case {
        std::string language;
        std::vector<std::string> names;
    };
    // The first name stays Polish in each row because that pocket is created before the language
    // changes. The numbers run on across the different kinds.
    const Case cases[] = {
        {"pl", {"Kieszeń 1", "Kieszeń 2", "Profil 3", "Otwór spiralny 4", "Wiercenie 5", "Grawerowanie 6"}},
        {"en", {"Kieszeń 1", "Pocket 2", "Profile 3", "Spiral hole 4", "Drilling 5", "Engraving 6"}},
        {"de", {"Kieszeń 1", "Tasche 2", "Profil 3", "Spiralbohrung 4", "Bohren 5", "Gravieren 6"}},
    };
    for (const Case& c : cases) {
        Project project = Project::blank();
        // Both drill operations use this circle and differ only in the drill method, which decides
        // between the spiral hole name and the drilling name.
        const std::string circle = project.addCircle(V(20, 20), 6);
        const std::string square = project.addRect(V(0, 0), 40, 40);
        CAMSettings settings;
        settings.diameter = 3;
        createOperation(project, "pocket", {square}, settings, false, sampleTools());
        // Placed after the first pocket on purpose. The scope ends with the loop pass, so the next
        // pass starts in Polish again and its first pocket is once more "Kieszeń 1".
        const LanguageScope language(c.language);
        createOperation(project, "pocket", {square}, settings, false, sampleTools());
        createOperation(project, "profile", {square}, settings, false, sampleTools());
        createOperation(project, "drill", {circle}, settings, false, sampleTools());
        createOperation(project, "drill", {circle}, settings, false, sampleTools(), "CannedCycle");
        createOperation(project, "engrave", {square}, settings, false, sampleTools());
        std::vector<std::string> names;
        for (const Operation& operation : project.operations()) names.push_back(operation.name());
        EXPECT_EQ(names, c.names) << c.language;
        // The name of the part is not translated, whatever the interface language.
        EXPECT_EQ(attr(project.operations().front().part(), "Name"), "VorelCAM") << c.language;
    }
}

// One settings object is changed step by step, so each later operation still carries the finish,
// dogbone and cut width values set for the profile. What is missing from the pocket and engraving
// is therefore left out because of their kind.
TEST(CreateOperation, OptionalElementsFollowTheSettings) {
    Project project = Project::blank();
    const std::string a = project.addRect(V(0, 0), 30, 20);
    CAMSettings settings;
    settings.leadType = "Tangent";
    // The meaning of leadValue depends on the type. For Tangent the 2 is written as TangentRadius
    // and SpiralAngle is 30; for Spiral, further down, the 10 is written as SpiralAngle.
    settings.leadValue = 2;
    settings.finish = 0.5;
    settings.dogbone = true;
    settings.cutWidth = 6;
    const Operation profile = createOperation(project, "profile", {a}, settings, false, sampleTools());
    EXPECT_EQ(childNames(profile.node()).back(), "primitive");
    // Both moves use the same child names, so the lead-out also says LeadInType. The structural
    // check refuses LeadOutType as an unknown field.
    for (const char* name : {"LeadInMove", "LeadOutMove"}) {
        const xmlNode* lead = child(profile.node(), name);
        ASSERT_TRUE(lead) << name;
        EXPECT_EQ(childNames(lead),
                  (std::vector<std::string>{"LeadInType", "SpiralAngle", "TangentRadius", "LeadInFeedrate"}));
        EXPECT_EQ(text(lead, "LeadInType"), "Tangent");
        EXPECT_EQ(text(lead, "SpiralAngle"), "30");
        EXPECT_EQ(text(lead, "TangentRadius"), "2");
    }
    // A finishing allowance above 0 writes two elements, the stepover itself and the flag for the
    // target depth.
    EXPECT_EQ(text(profile.node(), "FinishStepover"), "0.5");
    EXPECT_EQ(text(profile.node(), "FinishStepoverAtTargetDepth"), "True");
    EXPECT_EQ(text(profile.node(), "CornerOvercut"), "True");
    EXPECT_EQ(text(profile.node(), "CutWidth"), "6");
    // Without tabs the element is still written, holding only the method None, so the operation
    // states its own value.
    EXPECT_EQ(childNames(child(profile.node(), "HoldingTabs")), (std::vector<std::string>{"TabMethod"}));
    EXPECT_EQ(text(child(profile.node(), "HoldingTabs"), "TabMethod"), "None");

    // A tangent lead on a pocket is skipped, even without a value; a spiral lead is written.
    settings.leadValue = 0;
    // The same Tangent type with value 0 is refused for a profile, as the refusal test shows, so
    // the value is not checked where the lead is not used.
    const Operation pocket = createOperation(project, "pocket", {a}, settings, false, sampleTools());
    EXPECT_FALSE(child(pocket.node(), "LeadInMove"));
    // The dogbone setting is still on, but only the profile writes it.
    EXPECT_FALSE(child(pocket.node(), "CornerOvercut"));
    settings.leadType = "Spiral";
    settings.leadValue = 10;
    const Operation spiral = createOperation(project, "pocket", {a}, settings, false, sampleTools());
    EXPECT_EQ(text(child(spiral.node(), "LeadInMove"), "LeadInType"), "Spiral");
    EXPECT_EQ(text(child(spiral.node(), "LeadInMove"), "SpiralAngle"), "10");
    // A pocket gets the lead-in alone, while the profile above received both moves.
    EXPECT_FALSE(child(spiral.node(), "LeadOutMove"));

    const Operation engrave = createOperation(project, "engrave", {a}, settings, false, sampleTools());
    EXPECT_EQ(engrave.name(), "Grawerowanie 4");
    // The exact count also proves that the lead, finish, dogbone, cut width and HoldingTabs
    // elements are absent here.
    EXPECT_EQ(childNames(engrave.node()).size(), 16u);  // Name, 13 common, CutOrdering, primitive
    EXPECT_TRUE(child(engrave.node(), "CutOrdering"));
}

// Each refusal must leave the changed flag and the parts list as they were, because a caller may
// go on working with the same project.
TEST(CreateOperation, RefusalsChangeNothing) {
    Project project = Project::blank();
    const std::string a = project.addRect(V(0, 0), 30, 20);
    // Cleared after the rectangle is added, so the final check sees only what the refused attempts
    // did.
    project.setChanged(false);
    const std::string pick = "Zaznacz geometrię nowej operacji.";
    // Applies one edit to fresh defaults, so each case has a single fault and its message cannot
    // come from another rule.
    auto changed = [](auto edit) {
        CAMSettings s;
        edit(s);
        return s;
    };
    struct Case {
        std::string kind;
        std::set<std::string> ids;
        CAMSettings settings;
        std::string drillMethod;
        std::string message;
    };
    // An unknown kind, an unknown drill method and an empty selection share one message, and the
    // drill method is checked even for a profile. Several values sit right on a limit: a finish of
    // 3 equals the 3 mm cutter and a tab height of 3 equals the depth, and both must be strictly
    // smaller. A cut width of 2 is above 0 but narrower than the cutter.
    const std::vector<Case> cases = {
        {"slot", {a}, {}, "SpiralMill_CW", pick},
        {"profile", {a}, {}, "Peck", pick},
        {"profile", {}, {}, "SpiralMill_CW", pick},
        {"profile", {a}, changed([](CAMSettings& s) { s.depth = 0; }), "SpiralMill_CW",
         "Sprawdź parametry: głębokość < 0; pozostałe wartości > 0; numer narzędzia całkowity. Maksymalnie "
         "10 000 przejść."},
        {"profile", {a}, changed([](CAMSettings& s) { s.leadType = "Tangent"; }), "SpiralMill_CW",
         "Podaj kąt rampy albo promień wejścia stycznego."},
        {"pocket", {a}, changed([](CAMSettings& s) { s.finish = 3; }), "SpiralMill_CW",
         "Naddatek na wykańczanie musi być mniejszy niż średnica frezu."},
        {"profile", {a}, changed([](CAMSettings& s) { s.cutWidth = 2; }), "SpiralMill_CW",
         "Szerokość cięcia musi być 0 albo co najmniej średnica frezu."},
        {"profile", {a}, changed([](CAMSettings& s) { s.tabHeight = 3; }), "SpiralMill_CW",
         "Mostki: wysokość większa od 0 i mniejsza niż głębokość cięcia, szerokość > 0."},
        {"profile", {a}, changed([](CAMSettings& s) { s.tabHeight = 1, s.tabWidth = 0; }), "SpiralMill_CW",
         "Mostki: wysokość większa od 0 i mniejsza niż głębokość cięcia, szerokość > 0."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(creationError(project, c.kind, c.ids, c.settings, c.drillMethod), c.message) << c.kind;
    EXPECT_FALSE(project.changed());
    EXPECT_TRUE(elements(child(project.root(), "parts")).empty());
}

TEST(CreateOperation, RefusalInADrawingWithoutPartsAddsNoPartsList) {
    // Written as XML because a blank project already contains a parts element.
    Project project("<CADFile units=\"Millimeters\"><layers><layer name=\"L\"><objects><pline id=\"1\" "
                    "Closed=\"true\"><pts><p>0,0,0</p><p>60,0,0</p><p>60,40,0</p></pts></pline></objects></layer>"
                    "</layers></CADFile>");
    CAMSettings tall;
    // Equal to the default depth of 3, so the creation is refused for its tab height.
    tall.tabHeight = 3;
    EXPECT_NE(creationError(project, "profile", {"1"}, tall), "");
    // The parts list may be added only once the operation is accepted; an empty one would already
    // alter the drawing.
    EXPECT_EQ(child(project.root(), "parts"), nullptr);
    // The same shape with default settings succeeds, so the missing list itself is no obstacle and
    // is created when needed.
    createOperation(project, "profile", {"1"}, CAMSettings(), false, sampleTools(), "SpiralMill_CW");
    EXPECT_EQ(project.operations().size(), 1u);
}

// Creation test-runs the generator. Overlapping contours are the one error let through in this
// test, since the region can be chosen later, and the operation keeps both sources.
TEST(CreateOperation, OverlappingPocketContoursAreAcceptedOtherGeneratorErrorsAreNot) {
    Project project = Project::blank();
    const std::string a = project.addRect(V(0, 0), 30, 20);
    // Overlaps the first rectangle in the 10 by 10 area from (20, 10) to (30, 20).
    const std::string b = project.addRect(V(20, 10), 30, 20);
    const Operation pocket = createOperation(project, "pocket", {a, b}, CAMSettings(), false, sampleTools());
    EXPECT_EQ(pocket.refs().size(), 2u);

    // A tool wider than the pocket fails the test generation and nothing is added.
    const std::string small = project.addRect(V(100, 0), 2, 2);
    CAMSettings wide;
    wide.diameter = 6;
    // The wording belongs to the generator, so only the fact of a refusal is checked here, and
    // creationError compares the operation count.
    EXPECT_NE(creationError(project, "pocket", {small}, wide), "");
}

}  // namespace
}  // namespace qv
