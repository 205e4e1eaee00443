// The tool library: its JSON file, changes, the one-time copy and the handling of unreadable files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tools/ToolLibrary.h"
#include "platform/CAMError.h"
#include "platform/Files.h"
#include "TestSupport.h"

using namespace qv;
using namespace qv::test;
namespace fs = std::filesystem;

namespace {

// One entry in the file format with "notes" and optionally other members replaced.
std::string entryJson(int number, const std::string& extra = R"(, "notes": "")") {
    // The extra text goes in just before the closing brace, so it has to start with a comma. An
    // empty string leaves out "notes", and a member already in the fixed part, such as "flutes",
    // then appears twice; the tests rely on the later one being read.
    return R"({"number": )" + std::to_string(number) +
           R"(, "name": "T", "profile": "EndMill", "diameter": 3, "flutes": 2, "feed": 300, "plunge": 100,)"
           R"( "spindle": 24000, "depthPerPass": 1, "stepOver": 0.4)" + extra + "}";
}

}  // namespace

TEST(ToolLibrary, SavesSortedMembersAndReloadsTheSameList) {
    // The test does not create the folder "sub" itself, so save() has to make it.
    fs::path file = freshFolder("toollib-save") / "sub" / "narzedzia.json";
    ToolLibrary library(file);
    // A file that does not exist yet is no error: the samples are used and no problem is reported.
    EXPECT_EQ(library.tools(), ToolLibrary::defaults());
    EXPECT_FALSE(library.takeLoadProblem());

    library.upsert(tool12());
    library.save();
    const std::string text = readAll(file);
    // Members are written in alphabetical order and whole values without a fraction. An end mill
    // has no "vAngle" member at all, instead of a null one.
    EXPECT_NE(text.find(R"(  {
    "depthPerPass": 0.5,
    "diameter": 4,
    "feed": 900,
    "flutes": 1,
    "name": "Frez 4 mm Al",
    "notes": "aluminium",
    "number": 12,
    "plunge": 200,
    "profile": "EndMill",
    "spindle": 20000,
    "stepOver": 0.35
  })"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(R"("stepOver": 0.3,
    "vAngle": 90
  })"),
              std::string::npos);
    EXPECT_NE(text.find(R"("diameter": 3.175,)"), std::string::npos);
    EXPECT_EQ(text.find(".0,"), std::string::npos);

    ToolLibrary reloaded(file);
    // The samples have no tool 12, so upsert added an entry instead of replacing one.
    ASSERT_EQ(reloaded.tools().size(), ToolLibrary::defaults().size() + 1);
    EXPECT_EQ(reloaded.tool(12), tool12());

    ToolEntry broken = tool12();
    broken.diameter = -1;
    EXPECT_EQ(thrownMessage([&] { reloaded.upsert(broken); }), "Średnica T12 „Frez 4 mm Al”: -1 mm — dozwolone od 0,003 do mniej niż 200 mm.");
    // The entry is checked before the list changes, so the stored tool still has its old diameter.
    EXPECT_EQ(reloaded.tool(12)->diameter, 4);

    fs::path exported = file.parent_path() / std::string(ToolLibrary::exportFileName);
    reloaded.exportTo(exported);
    // An exported file has the same format as the library's own, and its numbers read back exactly
    // equal.
    EXPECT_EQ(ToolLibrary::readFile(exported), reloaded.tools());
}

