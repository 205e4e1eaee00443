// The stock a part's operations run over: its box as stored, and the warnings about rapids through it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "cam/CAMSettings.h"
#include "cam/CreateOperation.h"
#include "document/Project.h"
#include "document/StockBox.h"
#include "document/Xml.h"
#include "nc/StockCheck.h"
#include "tools/selftest/SampleTools.h"

namespace qv {
namespace {

// The Stock child of a part or of the machining options, with its two corners as written.
void setStock(xmlNode* owner, const std::string& low, const std::string& high) {
    xmlNode* stock = ensure(owner, "Stock");
    put(stock, "PMin", low);
    put(stock, "PMax", high);
}

// The two corners of a stock box as written; none: no Stock child.
using StockCorners = std::optional<std::pair<std::string, std::string>>;

// A rectangle's profile in the project, with the part's and the project's stock as written.
Operation profileWithStock(Project& project, const StockCorners& part, const StockCorners& options) {
    const std::string rect = project.addRect(V(0, 0), 30, 20);
    const Operation operation = createOperation(project, "profile", {rect}, CAMSettings(), false, sampleTools());
    if (part) setStock(operation.part(), part->first, part->second);
    if (options) setStock(ensure(project.root(), "MachiningOptions"), options->first, options->second);
    return operation;
}

Move traverse(double x, double y, double z) { return {V(x, y, z), true, std::nullopt, std::nullopt}; }
Move cutTo(double x, double y, double z) { return {V(x, y, z), false, 300.0, std::nullopt}; }

// Traverses at Z 5 with one cut between: two rapids travel sideways; the program's clearance is Z 5.
NCProgram atClearanceFive() {
    NCProgram program;
    program.moves = {traverse(0, 0, 5),  traverse(10, 0, 5), cutTo(10, 0, -1),
                     traverse(10, 0, 5), traverse(20, 0, 5)};
    return program;
}

// The same traverses at Z 5 between a start and an end at the clearance, Z 30.
NCProgram retractAtFive() {
    NCProgram program = atClearanceFive();
    program.moves.insert(program.moves.begin(), traverse(0, 0, 30));
    program.moves.push_back(traverse(20, 0, 30));
    return program;
}

// A part's and the project's stock as written, and the warnings they give the program at clearance Z 5.
struct StockCase {
    StockCorners part, options;
    std::optional<std::string> box, rapids;
};

// The warnings of the case, alone and as the lines of a run (the save check, --export-nc and the stock
// preview show those).
void expectStockWarnings(const StockCase& c) {
    SCOPED_TRACE((c.part ? c.part->first + " / " + c.part->second : "-") + " · " +
                 (c.options ? c.options->first + " / " + c.options->second : "-"));
    Project project = Project::blank();
    const Operation operation = profileWithStock(project, c.part, c.options);
    const StockWarnings found = stockWarnings(project, operation, atClearanceFive());
    EXPECT_EQ(found.box, c.box);
    EXPECT_EQ(found.rapids, c.rapids);
    std::vector<std::string> lines;
    if (c.box) lines.push_back(*c.box);
    if (c.rapids) lines.push_back("Operacja " + operation.name() + ": " + *c.rapids);
    EXPECT_EQ(stockWarningLines(project, {operation}, std::vector<NCProgram>{atClearanceFive()}), lines);
}

TEST(StockCheck, RapidsThroughMaterialAreTheSaveChecksRapids) {
    struct Case {
        const char* what;
        std::vector<Move> moves;
        double top;
        std::int64_t count;
    };
    const std::vector<Case> cases = {
        {"sideways below the top", {traverse(0, 0, -1), traverse(10, 0, -1)}, 0, 1},
        {"straight down", {traverse(0, 0, 5), traverse(0, 0, -1)}, 0, 0},
        {"the higher end at the top", {traverse(0, 0, -1), traverse(10, 0, 0)}, 0, 0},
        {"a feed move", {cutTo(0, 0, -1), cutTo(10, 0, -1)}, 0, 0},
        {"one move", {traverse(0, 0, -1)}, 0, 0},
        {"traverses under a higher top", retractAtFive().moves, 10, 2},
        {"traverses over the top", retractAtFive().moves, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(rapidsThroughMaterial(c.moves, c.top), c.count) << c.what;
}

TEST(StockCheck, StockBoxIsReadAsStoredAndAnUnsetOneIsNone) {
    Project project = Project::blank();
    xmlNode* options = ensure(project.root(), "MachiningOptions");
    EXPECT_FALSE(stockBox(child(options, "Stock")));
    setStock(options, "0,0,0", "0,0,0");  // how CamBam writes a stock it was not given
    EXPECT_FALSE(stockBox(child(options, "Stock")));
    setStock(options, "0,0,x", "1,1,1");
    EXPECT_FALSE(stockBox(child(options, "Stock")));
    setStock(options, "-5,-5,-10", "45,35,0");
    ASSERT_TRUE(stockBox(child(options, "Stock")));
    EXPECT_FALSE(stockBox(child(options, "Stock"))->inverted());
    setStock(options, "0,0,10", "100,100,0");
    ASSERT_TRUE(stockBox(child(options, "Stock")));
    EXPECT_TRUE(stockBox(child(options, "Stock"))->inverted());
    setStock(options, "100,0,0", "0,100,10");
    EXPECT_TRUE(stockBox(child(options, "Stock"))->inverted());
}

// A corner that is given but is not three finite numbers makes the box unreadable, named by its key; a
// stock never given (no text, or CamBam's two equal corners) is unset, not unreadable.
TEST(StockCheck, ACornerThatIsNotThreeFiniteNumbersIsNamed) {
    struct Case {
        const char* low;
        const char* high;
        std::optional<std::string> unread;
        bool box;
    };
    const std::vector<Case> cases = {
        {"-5,-5,-10", "45,35,10", std::nullopt, true},
        {"0,0,0", "0,0,0", std::nullopt, false},
        {"", "", std::nullopt, false},
        {" ", "", std::nullopt, false},
        {"nan,0,-12", "45,35,10", "PMin", false},
        {"inf,0,-12", "45,35,10", "PMin", false},
        {"-5,-5,-10", "45,35,1e400", "PMax", false},
        {"-5,-5", "45,35,10", "PMin", false},
        {"-5,-5,-10", "45,35", "PMax", false},
        {"-5,-5,-10,1", "45,35,10", "PMin", false},
        {"0,0,x", "1,1,1", "PMin", false},
        {"", "45,35,10", "PMin", false},
        {"-5,-5,-10", "", "PMax", false},
        {"nan,0,-12", "45,35", "PMin", false},
    };
    Project project = Project::blank();
    xmlNode* options = ensure(project.root(), "MachiningOptions");
    EXPECT_FALSE(unreadStockCorner(child(options, "Stock")));
    for (const Case& c : cases) {
        setStock(options, c.low, c.high);
        const xmlNode* stock = child(options, "Stock");
        EXPECT_EQ(unreadStockCorner(stock), c.unread) << c.low << " / " << c.high;
        EXPECT_EQ(stockBox(stock).has_value(), c.box) << c.low << " / " << c.high;
    }
}

// A box that cannot be read is told by its key and value and hides the project's; a top that the
// clearance does not clear by the step G-code keeps between two heights is warned of like a top above it.
TEST(StockCheck, WarnsOfABoxItCannotReadAndOfATopAtTheClearance) {
    const std::string unread = "— potrzebne trzy skończone liczby x,y,z; nie jest traktowany jako materiał.";
    auto atTop = [](const std::string& top) {
        return "Bezpieczne Z 5 leży mniej niż 0,003 mm nad wierzchem materiału części (Z " + top +
               ") — szybkie ruchy G0 zahaczą o materiał.";
    };
    auto atProjectTop = [](const std::string& top) {
        return "Bezpieczne Z 5 leży mniej niż 0,003 mm nad wierzchem materiału projektu (Z " + top +
               ") — szybkie ruchy G0 zahaczą o materiał.";
    };
    const std::vector<StockCase> cases = {
        {std::pair{"nan,0,-12", "45,35,10"}, {}, "Materiał części „VorelCAM”: nie można odczytać PMin „nan,0,-12” " + unread, {}},
        {std::pair{"inf,0,-12", "45,35,10"}, {}, "Materiał części „VorelCAM”: nie można odczytać PMin „inf,0,-12” " + unread, {}},
        {std::pair{"-5,-5,-10", "45,35,1e400"}, {}, "Materiał części „VorelCAM”: nie można odczytać PMax „45,35,1e400” " + unread, {}},
        {std::pair{"-5,-5,-10", "45,35"}, {}, "Materiał części „VorelCAM”: nie można odczytać PMax „45,35” " + unread, {}},
        {std::pair{"nan,0,-12", "45,35,10"}, std::pair{"-5,-5,-10", "45,35,10"},
         "Materiał części „VorelCAM”: nie można odczytać PMin „nan,0,-12” " + unread, {}},
        {{}, std::pair{"-5,-5,-10", "45,35,nan"}, "Materiał projektu: nie można odczytać PMax „45,35,nan” " + unread, {}},
        {std::pair{"0,0,0", "0,0,0"}, std::pair{"-5,-5", "45,35,10"},
         "Materiał projektu: nie można odczytać PMin „-5,-5” " + unread, {}},
        // The part's own readable box is all that counts.
        {std::pair{"-5,-5,-10", "45,35,1"}, std::pair{"nan,0,-12", "45,35,10"}, {}, {}},
        {std::pair{"-5,-5,-10", "45,35,5"}, {}, {}, atTop("5")},
        {std::pair{"-5,-5,-10", "45,35,4.999"}, {}, {}, atTop("4,999")},
        {std::pair{"-5,-5,-10", "45,35,4.9999"}, {}, {}, atTop("4,9999")},
        {std::pair{"-5,-5,-10", "45,35,5.0000001"}, {}, {}, atTop("5,0000001")},
        {{}, std::pair{"-5,-5,-10", "45,35,5"}, {}, atProjectTop("5")},
        {std::pair{"-5,-5,-10", "45,35,4.997"}, {}, {}, {}},
        {std::pair{"-5,-5,-10", "45,35,4.9999999999"}, {}, {}, atTop("4,9999999999")},
    };
    for (const StockCase& c : cases) expectStockWarnings(c);
}

// The warnings name the box that was used: the part's own stock, or the project's when the part has none.
TEST(StockCheck, WarnsOfRapidsUnderTheTopOfTheStockUsedAndOfBoxesThatHoldNoMaterial) {
    auto clearance = [](const std::string& stock) {
        return "Bezpieczne Z 5 leży poniżej wierzchu materiału " + stock +
               " (Z 10) — szybkie ruchy G0 przejdą przez materiał.";
    };
    const std::string invertedPart = "Materiał części „VorelCAM”: minimum (0; 0; 10) leży powyżej maksimum "
                                     "(100; 100; 0) — nie jest traktowany jako materiał.";
    const std::string invertedProject = "Materiał projektu: minimum (0; 0; 10,5) leży powyżej maksimum (100; 100; "
                                        "-0,25) — nie jest traktowany jako materiał.";
    struct Case {
        const char* what;
        StockCorners part, options;
        std::optional<std::string> box;
        std::string rapidsUnder;  // the stock the rapids are told of ("części", "projektu"); empty: none
    };
    const std::vector<Case> cases = {
        {"no stock anywhere", {}, {}, {}, ""},
        {"the part's top above the clearance", std::pair{"-5,-5,-10", "45,35,10"}, {}, {}, "części"},
        {"the part's top below the clearance", std::pair{"-5,-5,-10", "45,35,4.5"}, {}, {}, ""},
        {"the part's top at Z 0", std::pair{"-5,-5,-10", "45,35,0"}, {}, {}, ""},
        {"the project's top", {}, std::pair{"-5,-5,-10", "45,35,10"}, {}, "projektu"},
        {"an unset part stock leaves the project's", std::pair{"0,0,0", "0,0,0"}, std::pair{"-5,-5,-10", "45,35,10"},
         {}, "projektu"},
        {"the part's own stock before the project's", std::pair{"-5,-5,-10", "45,35,1"},
         std::pair{"-5,-5,-10", "45,35,10"}, {}, ""},
        {"the part's top over the project's", std::pair{"-5,-5,-10", "45,35,10"}, std::pair{"-5,-5,-10", "45,35,1"},
         {}, "części"},
        {"an inverted part box is no material", std::pair{"0,0,10", "100,100,0"}, std::pair{"-5,-5,-10", "45,35,10"},
         invertedPart, ""},
        {"an inverted project box is no material", {}, std::pair{"0,0,10.5", "100,100,-0.25"}, invertedProject, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project project = Project::blank();
        const Operation operation = profileWithStock(project, c.part, c.options);
        const StockWarnings found = stockWarnings(project, operation, atClearanceFive());
        EXPECT_EQ(found.box, c.box);
        EXPECT_EQ(found.rapids, c.rapidsUnder.empty() ? std::nullopt : std::optional(clearance(c.rapidsUnder)));
        // A clearance above the top, with rapids that still run below it (a retract height, say).
        if (!c.rapidsUnder.empty()) {
            EXPECT_EQ(stockWarnings(project, operation, retractAtFive()).rapids,
                      "Szybkie ruchy G0 w materiale: 2 (poniżej wierzchu materiału " + c.rapidsUnder + " na Z 10).");
        }
    }
}

// Every number a stock message holds is in its short form, whatever the size the file gives: a corner of
// 1e300 is named as such, never by its 301 digits.
TEST(StockCheck, NumbersInStockMessagesAreShort) {
    const std::string noMaterial = " — nie jest traktowany jako materiał.";
    const std::vector<StockCase> cases = {
        {std::pair{"-5,-5,-10", "45,35,1e300"}, {}, {},
         "Bezpieczne Z 5 leży poniżej wierzchu materiału części (Z 1e300) — szybkie ruchy G0 przejdą przez materiał."},
        {{}, std::pair{"-5,-5,-10", "45,35,1.5e300"}, {},
         "Bezpieczne Z 5 leży poniżej wierzchu materiału projektu (Z 1,5e300) — szybkie ruchy G0 przejdą przez "
         "materiał."},
        {std::pair{"0,0,1e300", "100,100,0"}, {},
         "Materiał części „VorelCAM”: minimum (0; 0; 1e300) leży powyżej maksimum (100; 100; 0)" + noMaterial, {}},
        {{}, std::pair{"-1e300,0,10", "-2.5e299,100,0"},
         "Materiał projektu: minimum (-1e300; 0; 10) leży powyżej maksimum (-2,5e299; 100; 0)" + noMaterial, {}},
        {std::pair{"1e20,0,-1", "123456789012345678,1,0"}, {},
         "Materiał części „VorelCAM”: minimum (1e20; 0; -1) leży powyżej maksimum (1,2345678901234568e17; 1; 0)" +
             noMaterial,
         {}},
    };
    for (const StockCase& c : cases) expectStockWarnings(c);
}

// A run's lines: each box that holds no material once, each operation's rapids under its own name.
TEST(StockCheck, LinesOfARunNameTheOperationAndTellABoxOnce) {
    Project project = Project::blank();
    const std::string rect = project.addRect(V(0, 0), 30, 20);
    const Operation first = createOperation(project, "profile", {rect}, CAMSettings(), false, sampleTools());
    const Operation second = createOperation(project, "pocket", {rect}, CAMSettings(), false, sampleTools());
    ASSERT_EQ(first.part(), second.part());
    setStock(first.part(), "0,0,10", "100,100,0");
    NCProgram high = atClearanceFive();
    for (Move& move : high.moves) move.p.z += 10;
    const std::vector<std::string> inverted = stockWarningLines(project, {first, second}, std::vector<NCProgram>{high, high});
    EXPECT_EQ(inverted, std::vector<std::string>{"Materiał części „VorelCAM”: minimum (0; 0; 10) leży powyżej "
                                                 "maksimum (100; 100; 0) — nie jest traktowany jako materiał."});

    setStock(first.part(), "0,0,-10", "100,100,10");
    EXPECT_EQ(stockWarningLines(project, {first, second}, std::vector<NCProgram>{high, atClearanceFive()}),
              std::vector<std::string>{"Operacja " + second.name() +
                                       ": Bezpieczne Z 5 leży poniżej wierzchu materiału części (Z 10) — szybkie "
                                       "ruchy G0 przejdą przez materiał."});
}

}  // namespace
}  // namespace qv
