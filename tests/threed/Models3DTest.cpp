// 3D models stored in a project: the comment text, listing, ids, removal and refusals.
#include "threed/Models3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "TestSupport.h"
#include "canvas/ModelFixtures.h"
#include "document/StoredRecordTestSupport.h"
#include "document/Model3DMarker.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/Base64.h"
#include "platform/RawDeflate.h"
#include "threed/ReliefCache.h"
#include "threed/STLFile.h"
#include "threed/ThreeDTestSupport.h"

namespace qv {
namespace {

using test::thrownMessage;

// Binary STL puts a 4-byte count after an 80-byte header and spends 50 bytes on each triangle, so
// these bytes are the model file as a user would pick it. The tests compare them byte for byte
// with what comes back from a project.
const std::string kStep = STLFile::binary(test::step());

// Appends a comment to the root and reloads the project, as when a file holding it is opened.
void appendCommentAndReload(Project& project, const std::string& text) {
    // libxml2 copies the text into the new node, and adding the node to the root hands it to the
    // document, which frees it. Writing the comment directly goes round addModel3D and its checks,
    // which is how damaged records get into a project.
    xmlAddChild(project.root(), xmlNewDocComment(project.xml(), reinterpret_cast<const xmlChar*>(text.c_str())));
    project.setChanged(true);
    // Reloading drops the decoded model list, so the next models3D call reads the comment just
    // added instead of an earlier result.
    project.reload();
}

// The parameters every STL model record holds, in the order they are written.
const std::string kStlFields = ";scale=1;top=0;up=Z;x=0;y=0";

// A model comment as the program writes it, with the given id and data bytes.
std::string modelComment(std::int64_t id, const std::string& bytes, const std::string& extra = ";name=m" + kStlFields) {
    // The extra text has to bring its own leading semicolon. Because it replaces the default, a
    // caller that passes only kStlFields gets a record without a name. The data field closes the
    // record, with no semicolon after it.
    return "Quorvane.Model3D.v1 id=" + std::to_string(id) + ";kind=stl" + extra +
           ";data=" + Base64::encode(*RawDeflate::compress(bytes));
}

using test::rootComments;

// A new id is the largest stored id plus one, not a running counter: 1, then 5 from outside gives
// 6, and the gap 2 to 4 is not filled. Once 6 is removed the largest is 5 again, so the next model
// is 6 as well.
TEST(Models3D, IdsFollowTheLargestStoredOne) {
    ReliefCache reliefs;
    Project project = Project::blank();
    EXPECT_TRUE(models3D(project).empty());
    EXPECT_EQ(addModel3D(project, reliefs, "stl", "a", kStep, test::stlParams()), 1);
    EXPECT_TRUE(project.changed());
    appendCommentAndReload(project, modelComment(5, kStep));
    EXPECT_EQ(addModel3D(project, reliefs, "stl", "b", kStep, test::stlParams()), 6);
    removeModel3D(project, 6);
    EXPECT_EQ(addModel3D(project, reliefs, "stl", "c", kStep, test::stlParams()), 6);
    const auto models = models3D(project);
    ASSERT_EQ(models.size(), 3u);
    EXPECT_EQ(models[0].id, 1);
    EXPECT_EQ(models[1].id, 5);
    EXPECT_EQ(models[2].id, 6);
    EXPECT_EQ(models[2].name, "c");
}

TEST(Models3D, DamagedCommentsKeepTheirIdsAndStayInTheDocument) {
    ReliefCache reliefs;
    Project project = Project::blank();
    appendCommentAndReload(project, "Quorvane.Model3D.v1 id=7;kind=stl;name=x" + kStlFields + ";data=@@@@");  // bad Base64
    appendCommentAndReload(project, "Quorvane.Model3D.v1 id=9;kind=stl;name=y" + kStlFields);              // no data field
    // The data here is sound, so the unknown kind is the only thing that can be at fault.
    appendCommentAndReload(project, "Quorvane.Model3D.v1 id=11;kind=mesh;name=z;data=" + Base64::encode(*RawDeflate::compress(kStep)));
    // This id is not a number, so it cannot count towards the next free id. The largest one that
    // does is the 11 above.
    appendCommentAndReload(project, "Quorvane.Model3D.v1 id=x;kind=stl;name=w" + kStlFields + ";data=" +
                                        Base64::encode(*RawDeflate::compress(kStep)));
    // A record that does not read is left out of the model list without an exception; only the
    // unread list tells that it exists.
    EXPECT_TRUE(models3D(project).empty());
    // Each is listed with the key that did not read, so it is never taken for a project without models.
    std::vector<std::string> keys;
    // The unread fields come in the order of the comments in the document, which the index 2 below
    // relies on to reach the record named z.
    for (const Model3DMarker::UnreadField& field : unreadModels3D(project)) keys.push_back(field.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"data", "data", "kind", "id"}));
    EXPECT_EQ(unreadModels3D(project)[2].message,
              "Model 3D „z”: " + Model3DMarker::recordRefusal(Model3DMarker::model,
                                                              "Nieprawidłowy wybór kind: „mesh” (dozwolone: stl, image, grid)."));
    // The refusal speaks of the first damaged record, so its text must begin at position 0 with
    // the name x.
    EXPECT_EQ(thrownMessage([&] { refuseUnreadModels3D(project); }).find("Model 3D „x”: "), 0u);
    // A new model never takes the id (and so the settings) of a damaged one.
    EXPECT_EQ(addModel3D(project, reliefs, "stl", "new", kStep, test::stlParams()), 12);
    ASSERT_EQ(models3D(project).size(), 1u);
    // Adding a model must leave the damaged records as they were, down to the unreadable data, so
    // that saving does not lose them.
    const std::string saved = project.data();
    EXPECT_NE(saved.find("id=7;kind=stl;name=x" + kStlFields + ";data=@@@@"), std::string::npos);
    EXPECT_NE(saved.find("id=9;kind=stl;name=y" + kStlFields), std::string::npos);
    // Removal goes by the id in the comment's text, so it also works on a record that cannot be
    // decoded.
    removeModel3D(project, 7);
    EXPECT_EQ(project.data().find("id=7;"), std::string::npos);
}