TEST(ToolLibrary, DecodeChecksMembersNumbersAndOrder) {
    auto decoded = ToolLibrary::decode("[" + entryJson(5) + "," + entryJson(1) + "," + entryJson(3) + "]");
    ASSERT_EQ(decoded.size(), 3u);
    // The entries stand as 5, 1, 3 in the text; decoding sorts them by number.
    EXPECT_EQ(decoded[0].number, 1);
    EXPECT_EQ(decoded[2].number, 5);
    EXPECT_FALSE(decoded[0].vAngle);

    // Whole numbers may carry a zero fraction; unknown members are ignored.
    auto tolerant = ToolLibrary::decode("[" + entryJson(7, R"(, "notes": "x", "flutes": 3.0, "extra": [1])") + "]");
    // "flutes" occurs twice in this entry, first as 2 and then as 3.0. The later one counts, and
    // 3.0 passes as a whole number where 2.5 in the cases below does not.
    EXPECT_EQ(tolerant[0].flutes, 3);

    struct Case {
        std::string json;
        std::string message;
    };
    // "Narzędzie nr 1" is the place in the list counted from 1, not the tool's number, which is 2
    // in those rows. Byte positions count from 1 too: "[{" fails at 3, one past its end, and 1e400
    // fails at 17, its own last character. In the row with -1e999 the opening bracket adds one
    // byte and the entry's closing brace takes one off, so the position equals the entry's size.
    const Case cases[] = {
        {"[" + entryJson(2) + "," + entryJson(2) + "]", "Biblioteka zawiera powtórzone numery narzędzi."},
        {"[" + entryJson(2, "") + "]", "Narzędzie nr 1 w pliku biblioteki: brak lub zły typ pola „notes”."},
        {"[" + entryJson(2, R"(, "notes": "", "flutes": 2.5)") + "]",
         "Narzędzie nr 1 w pliku biblioteki: brak lub zły typ pola „flutes”."},
        {"[" + entryJson(2, R"(, "notes": "", "feed": "300")") + "]",
         "Narzędzie nr 1 w pliku biblioteki: brak lub zły typ pola „feed”."},
        {"[" + entryJson(1) + "," + entryJson(12000) + "]", "Numer narzędzia 12000: dozwolone od 0 do 9999."},
        // An angle on an end mill is refused as the window refuses it, never kept or dropped in silence.
        {"[" + entryJson(2, R"(, "notes": "", "vAngle": 60)") + "]",
         "Kąt V T2 „T”: frez płaski nie ma kąta V — kąt podaje się tylko dla frezu V."},
        {R"({"tools": []})", "Plik biblioteki narzędzi nie zawiera listy narzędzi."},
        {"[{", "Plik biblioteki narzędzi nie jest poprawnym plikiem JSON (błąd w bajcie 3)."},
        // Numbers beyond the range of double are the library's range errors, not parse errors.
        {R"([{"number": 1e400}])", "Plik biblioteki narzędzi nie jest poprawnym plikiem JSON (błąd w bajcie 17)."},
        {"[" + entryJson(2, R"(, "notes": "", "feed": -1e999)") + "]",
         "Plik biblioteki narzędzi nie jest poprawnym plikiem JSON (błąd w bajcie " +
             std::to_string(entryJson(2, R"(, "notes": "", "feed": -1e999)").size()) + ")."},
    };
    for (const Case& c : cases) EXPECT_EQ(thrownMessage([&] { ToolLibrary::decode(c.json); }), c.message) << c.json;

    // A member the reader would ignore, nested 100,000 levels: refused at the bracket that opens level 65,
    // the 63rd under the list and the tool.
    const std::string deep =
        "[" + entryJson(7, R"(, "notes": "x", "extra": )" + std::string(100'000, '[') + std::string(100'000, ']')) + "]";
    // The first "[[" is where the ignored member's value starts, at level 3 after the list and the
    // tool. Level 65 is therefore 62 brackets further on, and one more turns the index from 0 into
    // a position counted from 1.
    EXPECT_EQ(thrownMessage([&] { ToolLibrary::decode(deep); }),
              "Plik biblioteki narzędzi nie jest poprawnym plikiem JSON (błąd w bajcie " +
                  std::to_string(deep.find("[[") + 63) + ").");
}

TEST(ToolLibrary, ReplaceRemoveAndNextFreeNumber) {
    ToolLibrary library(freshFolder("toollib-edit") / "narzedzia.json");
    EXPECT_EQ(library.nextFreeNumber(), 11);
    library.remove(4);
    // Removing a number that is not in the list does nothing, so only tool 4 is gone.
    library.remove(77);
    EXPECT_EQ(library.tools().size(), 9u);
    // The lowest gap is given, not the highest number plus one.
    EXPECT_EQ(library.nextFreeNumber(), 4);

    ToolSnapshot before = library.snapshot();
    auto twice = ToolLibrary::defaults();
    twice.push_back(twice[0]);
    // The whole new list is checked before it replaces the old one, so a refused list changes
    // nothing.
    EXPECT_EQ(thrownMessage([&] { library.replaceAll(twice); }), "Powtórzony numer narzędzia.");
    EXPECT_EQ(library.tools(), before.tools());

    ToolEntry renumbered = tool12();
    renumbered.number = 0;
    library.replaceAll({tool12(), renumbered});
    // The list is sorted on replacement as well: number 0 was passed second and comes first.
    EXPECT_EQ(library.tools().front().number, 0);
    // A snapshot keeps the list it was taken from.
    EXPECT_EQ(before.tools().size(), 9u);
    EXPECT_FALSE(before.tool(12));
    library.replaceAll({});
    // Number 0 is valid for a tool, but the search for a free one starts at 1 even when the list
    // is empty.
    EXPECT_EQ(library.nextFreeNumber(), 1);
}

TEST(ToolLibrary, UnreadableFileIsKeptAsideAndReportedOnce) {
    fs::path folder = freshFolder("toollib-damaged");
    fs::path file = folder / "narzedzia.json";
    writeAll(file, "[" + entryJson(3, "") + "]");  // no "notes": the whole file does not read

    ToolLibrary library(file);
    EXPECT_EQ(library.tools(), ToolLibrary::defaults());
    // Taking the problem also clears it, so the second call below finds none.
    auto problem = library.takeLoadProblem();
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("Zachowano go jako narzedzia.json.uszkodzony"), std::string::npos) << *problem;
    EXPECT_FALSE(library.takeLoadProblem());
    EXPECT_EQ(readAll(folder / "narzedzia.json.uszkodzony"), "[" + entryJson(3, "") + "]");

    // The unreadable file was moved aside at load, so saving writes the samples to the free path
    // and leaves the kept copy as it was.
    library.save();
    EXPECT_EQ(ToolLibrary::readFile(file), ToolLibrary::defaults());
    EXPECT_EQ(readAll(folder / "narzedzia.json.uszkodzony"), "[" + entryJson(3, "") + "]");

    // A second broken file does not replace the first one kept aside; a too large one is refused unread.
    fs::resize_file(file, ToolLibrary::maxFileBytes + 1);
    ToolLibrary second(file);
    EXPECT_EQ(second.tools(), ToolLibrary::defaults());
    problem = second.takeLoadProblem();
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("zbyt duży"), std::string::npos) << *problem;
    // The first kept name is already in use, so this copy gets the suffix "-2".
    EXPECT_EQ(fs::file_size(folder / "narzedzia.json.uszkodzony-2"), ToolLibrary::maxFileBytes + 1);
    // Loading writes no replacement file; the path stays empty until a save.
    EXPECT_FALSE(fs::exists(file));
}

