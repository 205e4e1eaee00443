// The stock setup: defaults from the user setting, the stored comment, refusals and re-targeting.
#include "threed/StockSetup.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "document/EditTestSupport.h"
#include "document/ExtrudeMarker.h"
#include "document/Project.h"
#include "platform/Settings.h"
#include "threed/ExtrudeFeature.h"
#include "threed/ExtrudeOperation.h"
#include "threed/ExtrudeTestSupport.h"
#include "threed/PartHeightmap.h"
#include "threed/ReliefCache.h"
#include "threed/ThreeDTestSupport.h"

namespace qv {
namespace {

using test::commentTexts;
using test::drawingWith;
using test::expectRefused;
using test::opParameter;

// These tests write the stock record into a project, either through setStock or as a raw root
// comment, and read it back directly and through the extrusions that depend on it. stockSetup is
// the lenient reader, which reports a value it could not read, while usedStock and stockMargin
// throw instead. Later tests create features first, then their operations, and only then change or
// break the stock, because the depth under test is stored on the operation. Refusals are compared
// by their full Polish text, so a change of wording fails here too.
TEST(StockSetup, WithoutCommentTheSettingGivesTheThickness) {
    struct Case {
        nlohmann::json setting;  // null: unset
        StockSetup expected;
    };
    const test::TempFolder folder;
    Settings settings(folder / "settings.json");
    // Only the number 18 is taken; -3, 0 and the string "18" all fall back to 10 mm. The margin is
    // 5 in every case, since a blank project has no stock record to give another.
    for (const Case& c : {Case{nullptr, {10, 5}}, Case{18, {18, 5}}, Case{-3, {10, 5}}, Case{0, {10, 5}},
                          Case{"18", {10, 5}}}) {
        // The same Settings object serves every case, so the unset case has to remove the key
        // rather than rely on a fresh file.
        if (c.setting.is_null()) settings.remove(simThicknessKey);
        else settings.setValue(simThicknessKey, c.setting);
        EXPECT_EQ(stockSetup(Project::blank(), defaultStockThickness(settings)), c.expected) << c.setting;
    }
}

TEST(StockSetup, StoredValuesWinOverTheDefaultAndSurviveSaving) {
    Project project = Project::blank();
    setStock(project, 6, 2);
    // Whole values are written without decimals, and the record is the last comment under the
    // root.
    EXPECT_EQ(commentTexts(project.root()).back(), "Quorvane.Stock.v1 thickness=6;margin=2");
    EXPECT_EQ(stockSetup(project, 18), (StockSetup{6, 2}));
    // A second project is built from the serialised data; had the record been lost on the way, the
    // default 18 would appear here instead of 6.
    EXPECT_EQ(stockSetup(Project(project.data()), 18), (StockSetup{6, 2}));
}

// The first comment counts. A value it does not hold takes its default; one that does not read shows as
// no number with its refusal, and whatever cuts, sizes or places with it is refused with the key's name.
// A second stock record, and a key given twice, refuse every use of the stock rather than choosing one.
TEST(StockSetup, ASecondRecordOrAKeyGivenTwiceIsRefused) {
    const std::string second =
        "Więcej niż jeden zapis materiału (Quorvane.Stock.v1). Popraw lub usuń zbędny zapis w pliku projektu.";
    // Both records hold margin 1, yet stockMargin still refuses below: agreement between
    // duplicates does not make them acceptable.
    Project two = drawingWith("", "",
                              "<!--Quorvane.Stock.v1 thickness=6;margin=1-->"
                              "<!--Quorvane.Stock.v1 thickness=4;margin=1-->");
    EXPECT_EQ(test::thrownMessage([&] { usedStock(two, 18); }), second);
    EXPECT_EQ(test::thrownMessage([&] { stockMargin(two); }), second);
    // Setting the stock clears both earlier records, so this is also the way out of a duplicate.
    setStock(two, 6, 2);
    EXPECT_EQ(usedStock(two, 18), (StockSetup{6, 2}));
    for (const std::string key : {"thickness", "margin"}) {
        // The repeated key goes after a complete record, for example
        // "thickness=6;margin=1;thickness=2", so only the repetition can cause the refusal.
        Project twice = drawingWith("", "", "<!--Quorvane.Stock.v1 thickness=6;margin=1;" + key + "=2-->");
        const std::string message = Model3DMarker::repeatedKeyMessage(ExtrudeMarker::stock, key);
        EXPECT_EQ(test::thrownMessage([&] { usedStock(twice, 18); }), message);
        if (key == "margin") {
            EXPECT_EQ(test::thrownMessage([&] { stockMargin(twice); }), message);
        }
    }
}

TEST(StockSetup, ValuesThatDoNotReadAreNoted) {
    Project project = drawingWith("", "", "<!--Quorvane.Stock.v1 thickness=abc;margin=5-->");
    const StockSetup shown = stockSetup(project, 18);
    // NaN never equals itself, so the thickness is tested with isnan and the fields are compared
    // one by one instead of as a whole StockSetup.
    EXPECT_TRUE(std::isnan(shown.thickness));
    EXPECT_EQ(shown.margin, 5);
    const std::string thickness = Model3DMarker::recordRefusal(ExtrudeMarker::stock, "Nieprawidłowa liczba thickness: abc.");
    EXPECT_EQ(shown.unread, (std::vector<Model3DMarker::UnreadField>{{"thickness", thickness}}));
    EXPECT_EQ(test::thrownMessage([&] { usedStock(project, 18); }), thickness);
    // The margin is read independently of the thickness, so an unreadable thickness does not block
    // it.
    EXPECT_EQ(stockMargin(project), 5);
    // 1e400 is beyond the range of a double (about 1.8e308) and is refused as unreadable instead
    // of turning into infinity.
    Project margin = drawingWith("", "", "<!--Quorvane.Stock.v1 thickness=4;margin=1e400-->");
    EXPECT_EQ(test::thrownMessage([&] { stockMargin(margin); }),
              Model3DMarker::recordRefusal(ExtrudeMarker::stock, "Nieprawidłowa liczba margin: 1e400."));
    // A value that reads but lies outside what the stock takes is refused by its key too.
    Project thin = drawingWith("", "", "<!--Quorvane.Stock.v1 thickness=0;margin=2-->");
    // Zero parses as a number, so the message comes from fieldRefusal with the allowed range, not
    // from recordRefusal.
    EXPECT_EQ(test::thrownMessage([&] { usedStock(thin, 18); }),
              Model3DMarker::fieldRefusal(ExtrudeMarker::stock, "thickness", "0",
                                          "Grubość materiału: od 0 do 1000 mm, margines ≥ 0."));
    // Storing the stock anew replaces what did not read.
    setStock(project, 6, 2);
    EXPECT_EQ(usedStock(project, 18), (StockSetup{6, 2}));
}

// A stored thickness or feature depth that does not read is refused by every use that cuts with it: the
// extrusion operations and their updates, the part's height map, an island's boundary and a new stock
// that would re-target the feature; the document stays as it was.
TEST(StockSetup, StoredValuesThatDoNotReadRefuseTheirUses) {
    const ToolEntry tool = test::sampleTool(1);
    Project project = Project::blank();
    const std::string hole = project.addCircle(V(10, 10), 6);
    const std::string plate = project.addRect(V(0, 0), 60, 40);
    // The stock must be readable at this point: the through operation has to exist before the
    // record is broken, or updateExtrude would have nothing to update.
    setStock(project, 6, 2);
    const ExtrudeFeature through = addExtrude(project, "h", "through", 0, {hole});
    createExtrudeOperation(project, through, tool, unsetStockThickness, sampleTools());
    const ExtrudeFeature outline = addExtrude(project, "o", "outline", 0, {plate});
    // The good record goes first; left in place, it would make the next one a duplicate and bring
    // a different refusal.
    for (xmlNode* stock : commentChildren(project.root(), "Quorvane.Stock.v1 ")) project.detach(stock);
    test::appendRootComment(project, "Quorvane.Stock.v1 thickness=nan;margin=x");
    ReliefCache reliefs;
    const std::string thickness = Model3DMarker::recordRefusal(ExtrudeMarker::stock, "Nieprawidłowa liczba thickness: nan.");
    expectRefused(project, [&] { createExtrudeOperation(project, outline, tool, unsetStockThickness, sampleTools()); },
                  thickness);
    expectRefused(project, [&] { updateExtrude(project, through, unsetStockThickness); }, thickness);
    expectRefused(project, [&] { partHeightmap(project, reliefs, unsetStockThickness, 20000); }, thickness);
    // Both values are unreadable now, but a boss needs the margin for its boundary, so the margin
    // is the one named.
    expectRefused(project, [&] { addExtrude(project, "w", "boss", 2, {hole}); },
                  Model3DMarker::recordRefusal(ExtrudeMarker::stock, "Nieprawidłowa liczba margin: x."));

    // A feature whose depth does not read lists, and refuses its uses likewise.
    setStock(project, 6, 2);
    test::appendRootComment(project, "Quorvane.Extrude.v1 id=9;kind=through;depth=abc;ids=" + hole + ";name=t");
    const std::vector<ExtrudeFeature> features = extrudes(project);
    // Three features are h, o and the raw record; the refused boss left none behind. The assertion
    // stops the test before features[2] could be read out of range.
    ASSERT_EQ(features.size(), 3u);
    EXPECT_EQ(features[2].unread, Model3DMarker::recordRefusal(ExtrudeMarker::feature, "Nieprawidłowa liczba depth: abc."));
    const std::string depth = features[2].unread;
    // Going from 6 to 8 mm would re-target the through features, so one unreadable depth stops the
    // whole change.
    expectRefused(project, [&] { setStock(project, 8, 2); }, depth);
    expectRefused(project, [&] { partHeightmap(project, reliefs, unsetStockThickness, 20000); }, depth);
    expectRefused(project, [&] { createExtrudeOperation(project, features[2], tool, unsetStockThickness, sampleTools()); },
                  depth);
}

TEST(StockSetup, OutOfRangeValuesAreRefused) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    Project project = Project::blank();
    setStock(project, 6, 2);
    // Both thickness limits are exclusive: 0 and 1000 are refused, while 999.9 is accepted below.
    // A margin of 0 is accepted, and one of 1000 is refused with the same message.
    const std::vector<std::pair<double, double>> refused = {{0, 2},    {1000, 2}, {-1, 2},   {inf, 2},
                                                            {nan, 2},  {6, -0.1}, {6, 1000}, {6, inf}};
    // The explicit captures give the lambda ordinary references, as C++17 does not let it capture
    // structured bindings directly.
    for (auto [thickness, margin] : refused)
        expectRefused(project, [&, &thickness = thickness, &margin = margin] { setStock(project, thickness, margin); },
                      "Grubość materiału: od 0 do 1000 mm, margines ≥ 0.");
    setStock(project, 999.9, 0);
    EXPECT_EQ(stockSetup(project, unsetStockThickness), (StockSetup{999.9, 0}));
    EXPECT_EQ(stockMargin(project), 0);
}

TEST(StockSetup, OneCommentLastUnderTheRoot) {
    Project project = Project::blank();
    const std::string square = project.addRect(V(0, 0), 10, 10);
    setStock(project, 6, 2);
    // The feature adds its own record after the stock's, so the next setStock has to move the
    // stock back to the end as well as replace it.
    addExtrude(project, "a", "cut", 1, {square});
    setStock(project, 7, 2);
    setStock(project, 8.25, 3);
    size_t count = 0;
    for (const std::string& text : commentTexts(project.root())) count += text.starts_with("Quorvane.Stock.v1 ");
    EXPECT_EQ(count, 1u);
    // The type is asserted first because commentText is meant for a comment node.
    ASSERT_EQ(project.root()->last->type, XML_COMMENT_NODE);
    EXPECT_EQ(commentText(project.root()->last), "Quorvane.Stock.v1 thickness=8.25;margin=3");
}

TEST(StockSetup, ThicknessRetargetsThroughCutsButNotPockets) {
    Project project = Project::blank();
    const std::string plate = project.addRect(V(0, 0), 60, 40);
    const std::string hole = project.addCircle(V(10, 10), 6);
    const std::string pocket = project.addRect(V(30, 10), 20, 15);
    setStock(project, 6, 2);
    const ToolEntry tool = test::sampleTool(1);
    const ExtrudeFeature outline = addExtrude(project, "o", "outline", 0, {plate});
    const ExtrudeFeature through = addExtrude(project, "h", "through", 0, {hole});
    const ExtrudeFeature cut = addExtrude(project, "c", "cut", 3, {pocket});
    for (const ExtrudeFeature& f : {outline, through, cut}) createExtrudeOperation(project, f, tool, unsetStockThickness, sampleTools());
    // A through cut goes 0.2 mm past the underside: 6 + 0.2 below Z 0 gives -6.2, and 8 mm of
    // stock gives -8.2.
    EXPECT_EQ(opParameter(project, through.id, "TargetDepth"), "-6.2");
    setStock(project, 8, 2);
    EXPECT_EQ(opParameter(project, through.id, "TargetDepth"), "-8.2");
    EXPECT_EQ(opParameter(project, outline.id, "TargetDepth"), "-8.2");
    // The pocket keeps its own depth of 3, with neither the stock thickness nor the extra 0.2 mm.
    EXPECT_EQ(opParameter(project, cut.id, "TargetDepth"), "-3");
}

TEST(StockSetup, WithoutCommentTheDefaultThicknessSetsThroughDepths) {
    Project project = Project::blank();
    const ExtrudeFeature hole = addExtrude(project, "h", "through", 0, {project.addCircle(V(10, 10), 6)});
    // With no stock record, the thickness passed in decides: 18 + 0.2 gives -18.2, and the update
    // with 12 gives -12.2.
    createExtrudeOperation(project, hole, test::sampleTool(1), 18, sampleTools());
    EXPECT_EQ(opParameter(project, hole.id, "TargetDepth"), "-18.2");
    updateExtrude(project, hole, 12);
    EXPECT_EQ(opParameter(project, hole.id, "TargetDepth"), "-12.2");
    EXPECT_EQ(stockMargin(project), 5);
}

}  // namespace
}  // namespace qv