// Every key a model record is read by, from the reader's own lists (the record's fields and each kind's
// parameters), set to what no saved model holds: the model either uses the value exactly as stored or is
// refused with the key's name, by the list of models that do not read or by the build of its grid.
TEST(Models3D, EveryStoredKeyIsUsedExactlyOrRefusedByName) {
    // This cache serves only the adding. Each changed record below is built with a cache of its
    // own, so a grid built earlier cannot answer for it.
    ReliefCache adding;
    const auto [gridBytes, gridParams] = test::storedGridModel(4, 3, "0.5", [](int, int) { return -1.0f; });
    const struct {
        std::string kind, bytes;
        std::map<std::string, std::string> params;
    } kinds[] = {
        {"stl", kStep,
         {{"cell", "0.5"}, {"scale", "1"}, {"up", "Z"}, {"x", "0"}, {"y", "0"}, {"top", "0"}, {"down", "0,0,-1"},
          {"tiltX", "0"}, {"tiltY", "0"}}},
        {"image", test::readAll(std::string(QUORVANE_FIXTURES) + "/ramp.png"),
         {{"width", "20"}, {"invert", "0"}, {"smooth", "1"}, {"depth", "2"}, {"x", "0"}, {"y", "0"},
          {"top", "0"}}},
        {"grid", gridBytes, gridParams},
    };
    for (const auto& kind : kinds) {
        Project project = Project::blank();
        addModel3D(project, adding, kind.kind, "m", kind.bytes, kind.params);
        // Cutting off the marker leaves the fields alone, starting at the id, which is the form
        // withField and writtenKeys work on.
        const std::string body = rootComments(project).at(0).substr(Model3DMarker::model.size());
        std::vector<std::string> keys = model3DRecordKeys();
        // The parameters go in after id, kind and name and before data, as they stand in a written
        // record. The two iterators must belong to one container, so this needs parameterKeys to
        // return a reference and not a fresh copy.
        keys.insert(keys.begin() + 3, ReliefCache::parameterKeys(kind.kind).begin(),
                    ReliefCache::parameterKeys(kind.kind).end());
        std::vector<std::string> written = test::writtenKeys(body);
        std::vector<std::string> sortedKeys = keys;
        // Only the parameters in the middle are sorted. The first three keys and the last one keep
        // their places, so the comparison still proves that id, kind and name open the record and
        // data closes it.
        std::sort(written.begin() + 3, written.end() - 1);
        std::sort(sortedKeys.begin() + 3, sortedKeys.end() - 1);
        EXPECT_EQ(written, sortedKeys) << kind.kind;  // every parameter the import stores is one build reads

        std::vector<std::string> values = test::hostileFieldValues();
        values.insert(values.end(), {"0", "-1", "0.0029999"});
        // For each key and value the callback answers with either the refusal's text or the value
        // the model ended up with. A value that was quietly replaced or dropped therefore shows as
        // a difference.
        test::expectEveryKeyUsedOrRefused(keys, values, [&](const std::string& key, const std::string& value) {
            Project changed = Project::blank();
            appendCommentAndReload(changed, std::string(Model3DMarker::model) + test::withField(body, key, value));
            const std::vector<Model3DMarker::UnreadField> unread = unreadModels3D(changed);
            // The first place a value can be refused is the listing. The exception must carry the
            // same message as the list, so that both ways of asking give one answer.
            if (!unread.empty()) {
                EXPECT_EQ(thrownMessage([&] { refuseUnreadModels3D(changed); }), unread.front().message);
                return test::FieldOutcome{unread.front().message, ""};
            }
            const std::vector<ReliefModel> models = models3D(changed);
            // Neither unread nor listed would mean the record vanished in silence. The text
            // returned here is no refusal, so it is reported in place of the stored value.
            if (models.size() != 1) return test::FieldOutcome{"", "the model was not listed"};
            ReliefCache reliefs;
            // Values that pass the listing are judged when the grid is built, the second and last
            // place where a refusal may come from.
            const std::string refusal = thrownMessage([&] { reliefs.relief(models[0]); });
            if (!refusal.empty()) return test::FieldOutcome{refusal, ""};
            // The name is a field of the model itself, while the rest is looked up among its
            // parameters. A changed id, kind or data that got this far is not found there and
            // comes out as "not kept".
            const auto param = models[0].params.find(key);
            return test::FieldOutcome{"", key == "name" ? models[0].name
                                          : param != models[0].params.end() ? param->second
                                                                            : "not kept"};
        });
    }
}

