// Presenting the inspector's rows: the basic and advanced views, grouping under collapsible headers,
// alphabetical order, the order switches' settings, cell styles and tooltips.
#include <gtest/gtest.h>

#include "platform/Settings.h"
#include "workspace/InspectorTestSupport.h"

namespace qv::test {
namespace {

// Checks how the inspector's built rows become the list on screen. Most tests set up an
// InspectorDesk, select a tree item and look at the shown rows, while rawRows() gives the rows as
// built, before grouping, filtering or sorting. changeOrder switches between grouped and
// alphabetical order and between the basic and the advanced view, and shouldSelect opens or closes
// a group when asked about its header. Categories, sorting, cell styles and tooltips are tested by
// calling their functions directly with hand-made keys and rows. The helper here reduces rows to
// their labels, so that order and duplicates can be compared in one step.
std::vector<std::string> labels(const std::vector<InspectorRow>& rows) {
    std::vector<std::string> out;
    for (const InspectorRow& row : rows) out.push_back(row.label);
    return out;
}

TEST(InspectorLayout, CategoriesOfKeys) {
    // Keys match whole and case-sensitively: a trailing space, "NAME" or "LeadInMoveX" falls to
    // the category other. Two forms go by their beginning instead: a path such as
    // "LeadOutMove/SpiralAngle" follows its parent element, and "geo:" and "p:" keys count as
    // geometry whatever comes after.
    const std::vector<std::pair<std::string, InspectorCategory>> cases = {
        {"Name", InspectorCategory::general},          {"layer", InspectorCategory::general},
        {"StockSurface", InspectorCategory::depth},    {"TabsOnOff", InspectorCategory::tabs},
        {"VAngle", InspectorCategory::tool},           {"SpindleRange", InspectorCategory::feeds},
        {"RegionFillStyle", InspectorCategory::cutting}, {"LeadOutMove/SpiralAngle", InspectorCategory::leads},
        {"LeadInMove", InspectorCategory::leads},      {"DrillLeadOut", InspectorCategory::leads},
        {"OptimisationMode", InspectorCategory::motion}, {"Dwell", InspectorCategory::drilling},
        {"geo:cx", InspectorCategory::geometry},       {"p:12", InspectorCategory::geometry},
        {"Closed", InspectorCategory::geometry},       {"mat", InspectorCategory::transform},
        {"CustomScript", InspectorCategory::gcode},    {"PostProcessor", InspectorCategory::other},
        {"name ", InspectorCategory::other},           {"LeadInMoveX", InspectorCategory::other},
        {"NAME", InspectorCategory::other},
    };
    for (const auto& [key, category] : cases) EXPECT_EQ(inspectorCategory(key), category) << key;
    // The round trip from category to title and back holds only while the 13 titles differ from
    // one another; two categories sharing a title could not both be found again.
    EXPECT_EQ(allInspectorCategories().size(), 13u);
    for (InspectorCategory category : allInspectorCategories())
        EXPECT_EQ(inspectorCategoryTitled(title(category)), category);
    // The lookup by title is exact too. "Inne" is the title of the category other, but with a
    // trailing space the result is nullopt, not other as a fallback.
    EXPECT_EQ(inspectorCategoryTitled("Inne "), std::nullopt);
    // Adding a key to the basic view or taking one out needs this count changed as well.
    EXPECT_EQ(basicInspectorKeys().size(), 30u);
}

TEST(InspectorLayout, BasicAndAdvancedViewsPerItem) {
    struct Case {
        std::string name;
        // A function rather than a reference, because the item belongs to the tree of a desk that
        // is created only inside the loop.
        std::function<const TreeItem&(InspectorDesk&)> item;
        bool advanced;
        std::vector<std::string> present, absent;
    };
    auto profile = [](InspectorDesk& d) -> const TreeItem& { return d.operation(0, 3); };
    const std::vector<Case> cases = {
        {"basic profile", profile, false,
         {"LeadInMove/LeadInType", "LeadInMove/SpiralAngle", "LeadInMove/TangentRadius", "LeadOutMove/LeadInType", "Name"},
         {"LeadOutMove/SpiralAngle"}},
        {"basic pocket", [](InspectorDesk& d) -> const TreeItem& { return d.operation(0, 1); }, false,
         {"TargetDepth", "LeadInMove/LeadInType"}, {"RegionFillStyle"}},
        {"advanced pocket", [](InspectorDesk& d) -> const TreeItem& { return d.operation(0, 1); }, true,
         {"RegionFillStyle"}, {}},
        {"basic profile 1", [](InspectorDesk& d) -> const TreeItem& { return d.operation(0, 0); }, false,
         {"TargetDepth", "HoldingTabs"}, {"CutOrdering", "StartPoint", "StepoverFeedrate"}},
        {"advanced profile 1", [](InspectorDesk& d) -> const TreeItem& { return d.operation(0, 0); }, true,
         {"CutOrdering", "StartPoint", "StepoverFeedrate", "CutFeedrate"}, {}},
        {"object", [](InspectorDesk& d) -> const TreeItem& { return *d.object("2"); }, false, {"id", "p:2", "mat", "Closed"}, {}},
        {"layer", [](InspectorDesk& d) -> const TreeItem& { return d.layer(0); }, false, {"color", "visible"}, {}},
        {"part", [](InspectorDesk& d) -> const TreeItem& { return d.part(0); }, false, {"Stock", "Extra"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InspectorDesk desk;
        // The view is chosen before the selection. The first argument stays false, so the rows are
        // grouped and only the advanced switch differs between cases.
        desk.inspector.changeOrder(false, c.advanced);
        desk.select(c.item(desk));
        for (const std::string& key : c.present) EXPECT_NE(desk.row(key), nullptr) << key;
        for (const std::string& key : c.absent) EXPECT_EQ(desk.row(key), nullptr) << key;
        // The built rows are never filtered.
        EXPECT_GE(desk.inspector.rawRows().size(), c.present.size() + c.absent.size());
    }
}

TEST(InspectorLayout, GroupsFollowTheCategoryOrderWithHeadersOnlyForNonEmptyGroups) {
    InspectorDesk desk;
    desk.select(*desk.object("2"));
    // Groups come in category order, but inside a group the rows keep the order they were built
    // in: "Closed" stands between the measurements and the points. A header's key is "§category"
    // followed by the group's title, and categories without a row, such as leads or tabs here, get
    // no header.
    EXPECT_EQ(desk.keys(), (std::vector<std::string>{"§categoryOgólne", "id", "§categoryGeometria", "geo:x", "geo:y",
                                                     "geo:w", "geo:h", "Closed", "p:0", "p:1", "p:2",
                                                     "§categoryTransformacja", "mat"}));
    EXPECT_EQ(desk.row("§categoryGeometria")->label, "▾ Geometria");
    EXPECT_FALSE(desk.row("§categoryGeometria")->editable);
    desk.select(*desk.tree.roots()[1]);
    EXPECT_EQ(desk.keys(), (std::vector<std::string>{"§categoryInne", "Stock", "PostProcessor"}));
}

TEST(InspectorLayout, ACollapsedGroupStaysCollapsedForLaterSelectionsAndHeadersAreNeverSelected) {
    InspectorDesk desk;
    desk.select(desk.operation(0, 0));
    const size_t header = desk.index("§categoryNarzędzie");
    ASSERT_LT(header, desk.inspector.rows().size());
    // Asking about a header returns false and also toggles its group, so this call is what
    // collapses it. The shown list gets shorter, and indices taken earlier for rows below the
    // header no longer fit; that is why the index of "Name" is looked up afresh further down.
    EXPECT_FALSE(desk.inspector.shouldSelect(header));
    EXPECT_EQ(desk.inspector.rows()[header].label, "▸ Narzędzie");
    EXPECT_EQ(desk.row("LibraryTool"), nullptr);
    EXPECT_EQ(desk.row("ToolNumber"), nullptr);
    EXPECT_TRUE(desk.inspector.shouldSelect(desk.index("Name")));
    // An index one past the last row is no header, so it is allowed and must not be used to read a
    // row.
    EXPECT_TRUE(desk.inspector.shouldSelect(desk.inspector.rows().size()));

    // The collapsed state belongs to the inspector's order, not to the item, so another
    // operation's tool group starts closed.
    desk.select(desk.operation(0, 1));
    EXPECT_EQ(desk.row("§categoryNarzędzie")->label, "▸ Narzędzie");
    EXPECT_EQ(desk.row("LibraryTool"), nullptr);
    // The alphabetical view shows no headers and the rows of collapsed groups too.
    desk.inspector.changeOrder(true, false);
    EXPECT_NE(desk.row("LibraryTool"), nullptr);
    EXPECT_EQ(desk.row("§categoryNarzędzie"), nullptr);
    // Back in the grouped view the group is still collapsed. The next shouldSelect therefore opens
    // it, which the "▾" and the returning LibraryTool row confirm.
    desk.inspector.changeOrder(false, false);
    EXPECT_FALSE(desk.inspector.shouldSelect(desk.index("§categoryNarzędzie")));
    EXPECT_EQ(desk.row("§categoryNarzędzie")->label, "▾ Narzędzie");
    EXPECT_NE(desk.row("LibraryTool"), nullptr);
}

TEST(InspectorLayout, AlphabeticalOrderIsStableUnderTheGivenComparison) {
    const std::vector<InspectorRow> rows = {
        {"b", "1", "", "k1", true}, {"Ą", "2", "", "k2", true}, {"a", "3", "", "k3", true},
        {"b", "4", "", "k4", true}, {"A", "5", "", "k5", true},
    };
    InspectorOrder order;
    order.alphabetical = true;
    // Collapsed groups are remembered by title. Keys such as "k1" are in no known category and so
    // belong to "Inne"; all five rows must still come out, since alphabetical order ignores
    // collapsing.
    order.collapsed = {"Inne"};
    // Without a given comparison the result matches byte order: "A" (0x41), "a" (0x61), "b"
    // (0x62), then "Ą", whose first UTF-8 byte is 0xC4.
    EXPECT_EQ(labels(organizeInspector(rows, order)), (std::vector<std::string>{"A", "a", "b", "b", "Ą"}));
    // A case-blind comparison: equal labels keep their build order.
    order.labelLess = [](const std::string& a, const std::string& b) {
        auto lower = [](std::string s) {
            // The cast to unsigned char is needed because std::tolower is undefined for negative
            // values, which the bytes of "Ą" are where char is signed.
            for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return s;
        };
        return lower(a) < lower(b);
    };
    const std::vector<InspectorRow> sorted = organizeInspector(rows, order);
    std::vector<std::string> keys;
    for (const InspectorRow& row : sorted) keys.push_back(row.key);
    // "a" (k3) and "A" (k5) now compare equal and stay in build order, as do the two "b" rows k1
    // and k4. An unstable sort could swap either pair.
    EXPECT_EQ(keys, (std::vector<std::string>{"k3", "k5", "k1", "k4", "k2"}));
}

TEST(InspectorLayout, SwitchesAreStoredAndReadBackFromTheSettings) {
    InspectorDesk desk;
    EXPECT_FALSE(desk.inspector.order().alphabetical);
    EXPECT_FALSE(desk.inspector.order().advanced);
    desk.select(desk.operation(0, 0));
    const std::string heading = desk.inspector.heading();
    const size_t built = desk.inspector.rawRows().size();
    desk.inspector.changeOrder(true, true);
    EXPECT_EQ(desk.settings.boolean("inspector.alpha"), true);
    EXPECT_EQ(desk.settings.boolean("inspector.advanced"), true);
    EXPECT_EQ(desk.inspector.heading(), heading);
    // Alphabetical and advanced together show the built rows one for one: no headers are added and
    // nothing is filtered out.
    EXPECT_EQ(desk.inspector.rows().size(), built);
    // The check box alone leaves the order setting as it was.
    desk.inspector.changeOrder(std::nullopt, false);
    EXPECT_EQ(desk.settings.boolean("inspector.alpha"), true);
    EXPECT_EQ(desk.settings.boolean("inspector.advanced"), false);
    // A second inspector on the same session starts from the stored switches, not from the
    // defaults. Its tools callback refers to the desk, which must outlive it; being declared
    // later, it is destroyed first.
    Inspector again(desk.session, desk.tree, [&desk] { return desk.tools; });
    EXPECT_TRUE(again.order().alphabetical);
    EXPECT_FALSE(again.order().advanced);
}

TEST(InspectorLayout, CellStylesAndTooltipsFollowTheState) {
    struct Case {
        InspectorRow row;
        // The styles of the label cell and the value cell; inspectorCellStyle takes false for the
        // first and true for the second.
        InspectorCellStyle label, value;
        std::string tooltip;
    };
    // "Domyślna" and "Auto" mark only the value as inherited, and a row that cannot be edited has
    // only its value read-only, while a header styles both cells and has no tooltip. A state
    // without a sentence of its own is appended after " · "; with an empty state the tooltip is
    // just the label.
    const std::vector<Case> cases = {
        {{"Głębokość docelowa", "-3", "Domyślna", "TargetDepth", true}, InspectorCellStyle::normal,
         InspectorCellStyle::inherited,
         "Głębokość docelowa: wartość domyślna (dziedziczona ze stylu). Zmiana zapisze ją jako jawną."},
        {{"Posuw roboczy", "300", "Auto", "CutFeedrate", true}, InspectorCellStyle::normal, InspectorCellStyle::inherited,
         "Posuw roboczy: wartość automatyczna, wyliczana przy generowaniu."},
        {{"Nazwa", "A", "Jawna", "Name", true}, InspectorCellStyle::normal, InspectorCellStyle::normal,
         "Nazwa: wartość jawna, zapisana w operacji."},
        {{"Punkt 1", "0,0,0;0", "XYZ;bulge", "p:0", false}, InspectorCellStyle::normal, InspectorCellStyle::readOnly,
         "Punkt 1 · XYZ;bulge"},
        {{"Identyfikator", "7", "", "id", false}, InspectorCellStyle::normal, InspectorCellStyle::readOnly, "Identyfikator"},
        {{"▾ Narzędzie", "", "", "§categoryNarzędzie", false}, InspectorCellStyle::header, InspectorCellStyle::header, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row.key);
        EXPECT_EQ(inspectorCellStyle(c.row, false), c.label);
        EXPECT_EQ(inspectorCellStyle(c.row, true), c.value);
        EXPECT_EQ(inspectorTooltip(c.row), c.tooltip);
    }
}

}  // namespace
}  // namespace qv::test
