// Extrusion features: numbering, reading the comments, validation, island boundaries, updates and
// removal, and records that survive saving whatever their names and contour ids hold.
#include "threed/ExtrudeFeature.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "document/ExtrudeMarker.h"
#include "document/Model3DMarker.h"
#include "document/StoredRecordTestSupport.h"
#include "threed/ThreeDTestSupport.h"
#include "document/EditTestSupport.h"
#include "threed/ExtrudeTestSupport.h"
#include "document/Project.h"
#include "geometry/Geometry.h"
#include "platform/LanguageScope.h"
#include "threed/ExtrudeOperation.h"
#include "threed/StockSetup.h"
#include "tools/selftest/SampleTools.h"

namespace qv {
namespace {

using test::commentTexts;
using test::drawingWith;
using test::expectRefused;
using test::thrownMessage;

// Keeps the order in which extrudes lists the features and does not sort, so comparing the result
// with a list checks the order of the records as well as their numbers.
std::vector<std::int64_t> featureIDs(const Project& project) {
    std::vector<std::int64_t> ids;
    for (const ExtrudeFeature& f : extrudes(project)) ids.push_back(f.id);
    return ids;
}

// The x and y extent of a shape's outline: minX, minY, maxX, maxY.
std::array<double, 4> extent(const Project& project, const std::string& id) {
    // The id must name an existing shape with at least one outline point: the shape pointer is
    // dereferenced and the first point seeds the box before the loop. The island test asserts that
    // the shape exists before it calls this.
    const std::vector<V> outline = Geometry::source(*project.shape(id));
    std::array<double, 4> box = {outline[0].x, outline[0].y, outline[0].x, outline[0].y};
    for (const V& p : outline)
        box = {std::min(box[0], p.x), std::min(box[1], p.y), std::max(box[2], p.x), std::max(box[3], p.y)};
    return box;
}

TEST(ExtrudeFeature, IdsCountUpAndOnlyTheLargestIsReused) {
    Project project = Project::blank();
    const std::string square = project.addRect(V(0, 0), 10, 10);
    for (int i = 0; i < 3; ++i) addExtrude(project, "F", "cut", 1, {square});
    EXPECT_EQ(featureIDs(project), (std::vector<std::int64_t>{1, 2, 3}));

    // With 1 and 2 left, the next id is 2 + 1 = 3 again. Removing 2 then leaves 1 and 3, so the
    // next is 3 + 1 = 4 and the gap at 2 stays open. A number taken from the count of features
    // would give 3 there and clash with the one in use.
    removeExtrude(project, 3, true);
    EXPECT_EQ(addExtrude(project, "F", "cut", 1, {square}).id, 3);
    removeExtrude(project, 2, true);
    EXPECT_EQ(addExtrude(project, "F", "cut", 1, {square}).id, 4);
    EXPECT_EQ(featureIDs(project), (std::vector<std::int64_t>{1, 3, 4}));
}

// The names the program makes for the user are in the interface language; stored names stay as stored.
TEST(ExtrudeFeature, NamesMadeForTheUserFollowTheInterfaceLanguage) {
    // added is the name given to a feature added with an empty name, unnamed the name listed for a
    // stored record without one, and operation the name of the operation built from a feature
    // called Gniazdo.
    struct Case {
        std::string language, added, unnamed, operation;
    };
    // The de row expects the English words. In each row the user's own word Gniazdo stays as typed
    // and the text before it changes.
    const Case cases[] = {
        {"pl", "Wyciągnięcie", "Wyciągnięcie 3", "Wyciągnięcie: Gniazdo"},
        {"en", "Extrusion", "Extrusion 3", "Extrusion: Gniazdo"},
        {"de", "Extrusion", "Extrusion 3", "Extrusion: Gniazdo"},
    };
    for (const Case& c : cases) {
        // Record 3 has no name key, so its listed name must be made from its id. Record 4 stores a
        // Polish name in percent-encoded UTF-8, which must read the same under each language.
        Project project = drawingWith(
            "<pline id=\"1\" Closed=\"true\"><pts><p>0,0,0</p><p>40,0,0</p><p>40,40,0</p><p>0,40,0</p></pts></pline>", "",
            "<!--Quorvane.Extrude.v1 id=3;kind=cut;ids=1-->"
            "<!--Quorvane.Extrude.v1 id=4;kind=cut;ids=1;name=Wyci%C4%85gni%C4%99cie-->");
        // The records are in the drawing before the language is set, so a difference in their
        // listed names comes from reading them. The object is named so that it lives to the end of
        // the loop body; a temporary would be gone before the first name is made.
        const test::LanguageScope language(c.language);
        const ExtrudeFeature added = addExtrude(project, "", "cut", 2, {"1"});
        EXPECT_EQ(added.name, c.added) << c.language;
        EXPECT_EQ(extrudes(project).at(0).name, c.unnamed) << c.language;
        EXPECT_EQ(extrudes(project).at(1).name, "Wyciągnięcie") << c.language;
        const ExtrudeFeature named = addExtrude(project, "Gniazdo", "cut", 2, {"1"});
        EXPECT_EQ(createExtrudeOperation(project, named, test::sampleTool(1), unsetStockThickness, sampleTools()).name(),
                  c.operation)
            << c.language;
    }
}

TEST(ExtrudeFeature, CommentsThatLackAKeyOrDoNotReadAreKeptAndRefusedByTheKey) {
    // The list follows the order of the comments, not the ids: index 1 is id 7 and index 4 is id
    // 4. That fifth record combines several oddities: stray commas around its one contour id, an
    // empty bound, an unreadable depth and an encoded semicolon in its name.
    Project project = drawingWith(
        "<pline id=\"1\" Closed=\"true\"><pts><p>0,0,0</p><p>5,0,0</p><p>5,5,0</p></pts></pline>", "",
        "<!--Quorvane.Extrude.v1 id=3;kind=cut;depth=2;ids=1;name=A-->"
        "<!--Quorvane.Extrude.v1 id=7;kind=pocket;depth=2;ids=1;name=B-->"
        "<!--Quorvane.Extrude.v1 kind=cut;depth=2;ids=1;name=C-->"
        "<!--Quorvane.Extrude.v1 id=x;kind=cut;depth=2;ids=1;name=D-->"
        "<!--Quorvane.Extrude.v1 id=4;kind=through;depth=oops;ids=,1,;bound=;name=H%C3%B3%3B-->"
        "<!--Quorvane.Extrude.v1 id=5;kind=cut;ids=1;name=E-->"
        "<!--Quorvane.Extrude.v1 id=6;kind=cut;depth=2;ids=1-->");
    const std::vector<ExtrudeFeature> all = extrudes(project);
    ASSERT_EQ(all.size(), 7u);
    // An unknown kind, no id, an id that does not read, no depth, no name: listed, refused by the key.
    EXPECT_EQ(all[1].unread, Model3DMarker::recordRefusal(ExtrudeMarker::feature,
                                                          "Nieprawidłowy wybór kind: „pocket” (dozwolone: cut, through, outline, boss)."));
    EXPECT_EQ(all[2].unread, Model3DMarker::missingKeyMessage(ExtrudeMarker::feature, "id"));
    EXPECT_EQ(all[3].unread, Model3DMarker::badRecordIDMessage(ExtrudeMarker::feature, "id", "x"));
    // An id that does not read leaves the number at 0, below the first id given to a new feature,
    // which is 1.
    EXPECT_EQ(all[3].id, 0);
    EXPECT_EQ(all[5].unread, Model3DMarker::missingKeyMessage(ExtrudeMarker::feature, "depth"));
    EXPECT_EQ(all[6].unread, Model3DMarker::missingKeyMessage(ExtrudeMarker::feature, "name"));
    const std::vector<ExtrudeFeature> features = {all[0], all[4]};
    EXPECT_EQ(features[0], (ExtrudeFeature{3, "A", "cut", 2, {"1"}, std::nullopt}));
    // A depth that does not read is no number, with its refusal; the feature still lists.
    EXPECT_TRUE(std::isnan(features[1].depth));
    const std::string oops = Model3DMarker::recordRefusal(ExtrudeMarker::feature, "Nieprawidłowa liczba depth: oops.");
    EXPECT_EQ(features[1].unread, oops);
    // NaN is unequal even to itself, so a record holding it could not be compared whole. The copy
    // gets a plain depth, and the comparison then covers the rest: ids=,1, reads as the single
    // contour 1, the empty bound as no boundary, and the refusal text stays although the depth has
    // been replaced.
    ExtrudeFeature read = features[1];
    read.depth = 3;
    EXPECT_EQ(read, (ExtrudeFeature{4, "Hó;", "through", 3, {"1"}, std::nullopt, oops}));

    // The unknown kind's id 7 is taken too, so writing and removing the new feature keeps that comment.
    const ExtrudeFeature added = addExtrude(project, "", "cut", 2, {"1"});
    EXPECT_EQ(added.id, 8);
    EXPECT_EQ(added.name, "Wyciągnięcie");
    removeExtrude(project, added.id, true);
    const std::vector<std::string> left = commentTexts(project.root());
    // The count covers the records without a readable id too: removing feature 8 must not take
    // them along. The second comment is compared letter for letter, so rewriting it in a tidier
    // form would fail.
    EXPECT_EQ(left.size(), 7u);
    EXPECT_EQ(left[1], "Quorvane.Extrude.v1 id=7;kind=pocket;depth=2;ids=1;name=B");
}

// Every key the reader reads, from its own list, set to what no saved feature holds: the feature is
// listed and either uses the value exactly as stored or is refused with the key's name.
TEST(ExtrudeFeature, EveryStoredKeyIsUsedExactlyOrRefusedByName) {
    // An island is used because it has a boundary, so its record includes the bound key, which a
    // plain cut leaves out. The keys written must equal the reader's own list, so a key added on
    // one side alone fails here before the values are tried.
    const ExtrudeFeature island{5, "Wyspa", "boss", 2, {"1"}, std::string("2")};
    const std::string written = extrudeFeatureComment(island);
    const std::string body = written.substr(ExtrudeMarker::feature.size());
    EXPECT_EQ(test::writtenKeys(body), extrudeFeatureKeys());

    std::vector<std::string> values = test::hostileFieldValues();
    // These read as numbers, so they test the value and not just the parsing. A depth of 0.0029999
    // written back as 0.003, for example, would no longer be the stored text.
    values.insert(values.end(), {"0", "-1", "0.0029999"});
    test::expectEveryKeyUsedOrRefused(extrudeFeatureKeys(), values, [&](const std::string& key, const std::string& value) {
        // Each trial gets a fresh project, so one bad value can't affect the next. The rectangles
        // must be added in this order, because the record refers to them by the ids 1 and 2 they
        // receive.
        Project project = Project::blank();
        project.addRect(V(0, 0), 10, 10);  // the contour, "1"
        project.addRect(V(-5, -5), 20, 20);  // the boundary, "2"
        test::appendRootComment(project, std::string(ExtrudeMarker::feature) + test::withField(body, key, value));
        const std::vector<ExtrudeFeature> features = extrudes(project);
        // The outcome holds the refusal first and the value used second. A feature that was not
        // listed gives no refusal, and a sentence in place of the value.
        if (features.size() != 1) return test::FieldOutcome{"", "the feature was not listed"};
        if (!features[0].unread.empty()) return test::FieldOutcome{features[0].unread, ""};
        // The value is taken from the feature written out again, not from the comment just stored,
        // so it shows what the program actually holds. A key that is lost on the way comes back as
        // an empty value.
        const auto rewritten =
            Model3DMarker::fields(extrudeFeatureComment(features[0]).substr(ExtrudeMarker::feature.size()));
        const auto field = rewritten.find(key);
        return test::FieldOutcome{"", field != rewritten.end() ? field->second : ""};
    });
}

// One record per feature, one value per key: a key given twice and a second record with a feature's id
// are refused by name, never built with one of the two.
TEST(ExtrudeFeature, ASecondRecordOrAKeyGivenTwiceIsRefusedByName) {
    const ExtrudeFeature island{5, "Wyspa", "boss", 2, {"1"}, std::string("2")};
    const std::string written = extrudeFeatureComment(island);
    test::expectRepeatedKeysRefused(ExtrudeMarker::feature, extrudeFeatureKeys(), written.substr(ExtrudeMarker::feature.size()),
                                    [&](const std::string& twice) {
                                        // No contours are drawn, since the refusal must come from
                                        // reading the record itself, before anything looks for its
                                        // shapes.
                                        Project project = Project::blank();
                                        test::appendRootComment(project, std::string(ExtrudeMarker::feature) + twice);
                                        return extrudes(project).at(0).unread;
                                    });
    Project project = Project::blank();
    project.addRect(V(0, 0), 10, 10);    // the contour, "1"
    project.addRect(V(-5, -5), 20, 20);  // the boundary, "2"
    test::appendRootComment(project, written);
    test::appendRootComment(project, written);
    const std::vector<ExtrudeFeature> features = extrudes(project);
    ASSERT_EQ(features.size(), 2u);
    // The two records are identical, yet the second is still refused: the first one keeps id 5 and
    // stays usable, so the order of the comments decides.
    EXPECT_EQ(features[0].unread, "");
    EXPECT_EQ(features[1].unread, Model3DMarker::repeatedRecordMessage("id", "5"));
}

TEST(ExtrudeFeature, RefusalsLeaveTheDocumentAsItWas) {
    Project project = Project::blank();
    const std::string square = project.addRect(V(0, 0), 10, 10);
    const std::string open = project.addPolyline({V(0, 0), V(5, 5)}, false);
    const std::string missing = "contours";
    const std::string badID = "Nieprawidłowy identyfikator konturu w wyciągnięciu: „";
    struct Case {
        std::string kind;
        double depth;
        std::vector<std::string> ids;
        std::string message;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each row breaks one rule and keeps the rest valid, so the message shows which check refused
    // it. A boss with one known and one unknown contour gets the general message, but with no
    // known contour at all it gets the island's own. A comma is refused inside an id because it
    // separates the ids in the stored list. The byte FF can't occur in UTF-8, so the message shows
    // the replacement character, EF BF BD, in its place.
    const std::vector<Case> cases = {
        {"pocket", 3, {square}, "Nieznany rodzaj wyciągnięcia."},
        {"cut", 0, {square}, "Głębokość wycięcia musi być większa od 0."},
        {"cut", 1000, {square}, "Głębokość wycięcia musi być większa od 0."},
        {"cut", nan, {square}, "Głębokość wycięcia musi być większa od 0."},
        {"boss", -1, {square}, "Wysokość wyspy musi być większa od 0."},
        {"cut", 3, {}, "Wyciągnięcie wymaga istniejących zamkniętych konturów."},
        {"cut", 3, {square, missing}, "Wyciągnięcie wymaga istniejących zamkniętych konturów."},
        {"boss", 3, {square, missing}, "Wyciągnięcie wymaga istniejących zamkniętych konturów."},
        {"boss", 3, {missing}, "Wyspa wymaga zamkniętych konturów."},
        {"cut", 3, {open},
         "Obiekt #" + open + " nie jest zamkniętym konturem — wyciągnąć można tylko zamknięte kontury."},
        {"cut", 3, {"a,b"}, badID + "a,b”."},
        {"cut", 3, {std::string("a\xff")}, badID + "a\xEF\xBF\xBD”."},
    };
    for (const Case& c : cases)
        expectRefused(project, [&] { addExtrude(project, "x", c.kind, c.depth, c.ids); }, c.message);
    // C3 opens a two-byte UTF-8 sequence, and here the second byte is missing.
    expectRefused(project, [&] { addExtrude(project, "\xC3", "cut", 3, {square}); },
                  "Nazwa wyciągnięcia nie jest poprawnym tekstem UTF-8.");

    // Holes and outlines ignore their depth.
    EXPECT_NO_THROW(addExtrude(project, "h", "through", 0, {square}));
    EXPECT_NO_THROW(addExtrude(project, "o", "outline", 0, {square}));
}

TEST(ExtrudeFeature, IslandBoundaryCoversIslandAndOutlinesWithTheMargin) {
    struct Case {
        double margin;
        bool withOutline;
        std::array<double, 4> box;
    };
    // A margin of 5 around the 10 mm square gives -5 to 15. With a margin of 1 the boundary still
    // stands 3 mm off, from -3 to 13. With the 60 × 40 outline present, a margin of 4 is measured
    // from the outline: -4 to 64 across and -4 to 44 up.
    for (const Case& c : {Case{5, false, {-5, -5, 15, 15}}, Case{1, false, {-3, -3, 13, 13}},
                          Case{4, true, {-4, -4, 64, 44}}}) {
        Project project = Project::blank();
        const std::string island = project.addRect(V(0, 0), 10, 10);
        // The margin and the outline must be in place before the island is added, because its
        // boundary is drawn at that moment from what the project then holds.
        setStock(project, 10, c.margin);
        if (c.withOutline) addExtrude(project, "part", "outline", 0, {project.addRect(V(0, 0), 60, 40)});
        // Counted after the outline's rectangle has been drawn, so the one extra shape expected
        // below can only come from adding the island.
        const size_t shapes = project.shapes().size();
        const ExtrudeFeature boss = addExtrude(project, "I", "boss", 2, {island});
        EXPECT_EQ(project.shapes().size(), shapes + 1);
        ASSERT_TRUE(boss.bound && project.shape(*boss.bound));
        EXPECT_EQ(extent(project, *boss.bound), c.box) << "margin " << c.margin;
        // The returned feature must already carry the id of the new boundary, just as the stored
        // record does.
        EXPECT_EQ(extrudes(project).back(), boss);
    }
}

TEST(ExtrudeFeature, RefusedIslandLeavesNoBoundary) {
    Project project = Project::blank();
    const std::string island = project.addRect(V(0, 0), 10, 10);
    expectRefused(project, [&] { addExtrude(project, "I", "boss", 0, {island}); },
                  "Wysokość wyspy musi być większa od 0.");
    expectRefused(project, [&] { addExtrude(project, "I", "boss", 2, {island, "9"}); },
                  "Wyciągnięcie wymaga istniejących zamkniętych konturów.");
    // The boundary is a shape of its own, so a refusal that came after drawing it would leave a
    // second shape here. The second attempt matters most: its depth is valid and one of its
    // contours exists.
    EXPECT_EQ(project.shapes().size(), 1u);
}

TEST(ExtrudeFeature, UpdateRewritesInPlaceOfTheOldRecordAndMovesItLast) {
    Project project = Project::blank();
    const std::string a = project.addRect(V(0, 0), 10, 10), b = project.addRect(V(20, 0), 5, 5);
    ExtrudeFeature first = addExtrude(project, "A", "cut", 1, {a});
    const ExtrudeFeature second = addExtrude(project, "B", "cut", 1, {b});
    // The changed copy keeps its id, and that id selects the record to replace. The new record
    // goes to the end, so the list becomes B, A while B itself is untouched.
    first.depth = 2.5;
    first.ids = {a, b};
    updateExtrude(project, first, unsetStockThickness);
    EXPECT_EQ(extrudes(project), (std::vector<ExtrudeFeature>{second, first}));

    ExtrudeFeature bad = first;
    bad.depth = -1;
    expectRefused(project, [&] { updateExtrude(project, bad, unsetStockThickness); }, "Głębokość wycięcia musi być większa od 0.");
    // Everything except the id is valid, so the refusal can only concern the number; an update
    // must not add a feature that isn't there.
    ExtrudeFeature unknown = first;
    unknown.id = 9;
    expectRefused(project, [&] { updateExtrude(project, unknown, unsetStockThickness); }, "Nie ma wyciągnięcia numer 9.");
}

TEST(ExtrudeFeature, RingsFollowTheOrderOfIdsAndSkipMissingContours) {
    Project project = Project::blank();
    const std::string a = project.addRect(V(0, 0), 10, 10), b = project.addRect(V(20, 0), 5, 5);
    // Built by hand and not stored in the project: the rings come from the ids in the feature
    // passed in. A skipped id leaves no empty ring, so positions shift: a is third among the ids
    // but second among the rings.
    ExtrudeFeature feature{1, "x", "cut", 1, {b, "gone", a}, std::nullopt};
    const auto rings = extrudeRings(project, feature);
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(rings[0][0].x, 20);
    EXPECT_EQ(rings[1][0].x, 0);
}

// Contour ids and a name that would cut a raw record or the comment itself survive saving, checking
// by xmllint and loading.
TEST(ExtrudeFeature, AwkwardNamesAndIdsSurviveSaving) {
    // A semicolon separates the fields of a record, and XML forbids two hyphens in a row inside a
    // comment. The plain id 12 shows that ordinary ids are written unchanged.
    Project project = drawingWith(
        "<pline id=\"a;b\" Closed=\"true\"><pts><p>0,0,0</p><p>50,0,0</p><p>50,30,0</p><p>0,30,0</p></pts></pline>"
        "<pline id=\"x--y\" Closed=\"true\"><pts><p>10,10,0</p><p>20,10,0</p><p>20,20,0</p></pts></pline>"
        "<pline id=\"12\" Closed=\"true\"><pts><p>30,10,0</p><p>40,10,0</p><p>40,20,0</p></pts></pline>");
    setStock(project, 6, 2);
    const ExtrudeFeature cut = addExtrude(project, "Kieszeń -- bateria;1", "cut", 3, {"a;b", "x--y", "12"});
    createExtrudeOperation(project, cut, test::sampleTool(1), unsetStockThickness, sampleTools());
    const std::vector<std::string> comments = commentTexts(project.root());
    // Semicolons, hyphens, spaces and the bytes of non-ASCII letters are percent-encoded, while
    // the commas between ids stay bare so that the list can still be split. The name's semicolon
    // becomes %3B, and its two hyphens become %2D%2D.
    EXPECT_EQ(comments.back(),
              "Quorvane.Extrude.v1 id=1;kind=cut;depth=3;ids=a%3Bb,x%2D%2Dy,12;name=Kiesze%C5%84%20%2D%2D%20bateria%3B1");

    test::TempFolder folder;
    const auto path = folder / "part.cb";
    project.save(path);
    // Loaded from the text of the saved file, so the comparisons cover both writing and reading.
    // The operation is looked up by the feature's id, which shows that their link survives as
    // well.
    const Project loaded(test::readAll(path));
    EXPECT_EQ(extrudes(loaded), extrudes(project));
    EXPECT_EQ(stockSetup(loaded, unsetStockThickness), (StockSetup{6, 2}));
    EXPECT_TRUE(extrudeOperation(loaded, cut.id));

    // The skip leaves the test at this point, so it stands last: the comparisons above have
    // already run, and a missing tool costs just the outside check.
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint (libxml2-utils) is missing: the saved project was NOT checked by it";
    // An exit code of 0 means that the file parsed as well-formed XML, which a bare double hyphen
    // in a comment would prevent. The quotes keep a path with spaces together as one argument.
    EXPECT_EQ(std::system(("xmllint --noout '" + path.string() + "'").c_str()), 0);
}

}  // namespace
}  // namespace qv