// A grid count that disagrees with the stored heights, or that makes more points than a model holds, is
// refused naming that count with the other beside it, whichever of the two it is.
TEST(Models3D, AGridCountAtFaultIsNamed) {
    // The stored grid has 4 × 3 = 12 heights. With nx = 5 the counts ask for 15, and with nx =
    // 2000000 for 6,000,000, so one value disagrees with the data and the other is also far too
    // large.
    ReliefCache adding;
    const auto [gridBytes, gridParams] = test::storedGridModel(4, 3, "0.5", [](int, int) { return -1.0f; });
    Project project = Project::blank();
    addModel3D(project, adding, "grid", "m", gridBytes, gridParams);
    const std::string body = rootComments(project).at(0).substr(Model3DMarker::model.size());
    for (const std::string key : {"nx", "ny"})
        for (const std::string value : {"5", "2000000"}) {
            Project changed = Project::blank();
            appendCommentAndReload(changed, std::string(Model3DMarker::model) + test::withField(body, key, value));
            // The record still lists, since its fields read well one by one. Only the build
            // compares the counts with the heights.
            ASSERT_EQ(models3D(changed).size(), 1u);
            ReliefCache reliefs;
            const std::string refusal = thrownMessage([&] { reliefs.relief(models3D(changed).at(0)); });
            EXPECT_TRUE(refusal.starts_with("Zapis Quorvane.Model3D.v1: pole ")) << refusal;
            EXPECT_TRUE(test::namesKey(refusal, key)) << key << "=" << value << ": " << refusal;
            // The count that was not changed keeps its stored value: nx = 5 reads "5 × 3", ny = 5
            // reads "4 × 5".
            const std::string counts = key == "nx" ? value + " × 3" : "4 × " + value;
            EXPECT_NE(refusal.find("nx × ny = " + counts), std::string::npos) << refusal;
        }
}

