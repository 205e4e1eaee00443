// Generator records: the stored comment, reading back, numbering, refusals and clearing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include "TestSupport.h"
#include "cam/CreateOperation.h"
#include "document/GeneratorMarker.h"
#include "document/Model3DMarker.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "generators/GeneratorRecord.h"
#include "platform/Base64.h"

namespace qv {
namespace {

using test::thrownMessage;

// A record comment with the text after the marker, appended to the root as stored.
void appendComment(Project& project, const std::string& body) {
    // Writes the comment straight into the tree instead of through saveGeneratorRecord, so tests
    // can plant records which that function would refuse to write.
    const std::string text = std::string(GeneratorMarker::record) + body;
    // libxml2 copies the string into the new node, so the local text may go out of scope; the tree
    // then owns the node and frees it with the document.
    xmlAddChild(project.root(), xmlNewDocComment(project.xml(), reinterpret_cast<const xmlChar*>(text.c_str())));
    // The edit bypassed the project's own methods, so the change is reported by hand.
    project.setChanged(true);
}

// The name and parameters hold what could break the stored form: a double hyphen, which XML
// forbids inside a comment, the field signs ; and =, a ready-made %20, quotes and Polish letters.
// The keys p2 and p10 sort differently as bytes and as numbers. The id is left unset, so saving
// assigns one.
GeneratorRecord sampleRecord(const std::vector<std::string>& ids) {
    GeneratorRecord record;
    record.kind = "slot.cross";
    record.name = "Składanka -- test; a=b";
    record.params = {{"p2", "a--b;c=d %20 ąę \"x\""}, {"p10", "0,0 100,0 100,60"}};
    record.ids = ids;
    return record;
}

// Cuts the first record comment out of the saved bytes. The offset of 4 skips the opening "<!--",
// so the result starts with the marker; it is empty when there is no record.
std::string recordComment(const std::string& bytes) {
    const size_t start = bytes.find("<!--Quorvane.Generator.v1 ");
    if (start == std::string::npos) return "";
    return bytes.substr(start + 4, bytes.find("-->", start) - start - 4);
}

TEST(GeneratorRecord, SavedRecordReadsBackEqualFromBytesAndPassesXmllint) {
    Project project = Project::blank();
    const std::string a = project.addRect(V(0, 0), 10, 10);
    const std::string b = project.addCircle(V(30, 5), 6);
    GeneratorRecord record = sampleRecord({a, b});
    // The assigned number is kept in the record, because the comparison after rereading covers the
    // id as well.
    record.id = saveGeneratorRecord(project, record);
    EXPECT_EQ(record.id, 1);

    const std::string bytes = project.data();
    const std::string comment = recordComment(bytes);
    // The name is percent-encoded byte by byte in UTF-8: ł is the two bytes C5 82.
    EXPECT_NE(comment.find("name=Sk%C5%82adanka"), std::string::npos);
    EXPECT_EQ(comment.find("--"), std::string::npos);
    // p: compact JSON, keys in ascending byte order, standard padded Base64, last field.
    const std::string p = comment.substr(comment.find(";p=") + 3);
    // In byte order "p10" comes before "p2", since '1' is less than '2'. Taking the rest of the
    // comment as p works only because p is the last field.
    EXPECT_EQ(Base64::decode(p), std::optional<std::string>(R"({"p10":"0,0 100,0 100,60","p2":"a--b;c=d %20 ąę \"x\""})"));
    EXPECT_EQ(p.size() % 4, 0u);

    // Parsed anew from the bytes, so the comparison covers writing and reading and not just the
    // tree in memory.
    Project reread(bytes);
    ASSERT_EQ(generatorRecords(reread).size(), 1u);
    EXPECT_EQ(generatorRecords(reread).front(), record);

    // The shell returns non-zero when xmllint is not on the path. Skipping here comes after the
    // checks above, so a failure among them still counts.
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint (libxml2-utils) is missing: the saved record was NOT checked by it";
    test::TempFolder folder;
    for (const char* name : {"rekord.cb", "rekord.qvx"}) {
        project.save(folder / name);
        // With --noout the exit code is the whole answer: zero means the file parsed as
        // well-formed XML. The single quotes keep a folder name with spaces in one piece.
        EXPECT_EQ(std::system(("xmllint --noout '" + (folder / name).string() + "' 2>&1").c_str()), 0) << name;
    }
}

TEST(GeneratorRecord, RefusalsLeaveTheDocumentUnchanged) {
    Project project = Project::blank();
    const std::string id = project.addRect(V(0, 0), 10, 10);
    const std::string before = project.data();
    struct Case {
        std::string kind;
        std::vector<std::string> ids;
        std::string message;
    };
    // The first case is wrong twice, in its kind and in its empty id list, and must report the
    // kind. In the last one a good id stands before the bad one, so checking only the first id
    // would not be enough.
    const Case cases[] = {
        {"zły rodzaj!", {}, "Generator: nieprawidłowy rodzaj."},  // the kind is tested first
        {"", {id}, "Generator: nieprawidłowy rodzaj."},
        {"box.finger", {}, "Generator: brak utworzonych obiektów."},
        {"box.finger", {id, "7,8"}, "Nieprawidłowy identyfikator obiektu w rekordzie generatora: „7,8”."},
    };
    for (const Case& c : cases) {
        GeneratorRecord record;
        record.kind = c.kind;
        record.ids = c.ids;
        EXPECT_EQ(thrownMessage([&] { saveGeneratorRecord(project, record); }), c.message) << c.kind;
    }
    EXPECT_EQ(project.data(), before);
    GeneratorRecord unicode;
    // A letter outside ASCII, an underscore, a dot and a digit are all accepted in a kind. The
    // number 1 shows that the refused attempts before it used up none.
    unicode.kind = "gear_źebate.2";
    unicode.ids = {id};
    EXPECT_EQ(saveGeneratorRecord(project, unicode), 1);
}

TEST(GeneratorRecord, NumbersFollowTheLargestAndStopAtTheLargestInteger) {
    Project project = Project::blank();
    const std::string p = encodeGeneratorParams({});
    appendComment(project, "id=2;kind=a;ids=1;name=x;p=" + p);
    appendComment(project, "id=7;kind=a;ids=1;name=x;p=" + p);
    GeneratorRecord record = sampleRecord({"1"});
    // The next number is the largest plus one, 7 + 1 = 8; neither the count of records nor the
    // gaps below 7 matter. The blank project has no shape 1, so saving does not require the listed
    // shapes to exist.
    EXPECT_EQ(saveGeneratorRecord(project, record), 8);

    Project full = Project::blank();
    // One more than this id would overflow a signed 64-bit integer, so saving must refuse before
    // adding. The record also lacks its name and would list as unread, yet its number still
    // counts.
    appendComment(full, "id=" + std::to_string(std::numeric_limits<std::int64_t>::max()) + ";kind=a;ids=1;p=" + p);
    const std::string before = full.data();
    EXPECT_EQ(thrownMessage([&] { saveGeneratorRecord(full, record); }), "Generator: brak wolnego numeru rekordu.");
    EXPECT_EQ(full.data(), before);
}

TEST(GeneratorRecord, BrokenRecordsListNamedAndValidOnesReadInAnyFieldOrder) {
    Project project = Project::blank();
    const std::string p = encodeGeneratorParams({{"k", "v"}});
    const std::string fix = ". Popraw lub usuń ten zapis w pliku projektu.";
    // The marker ends in a separating space, which the message leaves out; hence the size minus
    // one.
    const std::string head = "Zapis " + std::string(GeneratorMarker::record.substr(0, GeneratorMarker::record.size() - 1)) + ": ";
    // Each body breaks one thing, and its message names the record by id where the id could be
    // read. The three bad p values fail at different stages: not Base64, JSON that is no object,
    // and an object whose value is no string.
    const std::vector<std::pair<std::string, std::string>> broken{
        {"id=;kind=a;ids=1;name=x;p=" + p, head + "Nieprawidłowy numer id: „” (musi być liczbą całkowitą od 1)" + fix},
        {"id=x1;kind=a;ids=1;name=x;p=" + p, head + "Nieprawidłowy numer id: „x1” (musi być liczbą całkowitą od 1)" + fix},
        {"id=3;kind=;ids=1;name=x;p=" + p, head + "Nieprawidłowe pole kind zapisu generatora id=3" + fix},
        {"id=4;kind=a;ids=1;name=x;p=!!!!", head + "Nieprawidłowe pole p zapisu generatora id=4" + fix},
        {"id=5;kind=a;ids=1;name=x;p=" + Base64::encode("[1]"), head + "Nieprawidłowe pole p zapisu generatora id=5" + fix},
        {"id=6;kind=a;ids=1;name=x;p=" + Base64::encode(R"({"k":1})"), head + "Nieprawidłowe pole p zapisu generatora id=6" + fix},
        {"id=7;kind=a;ids=1;name=x", Model3DMarker::missingKeyMessage(GeneratorMarker::record, "p")},
        {"id=8;kind=a;ids=1;p=" + p, Model3DMarker::missingKeyMessage(GeneratorMarker::record, "name")},
    };
    for (const auto& [body, message] : broken) appendComment(project, body);
    // An empty ids field is fine when reading, although saveGeneratorRecord refuses to write a
    // record without shapes.
    appendComment(project, "p=" + p + ";name=Ko%C5%82o;ids=;kind=gear.spur;id=9");  // any field order
    // Comments below the root are never records.
    const std::string nested = std::string(GeneratorMarker::record) + "id=10;kind=a;p=" + p;
    // Hung under the first child element of the root, which the blank project has to provide.
    xmlAddChild(elements(project.root()).front(), xmlNewDocComment(project.xml(), reinterpret_cast<const xmlChar*>(nested.c_str())));
    const std::vector<GeneratorRecord> records = generatorRecords(project);
    // The eight broken records and the valid one; the nested id=10 is left out.
    ASSERT_EQ(records.size(), broken.size() + 1);
    // Records list in document order, so the index pairs each one with the body that was appended
    // at that place.
    for (size_t i = 0; i < broken.size(); ++i) EXPECT_EQ(records[i].unread, broken[i].second) << broken[i].first;
    const GeneratorRecord& valid = records.back();
    EXPECT_EQ(valid.unread, "");
    EXPECT_EQ(valid.id, 9);
    EXPECT_EQ(valid.name, "Koło");
    EXPECT_TRUE(valid.ids.empty());
    EXPECT_EQ(valid.params, (std::map<std::string, std::string>{{"k", "v"}}));

    // Removal goes by the parsed id, whatever the field order, and takes unreadable records too.
    appendComment(project, "kind=a;id=4;p=broken");
    removeGeneratorRecord(project, 9);
    removeGeneratorRecord(project, 4);
    // There are ten root records by now: eight broken, the valid one and the second id=4. Removing
    // 9 takes one and removing 4 takes two, which leaves 7 = 8 - 1.
    EXPECT_EQ(generatorRecords(project).size(), broken.size() - 1);
    EXPECT_EQ(project.data().find("kind=a;id=4;"), std::string::npos);
    EXPECT_NE(project.data().find("id=10;"), std::string::npos);
}

// The record as the program writes it, with one of its keys given again, and a second record of its
// number: each is refused by name where it lists, and saving over it is refused, changing nothing.
TEST(GeneratorRecord, ASecondRecordOrAKeyGivenTwiceIsRefusedByName) {
    Project written = Project::blank();
    GeneratorRecord sample = sampleRecord({"1", "2"});
    sample.id = saveGeneratorRecord(written, sample);
    // Starting from text the program wrote itself means that each case below differs from a good
    // record only by the repetition.
    const std::string body = recordComment(written.data()).substr(GeneratorMarker::record.size());
    const Model3DMarker::Fields fields = Model3DMarker::fields(body);
    // The five are id, kind, ids, name and p. Each becomes a case below, so the count makes sure
    // that none is missed.
    ASSERT_EQ(fields.size(), 5u);
    std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{body, body}, "Więcej niż jeden zapis z id=1. Popraw lub usuń zbędny zapis w pliku projektu."}};
    // The key is repeated with the same value, so even a harmless-looking repeat has to be refused
    // rather than resolved by taking the first or the last.
    for (const auto& [key, value] : fields) cases.push_back({{body + ";" + key + "=" + value}, Model3DMarker::repeatedKeyMessage(GeneratorMarker::record, key)});
    for (const auto& [bodies, message] : cases) {
        Project project = Project::blank();
        for (const std::string& text : bodies) appendComment(project, text);
        const std::vector<GeneratorRecord> records = generatorRecords(project);
        ASSERT_EQ(records.size(), bodies.size());
        for (const GeneratorRecord& record : records) EXPECT_EQ(record.unread, message) << bodies.front();
        // The lookup goes by shape id. It returns the refused record with its message instead of
        // nothing, so the caller can tell a broken record from a shape no generator made.
        ASSERT_TRUE(generatorRecord(project, "2"));
        EXPECT_EQ(generatorRecord(project, "2")->unread, message);
        const std::string before = project.data();
        // The sample carries id 1, so this is a save over the refused record and not a new one.
        EXPECT_EQ(thrownMessage([&] { saveGeneratorRecord(project, sample); }), message) << bodies.front();
        EXPECT_EQ(project.data(), before);
        // A new record takes a number of its own, never the refused record's.
        EXPECT_EQ(saveGeneratorRecord(project, sampleRecord({"3"})), 2);
    }
}

