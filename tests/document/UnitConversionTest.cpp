// Converting a drawing to millimetres: unit factors, what is scaled, and refusals that change nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditTestSupport.h"
#include "document/Matrix.h"
#include "document/Project.h"
#include "document/Xml.h"

namespace qv {
namespace {

using test::expectRefused;

Project drawingIn(const std::string& unitsAttribute, const std::string& objects = "", const std::string& operations = "") {
    // As the units text is pasted directly behind the root's tag name, it must start with a space
    // or be empty.
    return Project("<CADFile" + unitsAttribute + "><layers><layer name=\"L\"><objects>" + objects +
                   "</objects></layer></layers><parts><part><machineops>" + operations +
                   "</machineops></part></parts></CADFile>");
}

// Lengths and feed rates stand next to values that must survive unscaled: a spindle speed, a tab
// count, an angle and a position parameter. A word in place of a number and an empty element are
// there to show that neither causes a refusal.
const std::string kOperation =
    "<profile><Name>Profil</Name>"
    "<TargetDepth state=\"Value\">-0.125</TargetDepth><CutFeedrate state=\"Default\"> 10 </CutFeedrate>"
    "<StepoverFeedrate state=\"Value\">Plunge Feedrate</StepoverFeedrate><ClearancePlane/>"
    "<SpindleSpeed>12000</SpindleSpeed><StepOver>0.4</StepOver>"
    "<HoldingTabs state=\"Value\"><Width>0.25</Width><Height>0.1</Height><TabDistance>2</TabDistance>"
    "<SizeThreshold>1</SizeThreshold><MinimumTabs>4</MinimumTabs></HoldingTabs>"
    "<LeadInMove><LeadInType>Tangent</LeadInType><SpiralAngle>30</SpiralAngle><TangentRadius>0.5</TangentRadius>"
    "<LeadInFeedrate>4</LeadInFeedrate></LeadInMove>"
    "<LeadOutMove><TangentRadius>1</TangentRadius></LeadOutMove>"
    "<StartPoint>1,2</StartPoint>"
    "<Tabs><HoldingTab><ParentEntityID>1</ParentEntityID><ParametricPoint>0.5</ParametricPoint></HoldingTab></Tabs>"
    "</profile>";

TEST(UnitConversion, InchesScaleMatricesAndOperationValues) {
    Project project = drawingIn(" units=\" Inches\t\"",
                                "<circle id=\"1\" c=\"3,4,0\" d=\"2\"/>"
                                "<pline id=\"2\"><pts><p>1,1,0</p></pts><mat m=\"1 0 0 0 0 1 0 0 0 0 1 0 1 2 0 1\"/></pline>",
                                kOperation);
    // The unit name is accepted with white space around it, though its letter case matters:
    // "inches" is refused further down.
    EXPECT_EQ(project.convertToMillimeters(), 25.4);
    // Rewriting the unit keeps the drawing consistent: a second conversion then finds millimetres,
    // whose factor is 1, and does not scale again.
    EXPECT_EQ(attr(project.root(), "units"), "Millimeters");
    EXPECT_TRUE(project.changed());

    const std::string inch = "25.4";
    // The circle had no matrix, so the conversion adds one that holds just the scale. Centre and
    // diameter keep their inch numbers, and scaling them as well would enlarge the circle twice.
    EXPECT_EQ(attr(child(project.shapes()[0].node(), "mat"), "m"),
              inch + " 0 0 0 0 " + inch + " 0 0 0 0 " + inch + " 0 0 0 0 1");
    // The scale applies after the shape's own shift: (1,1) moves by (1,2) to (2,3), and times 25.4
    // that is (50.8, 76.2). Had the shift been left in inches, x would be 25.4 + 1 = 26.4.
    const V placed = transform(V(1, 1), *matrix(project.shapes()[1].node()));
    EXPECT_NEAR(placed.x, 50.8, 1e-12);
    EXPECT_NEAR(placed.y, 76.2, 1e-12);
    EXPECT_EQ(attr(project.shapes()[0].node(), "c"), "3,4,0");  // own coordinates stay

    xmlNode* op = project.operations()[0].node();
    // -0.125 × 25.4 = -3.175. The state attribute stays, and the next line shows that a value
    // marked "Default" is scaled too, with its surrounding blanks dropped.
    EXPECT_EQ(serializeNode(child(op, "TargetDepth")), "<TargetDepth state=\"Value\">-3.175</TargetDepth>");
    EXPECT_EQ(serializeNode(child(op, "CutFeedrate")), "<CutFeedrate state=\"Default\">254</CutFeedrate>");
    // This field can hold a word in place of a number; it stays as written and does not stop the
    // conversion.
    EXPECT_EQ(text(op, "StepoverFeedrate"), "Plunge Feedrate");
    EXPECT_EQ(serializeNode(child(op, "ClearancePlane")), "<ClearancePlane/>");
    EXPECT_EQ(text(op, "SpindleSpeed"), "12000");
    EXPECT_EQ(text(op, "StepOver"), "0.4");
    xmlNode* tabs = child(op, "HoldingTabs");
    EXPECT_EQ(text(tabs, "Width"), "6.35");
    EXPECT_EQ(text(tabs, "Height"), "2.54");
    EXPECT_EQ(text(tabs, "TabDistance"), "50.8");
    EXPECT_EQ(text(tabs, "SizeThreshold"), "25.4");
    // A count of tabs, so it stays 4 while the lengths beside it are scaled.
    EXPECT_EQ(text(tabs, "MinimumTabs"), "4");
    xmlNode* leadIn = child(op, "LeadInMove");
    EXPECT_EQ(text(leadIn, "TangentRadius"), "12.7");
    // Feed rates inside a lead move are scaled like those directly under the operation: 4 × 25.4 =
    // 101.6. The spiral angle beside it has no length in it and stays.
    EXPECT_EQ(text(leadIn, "LeadInFeedrate"), "101.6");
    EXPECT_EQ(text(leadIn, "SpiralAngle"), "30");
    EXPECT_EQ(text(child(op, "LeadOutMove"), "TangentRadius"), "25.4");
    // A point given with two coordinates is written back with three, the missing height as 0.
    EXPECT_EQ(text(op, "StartPoint"), "25.4,50.8,0");
    EXPECT_EQ(text(child(child(op, "Tabs"), "HoldingTab"), "ParametricPoint"), "0.5");
}

TEST(UnitConversion, FactorsByUnitName) {
    // A thousandth is a thousandth of an inch, 25.4 / 1000 = 0.0254. "Unknown", a blank name and a
    // missing attribute count as millimetres, whereas a name that is not known at all is refused.
    const std::vector<std::pair<std::string, double>> cases = {
        {" units=\"Centimeters\"", 10}, {" units=\"Meters\"", 1000}, {" units=\"Thousandths\"", 0.0254},
        {" units=\"Millimeters\"", 1},  {" units=\"Unknown\"", 1},   {" units=\"  \"", 1},
        {"", 1},
    };
    for (const auto& [units, factor] : cases) {
        Project project = drawingIn(units, "<circle id=\"1\" c=\"0,0,0\" d=\"2\"><mat m=\"Identity\"/></circle>",
                                    "<pocket><TargetDepth>-1</TargetDepth></pocket>");
        EXPECT_EQ(project.convertToMillimeters(), factor) << units;
        EXPECT_EQ(attr(project.root(), "units"), "Millimeters") << units;
        // The project counts as changed even with a factor of 1, including the case where the
        // attribute already said Millimeters.
        EXPECT_TRUE(project.changed()) << units;
        const std::string depth = text(project.operations()[0].node(), "TargetDepth");
        if (factor == 1) {
            EXPECT_EQ(depth, "-1") << units;
            // With a factor of 1 the matrix keeps its word "Identity" and is not rewritten as
            // sixteen numbers.
            EXPECT_EQ(attr(child(project.shapes()[0].node(), "mat"), "m"), "Identity") << units;
        } else {
            EXPECT_EQ(depth, "-" + std::string(factor == 10 ? "10" : factor == 1000 ? "1000" : "0.0254")) << units;
        }
    }
}

TEST(UnitConversion, LongNumberTextsScale) {
    // Texts longer than a short string's inline buffer, with and without surrounding white space.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<CutFeedrate>2.0000000000000000000</CutFeedrate>", "50.8"},
        {"<CutFeedrate>\n    2.0000000000000000000   \n</CutFeedrate>", "50.8"},
        {"<StartPoint>1.0000000000000000,2.0000000000000000</StartPoint>", "25.4,50.8,0"},
        {"<StartPoint>  1.0000000000000000,2.0000000000000000,0 </StartPoint>", "25.4,50.8,0"},
    };
    for (const auto& [element, scaled] : cases) {
        Project project = drawingIn(" units=\"Inches\"", "", "<profile><Name>Profil</Name>" + element + "</profile>");
        EXPECT_EQ(project.convertToMillimeters(), 25.4) << element;
        // The tested element comes after Name, so the last child is the right one whichever
        // element the case uses. The pointer is valid only while this project lives.
        const xmlNode* value = elements(project.operations()[0].node()).back();
        EXPECT_EQ(stringValue(value), scaled) << element;
    }
}

TEST(UnitConversion, DimensionMarkerDistancesScaleWithTheDrawing) {
    Project project = drawingIn(" units=\"Inches\"",
                                "<circle id=\"1\" c=\"0,0,0\" d=\"2\"/><circle id=\"2\" c=\"1,0,0\" d=\"2\">"
                                "<!--VorelCAM.Dimension.v1:hlink:1;off=-0.5;val=1--><!--VorelCAM.Dimension.v1:width-->"
                                "<!--VorelCAM.Dimension.v1:edge:1;off=x--><!--note val=1--></circle>");
    project.convertToMillimeters();
    // off becomes -0.5 × 25.4 = -12.7, and val becomes 25.4 written with 17 significant digits,
    // hence the long text. An unreadable off stays as it is and refuses nothing, and a comment
    // without the marker prefix is not touched even though it contains "val=1".
    EXPECT_EQ(test::commentTexts(project.shapes()[1].node()), (std::vector<std::string>{"VorelCAM.Dimension.v1:hlink:1;off=-12.7;val=25.399999999999999",
                                                  "VorelCAM.Dimension.v1:width", "VorelCAM.Dimension.v1:edge:1;off=x",
                                                  "note val=1"}));
}

TEST(UnitConversion, RefusalsNameTheEntriesAndChangeNothing) {
    {
        Project project = drawingIn(" units=\"inches\"");
        expectRefused(project, [&] { project.convertToMillimeters(); }, "Nieznane jednostki rysunku: inches.");
    }
    {
        Project project = drawingIn(" units=\" Furlongs \"");
        // The refused name is shown without its surrounding blanks.
        expectRefused(project, [&] { project.convertToMillimeters(); }, "Nieznane jednostki rysunku: Furlongs.");
    }
    {
        // Each bad entry fails in its own way: a matrix of three numbers, a decimal comma, a unit
        // suffix, nan, a wrong separator, and 1e308, which is readable but overflows a double when
        // multiplied by 25.4. The good circle and CutFeedrate 10 are there to show that sound
        // entries are not listed.
        Project project = drawingIn(
            " units=\"Inches\"", "<circle id=\"1\" c=\"0,0,0\" d=\"2\"/><circle id=\"2\"><mat m=\"1 2 3\"/></circle>",
            "<profile><Name>Profil</Name><TargetDepth>-1,5</TargetDepth><CutFeedrate>10</CutFeedrate>"
            "<HoldingTabs><Width>3mm</Width></HoldingTabs><LeadInMove><LeadInFeedrate>nan</LeadInFeedrate></LeadInMove>"
            "<StartPoint>1;2</StartPoint></profile><pocket><PeckDistance>1e308</PeckDistance></pocket>");
        // All bad entries are gathered into one message, objects first and then operations, with
        // nested fields given as a path. An operation without a Name goes by its element name,
        // here "pocket".
        expectRefused(project, [&] { project.convertToMillimeters(); },
                      "Nie można przeliczyć rysunku na milimetry, bo nie da się odczytać tych wartości:\n"
                      "• obiekt #2 (macierz)\n• operacja „Profil”: TargetDepth\n• operacja „Profil”: HoldingTabs/Width\n"
                      "• operacja „Profil”: LeadInMove/LeadInFeedrate\n• operacja „Profil”: StartPoint\n"
                      "• operacja „pocket”: PeckDistance\nRysunek nie został zmieniony.");
    }
    {
        std::string operations;
        // Twelve bad operations, O0 to O11, exceed the ten entries a message spells out. O9 is the
        // last one named, and the remaining 12 - 10 = 2 appear only as a number, so O10 must not
        // occur in the text.
        for (int i = 0; i < 12; ++i) operations += "<drill><Name>O" + std::to_string(i) + "</Name><ToolDiameter>x1</ToolDiameter></drill>";
        Project project = drawingIn(" units=\"Meters\"", "", operations);
        const std::string message = test::thrownMessage([&] { project.convertToMillimeters(); });
        EXPECT_NE(message.find("• operacja „O9”: ToolDiameter\n• i jeszcze 2\nRysunek"), std::string::npos) << message;
        EXPECT_EQ(message.find("O10"), std::string::npos) << message;
    }
}

}  // namespace
}  // namespace qv