// A run of zero bytes compresses to a small comment, so the stored size says nothing about the
// size of the model. The limit has to hold during inflation, and one byte above it is enough for
// the model not to be listed, while its comment stays in the document.
TEST(Models3D, InflatingStopsAtTheModelLimit) {
    Project project = Project::blank();
    appendCommentAndReload(project, modelComment(1, std::string(maxModelBytes + 1, '\0')));
    EXPECT_TRUE(models3D(project).empty());
    EXPECT_EQ(rootComments(project).size(), 1u);
}

TEST(Models3D, NameIsEscapedAndTheFileReadsBackByteForByte) {
    ReliefCache reliefs;
    test::TempFolder folder;
    Project project = Project::blank();
    const std::string name = "Pokrętło -- ząb;1";
    // The note is not a parameter any build reads. It is stored and returned all the same, with
    // its space escaped.
    const std::int64_t id = addModel3D(project, reliefs, "stl", name, kStep, test::stlParams({{"note", "5 mm"}}));
    const auto comments = rootComments(project);
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_TRUE(comments[0].starts_with("Quorvane.Model3D.v1 id=1;kind=stl;name=Pokr%C4%99t%C5%82o%20%2D%2D%20z%C4%85b%3B1;"
                                        "cell=0;note=5%20mm;scale=1;tiltX=0;tiltY=0;top=0;up=Z;x=0;y=0;data="))
        << comments[0];

    const auto path = folder / "model.cb";
    project.save(path);
    const std::string bytes = test::readAll(path);
    // The name is percent-coded before it reaches the XML, so the letter's UTF-8 bytes must not
    // occur anywhere in the file.
    EXPECT_EQ(bytes.find("ę"), std::string::npos);
    // Reading goes through a second project made from the file, so nothing held in memory by the
    // first can stand in for what was saved.
    Project loaded(Project::readFile(path));
    const auto models = models3D(loaded);
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0].id, id);
    EXPECT_EQ(models[0].name, name);
    EXPECT_EQ(models[0].bytes(), kStep);
    EXPECT_EQ(models[0].params, test::stlParams({{"note", "5 mm"}}));
    // The checksum is taken over the inflated file, not over the compressed or Base64 text.
    EXPECT_EQ(models[0].checksum, Model3DMarker::fnv(kStep));

    // Another reader of the data field: Base64, then raw DEFLATE without a zlib header.
    if (std::system("/usr/bin/python3 -c 'import zlib, base64' >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "MISSING ORACLE: /usr/bin/python3 is not installed: the data field was NOT read by zlib";
    }
    const std::string& comment = comments[0];
    // The 6 is the length of ";data=". The rest of the comment is pure Base64, because data is the
    // last field.
    test::writeAll(folder / "data.txt", comment.substr(comment.find(";data=") + 6));
    const std::string command = "/usr/bin/python3 -c \"import zlib, base64, sys; "
                                "sys.stdout.buffer.write(zlib.decompress(base64.b64decode(open(sys.argv[1]).read(), "
                                "validate=True), -15))\" '" +
                                (folder / "data.txt").string() + "' > '" + (folder / "out.stl").string() + "'";
    // Python leaves with a non-zero status when the strict Base64 decoding or the inflation
    // throws, so the status has to be checked before the output file is compared.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(test::readAll(folder / "out.stl"), kStep);
}

// XML allows neither two hyphens in a row inside a comment nor a hyphen at its end. The name and
// the note carry such hyphens, so the file is well formed only if both were escaped.
TEST(Models3D, SavedFilePassesXmllint) {
    ReliefCache reliefs;
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "MISSING ORACLE: xmllint (libxml2-utils) is not installed: the saved model was NOT checked";
    test::TempFolder folder;
    Project project = Project::blank();
    addModel3D(project, reliefs, "stl", "Pokrętło -- ząb;1", kStep, test::stlParams({{"note", "a--b-"}}));
    project.save(folder / "model.cb");
    EXPECT_EQ(std::system(("xmllint --noout '" + (folder / "model.cb").string() + "'").c_str()), 0);
}

