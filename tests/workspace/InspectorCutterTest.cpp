// Inspector edits of an operation's cutter: a library number takes only the library's cutter, a number the
// project gives another diameter is refused, a spiral hole takes no drill bit; each refusal names the field
// and leaves the document byte-identical.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cam/ToolProfiles.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"
#include "threed/STLFile.h"
#include "threed/ThreeDTestSupport.h"
#include "tools/selftest/SampleTools.h"
#include "workspace/InspectorTestSupport.h"

namespace qv::test {
namespace {

// One operation element of the cutter project.
std::string operationXML(const std::string& kind, const std::string& name, const std::string& prim, int number,
                         const std::string& diameter, const std::string& profile, const std::string& extra = "") {
    return "<" + kind + "><Name>" + name + "</Name><primitive><prim>" + prim + "</prim></primitive>" + extra +
           "<ToolNumber state=\"Value\">" + std::to_string(number) + "</ToolNumber><ToolDiameter state=\"Value\">" +
           diameter + "</ToolDiameter><ToolProfile state=\"Value\">" + profile + "</ToolProfile></" + kind + ">";
}

// A circle (1) and a rectangle (2); the part "P" holds, in this order, "Obrys" (profile, T1 Ø3 flat), "Otwór"
// (spiral hole, T1 Ø3 flat), "Wiercenie" (drilling cycle, T7 Ø3 drill), "Grawer" (engraving, T5 Ø6 V),
// "Kieszeń" (pocket, T42 Ø4 flat) and "Stary" (profile, T3 Ø6: the library's T3 is 3.175 mm). The model
// "schodek" roughs with T43 Ø6 and finishes with the library's T8.
std::string cutterProject() {
    const std::string spiral = "<DrillingMethod state=\"Value\">SpiralMill_CW</DrillingMethod>";
    const std::string cycle = "<DrillingMethod state=\"Value\">CannedCycle</DrillingMethod>";
    Project project("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile units=\"Millimeters\"><layers>"
                    "<layer name=\"L\" color=\"255,0,0\"><objects><circle id=\"1\" c=\"20,15,0\" d=\"10\"/>"
                    "<pline id=\"2\" Closed=\"true\"><pts><p>0,0,0</p><p>40,0,0</p><p>40,30,0</p><p>0,30,0</p></pts>"
                    "</pline></objects></layer></layers><parts><part Name=\"P\"><machineops>" +
                    operationXML("profile", "Obrys", "2", 1, "3", "EndMill") +
                    operationXML("drill", "Otwór", "1", 1, "3", "EndMill", spiral) +
                    operationXML("drill", "Wiercenie", "1", 7, "3", "Drill", cycle) +
                    operationXML("engrave", "Grawer", "2", 5, "6", "VCutter") +
                    operationXML("pocket", "Kieszeń", "2", 42, "4", "EndMill") +
                    operationXML("profile", "Stary", "2", 3, "6", "EndMill") + "</machineops></part></parts></CADFile>\n");
    ReliefCache reliefs;
    std::vector<Tri3> mesh = box(V(0, 0, 0), V(10, 10, 1));
    const std::int64_t model = addModel3D(project, reliefs, "stl", "schodek", STLFile::binary(mesh), stlParams({{"x", "60"}}));
    Machining3DSettings settings;
    settings.roughTool = 43;
    setMachining3D(project, settings, model);
    project.setChanged(true);
    return project.data();
}

struct CutterDesk : InspectorDesk {
    CutterDesk() : InspectorDesk(cutterProject()) {
        tools = sampleTools();
        inspector.changeOrder(false, true);
    }
    const TreeItem& named(const std::string& name) {
        for (const auto& item : part(0).children)
            if (item->operation && item->operation->name() == name) return *item;
        throw std::runtime_error(name);
    }
};

const std::string kClash = "; jeden numer narzędzia to jeden frez.";

// Each field that decides the cutter, edited to another cutter than its number's, or to a number another
// program cuts with another diameter: refused naming the field, the document as it was and no undo step.
TEST(InspectorCutter, AnEditToAnotherCutterIsRefusedNamingTheField) {
    struct Case {
        std::string operation, key, text, message;
    };
    const std::vector<Case> cases = {
        {"Obrys", "ToolDiameter", "6", "Średnica narzędzia: T1 w bibliotece narzędzi to frez płaski o średnicy 3 mm."},
        {"Obrys", "ToolNumber", "8",
         "Numer narzędzia: T8 w bibliotece narzędzi to frez kulisty „Frez kulisty 3 mm (3D)”, a nie frez płaski."},
        {"Obrys", "ToolProfile", "VCutter",
         "Typ narzędzia: T1 w bibliotece narzędzi to frez płaski „Frez płaski 3 mm”, a nie frez V."},
        {"Obrys", "ToolNumber", "42", "Numer narzędzia: T42 tnie już w projekcie frezem Ø4 mm („Kieszeń”)" + kClash},
        {"Obrys", "ToolNumber", "43",
         "Numer narzędzia: T43 tnie już w projekcie frezem Ø6 mm (obróbka zgrubna modelu „schodek”)" + kClash},
        {"Kieszeń", "ToolDiameter", "6", ""},  // T42 is the pocket's alone: any diameter
        {"Stary", "ToolDiameter", "5", "Średnica narzędzia: T3 w bibliotece narzędzi to frez płaski o średnicy 3,175 mm."},
        {"Otwór", "ToolProfile", "Drill", "Typ narzędzia: " + std::string(spiralDrillMessage)},
        {"Otwór", "ToolNumber", "7",
         "Numer narzędzia: T7 w bibliotece narzędzi to wiertło „Wiertło 3 mm”, a nie frez płaski."},
        {"Wiercenie", "DrillingMethod", "SpiralMill_CW", "Metoda otworu: " + std::string(spiralDrillMessage)},
        {"Wiercenie", "ToolProfile", "EndMill",
         "Typ narzędzia: T7 w bibliotece narzędzi to wiertło „Wiertło 3 mm”, a nie frez płaski."},
        {"Otwór", "DrillingMethod", "CannedCycle", ""},
        {"Grawer", "VAngle", "60", "Kąt freza V: T5 w bibliotece narzędzi to frez V o kącie 90°."},
        {"Grawer", "VAngle", "90", ""},
        {"Grawer", "ToolProfile", "EndMill",
         "Typ narzędzia: T5 w bibliotece narzędzi to frez V „Grawer V 90°”, a nie frez płaski."},
        // A library tool applied where the project cuts its number with another diameter.
        {"Kieszeń", "LibraryTool", "T3", "Operacja Kieszeń: T3 tnie już w projekcie frezem Ø6 mm („Stary”)" + kClash},
        {"Kieszeń", "LibraryTool", "T2", ""},
        // Tool 0 changes no tool: the pocket would be cut by the V cutter the engraving before it leaves; the
        // spiral hole after the profile's own 3 mm flat cutter keeps it.
        {"Kieszeń", "ToolNumber", "0",
         "Numer narzędzia: T0 nie zmienia narzędzia, więc „Kieszeń” tnie frezem, który zostawia „Grawer” (T5: Ø6 mm), "
         "a jego ścieżki policzono dla innego frezu (T0: Ø4 mm). Nadaj temu frezowi własny numer narzędzia."},
        {"Otwór", "ToolNumber", "0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation + " " + c.key + " = " + c.text);
        CutterDesk desk;
        desk.select(desk.named(c.operation));
        ASSERT_LT(desk.index(c.key), desk.inspector.rows().size());
        const std::string before = desk.project().data();
        const bool kept = desk.inspector.commit(desk.index(c.key), c.text);
        if (c.message.empty()) {
            EXPECT_TRUE(kept) << testing::PrintToString(desk.alertTexts());
            continue;
        }
        EXPECT_FALSE(kept);
        EXPECT_EQ(desk.project().data(), before);
        EXPECT_EQ(desk.alertTexts(), std::vector<std::string>{c.message});
        EXPECT_FALSE(desk.session.history().canUndo());
    }
}

// Edits that leave the cutter as it is are not judged again: a project loaded with a cutter the library does
// not give its number still takes a new name or depth, and the number's own cutter puts it right.
TEST(InspectorCutter, OnlyAnEditThatChangesTheCutterIsJudged) {
    CutterDesk desk;
    desk.select(desk.named("Stary"));
    EXPECT_TRUE(desk.inspector.commit(desk.index("Name"), "Stary obrys"));
    EXPECT_TRUE(desk.inspector.commit(desk.index("ToolDiameter"), "6"));
    EXPECT_TRUE(desk.inspector.commit(desk.index("ToolDiameter"), "3,175"));
    EXPECT_EQ(text(desk.project().operations().at(5).node(), "ToolDiameter"), "3.175");
}

}  // namespace
}  // namespace qv::test