TEST(GeneratorRecord, ParamsCodingRefusesWhatIsNotAnObjectOfStrings) {
    EXPECT_EQ(encodeGeneratorParams({}), "e30=");
    // An empty map is a valid result and must differ from the empty optional that means refusal.
    EXPECT_EQ(decodeGeneratorParams("e30="), (std::map<std::string, std::string>{}));
    // The first two texts differ from the accepted coding only in their padding: none at all, and
    // one in the middle. The last one nests arrays 100,000 deep, where a parser that recurses
    // without a limit would run out of stack; it has to come back as a refusal.
    for (const std::string& text :
         std::vector<std::string>{"e30", "e30=e30=", "bnVsbA==", Base64::encode(R"({"a":["b"]})"),
                                  Base64::encode("{\"a\":" + std::string(100'000, '[') + std::string(100'000, ']') + "}")})
        EXPECT_FALSE(decodeGeneratorParams(text)) << text;
}

TEST(GeneratorRecord, ClearingRemovesShapesAndTaggedOperationsAndKeepsTheRecord) {
    Project project = Project::blank();
    const std::string a = project.addRect(V(5, 7), 10, 10);
    const std::string b = project.addRect(V(40, 3), 10, 10);
    const std::string other = project.addRect(V(100, 0), 10, 10);
    // No shape has the id 999, so the origin and the clearing below must cope with a listed shape
    // that is gone.
    GeneratorRecord record = sampleRecord({a, b, "999"});
    record.id = saveGeneratorRecord(project, record);
    tagOperation(project, createOperation(project, "profile", {a, b}, CAMSettings(), false, sampleTools()), record.id);
    // Not tagged, and it shares shape b with the record, so clearing may take b out of it but must
    // not delete it.
    const Operation kept = createOperation(project, "profile", {b, other}, CAMSettings(), false, sampleTools());
    const xmlNode* keptNode = kept.node();
    EXPECT_EQ(generatorOperations(project, record.id).size(), 1u);
    // The origin is the lower-left corner of the shapes taken together: x = 5 comes from the first
    // rectangle and y = 3 from the second. The missing 999 adds nothing.
    EXPECT_EQ(generatedOrigin(project, record), std::optional<V>(V(5, 3)));
    // A made shape the drawing lacks refuses the record by name wherever it is used.
    GeneratorRecord listed = record;
    listed.unread = Model3DMarker::missingReferenceMessage(GeneratorMarker::record, "ids", "999");
    EXPECT_EQ(generatorRecord(project, b), listed);
    EXPECT_FALSE(generatorRecord(project, other));

    clearGenerated(project, record);
    EXPECT_EQ(project.shape(a), nullptr);
    EXPECT_EQ(project.shape(b), nullptr);
    EXPECT_NE(project.shape(other), nullptr);
    EXPECT_TRUE(generatorOperations(project, record.id).empty());
    ASSERT_EQ(project.operations().size(), 1u);
    // Comparing node addresses proves that the operation itself survived, not that an equal one
    // was made in its place.
    EXPECT_EQ(project.operations()[0].node(), keptNode);
    EXPECT_EQ(project.operations()[0].refs(), std::vector<std::string>{other});
    EXPECT_EQ(generatorRecords(project).size(), 1u);
    // With all of its shapes gone the record has no position to rebuild at, so the result is empty
    // rather than a zero point.
    EXPECT_FALSE(generatedOrigin(project, record));
}

}  // namespace
}  // namespace qv