// A record without its name is refused by the key, never shown under a name made up for it. A second
// record with an id already read is not a second model: it is refused by name and its id, so neither
// record is machined in the other's place (their settings records name the same id).
TEST(Models3D, MissingNameAndSharedIds) {
    Project project = Project::blank();
    // The third argument replaces the default fields, name included, so this record has none.
    appendCommentAndReload(project, modelComment(2, kStep, kStlFields));
    appendCommentAndReload(project, modelComment(3, kStep, ";name=a" + kStlFields));
    // Same id, but another name, cell and data than the record before it, so the surviving model
    // shows which of the two was kept: the first.
    appendCommentAndReload(project, modelComment(3, "vertex 0 0 0 vertex 1 0 0 vertex 0 1 0", ";name=b;cell=0.5" + kStlFields));
    const auto models = models3D(project);
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0].name, "a");
    // The first message has no "Model 3D" opening, because there is no name to put in it. The
    // second names the later record, b, and the id it repeats.
    EXPECT_EQ(unreadModels3D(project),
              (std::vector<Model3DMarker::UnreadField>{
                  {"name", Model3DMarker::missingKeyMessage(Model3DMarker::model, "name")},
                  {"id", "Model 3D „b”: " + Model3DMarker::repeatedRecordMessage("id", "3")}}));
}

// Every key of the record and of each kind's parameters given twice: the model is refused by name and key.
TEST(Models3D, AKeyGivenTwiceRefusesTheModelByName) {
    ReliefCache adding;
    for (const std::string kind : {"stl", "image", "grid"}) {
        std::vector<std::string> keys = {"id", "kind", "name"};
        for (const std::string& key : ReliefCache::parameterKeys(kind)) keys.push_back(key);
        // The fields before the data, which closes the record.
        const std::string fields = "id=1;kind=" + kind + ";name=m";
        // The same STL bytes serve all three kinds. The repeated key is refused while the record
        // is listed, before any grid is built from the data.
        const std::string data = ";data=" + Base64::encode(*RawDeflate::compress(kStep));
        test::expectRepeatedKeysRefused(Model3DMarker::model, keys, fields, [&](const std::string& body) {
            Project project = Project::blank();
            appendCommentAndReload(project, std::string(Model3DMarker::model) + body + data);
            const auto unread = unreadModels3D(project);
            EXPECT_TRUE(models3D(project).empty()) << body;
            // Anything but exactly one unread record gives an empty message, which names no key.
            if (unread.size() != 1) return std::string();
            EXPECT_TRUE(unread[0].message.starts_with("Model 3D „m”: ")) << unread[0].message;
            return unread[0].message;
        });
    }
}

// An empty name is still written as a field, unlike a missing one, which is refused. The
// parameters follow sorted by key, whatever order they were given in.
TEST(Models3D, ParametersStandBetweenTheNameAndTheDataInKeyOrder) {
    ReliefCache reliefs;
    Project project = Project::blank();
    addModel3D(project, reliefs, "stl", "", kStep, test::stlParams());
    const auto comments = rootComments(project);
    ASSERT_EQ(comments.size(), 1u);
    const std::string body = comments[0].substr(Model3DMarker::model.size());
    EXPECT_TRUE(body.starts_with("id=1;kind=stl;name=;cell=0;scale=1;tiltX=0;tiltY=0;top=0;up=Z;x=0;y=0;data=")) << body;
}