// A tool that no operation could take is refused as the file loads, by its number, name and value.
TEST(ToolLibrary, ToolBelowACuttingFloorIsRefusedAtLoadByName) {
    fs::path folder = freshFolder("toollib-floor");
    fs::path file = folder / "narzedzia.json";
    ToolEntry slow = test::tool12();
    slow.spindle = 0.5;
    // encode() does not check the entries, which is what lets the test write a tool that reading
    // refuses.
    writeAll(file, ToolLibrary::encode({slow}));
    EXPECT_EQ(test::thrownMessage([&] { ToolLibrary::readFile(file); }),
              "Obroty wrzeciona T12 „Frez 4 mm Al”: 0,5 obr/min — dozwolone od 1 do 100000 obr/min.");
    ToolLibrary library(file);
    EXPECT_EQ(library.tools(), ToolLibrary::defaults());
    const std::optional<std::string> problem = library.takeLoadProblem();
    ASSERT_TRUE(problem);
    // The reason is set in brackets inside the longer message without its final full stop.
    EXPECT_NE(problem->find("(Obroty wrzeciona T12 „Frez 4 mm Al”: 0,5 obr/min — dozwolone od 1 do 100000 obr/min)"), std::string::npos)
        << *problem;
    // Changes are checked the same way and leave the list as it was.
    EXPECT_EQ(test::thrownMessage([&] { library.upsert(slow); }),
              "Obroty wrzeciona T12 „Frez 4 mm Al”: 0,5 obr/min — dozwolone od 1 do 100000 obr/min.");
    EXPECT_EQ(library.tools(), ToolLibrary::defaults());
}

TEST(ToolLibrary, NumberBeyondDoubleRangeIsKeptAsideLikeAnyUnreadableFile) {
    fs::path folder = freshFolder("toollib-overflow");
    fs::path file = folder / "narzedzia.json";
    writeAll(file, R"([{"number": 1, "diameter": 1e400}])");
    ToolLibrary library(file);
    EXPECT_EQ(library.tools(), ToolLibrary::defaults());
    const auto problem = library.takeLoadProblem();
    ASSERT_TRUE(problem);
    // Byte 32 is the last character of 1e400, the number that does not fit a double. The text also
    // names the full path, the name the file was kept under and the samples used in its place.
    EXPECT_EQ(*problem, "Plik biblioteki narzędzi " + file.string() +
                            " jest nieczytelny (Plik biblioteki narzędzi nie jest poprawnym plikiem JSON (błąd w "
                            "bajcie 32)). Zachowano go jako narzedzia.json.uszkodzony; "
                            "używane są narzędzia przykładowe.");
    EXPECT_EQ(readAll(folder / "narzedzia.json.uszkodzony"), R"([{"number": 1, "diameter": 1e400}])");
}

TEST(ToolLibrary, FormerLibraryIsCopiedOnceToTheDefaultPlace) {
    fs::path target = ToolLibrary::defaultURL();
    EXPECT_EQ(target, applicationSupportDirectory() / "narzedzia.json");
    // This test works in the default folders, not in one of its own. The copy is made only when
    // the target is missing, so one left by an earlier run has to go first.
    fs::remove(target);
    fs::path former = formerApplicationSupportDirectory() / "narzedzia.json";
    fs::create_directories(former.parent_path());
    writeAll(former, ToolLibrary::encode({tool12()}));

    {
        ToolLibrary library;
        EXPECT_EQ(library.url(), target);
        ASSERT_EQ(library.tools().size(), 1u);
        EXPECT_EQ(library.tool(12), tool12());
        // The former file is copied as it stands, byte for byte.
        EXPECT_EQ(readAll(target), readAll(former));
    }
    // Emptying the former list shows that it is not read again: the target now exists, so the next
    // library still has its one tool.
    writeAll(former, "[]");
    {
        ToolLibrary library;
        EXPECT_EQ(library.tools().size(), 1u);
    }
    fs::remove(target);
    fs::remove_all(former.parent_path());
    ToolLibrary withoutAnyFile;
    EXPECT_EQ(withoutAnyFile.tools(), ToolLibrary::defaults());
    // With neither file present the samples are used in memory only, and nothing is written to the
    // default place.
    EXPECT_FALSE(fs::exists(target));
}
