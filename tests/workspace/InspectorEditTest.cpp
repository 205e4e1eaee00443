// Editing inspector rows: what each key writes into the document, refusals that leave it unchanged, choice
// rows, and the reselection after an edit.
#include <gtest/gtest.h>

#include "document/EditTestSupport.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "generators/TabSwitch.h"
#include "workspace/InspectorTestSupport.h"

namespace qv::test {
namespace {

// Looks the operation up in the live document on each call, so the result is still right after a
// commit. An index past the last operation throws, because at() checks it.
xmlNode* operationNode(InspectorDesk& desk, size_t index) { return desk.project().operations().at(index).node(); }

// Serializes just the pts child, so a comparison covers coordinates and bulges but says nothing of
// the shape's matrix or other attributes.
std::string pointsOf(InspectorDesk& desk, const std::string& id) {
    return serializeNode(child(desk.project().shape(id)->node(), "pts"));
}

// Each case commits one text on a desk of its own, so no case sees another's edit. What is
// compared is the XML or the value read back from the document, not the text in the row.
TEST(InspectorEdit, TypedValuesAreStoredByKeyAndUnit) {
    struct Case {
        std::string name;
        DisplayUnit unit;
        size_t operation;  // index into the project's operations
        std::string key, text;
        // Reads the result out of the document after the commit. It is a function because some
        // cases compare a serialized element while others compare a flag or a number.
        std::function<std::string(InspectorDesk&)> stored;
        std::string expected;
    };
    // The inner lambda outlives this call, so it must capture op and name by value.
    auto element = [](size_t op, std::string name) {
        return [op, name](InspectorDesk& d) { return serializeNode(child(operationNode(d, op), name)); };
    };
    // Lengths and feeds are stored in millimetres: 0.1 in × 25.4 = 2.54, 40 in/min × 25.4 = 1016,
    // and a radius of 0,5 in becomes 12.7. "3mm" names its own unit and stays 3 even with inches
    // displayed. Choosing a lead type writes a complete lead, with spiral angle 5 for the pocket
    // and 30 for the profile. A lead that already holds an angle of 12 keeps it and gains the
    // three children it lacks.
    const std::vector<Case> cases = {
        {"comma", DisplayUnit::mm, 0, "TargetDepth", "2,5", element(0, "TargetDepth"),
         "<TargetDepth state=\"Value\">2.5</TargetDepth>"},
        {"inch length", DisplayUnit::inch, 0, "TargetDepth", "0.1", element(0, "TargetDepth"),
         "<TargetDepth state=\"Value\">2.54</TargetDepth>"},
        {"inch feed", DisplayUnit::inch, 0, "StepoverFeedrate", "40", element(0, "StepoverFeedrate"),
         "<StepoverFeedrate state=\"Value\">1016</StepoverFeedrate>"},
        {"typed unit wins", DisplayUnit::inch, 0, "TargetDepth", "3mm", element(0, "TargetDepth"),
         "<TargetDepth state=\"Value\">3</TargetDepth>"},
        {"text as typed", DisplayUnit::inch, 0, "StartPoint", " 1,5 ; x", element(0, "StartPoint"),
         "<StartPoint state=\"Value\"> 1,5 ; x</StartPoint>"},
        {"name keeps its state", DisplayUnit::mm, 0, "Name", "Obrys", element(0, "Name"), "<Name>Obrys</Name>"},
        {"new parameter", DisplayUnit::mm, 1, "RegionFillStyle", "Spiral", element(1, "RegionFillStyle"),
         "<RegionFillStyle state=\"Value\">Spiral</RegionFillStyle>"},
        {"pocket lead", DisplayUnit::mm, 1, "LeadInMove/LeadInType", "Tangent", element(1, "LeadInMove"),
         "<LeadInMove state=\"Value\"><LeadInType>Tangent</LeadInType><SpiralAngle>5</SpiralAngle>"
         "<TangentRadius>0</TangentRadius><LeadInFeedrate>0</LeadInFeedrate></LeadInMove>"},
        {"profile lead", DisplayUnit::mm, 0, "LeadOutMove/LeadInType", "Spiral", element(0, "LeadOutMove"),
         "<LeadOutMove state=\"Value\"><LeadInType>Spiral</LeadInType><SpiralAngle>30</SpiralAngle>"
         "<TangentRadius>0</TangentRadius><LeadInFeedrate>0</LeadInFeedrate></LeadOutMove>"},
        {"lead radius in inches", DisplayUnit::inch, 3, "LeadInMove/TangentRadius", "0,5", element(3, "LeadInMove"),
         "<LeadInMove state=\"Value\"><SpiralAngle>12</SpiralAngle><LeadInType>None</LeadInType>"
         "<TangentRadius>12.7</TangentRadius><LeadInFeedrate>0</LeadInFeedrate></LeadInMove>"},
        {"references", DisplayUnit::mm, 0, "primitive", "3, 1 ,\t4", element(0, "primitive"),
         "<primitive><prim>3</prim><prim>1</prim><prim>4</prim></primitive>"},
        {"tabs on", DisplayUnit::mm, 0, "TabsOnOff", "1",
         [](InspectorDesk& d) { return std::string(tabsOn(d.project().operations()[0]) ? "on" : "off"); }, "on"},
        {"V angle", DisplayUnit::mm, 2, "VAngle", "60,5",
         [](InspectorDesk& d) { return std::to_string(*d.project().operations()[2].vAngle()); }, "60.500000"},
        {"library tool", DisplayUnit::mm, 1, "LibraryTool", "T2", element(1, "ToolDiameter"),
         "<ToolDiameter state=\"Value\">6</ToolDiameter>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The unit is set before the desk is built, so the rows are made and the typed text is
        // read in the same unit. Being declared first, it is also destroyed after the desk.
        DisplayIn unit(c.unit);
        InspectorDesk desk;
        desk.inspector.changeOrder(false, true);
        // These addresses serve only for the selection before the commit. After it the test asks
        // the tree for its selected item again, since the items may have been rebuilt.
        const std::vector<const TreeItem*> operations = {&desk.operation(0, 0), &desk.operation(0, 1),
                                                         &desk.operation(0, 2), &desk.operation(0, 3)};
        desk.select(*operations[c.operation]);
        ASSERT_TRUE(desk.inspector.commit(desk.index(c.key), c.text));
        EXPECT_EQ(c.stored(desk), c.expected);
        // The undo step has the same name whichever row was edited, the library tool row included.
        EXPECT_EQ(desk.session.history().undoName(), "Zmiana parametru");
        // The edited operation is selected again and its rows rebuilt from the document.
        ASSERT_NE(desk.tree.selectedItem(), nullptr);
        // Compares node addresses, so the selected item must refer to the very element in the
        // current document, not to another operation that looks the same.
        EXPECT_EQ(desk.tree.selectedItem()->operation->node(), operationNode(desk, c.operation));
        EXPECT_FALSE(desk.inspector.rows().empty());
    }
}

// Tabs switched on from the row are checked against the profile on the inspector's worker, over a copy of
// the document, while the window shows the sheet: the commit is not kept when it returns, nothing is stored
// until the main thread takes the check's outcome, and the switch is then the row's one step with the
// operation selected again. Refused there, the alert is the one the edit gives in place and the document
// stays byte-identical; cancelled, nothing is switched. Any other row is written at once.
TEST(InspectorEdit, TabsSwitchedOnFromTheRowAfterTheirCheckOnAWorker) {
    // The expected refusal isn't written out in full here. It is taken from an edit checked in
    // place, and the worker's alert must then equal it word for word.
    const std::string hole = kHoleTooSmallForTabs;
    std::string inPlace;
    {
        // No view is set on this desk's checks, so the check runs inside commit and the alert is
        // already there when commit returns.
        InspectorDesk desk(hole);
        desk.tools = toolsOf({});  // the operation's own 3 mm cutter
        desk.inspector.changeOrder(false, true);
        desk.select(desk.operation(0, 0));
        EXPECT_FALSE(desk.inspector.commit(desk.index("TabsOnOff"), "1"));
        inPlace = desk.alertTexts().empty() ? "" : desk.alertTexts().back();
    }
    // Stops here if the in-place edit gave no alert or a different one; otherwise an empty text
    // would become the expected alert of the failing case below.
    ASSERT_TRUE(inPlace.starts_with("Operacja Otwór: Mostki zakrywają całą ścieżkę narzędzia konturu #1 (")) << inPlace;

    struct Case {
        std::string bytes;
        bool cancel;
        bool switched;
        std::string alert;
    };
    // In order: a check that passes, a check that fails, and a check that would pass but is
    // cancelled. The cancelled one expects an empty alert, because cancelling is not a refusal.
    const Case cases[] = {{inspectorProject(), false, true, ""}, {hole, false, false, inPlace}, {inspectorProject(), true, false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.switched ? "passes" : "fails") + (c.cancel ? ", cancelled" : ""));
        InspectorDesk desk(c.bytes);
        // The desk with the small hole needs the same empty tool library as the in-place run, or
        // the two alerts could describe different cutters.
        if (c.bytes == hole) desk.tools = toolsOf({});
        std::vector<std::string> sheet;
        // Setting the view is what sends the check to the worker. Its two callbacks log showing
        // and hiding to one list, so their order is tested too.
        desk.inspector.checks.view = {[&](const std::string& text) { sheet.push_back("pokaż " + text); },
                                      [&] { sheet.push_back("ukryj"); }};
        desk.inspector.changeOrder(false, true);
        desk.select(desk.operation(0, 0));
        const std::string before = desk.project().data();
        EXPECT_FALSE(desk.inspector.commit(desk.index("TabsOnOff"), "1"));
        EXPECT_EQ(sheet, std::vector<std::string>{"pokaż Sprawdzanie mostków na profilach…"});
        // The request alone must not touch the document. The false returned above means "not yet"
        // here, unlike the false of a refusal.
        EXPECT_EQ(desk.project().data(), before);
        EXPECT_EQ(desk.row("TabsOnOff")->value, "0");  // the stored value until the switch is made
        // Cancelled before the wait, so the worker may still be running or may already have
        // finished. In both situations nothing may be switched.
        if (c.cancel) desk.inspector.checks.cancel();
        desk.inspector.checks.waitForWorker();
        // The worker has finished but the main thread's queue has not been run, so a change at
        // this point would mean that the worker wrote to the document itself.
        EXPECT_EQ(desk.project().data(), before);
        // Runs the queued outcome on this thread. Until then the sheet is still shown, and neither
        // the switch nor the alert has happened.
        desk.platform.mainThread.drain();
        // The sheet is hidden once in all three cases, also after a refusal or a cancel.
        EXPECT_EQ(sheet, (std::vector<std::string>{"pokaż Sprawdzanie mostków na profilach…", "ukryj"}));
        EXPECT_EQ(desk.alertTexts().empty() ? "" : desk.alertTexts().back(), c.alert);
        if (!c.switched) {
            EXPECT_EQ(desk.project().data(), before);
            EXPECT_FALSE(desk.session.history().canUndo());
            continue;
        }
        EXPECT_TRUE(tabsOn(desk.project().operations()[0]));
        EXPECT_EQ(desk.session.history().undoName(), "Zmiana parametru");
        ASSERT_NE(desk.tree.selectedItem(), nullptr);
        EXPECT_EQ(desk.tree.selectedItem()->operation->node(), operationNode(desk, 0));
        EXPECT_EQ(desk.row("TabsOnOff")->value, "1");
        // Switching off, and any other row, has nothing to check.
        EXPECT_TRUE(desk.inspector.commit(desk.index("TabsOnOff"), "0"));
        EXPECT_TRUE(desk.inspector.commit(desk.index("Name"), "Obrys"));
        // Still just the one show and one hide of the first check: neither of the two commits
        // above opened the sheet.
        EXPECT_EQ(sheet.size(), 2u);
        EXPECT_FALSE(tabsOn(desk.project().operations()[0]));
    }
}

// A number typed into any row is stored in the document's own number form, so that a value typed in inches
// reads back as typed: points (their coordinates left as shown keep their stored text), parameters, leads
// and dimensions.
TEST(InspectorEdit, TypedNumbersAreStoredInTheDocumentsFormAndReadBackAsTyped) {
    struct Case {
        DisplayUnit unit;
        std::function<const TreeItem&(InspectorDesk&)> item;
        std::string key, text;
        std::function<std::string(InspectorDesk&)> stored;
        std::string expected, shown;
    };
    auto op = [](size_t i) { return [i](InspectorDesk& d) -> const TreeItem& { return d.operation(0, i); }; };
    auto object = [](std::string id) { return [id](InspectorDesk& d) -> const TreeItem& { return *d.object(id); }; };
    auto element = [](size_t i, std::string name) {
        return [i, name](InspectorDesk& d) { return serializeNode(child(operationNode(d, i), name)); };
    };
    auto points = [](InspectorDesk& d) { return pointsOf(d, "2"); };
    auto diameter = [](InspectorDesk& d) { return attr(d.project().shape("1")->node(), "d").value_or(""); };
    // 2.6 in is 66.04 mm and 0.25 in is 6.35 mm. In the second case X is left as shown: 0.7874 in
    // would convert to 19.99996, yet the stored 20 stays. A bulge of 0 writes no b attribute, and
    // an omitted Z is stored as 0. Point rows show a decimal point because the comma separates
    // coordinates, while the converted dimensions show a comma.
    const std::vector<Case> cases = {
        {DisplayUnit::inch, object("2"), "p:1", "2.6,0,0;0", points,
         "<pts><p>0,0,0</p><p>66.04,0,0</p><p b=\"0.5\">20,10,0</p></pts>", "2.6,0,0;0"},
        {DisplayUnit::inch, object("2"), "p:2", "0.7874,0.25,0;0.3", points,
         "<pts><p>0,0,0</p><p>20,0,0</p><p b=\"0.3\">20,6.35,0</p></pts>", "0.7874,0.25,0;0.3"},
        {DisplayUnit::mm, object("2"), "p:1", "12.7,0.1;0.1", points,
         "<pts><p>0,0,0</p><p b=\"0.1\">12.7,0.1,0</p><p b=\"0.5\">20,10,0</p></pts>", "12.7,0.1,0;0.1"},
        {DisplayUnit::inch, op(0), "TargetDepth", "2.6", element(0, "TargetDepth"),
         "<TargetDepth state=\"Value\">66.04</TargetDepth>", "2,6"},
        {DisplayUnit::inch, op(3), "LeadInMove/TangentRadius", "0.25",
         [](InspectorDesk& d) { return text(child(operationNode(d, 3), "LeadInMove"), "TangentRadius"); }, "6.35", "0,25"},
        {DisplayUnit::inch, object("1"), "geo:d", "2.6", diameter, "66.04", "2,6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " = " + c.text);
        DisplayIn unit(c.unit);
        InspectorDesk desk;
        desk.inspector.changeOrder(false, true);
        desk.select(c.item(desk));
        ASSERT_TRUE(desk.inspector.commit(desk.index(c.key), c.text));
        EXPECT_EQ(c.stored(desk), c.expected);
        // The item is fetched again so that it comes from the tree as it stands after the commit,
        // and selecting it builds the rows from the stored values.
        desk.select(c.item(desk));
        ASSERT_NE(desk.row(c.key), nullptr);
        EXPECT_EQ(desk.row(c.key)->value, c.shown);
    }
}

// Every editable row of a drawing object, taken from the rows the inspector builds for each kind, stores
// what it writes (a matrix, a point, a diameter) in the document's number form, in millimetres and in
// inches: 66,04 mm typed as a circle's centre X moves it by a matrix holding 60.04, not 60.040000000000006,
// and the matrix row shows those short numbers.
TEST(InspectorEdit, EveryShapeRowStoresTheDocumentsNumberForm) {
    std::string bytes = inspectorProject();
    const std::string lastObject = "<points id=\"4\"><pts><p>1,2,0</p><p>3,5,0</p></pts></points>";
    const size_t at = bytes.find(lastObject);
    // Without this stop, npos plus the length would wrap round to a small offset and the new
    // shapes would land at the start of the file.
    ASSERT_NE(at, std::string::npos);
    // Fractional centres, points and shifts are chosen because adding and subtracting them in
    // binary leaves long tails. Circle 5 has its centre X at 6 and a shift of 0.1, so it stands at
    // 6.1. To stand at 66.04 with its c unchanged, it needs a shift of 60.04.
    bytes.insert(at + lastObject.size(),
                 "<circle id=\"5\" c=\"6,-0.3,0\" d=\"4\"><mat m=\"1 0 0 0 0 1 0 0 0 0 1 0 0.1 0.7 0 1\"/></circle>"
                 "<line id=\"6\"><pts><p>0.1,0.2,0</p><p>3.3,4.4,0</p></pts><mat m=\"Identity\"/></line>"
                 "<arc id=\"7\" p=\"1,2,0\" r=\"5\" s=\"-45\" w=\"90\"/>"
                 "<pline id=\"8\" Closed=\"false\"><pts><p>0.3,0,0</p><p>20.7,0.1,0</p><p>10,10.2,0</p></pts>"
                 "<mat m=\"1 0 0 0 0 1 0 0 0 0 1 0 -0.1 0.35 0 1\"/></pline>");
    // Objects 1 to 4 come from the shared project and 5 to 8 from the insertion above. A shape
    // added there is tested only if its id is listed here too.
    const std::vector<std::string> ids = {"1", "2", "3", "4", "5", "6", "7", "8"};
    for (const DisplayUnit unit : {DisplayUnit::mm, DisplayUnit::inch}) {
        DisplayIn shown(unit);
        const bool inches = unit == DisplayUnit::inch;
        for (const std::string& id : ids) {
            // The keys come from the rows the inspector really offers, so a new editable dimension
            // or point row is covered without changing this test.
            std::vector<std::string> keys;
            {
                InspectorDesk desk(bytes);
                desk.select(*desk.object(id));
                for (const InspectorRow& row : desk.inspector.rawRows())
                    if (row.editable && (row.key.starts_with("geo:") || row.key.starts_with("p:"))) keys.push_back(row.key);
            }
            // With no keys the loop below would check nothing and still pass.
            EXPECT_FALSE(keys.empty()) << id;
            for (const std::string& key : keys) {
                SCOPED_TRACE("#" + id + " " + key + (inches ? " in" : " mm"));
                // A fresh desk for each key, so the typed value always meets the original shape
                // and rounding from earlier edits cannot build up.
                InspectorDesk desk(bytes);
                desk.inspector.changeOrder(false, true);
                desk.select(*desk.object(id));
                // The inch and millimetre texts mean the same sizes: 2.6 in = 66.04 mm, 0.3 in =
                // 7.62 mm and 1.3 in = 33.02 mm. The radius gets half the value, so it asks for
                // the same 66.04 mm circle as the diameter row.
                const std::string typed = key.starts_with("p:") ? (inches ? "2.6,0.3;0" : "66.04,7.62;0")
                                          : key == "geo:r"      ? (inches ? "1.3" : "33.02")
                                                                : (inches ? "2.6" : "66.04");
                // Where arcs make the extent (#2's bulge below its base, #7's own bulge), moving the vertices
                // cannot give the typed size: refused, the document as it was.
                if ((id == "2" && key == "geo:h") || (id == "7" && key == "geo:w")) {
                    const std::string before = desk.project().data();
                    EXPECT_FALSE(desk.inspector.commit(desk.index(key), typed));
                    EXPECT_EQ(desk.project().data(), before);
                    ASSERT_EQ(desk.alertTexts().size(), 1u);
                    EXPECT_TRUE(desk.alertTexts()[0].starts_with("Obrys wyznaczają łuki")) << desk.alertTexts()[0];
                    continue;
                }
                ASSERT_TRUE(desk.inspector.commit(desk.index(key), typed)) << testing::PrintToString(desk.alertTexts());
                // The whole element is scanned, so the matrix and the attributes are covered along
                // with the edited value.
                const xmlNode* element = desk.project().shape(id)->node();
                EXPECT_EQ(numbersNotInDocumentForm(serializeNode(element)), std::vector<std::string>{})
                    << serializeNode(element);
                desk.select(*desk.object(id));
                ASSERT_NE(desk.row("mat"), nullptr);
                EXPECT_EQ(numbersNotInDocumentForm(desk.row("mat")->value), std::vector<std::string>{});
                // Point rows are left out because they don't read back letter for letter: the
                // typed text omits Z, which the row then shows as 0.
                if (key.starts_with("geo:")) {
                    std::string expected = typed;
                    // Dimensions are typed with a point here but shown with a comma, so 66.04 must
                    // read back as 66,04.
                    std::replace(expected.begin(), expected.end(), '.', ',');
                    EXPECT_EQ(desk.row(key)->value, expected);
                }
            }
        }
    }
}

// The depth is typed with a comma, and the row must show the stored text, with a point. Its state
// must change as well, because an edited parameter counts as given explicitly.
TEST(InspectorEdit, TheEditedRowShowsItsNewValueAsExplicit) {
    InspectorDesk desk;
    desk.select(desk.operation(0, 0));
    ASSERT_TRUE(desk.inspector.commit(desk.index("TargetDepth"), "2,5"));
    EXPECT_EQ(desk.row("TargetDepth")->value, "2.5");
    EXPECT_EQ(desk.row("TargetDepth")->state, "Jawna");
}

TEST(InspectorEdit, RefusedValuesLeaveTheDocumentAsItWas) {
    struct Case {
        // Finds the item in the desk it is given, because each case builds its own desk and an
        // item from one tree must not be used with another.
        std::function<const TreeItem&(InspectorDesk&)> item;
        std::string key, text, message;
    };
    auto op = [](size_t i) { return [i](InspectorDesk& d) -> const TreeItem& { return d.operation(0, i); }; };
    auto object = [](std::string id) { return [id](InspectorDesk& d) -> const TreeItem& { return *d.object(id); }; };
    const std::string point = "Format punktu: X,Y,Z;bulge, np. 10,20,0;0.";
    // A point needs two or three coordinates, one semicolon and one bulge. So "10,20,0" lacks the
    // bulge, "10;0" has a single coordinate and "0;1" is one part too many. In "0;0,5" the comma
    // is not taken as a decimal sign, although dimension rows accept it. A bulge of 10000 is a
    // number but too large. \x07 and \x1f are control characters, which XML 1.0 does not allow in
    // text.
    const std::vector<Case> cases = {
        {op(0), "TargetDepth", "abc", "Nieprawidłowa liczba: abc"},
        {op(3), "LeadInMove/SpiralAngle", "stromo", "Nieprawidłowa liczba: stromo"},
        {op(2), "VAngle", "200", "Kąt freza V: od 1° do 179°."},
        {op(0), "Name", "Profil\x07", "Tekst zawiera znak niedozwolony w pliku projektu."},
        {op(0), "primitive", "2,2", "Lista zawiera powtórzone lub nieistniejące identyfikatory."},
        {object("1"), "geo:d", "duży", "Nieprawidłowa liczba: duży"},
        {object("2"), "geo:h", "30",
         "Obrys wyznaczają łuki: przesunięcie wierzchołków nie da wpisanej wysokości. Zmień rozmiar narzędziem Skaluj."},
        {object("2"), "p:0", "10,20,0;0,5", point},
        {object("2"), "p:0", "10,20,0", point},
        {object("2"), "p:0", "10,20,0;10000", point},
        {object("2"), "p:0", "10;0", point},
        {object("2"), "p:0", "10,20,0;0;1", point},
        {[](InspectorDesk& d) -> const TreeItem& { return d.layer(0); }, "name", "A\x1f", "Tekst zawiera znak niedozwolony w pliku projektu."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " = " + c.text);
        InspectorDesk desk;
        desk.inspector.changeOrder(false, true);
        desk.select(c.item(desk));
        const std::string before = desk.project().data();
        EXPECT_FALSE(desk.inspector.commit(desk.index(c.key), c.text));
        EXPECT_EQ(desk.project().data(), before);
        // Comparing the whole list also proves that the refusal raised exactly one alert.
        EXPECT_EQ(desk.alertTexts(), std::vector<std::string>{c.message});
        EXPECT_FALSE(desk.session.history().canUndo());
    }
}

// A parameter the operation holds twice is never edited in one of its places: the edit is refused naming
// it and the document stays as it was; the operation's other parameters still edit.
TEST(InspectorEdit, AParameterGivenTwiceIsRefusedByName) {
    Project doubled(inspectorProject());
    // Appended straight to the element, past the inspector, since the aim is a project that
    // already holds the depth twice when it is loaded.
    xmlNode* again = appendElement(doubled.operations().at(0).node(), "TargetDepth");
    setAttr(again, "state", "Value");
    setText(again, "-7.9");
    doubled.setChanged(true);
    InspectorDesk desk(doubled.data());
    desk.inspector.changeOrder(false, true);
    desk.select(desk.operation(0, 0));
    const std::string before = desk.project().data();
    // "-2" is a valid depth, so the repetition alone can be the reason for the refusal.
    EXPECT_FALSE(desk.inspector.commit(desk.index("TargetDepth"), "-2"));
    EXPECT_EQ(desk.project().data(), before);
    EXPECT_EQ(desk.alertTexts(), std::vector<std::string>{repeatedParameterMessage("TargetDepth")});
    // Committed on the same desk right after the refusal, which shows that the operation is still
    // selected and its other rows still work.
    EXPECT_TRUE(desk.inspector.commit(desk.index("CutFeedrate"), "700"));
}

TEST(InspectorEdit, PointsDimensionsLayersAndEditsThatChangeNothing) {
    InspectorDesk desk;
    desk.select(*desk.object("2"));
    ASSERT_TRUE(desk.inspector.commit(desk.index("p:1"), "10,20;0"));
    EXPECT_EQ(pointsOf(desk, "2"), "<pts><p>0,0,0</p><p>10,20,0</p><p b=\"0.5\">20,10,0</p></pts>");
    // Nothing is selected by hand between the two commits: this one relies on the object being
    // selected again after the first.
    ASSERT_TRUE(desk.inspector.commit(desk.index("p:2"), "20,10,0;-0.25"));
    EXPECT_EQ(pointsOf(desk, "2"), "<pts><p>0,0,0</p><p>10,20,0</p><p b=\"-0.25\">20,10,0</p></pts>");
    EXPECT_EQ(desk.row("p:2")->value, "20,10,0;-0.25");

    {
        // The block limits inches to the circle's rows; the edits after it use the earlier unit
        // again.
        DisplayIn inches(DisplayUnit::inch);
        desk.select(*desk.object("1"));
        // A radius of 1 in is 25.4 mm, and the circle stores its diameter, so d becomes 50.8 and
        // the diameter row shows 2.
        ASSERT_TRUE(desk.inspector.commit(desk.index("geo:r"), "1"));
        EXPECT_EQ(attr(desk.project().shape("1")->node(), "d"), "50.8");
        EXPECT_EQ(desk.row("geo:d")->value, "2");
    }

    // A layer rename is kept; the layer is not selected again, so the inspector falls idle.
    desk.select(desk.layer(0));
    ASSERT_TRUE(desk.inspector.commit(desk.index("name"), "Obrys"));
    EXPECT_EQ(attr(child(child(desk.project().root(), "layers"), "layer"), "name"), "Obrys");
    EXPECT_EQ(desk.inspector.heading(), "Właściwości");
    EXPECT_TRUE(desk.inspector.rows().empty());

    // "-" and an unknown tool change nothing but are still an undo step each; read-only rows are ignored.
    desk.select(desk.operation(0, 1));
    const std::string before = desk.project().data();
    // Counted here, after the edits above have added their own steps, so the checks below measure
    // just the difference.
    const size_t steps = desk.session.history().undoGroups();
    ASSERT_TRUE(desk.inspector.commit(desk.index("LibraryTool"), "-"));
    ASSERT_TRUE(desk.inspector.commit(desk.index("LibraryTool"), "T99"));
    EXPECT_EQ(desk.project().data(), before);
    EXPECT_EQ(desk.session.history().undoGroups(), steps + 2);
    desk.inspector.changeOrder(false, true);
    EXPECT_FALSE(desk.inspector.commit(desk.index("Enabled"), "false"));
    // The index one past the last row must be ignored like a read-only row, with no step added.
    EXPECT_FALSE(desk.inspector.commit(desk.inspector.rows().size(), "x"));
    EXPECT_EQ(desk.session.history().undoGroups(), steps + 2);
}

// With the display in inches every numeric row committed as shown keeps its stored value: the document
// stays byte-identical; a typed value is converted once.
TEST(InspectorEdit, RowsLeftAsShownKeepTheirStoredValues) {
    std::string bytes = inspectorProject();
    // Replaces the first match only. The ASSERT leaves just this lambda, so after a missing text
    // the test goes on, already marked as failed.
    auto replace = [&bytes](const std::string& from, const std::string& to) {
        const size_t at = bytes.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        bytes.replace(at, from.size(), to);
    };
    // Values that inches cannot show exactly: 6.35001 mm is 0.2500004 in. A row reading 0,25 and
    // converted back would store 6.35 and lose the last digit.
    replace("<ToolDiameter state=\"Value\">6</ToolDiameter>",
            "<ToolDiameter state=\"Value\">6.35001</ToolDiameter><ClearancePlane state=\"Value\">5</ClearancePlane>"
            "<TargetDepth state=\"Value\">-3.17501</TargetDepth>");
    // The depth the project came with is removed because the line above adds another, and a
    // parameter held twice refuses its edit.
    replace("<TargetDepth state=\"Default\">-3</TargetDepth>", "");
    // 800 / 25.4 = 31.496… and 200 / 25.4 = 7.874…, neither of which has a short inch form, so
    // feeds converted back from the row would drift as well.
    replace("<StepoverFeedrate state=\"Value\">1016</StepoverFeedrate>",
            "<StepoverFeedrate state=\"Value\">800</StepoverFeedrate><PlungeFeedrate state=\"Value\">200</PlungeFeedrate>");
    // The lead is written out complete, because editing a lead fills in the children it lacks and
    // that alone would change the bytes.
    replace("<LeadInMove state=\"Value\"><SpiralAngle>12</SpiralAngle></LeadInMove>",
            "<LeadInMove state=\"Value\"><SpiralAngle>12</SpiralAngle><LeadInType>Tangent</LeadInType>"
            "<TangentRadius>2</TangentRadius><LeadInFeedrate>0</LeadInFeedrate></LeadInMove>");
    const DisplayIn inches(DisplayUnit::inch);
    InspectorDesk desk(bytes);
    desk.inspector.changeOrder(false, true);
    // One desk and one starting text serve all the cases, so a value that drifts in one case also
    // fails the ones after it.
    const std::string before = desk.project().data();
    struct Case {
        std::function<const TreeItem&(InspectorDesk&)> item;
        std::string key;
    };
    auto op = [](size_t i) { return [i](InspectorDesk& d) -> const TreeItem& { return d.operation(0, i); }; };
    const std::vector<Case> cases = {
        {op(0), "ToolDiameter"},   {op(0), "ClearancePlane"},
        {op(0), "TargetDepth"},    {op(0), "StepoverFeedrate"},
        {op(0), "PlungeFeedrate"}, {op(3), "LeadInMove/TangentRadius"},
        {[](InspectorDesk& d) -> const TreeItem& { return *d.object("1"); }, "geo:d"},
        {[](InspectorDesk& d) -> const TreeItem& { return *d.object("2"); }, "p:1"},
        {[](InspectorDesk& d) -> const TreeItem& { return *d.object("2"); }, "p:2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        desk.select(c.item(desk));
        const InspectorRow* row = desk.row(c.key);
        ASSERT_NE(row, nullptr);
        // Copied before the commit, which may rebuild the rows and leave the row pointer dangling.
        const std::string shown = row->value;
        desk.inspector.commit(desk.index(c.key), shown);
        EXPECT_EQ(desk.project().data(), before) << shown;
    }
    desk.select(desk.operation(0, 0));
    // 0.03937 × 25.4 = 0.999998. The typed value is stored as converted, not pulled to the nearby
    // -1.
    ASSERT_TRUE(desk.inspector.commit(desk.index("TargetDepth"), "-0,03937"));
    EXPECT_EQ(text(operationNode(desk, 0), "TargetDepth"), "-0.999998");
    // A point typed in inches: the coordinate typed is converted, those left as shown keep their value.
    desk.select(*desk.object("2"));
    // X is new: 1 in = 25.4 mm. Y is the text shown for 10 mm; converted it would give 9.99998, so
    // an exact 10 proves that the stored value was kept.
    ASSERT_TRUE(desk.inspector.commit(desk.index("p:2"), "1,0.3937;0.5"));
    const std::vector<V> points = desk.project().shape("2")->vertices();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[2], V(25.4, 10, 0, 0.5));
    // The neighbouring point was not edited and must keep its exact coordinates.
    EXPECT_EQ(points[1], V(20, 0, 0));
}

TEST(InspectorEdit, ChoiceRowsOfferTheirListOnlyForAKnownValue) {
    struct Case {
        std::string key, value;
        bool editable;
        // The position in the list to preselect; nullopt means that no entry matches or that the
        // row offers no list.
        std::optional<int> index;
    };
    // "Sideways" still gets the list, but nothing in it is selected. A read-only row and a plain
    // number row have no index either. The tool list starts with "-" at 0, which is why T3 stands
    // at 3.
    const std::vector<Case> cases = {
        {"InsideOutside", "Outside", true, 1},
        {"InsideOutside", "Sideways", true, std::nullopt},
        {"TabsOnOff", "0", true, 1},
        {"LibraryTool", "T3", true, 3},
        {"LibraryTool", "-", true, 0},
        {"LeadInMove/LeadInType", "Spiral", true, 1},
        {"Enabled", "true", false, std::nullopt},
        {"TargetDepth", "-3", true, std::nullopt},
    };
    const ToolSnapshot tools = toolsWithT3();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " = " + c.value);
        // The row is built by hand, so the choices are tested without a desk, a document or a
        // selection.
        const InspectorRow row{"", c.value, "", c.key, c.editable};
        const InspectorChoices choices = inspectorChoices(row, tools);
        EXPECT_EQ(choiceIndex(row, choices), c.index);
        if (c.index) {
            // The first part of a choice is the value that is stored and the second is the label,
            // so the index must lead back to the row's own value.
            EXPECT_EQ(choices.at(static_cast<size_t>(*c.index)).first, c.value);
        }
    }
    // "Yes" comes first, so the index is not the value: "1" is entry 0 and "0" is entry 1.
    EXPECT_EQ(inspectorChoices({"", "1", "", "TabsOnOff", true}, tools),
              (InspectorChoices{{"1", "Tak — mostki włączone"}, {"0", "Nie — bez mostków"}}));
    EXPECT_EQ(inspectorChoices({"", "-", "", "LibraryTool", true}, tools).front(),
              (std::pair<std::string, std::string>{"-", "— wybierz z biblioteki —"}));
}

}  // namespace
}  // namespace qv::test
