// The structural check of resolved operations: the rules in their order and their messages.
#include "cam/CAMValidation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "document/Project.h"
#include "document/Xml.h"

namespace qv {
namespace {

using test::thrownMessage;

// The Height of 3 is the number the stock surface rule works with; the remaining fields are there
// to be accepted as known names.
const std::string kTabs =
    "<HoldingTabs state=\"Value\"><TabMethod>Automatic</TabMethod><TabStyle>Triangle</TabStyle><Width>3</Width>"
    "<Height>3</Height><MinimumTabs>4</MinimumTabs><MaximumTabs>20</MaximumTabs><TabDistance>20</TabDistance>"
    "<SizeThreshold>2</SizeThreshold><UseLeadIns>False</UseLeadIns></HoldingTabs>";

// The tab sits on shape 1, which is also the default source in project(), so this fragment is
// valid unless a case changes the sources.
const std::string kSavedTab =
    "<Tabs><HoldingTab><ParentEntityID>1</ParentEntityID><ParametricPoint>0.1</ParametricPoint>"
    "<Normal><X>0</X><Y>-1</Y></Normal><NormalInverted>false</NormalInverted></HoldingTab></Tabs>";

// A drawing with two rectangles, one profile over the given sources, the part's extra children and the
// project's MachiningOptions (none when empty).
Project project(const std::string& operationChildren, const std::string& partChildren = "",
                const std::string& options = "", const std::string& refs = "<prim>1</prim>") {
    // Shape 2 is in the drawing but not among the default sources. A saved tab that points to it
    // therefore names an existing contour that the operation does not use.
    const std::string rects =
        "<pline id=\"1\" Closed=\"true\"><pts><p>0,0,0</p><p>60,0,0</p><p>60,40,0</p><p>0,40,0</p></pts></pline>"
        "<pline id=\"2\" Closed=\"true\"><pts><p>100,0,0</p><p>110,0,0</p><p>110,10,0</p></pts></pline>";
    // The fragments are pasted in as raw XML: options directly under the root, partChildren ahead
    // of the machineops, operationChildren after the primitive element. A caller can thus add
    // unknown or malformed elements at each of these levels.
    return Project("<CADFile units=\"Millimeters\">" + options + "<layers><layer name=\"L\"><objects>" + rects +
                   "</objects></layer></layers><parts><part Name=\"P\"><Enabled>true</Enabled>" + partChildren +
                   "<machineops><profile><Name>A</Name><primitive>" + refs + "</primitive>" + operationChildren +
                   "</profile></machineops></part></parts></CADFile>");
}

// Returns the refusal message, or an empty string when the operation is accepted. Stock and target
// are passed in as already resolved numbers and are not read from the XML. With the defaults a 3
// mm tab on a target of -5 ends at -2, below the stock, so the tab height rule stays silent in the
// other tests.
std::string validation(const Project& p, double stock = 0, double target = -5) {
    return thrownMessage([&] { CAMValidation::validate(p.operations().at(0), p, stock, target); });
}

// Gathers in one drawing the values that must be let through, among them a post-processor name
// with spaces around it, zero origins, an empty origin, a header of white space only and a
// crossover distance of 0.
TEST(CAMValidation, AcceptsWhatTheGeneratorHonours) {
    const Project p = project(
        kTabs + kSavedTab +
            "<LeadInMove><LeadInType>Spiral</LeadInType><SpiralAngle>5</SpiralAngle></LeadInMove>"
            "<StartPoint>10,20,0</StartPoint><CollisionDetection>True</CollisionDetection>"
            "<FinishStepoverAtTargetDepth>false</FinishStepoverAtTargetDepth>"
            "<MaxCrossoverDistance>0</MaxCrossoverDistance><CutFeedrate>300</CutFeedrate>",
        "<StockSurface>0</StockSurface><Nesting><BasePoint>0,0</BasePoint></Nesting>",
        "<MachiningOptions><PostProcessor> Mach3 </PostProcessor><MachiningOrigin>0,0,0</MachiningOrigin>"
        "<GCodeOrigin></GCodeOrigin><CustomHeader>  \n </CustomHeader><DistanceMode>Default</DistanceMode>"
        "<PostProcessor2 /></MachiningOptions>");
    // The unknown element in MachiningOptions is the only fault; without it everything passes.
    EXPECT_EQ(validation(p), "Nieznane pola MachiningOptions: PostProcessor2.");
    // The same document is checked twice, so the second result shows that the removed element
    // alone caused the refusal.
    xmlNode* options = child(p.root(), "MachiningOptions");
    xmlNode* unknown = child(options, "PostProcessor2");
    // Unlinking comes first: xmlFreeNode does not detach the node, and the parent and siblings
    // would keep pointers to freed memory.
    xmlUnlinkNode(unknown);
    xmlFreeNode(unknown);
    // Taken after the removal, so the comparison below covers only what the second validation
    // does.
    const std::string before = serializeXml(p.xml());
    EXPECT_EQ(validation(p), "");
    EXPECT_EQ(serializeXml(p.xml()), before);  // validation only reads
}

// Only the first broken rule is reported. Several cases break two rules at once, and the expected
// message then shows which one is checked earlier; reordering the checks in the validator makes
// those cases fail.
TEST(CAMValidation, RefusesInRuleOrder) {
    // The first four fields are the XML fragments handed to project(), and an empty message means
    // that the operation must be accepted.
    struct Case {
        std::string operation, part, options, refs;
        std::string message;
    };
    // Cases name their sources explicitly, because a field left out would be an empty string and
    // not the default argument of project(). One case uses the empty list on purpose: its saved
    // tab then has no source to belong to.
    const std::string one = "<prim>1</prim>";
    // In the first case both the source list and the part hold unknown elements, and only ref and
    // other are named, so the source list is checked before the part. Logical fields are compared
    // strictly: "True" and "false" pass in the test above, while "TRUE", an empty value and "
    // true" with a leading space are refused here. Unknown names are listed in document order,
    // repeats included, as in "Tab, Tab".
    const std::vector<Case> cases = {
        // 1: source list.
        {"", "<Origin/>", "", "<prim>1</prim><ref>2</ref><other/>", "Nieznane pola primitive: ref, other."},
        {"<StartPoint>x</StartPoint>", "", "", "<prim>1</prim><prim>2</prim><prim>1</prim>",
         "Powtórzone odwołania geometrii."},
        // 2: tab settings, before saved tabs and everything later.
        {"<HoldingTabs state=\"Value\"><TabMethod>None</TabMethod><Shape>x</Shape></HoldingTabs><Tabs><x/></Tabs>", "",
         "", one, "Nieznane pola HoldingTabs: Shape."},
        {"<HoldingTabs state=\"Default\"><TabMethod>None</TabMethod></HoldingTabs>", "", "", one,
         "Ustawienia mostków są dziedziczone. Najpierw rozwiąż styl HoldingTabs."},
        // Saved tabs without settings are left to the tab engine of the profile.
        {"<Tabs/>", "", "", one, ""},
        // 3: saved tabs.
        {kTabs + "<Tabs><HoldingTab/><Tab/><Tab/></Tabs>", "", "", one, "Nieznane pola Tabs: Tab, Tab."},
        {kTabs + "<Tabs><HoldingTab><ParentEntityID>1</ParentEntityID><Extra/></HoldingTab></Tabs>", "", "", one,
         "Nieznane pola HoldingTab: Extra."},
        {kTabs + "<Tabs><HoldingTab><ParentEntityID>2</ParentEntityID></HoldingTab></Tabs>", "", "", one,
         "Pozycja mostka wskazuje kontur nieprzypisany do operacji."},
        {kTabs + kSavedTab, "", "", "", "Pozycja mostka wskazuje kontur nieprzypisany do operacji."},
        {kTabs + "<Tabs><HoldingTab><ParentEntityID>1</ParentEntityID><Normal><X>0</X><Z>1</Z></Normal>"
                 "</HoldingTab></Tabs>",
         "", "", one, "Nieznane pola Normal: Z."},
        // 4: leads.
        {"<LeadInMove><LeadInType>None</LeadInType><Spiral/></LeadInMove><StartPoint>x</StartPoint>", "", "", one,
         "Nieznane pola LeadInMove: Spiral."},
        {"<LeadOutMove><LeadOutType>None</LeadOutType></LeadOutMove>", "", "", one,
         "Nieznane pola LeadOutMove: LeadOutType."},
        // 5 to 7: fields read only here.
        {"<StartPoint>10;20</StartPoint><CollisionDetection>TRUE</CollisionDetection>", "", "", one,
         "Nieprawidłowy punkt startowy. Powód: StartPoint = 10;20."},
        {"<CollisionDetection>TRUE</CollisionDetection>", "", "", one,
         "Nieprawidłowe pole logiczne CollisionDetection."},
        {"<CollisionDetection></CollisionDetection>", "", "", one, "Nieprawidłowe pole logiczne CollisionDetection."},
        {"<FinishStepoverAtTargetDepth> true</FinishStepoverAtTargetDepth>", "", "", one,
         "Nieprawidłowe pole logiczne FinishStepoverAtTargetDepth."},
        {"<MaxCrossoverDistance>-1</MaxCrossoverDistance>", "<Origin/>", "", one,
         "Nieprawidłowy MaxCrossoverDistance."},
        {"<MaxCrossoverDistance></MaxCrossoverDistance>", "", "", one, "Nieprawidłowy MaxCrossoverDistance."},
        // 8: the project's options first, then the part.
        {"", "<Origin/>", "<MachiningOptions><Units/></MachiningOptions>", one, "Nieznane pola MachiningOptions: Units."},
        {"", "<Origin/>", "", one, "Nieznane pola part: Origin."},
        {"", "", "<MachiningOptions><MachiningOrigin>10,0,0</MachiningOrigin></MachiningOptions>", one,
         "Niezerowy MachiningOrigin wymaga wdrożenia przesunięcia początku obróbki."},
        {"", "<GCodeOriginOffset>here</GCodeOriginOffset>", "", one,
         "Niezerowy GCodeOriginOffset wymaga wdrożenia przesunięcia początku obróbki."},
        {"", "<CustomHeader>M7</CustomHeader>", "<MachiningOptions><Footer>M30</Footer></MachiningOptions>", one,
         "Własny postprocesor nie wykonuje ustawienia Footer z MachiningOptions."},
        {"", "<NumberFormat>0.000</NumberFormat><CustomHeader>M7</CustomHeader>", "", one,
         "Własny postprocesor nie wykonuje ustawienia CustomHeader z part."},
        {"", "<PostProcessor> GRBL </PostProcessor>", "", one,
         "Projekt wskazuje postprocesor GRBL, a aplikacja obsługuje obecnie własny standardowy wariant Mach3."},
        {"", "<PostProcessor>Defaults</PostProcessor>", "", one,
         "Projekt wskazuje postprocesor Defaults, a aplikacja obsługuje obecnie własny standardowy wariant Mach3."},
        {"", "", "<MachiningOptions><PostProcessor>default</PostProcessor></MachiningOptions>", one,
         "Projekt wskazuje postprocesor default, a aplikacja obsługuje obecnie własny standardowy wariant Mach3."},
        // CamBam's name for its standard post-processor, which ours stands in for, and no name at all.
        {"", "<PostProcessor> Default </PostProcessor>", "<MachiningOptions><PostProcessor>Default</PostProcessor>"
         "</MachiningOptions>", one, ""},
        {"", "<PostProcessor></PostProcessor>", "", one, ""},
        {"", "<DistanceMode>Incremental</DistanceMode>", "", one, "Obsługiwany jest wyłącznie absolutny tryb G90."},
        {"", "<DistanceMode> Absolute</DistanceMode>", "", one, "Obsługiwany jest wyłącznie absolutny tryb G90."},
        {"", "<Nesting><BasePoint/><Gap/></Nesting>", "", one, "Nieznane pola Nesting: Gap."},
    };
    // Each case gets its own project, and the fragments are printed on failure because many cases
    // share the same message pattern.
    for (const Case& c : cases) {
        const Project p = project(c.operation, c.part, c.options, c.refs);
        EXPECT_EQ(validation(p), c.message) << c.operation << c.part << c.options;
    }
}

// The tab top is the target depth plus the tab height, and it may reach the stock surface but not
// pass it. For a height of 3, a target of -3 gives 0 and is accepted at stock 0; a target of -2
// gives 1 and is refused at stock 0 but accepted at stock 1.
TEST(CAMValidation, TabTopMayNotRiseAboveTheStock) {
    // With the method None there is no tab to measure, so even a target of 10 above the stock
    // passes this rule.
    const std::string none = "<HoldingTabs state=\"Value\"><TabMethod>None</TabMethod></HoldingTabs>";
    // The reason part lists the three numbers that were compared, so a change in how numbers are
    // formatted also shows up here.
    const std::string tooHigh = "Wysokość mostka przekracza powierzchnię materiału. Powód: HoldingTabs/Height = 3, "
                                "TargetDepth = -2, StockSurface = 0.";
    struct Case {
        std::string tabs;
        double stock, target;
        std::string message;
    };
    // The last two cases have tab tops of 3 over stock 0 and 1 over stock -3. They are accepted
    // because the height rule applies only when the target lies below the stock.
    const std::vector<Case> cases = {
        {kTabs, 0, -5, ""},       {kTabs, 0, -3, ""},  // top exactly at the stock surface
        {kTabs, 0, -2, tooHigh},  {kTabs, 1, -2, ""},  {none, 0, 10, ""},
        // A target depth not below the stock is the generator's to refuse, by its own keys.
        {kTabs, 0, 0, ""},        {kTabs, -3, -2, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(validation(project(c.tabs), c.stock, c.target), c.message) << c.stock << " " << c.target;
}

// Calls the helper that produces the "Nieznane pola" messages directly. A name found twice is
// reported twice, and the XML comment is ignored because it is not an element.
TEST(CAMValidation, ChildrenNamesEveryUnknownElementInOrder) {
    const Project p = project("", "", "<MachiningOptions><A/><Stock/><B/><A/><!-- note --></MachiningOptions>");
    EXPECT_EQ(thrownMessage([&] { CAMValidation::children(child(p.root(), "MachiningOptions"), {"Stock"}); }),
              "Nieznane pola MachiningOptions: A, B, A.");
    // With every name allowed nothing is thrown, which also shows that a permitted element may
    // occur more than once.
    EXPECT_EQ(thrownMessage([&] { CAMValidation::children(child(p.root(), "MachiningOptions"), {"Stock", "A", "B"}); }),
              "");
}

}  // namespace
}  // namespace qv