TEST(Models3D, RemovalMatchesTheFirstFieldOnly) {
    Project project = Project::blank();
    // Ids 1 and 12 share their first digit, so a search for "id=1" as a mere prefix would take the
    // second model too. The same holds for model=1 and model=12 in the settings records, which go
    // together with their model.
    appendCommentAndReload(project, modelComment(1, kStep));
    appendCommentAndReload(project, modelComment(12, kStep));
    appendCommentAndReload(project, "Quorvane.Machining3D.v1 model=1;tool=3");
    appendCommentAndReload(project, "Quorvane.Machining3D.v1 model=1");
    appendCommentAndReload(project, "Quorvane.Machining3D.v1 model=12;tool=3");
    // Here the id is the second field, so the record does not count as model 1 and has to survive.
    appendCommentAndReload(project, "Quorvane.Model3D.v1 kind=stl;id=1;data=");
    // This call fills the cache of decoded models; without it the check after the removal would
    // hold even if removal left a stale list behind.
    models3D(project);
    // The flag is cleared because the appended comments have set it, so that afterwards it can
    // only come from the removal.
    project.setChanged(false);
    removeModel3D(project, 1);
    EXPECT_TRUE(project.changed());
    EXPECT_FALSE(project.derived<DecodedModels3D>());
    const auto left = rootComments(project);
    ASSERT_EQ(left.size(), 3u);
    EXPECT_TRUE(left[0].starts_with("Quorvane.Model3D.v1 id=12;"));
    EXPECT_EQ(left[1], "Quorvane.Machining3D.v1 model=12;tool=3");
    EXPECT_EQ(left[2], "Quorvane.Model3D.v1 kind=stl;id=1;data=");
    EXPECT_EQ(models3D(project).at(0).id, 12);
    project.setChanged(false);
    removeModel3D(project, 99);  // nothing matches: still a change
    EXPECT_TRUE(project.changed());
}

TEST(Models3D, RefusalsLeaveTheDocumentByteIdentical) {
    ReliefCache reliefs;
    Project project = Project::blank();
    addModel3D(project, reliefs, "stl", "a", kStep, test::stlParams());
    const std::string before = project.data();
    // Each refused call is followed by a comparison of the whole document, so a check made only
    // after the comment was added would be caught.
    const auto refused = [&](const std::function<void()>& action) {
        const std::string message = thrownMessage(action);
        EXPECT_EQ(project.data(), before);
        return message;
    };
    // These bytes are not an STL file either. Getting the size message shows that the size is
    // checked before the content is parsed.
    EXPECT_EQ(refused([&] { addModel3D(project, reliefs, "stl", "big", std::string(maxModelBytes + 1, 'x'), test::stlParams()); }),
              "Plik modelu jest większy niż 40 MB.");
    // The reserved names would stand twice in the record, and a semicolon or an equals sign in a
    // key would split the field when it is read back. The empty key and the others outside plain
    // ASCII letters are refused too.
    for (const std::string key : {"", "id", "kind", "name", "data", "a-b", "a;b", "a=b", "ł", "with space"})
        EXPECT_NE(refused([&] { addModel3D(project, reliefs, "stl", "k", kStep, {{key, "1"}}); }), "") << key;
    EXPECT_EQ(refused([&] { addModel3D(project, reliefs, "stl", "bad", "hello", test::stlParams()); }), "To nie jest poprawny plik STL (binarny ani tekstowy).");
    // The bytes are a good STL file, so the refusal can only be for the kind.
    EXPECT_EQ(refused([&] { addModel3D(project, reliefs, "mesh", "bad", kStep, {}); }), "Nieznany typ modelu 3D.");
    EXPECT_EQ(refused([&] { addModel3D(project, reliefs, "stl", "bad", kStep, test::stlParams({{"scale", "0"}})); }), "Nieprawidłowa liczba scale: 0 (dozwolone: więcej niż 0 i mniej niż 10000).");
}

TEST(Models3D, RefusesAModelThatWouldTakeTheProjectAboveItsLimit) {
    ReliefCache reliefs;
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a 49 MB document takes minutes under AddressSanitizer; the plain builds run this test";
#endif
    // 40,000 tiny triangles at pseudo-random places: 2 MB that compress poorly (a comment above 1 MB)
    // into a project of 49 MB.
    std::vector<Tri3> scattered;
    // The fixed seed gives the same sequence of numbers on every run.
    std::uint64_t state = 1;
    const auto next = [&] {
        // A linear congruential step that relies on unsigned overflow wrapping modulo 2^64. The
        // shift by 11 keeps the upper 53 bits, as many as a double holds exactly, and dividing by
        // 2^53 gives a value from 0 up to but not including 1.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / 9007199254740992.0;  // 0 ... 1
    };
    while (scattered.size() < 40'000) {
        const V at(100 * next(), 100 * next(), -5 * next());
        scattered.push_back({at, at + V(0.1 * next(), 0, 0), at + V(0, 0.1 * next(), 0)});
    }
    const std::string stl = STLFile::binary(scattered);
    Project project = Project::blank();
    // The padding is an ordinary comment without a model marker, so it adds size and nothing else.
    appendCommentAndReload(project, "padding " + std::string(49'000'000, 'x'));
    const std::string before = project.data();
    // Neither part is too large alone: the file has about 2 MB against 40 MB allowed, and the
    // project 49 MB against 50 MB. Only the sum, with the data grown by a third in Base64, goes
    // over.
    EXPECT_EQ(thrownMessage([&] { addModel3D(project, reliefs, "stl", "szum", stl, test::stlParams({{"cell", "1"}})); }),
              "Projekt z tym modelem byłby większy niż 50 MB.");
    EXPECT_TRUE(project.data() == before);  // (not printed: 49 MB)
    Project small = Project::blank();
    // The same model fits into a blank project, which proves that the refusal above was about the
    // total and not about the mesh.
    EXPECT_EQ(addModel3D(small, reliefs, "stl", "szum", stl, test::stlParams({{"cell", "1"}})), 1);
    EXPECT_LE(small.data().size(), Project::maxBytes);
}

TEST(Models3D, ModelFilesAreSizeCheckedBeforeReading) {
    test::TempFolder folder;
    const auto path = folder / "big.stl";
    test::writeAll(path, kStep);
    EXPECT_EQ(readModelFile(path), kStep);
    // One byte above the limit is enough. The message has to be the same one addModel3D gives for
    // bytes that are too long.
    std::filesystem::resize_file(path, maxModelBytes + 1);  // sparse: nothing is written
    EXPECT_EQ(thrownMessage([&] { readModelFile(path); }), "Plik modelu jest większy niż 40 MB.");
}

TEST(Models3D, ListIsDecodedOnceAndSharesItsBytes) {
    ReliefCache reliefs;
    Project project = Project::blank();
    addModel3D(project, reliefs, "stl", "a", kStep, test::stlParams());
    const auto first = models3D(project);
    const auto second = models3D(project);
    // Equal addresses mean that both lists share one decoded copy, so listing again costs no
    // second inflation of the file.
    EXPECT_EQ(first[0].data.get(), second[0].data.get());
    project.reload();
    EXPECT_FALSE(project.derived<DecodedModels3D>());
    // The first list still holds the old bytes, so their address cannot be given out again and a
    // different address proves a new decoding.
    EXPECT_NE(models3D(project)[0].data.get(), first[0].data.get());
}

TEST(Models3D, CacheKeyKindLabelAndNumbers) {
    ReliefModel model = ReliefModel::make(1, "stl", "m", {{"scale", "1"}, {"cell", "0.5"}, {"bad", "1,5"}, {"inf", "inf"}},
                                          std::make_shared<const std::string>(std::string(120, 'a')));
    // The key joins the kind, the parameters in key order, the byte count and the checksum. Id and
    // name are absent, so two models with equal content and settings have the same key.
    EXPECT_EQ(model.cacheKey(), "stl|bad=1,5;cell=0.5;inf=inf;scale=1|120|" + std::to_string(Model3DMarker::fnv(std::string(120, 'a'))));
    EXPECT_EQ(model.number("cell", 7), 0.5);
    // A number with a decimal comma does not read as a whole, so the default comes back, not the 1
    // before the comma. A missing key gives the default as well.
    EXPECT_EQ(model.number("bad", 7), 7);
    EXPECT_EQ(model.number("missing", 7), 7);
    // Infinity does read as a number and is passed on, so number() alone does not guarantee a
    // finite value.
    EXPECT_TRUE(std::isinf(model.number("inf", 7)));
    EXPECT_EQ(model.kindLabel(), "STL");
    model.kind = "image";
    EXPECT_EQ(model.kindLabel(), "płaskorzeźba z obrazu");
    model.kind = "grid";
    EXPECT_EQ(model.kindLabel(), "powierzchnia ze skryptu");
    // A kind without a label of its own is shown as it is stored.
    model.kind = "other";
    EXPECT_EQ(model.kindLabel(), "other");
}

}  // namespace
}  // namespace qv
