// The window's messages put together from pieces, shown in English and German: the program's own words in
// them are translated, and only the names the user gave (operations, jobs, models, parts, tools) stay as
// given. A Polish word of the program left in a shown text is found by its table: a word of the Polish keys
// that no translation of that language holds, or a letter only Polish writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/CAMRunner.h"
#include "app/InterchangeCommands.h"
#include "app/CutterProjectSupport.h"
#include "app/StockCommands.h"
#include "camsetup/CAMSetupForm.h"
#include "interchange/RoundTrip.h"
#include "nc/StockCheck.h"
#include "platform/DialogModel.h"
#include "platform/Graphemes.h"
#include "platform/LanguageScope.h"
#include "platform/Loc.h"
#include "workspace/TreeCommands.h"
#include "workspace/TreeItem.h"

namespace qv::test {
namespace {

const char* const kShownLanguages[] = {"en", "de"};

// The words of a UTF-8 text: runs of letters, ASCII letters lowered.
std::vector<std::string> lettersWords(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        char32_t point = length == 1 ? byte : byte & (0x7F >> length);
        for (size_t k = 1; k < length && i + k < text.size(); ++k) point = (point << 6) | (text[i + k] & 0x3F);
        if (Graphemes::isLetter(point)) {
            std::string piece(text.substr(i, length));
            if (length == 1) piece[0] = static_cast<char>(std::tolower(byte));
            word += piece;
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
        i += length;
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// The Polish words of the program that no translation of the language holds.
const std::set<std::string>& untranslatedProgramWords(const std::string& code) {
    static std::map<std::string, std::set<std::string>> byLanguage;
    std::set<std::string>& words = byLanguage[code];
    if (!words.empty()) return words;
    std::ifstream in(languageTables() / (code + ".json"));
    const auto table = nlohmann::json::parse(in).get<std::map<std::string, std::string>>();
    std::set<std::string> translated;
    for (const auto& [key, value] : table)
        for (std::string& word : lettersWords(value)) translated.insert(std::move(word));
    for (const auto& [key, value] : table)
        for (std::string& word : lettersWords(key))
            if (!translated.contains(word)) words.insert(std::move(word));
    return words;
}

// The program's Polish words a text shown in the language still holds once the user's names are taken out;
// a name the text does not hold as given is reported too.
std::vector<std::string> polishWordsLeft(std::string shown, const std::vector<std::string>& names, const std::string& code) {
    std::vector<std::string> left;
    for (const std::string& name : names) {
        if (shown.find(name) == std::string::npos) left.push_back("(name " + name + " not shown as given)");
        for (size_t at = shown.find(name); at != std::string::npos; at = shown.find(name, at))
            shown.replace(at, name.size(), " ");
    }
    for (const std::string& word : lettersWords(shown)) {
        static const char* const polishLetters[] = {"ą", "ć", "ę", "ł", "ń", "ó", "ś", "ź", "ż", "Ł", "Ś", "Ż"};
        const bool polishLetter = std::any_of(std::begin(polishLetters), std::end(polishLetters),
                                              [&](const char* letter) { return word.find(letter) != std::string::npos; });
        if (polishLetter || untranslatedProgramWords(code).contains(word)) left.push_back(word);
    }
    return left;
}

std::string wordList(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words) out += (out.empty() ? "" : ", ") + word;
    return out;
}

// An alert as the window shows it in the current language: each text through the translation tables with
// the alert's names kept.
std::string alertAsShown(const AlertRequest& alert) {
    std::string text = Loc::t(alert.message, alert.names) + "\n" + Loc::t(alert.informative, alert.names);
    for (const std::string& button : alert.buttons) text += "\n" + Loc::t(button, alert.names);
    return text;
}

// The alert the main window's export asks (every enabled operation, or the operation selected in the tree).
AlertRequest askedByExport(CutterProject& p, bool selected) {
    CAMRunner runner(p.session, p.library);
    runner.view.showNC = [](const MachineProgram&, const std::string&) {};
    p.platform.alerts.answers = {0};
    if (selected) {
        p.session.selectTreeItem({p.session.project()->operations().at(0).node(), std::nullopt, nullptr});
        runner.exportCAM();
    } else {
        runner.exportAllCAM();
    }
    runner.waitForWorkers();
    p.platform.mainThread.drain();
    EXPECT_EQ(p.platform.alerts.shown.size(), 1u);
    return p.platform.alerts.shown.empty() ? AlertRequest{} : p.platform.alerts.shown.back();
}

// The alert the 3D machining window's save asks for the model.
AlertRequest askedBy3DSave(CutterProject& p, std::int64_t model) {
    Machining3DController controller(p.session, p.pool, &p.reliefs, &p.library);
    generateFrom5mmStock(p, controller, model);
    p.platform.alerts.answers = {0};
    controller.saveNC();
    EXPECT_EQ(p.platform.alerts.shown.size(), 1u) << controller.info();
    return p.platform.alerts.shown.empty() ? AlertRequest{} : p.platform.alerts.shown.back();
}

// The checker itself: the Polish question holds the program's words, a translated one none.
TEST(MessageLanguage, TheCheckFindsThePolishWordsOfTheProgram) {
    const std::string polish = "T42 tnie już w projekcie frezem Ø6 mm („cube30 — obróbka zgrubna”); jeden numer narzędzia to jeden frez.";
    for (const char* code : kShownLanguages) {
        const std::vector<std::string> left = polishWordsLeft(polish, {"cube30"}, code);
        EXPECT_NE(std::find(left.begin(), left.end(), "zgrubna"), left.end()) << code << ": " << wordList(left);
        EXPECT_NE(std::find(left.begin(), left.end(), "obróbka"), left.end()) << code << ": " << wordList(left);
    }
    EXPECT_TRUE(polishWordsLeft("T42 already cuts with a Ø6 mm cutter (roughing pass of model “cube30”).", {"cube30"}, "en").empty());
    // A program word inside a name's quotation marks is shown as a name: untranslated.
    const LanguageScope english("en");
    EXPECT_FALSE(polishWordsLeft(Loc::t(polish), {"cube30"}, "en").empty()) << Loc::t(polish);
    EXPECT_EQ(wordList(polishWordsLeft("Tool “Contour9”", {"Contour9", "pyramid30"}, "en")), "(name pyramid30 not shown as given)");
}

// The clash question of the main window's export (every enabled operation, and the operation selected in
// the tree) and of the 3D machining window's save: a 3D pass is named by its translated pass word and its
// model's name, and the advice names each place where the numbers are given, each model by its name.
TEST(MessageLanguage, TheClashQuestionTranslatesThePassAndThePlacesAndKeepsTheUsersNames) {
    struct Expected {
        const char* code;
        std::vector<std::string> pieces;  // texts the shown question holds
    };
    struct Case {
        const char* label;
        std::function<AlertRequest(CutterProject&)> ask;
        std::vector<std::string> names;  // the user's names the question holds
        std::vector<Expected> expected;
    };
    const std::vector<Case> cases = {
        {"export of every enabled operation",
         [](CutterProject& p) {
             p.profile("Contour9", "EndMill", 3);
             p.model("pyramid30", roughingWith42(6));
             return askedByExport(p, false);
         },
         {"pyramid30"},
         {{"en",
           {"T42 Ø6 mm: roughing pass of model “pyramid30”", "For an automatic tool changer, correct the tool numbers:",
            "• in the operations", "• in the 3D machining of model “pyramid30”"}},
          {"de",
           {"T42 Ø6 mm: Schruppbearbeitung des Modells „pyramid30“", "• in den Operationen",
            "• in der 3D-Bearbeitung des Modells „pyramid30“"}}}},
        {"export of the selected operation against a ball nose of one diameter",
         [](CutterProject& p) {
             p.profile("Contour9", "EndMill", 3);
             p.model("pyramid30", finishingWith42(3, true));
             return askedByExport(p, true);
         },
         {"pyramid30"},
         {{"en", {"T42, ball-nose end mill Ø3 mm: finishing pass of model “pyramid30”"}},
          {"de", {"Schlichtbearbeitung des Modells „pyramid30“"}}}},
        {"save of the 3D window against an operation, a V-carve job and another model",
         [](CutterProject& p) {
             const std::int64_t cube = p.model("cube30", roughingWith42(6));
             p.profile("Contour9", "EndMill", 3);
             p.job("Sign5", 6, 90);
             p.model("pyramid30", finishingWith42(3, true));
             return askedBy3DSave(p, cube);
         },
         {"Contour9", "Sign5", "pyramid30", "cube30"},
         {{"en",
           {"finishing pass of model “pyramid30”", "• in the operations", "• in the V-carving jobs",
            "• in the 3D machining of model “cube30”", "• in the 3D machining of model “pyramid30”"}},
          {"de", {"• in den V-Carving-Aufträgen", "• in der 3D-Bearbeitung des Modells „cube30“"}}}},
    };
    for (const Case& c : cases) {
        CutterProject p;
        const AlertRequest alert = c.ask(p);
        ASSERT_EQ(alert.message, "Różne frezy pod tym samym numerem") << c.label;
        for (const Expected& e : c.expected) {
            const LanguageScope language(e.code);
            const std::string shown = alertAsShown(alert);
            const std::vector<std::string> left = polishWordsLeft(shown, c.names, e.code);
            EXPECT_TRUE(left.empty()) << c.label << " (" << e.code << "): " << wordList(left) << "\n" << shown;
            for (const std::string& piece : e.pieces)
                EXPECT_NE(shown.find(piece), std::string::npos) << c.label << " (" << e.code << "): " << piece << "\n" << shown;
        }
    }
}

// The operation form's refusals of a cutter as it shows them under its fields: a number another cutter of
// the project has (a model's pass named by its translated pass word and the model's name), a number the
// library gives another diameter (the cutter named with its article).
TEST(MessageLanguage, TheOperationFormsRefusalsOfACutterReadInEnglishAndGerman) {
    CutterProject p;
    p.model("cube30", roughingWith42(6));
    p.model("pyramid30", finishingWith42(3, true));
    const struct {
        const char* tool;
        const char* diameter;
        std::map<std::string, std::string> shown;  // a piece of the refusal in each language
        std::vector<std::string> names;
    } cases[] = {
        // A profile asked with T42 Ø3 where the cube's roughing cuts with T42 Ø6.
        {"42", "3",
         {{"en", "T42 already cuts with a Ø6 mm cutter in the project (roughing pass of model “cube30”)"},
          {"de", "(Schruppbearbeitung des Modells „cube30“)"}},
         {"cube30"}},
        // The library's T1 is a flat end mill of 3 mm.
        {"1", "6",
         {{"en", "T1 in the tool library is a flat end mill with a diameter of 3 mm."},
          {"de", "T1 in der Werkzeugbibliothek ist ein Schaftfräser mit 3 mm Durchmesser."}},
         {}},
    };
    for (const auto& c : cases) {
        CAMSetupForm form(0, ToolLibrary::defaults(), projectToolUses(*p.session.project()));
        setFieldText(form, "toolNumber", c.tool);
        setFieldText(form, "diameter", c.diameter);
        const std::string message = thrownMessage([&] { form.check(); });
        for (const char* code : kShownLanguages) {
            const LanguageScope language(code);
            const std::string shown = Loc::t(message);
            const std::vector<std::string> left = polishWordsLeft(shown, c.names, code);
            EXPECT_TRUE(left.empty()) << code << ": " << wordList(left) << "\n" << shown;
            EXPECT_NE(shown.find(c.shown.at(code)), std::string::npos) << code << "\n" << shown;
        }
    }
    // Every pass and both kinds of clash, as every window builds them (the operation and V-carving forms,
    // the inspector, applying a library tool, the script calls).
    for (const ToolUse& use : projectToolUses(*p.session.project())) {
        if (!use.threeD) continue;
        for (const ToolUse& given : {ToolUse{42, use.diameter + 1, use.profile}, ToolUse{42, use.diameter, "VCutter", 90.0}}) {
            const std::string message = toolClashReason(use, given, [](double x) { return std::to_string(x); });
            for (const char* code : kShownLanguages) {
                const LanguageScope language(code);
                const std::string shown = Loc::t(message);
                const std::vector<std::string> left = polishWordsLeft(shown, {use.user}, code);
                EXPECT_TRUE(left.empty()) << code << ": " << wordList(left) << "\n" << shown;
            }
        }
    }
}

// A part without a name is no name of the user's: the run of its operations, the simulation's choice, the
// stock warning and the tree's refusal call it so in the interface language; so does the tree a layer without one.
TEST(MessageLanguage, APartWithoutANameIsCalledSoInTheInterfaceLanguage) {
    SessionFixture f;
    f.openFile("bez-nazwy.cb", drawingInUnits("Millimeters"));
    ASSERT_TRUE(f.session.mutate("Bez nazwy", [](Project& project) {
        xmlNode* part = project.operations().at(0).part();
        xmlUnsetProp(part, reinterpret_cast<const xmlChar*>("Name"));
        xmlNode* stock = ensure(part, "Stock");
        put(stock, "PMin", "0,0,10");
        put(stock, "PMax", "100,100,0");
    }));
    const Project& project = *f.session.project();
    const Operation operation = project.operations().at(0);
    struct Text {
        std::string polish;
        std::vector<std::string> names;
        std::map<std::string, std::string> shown;  // a piece of the text in each language
    };
    std::vector<Text> texts;
    texts.push_back({CAMRunName::ofPart(operation.part(), 1).text, {}, {{"en", "Unnamed part · 1 op."}, {"de", "Unbenanntes Teil · 1 Op."}}});
    const SimulationPartModel question({SimulationPart{operation.part(), {operation}}}, 0);
    texts.push_back({question.part.options.at(0), question.part.names, {{"en", "unnamed · 1 operation"}, {"de", "unbenannt · 1 Operation"}}});
    texts.push_back({*stockWarnings(project, operation, NCProgram{}).box, {},
                     {{"en", "Stock of the unnamed part: "}, {"de", "Material des unbenannten Teils: "}}});
    ASSERT_TRUE(f.session.mutate("Wyłącz", [](Project& p) { setAttr(p.operations().at(0).node(), "Enabled", "false"); }));
    TreeItem part("Część");
    part.part = f.session.project()->operations().at(0).part();
    EXPECT_FALSE(treeSelectionOperations(f.session, &part));
    ASSERT_EQ(f.platform.alerts.shown.size(), 1u);
    texts.push_back({f.platform.alerts.shown[0].informative, f.platform.alerts.shown[0].names,
                     {{"en", "The unnamed part has no enabled operations."}, {"de", "Das unbenannte Teil hat keine aktivierten Operationen."}}});
    // A layer without a name: the tree calls it so, translated as the program's words are.
    ASSERT_TRUE(f.session.mutate("Warstwa bez nazwy", [](Project& p) {
        for (xmlNode* layer : elements(child(p.root(), "layers"))) xmlUnsetProp(layer, reinterpret_cast<const xmlChar*>("name"));
    }));
    ShapeIDSet canvas;
    ProjectTree tree(f.session, canvas);
    ASSERT_TRUE(tree.rebuild());
    const TreeItem& layer = *tree.roots().at(0)->children.at(0);
    EXPECT_TRUE(layer.fixedTitle) << layer.title;
    texts.push_back({layer.title, {}, {{"en", "(unnamed)"}, {"de", "(unbenannt)"}}});
    for (const char* code : kShownLanguages) {
        const LanguageScope language(code);
        for (const Text& text : texts) {
            const std::string shown = Loc::t(text.polish, text.names);
            const std::vector<std::string> left = polishWordsLeft(shown, {}, code);
            EXPECT_TRUE(left.empty()) << code << ": " << wordList(left) << "\n" << shown;
            EXPECT_NE(shown.find(text.shown.at(code)), std::string::npos) << code << ": " << text.shown.at(code) << "\n" << shown;
        }
    }
}

// The refusal to convert a drawing to millimeters names each value it cannot read: the program's words of
// each entry ("object #1 (matrix)", how many more) translate, the operation's name stays as stored.
TEST(MessageLanguage, TheUnitConversionRefusalTranslatesEachEntry) {
    std::string operations;
    for (int i = 0; i < 11; ++i) operations += "<drill><Name>O" + std::to_string(i) + "</Name><ToolDiameter>x1</ToolDiameter></drill>";
    std::string drawing = drawingInUnits("Inches");
    drawing.replace(drawing.find("<mat m=\"Identity\"/>"), std::string("<mat m=\"Identity\"/>").size(), "<mat m=\"1 2 3\"/>");
    drawing.replace(drawing.find("</machineops>"), 0, operations);
    SessionFixture f;
    f.openFile("cale.cb", drawing);
    f.session.setMillimeters();
    ASSERT_FALSE(f.platform.alerts.shown.empty());
    const AlertRequest alert = f.platform.alerts.shown.back();
    const std::map<std::string, std::vector<std::string>> pieces = {
        {"en", {"these values cannot be read:\n• object #1 (matrix)\n• operation “O0”: ToolDiameter\n",
                "• operation “O8”: ToolDiameter\n• and 2 more\nThe drawing was not changed."}},
        {"de", {"• Objekt #1 (Matrix)\n• Operation „O0“: ToolDiameter\n", "• Operation „O8“: ToolDiameter\n• und 2 weitere\nDie Zeichnung wurde nicht geändert."}},
    };
    for (const char* code : kShownLanguages) {
        const LanguageScope language(code);
        const std::string shown = alertAsShown(alert);
        const std::vector<std::string> left = polishWordsLeft(shown, {"O1", "O2", "O3", "O4", "O5", "O6", "O7", "O8"}, code);
        EXPECT_TRUE(left.empty()) << code << ": " << wordList(left) << "\n" << shown;
        for (const std::string& piece : pieces.at(code)) EXPECT_NE(shown.find(piece), std::string::npos) << code << ": " << piece << "\n" << shown;
    }
}

// The comparison with a file read back from CamBam names what differs in an operation: the program's words
// of each difference (the kind, the tabs, a value the other file lacks) translate, the operation's name stays.
TEST(MessageLanguage, TheComparisonNamesAnOperationsDifferencesInTheInterfaceLanguage) {
    const auto made = [](const char* kind, bool tabs, bool feed) {
        Project project = Project::blank();
        const std::string rect = project.addRect(V(0, 0), 20, 15);
        const Operation operation = createOperation(project, kind, {rect}, {.diameter = 3, .tool = 1}, false, sampleTools());
        put(operation.node(), "Name", "Kontur7");
        if (feed) put(operation.node(), "CutFeedrate", "800");
        if (tabs) put(ensure(operation.node(), "HoldingTabs"), "TabMethod", "Automatic");
        return project;
    };
    const Project a = made("profile", true, true), b = made("pocket", false, false);
    const RoundTripReport report = RoundTrip::compareProjects(a, b);
    std::vector<std::string> names = report.names;
    names.push_back("Kontur7");
    const std::string polish = InterchangeTexts::compareText(report);
    ASSERT_NE(polish.find("UWAGA   „Kontur7”: parametry różne:\n        typ profile→pocket\n"), std::string::npos) << polish;
    const std::map<std::string, std::string> expected = {
        {"en", "WARNING “Kontur7”: parameters differ:\n        type profile→pocket\n        CutFeedrate: 800→300\n"
               "        InsideOutside: Outside→(none)\n        tabs Automatic→(none)"},
        {"de", "„Kontur7“: Parameter abweichend:\n        Typ profile→pocket\n        CutFeedrate: 800→300\n"
               "        InsideOutside: Outside→(keine)\n        Haltestege Automatic→(keine)"},
    };
    for (const char* code : kShownLanguages) {
        const LanguageScope language(code);
        const std::string shown = RoundTrip::shownReport(polish, names);
        const std::vector<std::string> left = polishWordsLeft(shown, {"Kontur7"}, code);
        EXPECT_TRUE(left.empty()) << code << ": " << wordList(left) << "\n" << shown;
        EXPECT_NE(shown.find(expected.at(code)), std::string::npos) << code << "\n" << shown;
    }
}

// The comment nodes under the node, in document order.
void comments(xmlNode* node, std::vector<xmlNode*>& out) {
    for (xmlNode* c = node->children; c; c = c->next) {
        if (c->type == XML_COMMENT_NODE) out.push_back(c);
        comments(c, out);
    }
}

// A 3D model stored without a name is no name of the user's: the refusal of a clashing cutter and the clash
// question call it by the name the program makes up, in the interface language.
TEST(MessageLanguage, AModelWithoutANameIsCalledSoInTheInterfaceLanguage) {
    for (const char* code : kShownLanguages) {
        const LanguageScope language(code);
        CutterProject p;
        const std::int64_t id = p.model("cube30", roughingWith42(6));
        ASSERT_TRUE(p.session.mutate("Bez nazwy", [](Project& project) {
            std::vector<xmlNode*> found;
            comments(project.root(), found);
            for (xmlNode* comment : found) {
                std::string text(commentText(comment));
                if (const size_t at = text.find(";name=cube30"); at != std::string::npos)
                    setContent(comment, text.erase(at, std::string(";name=cube30").size()));
            }
        }));
        const std::string made = Loc::t("Model " + std::to_string(id));
        EXPECT_EQ(made, std::string(code) == "de" ? "Modell " + std::to_string(id) : "Model " + std::to_string(id));
        CAMSetupForm form(0, ToolLibrary::defaults(), projectToolUses(*p.session.project()));
        setFieldText(form, "toolNumber", "42");
        setFieldText(form, "diameter", "3");
        const std::string shown = Loc::t(thrownMessage([&] { form.check(); }));
        const std::vector<std::string> left = polishWordsLeft(shown, {}, code);
        EXPECT_TRUE(left.empty()) << code << ": " << wordList(left) << "\n" << shown;
        EXPECT_NE(shown.find(Loc::quoted(made)), std::string::npos) << code << "\n" << shown;
    }
}

// The names the tool library alert holds stay as given even when they read as words of the program: an
// operation "Kieszeń" cutting with T1 Ø4 where the library's T1 "Zapisz" is Ø3.
TEST(MessageLanguage, TheToolLibraryAlertKeepsTheOperationsAndToolsNames) {
    CutterProject p;
    ToolEntry tool = ToolLibrary::defaults().at(0);
    tool.name = "Zapisz";
    p.library.upsert(tool);
    ASSERT_TRUE(p.session.mutate("Kieszeń", [&](Project& project) {
        const std::string rect = project.addRect(V(0, 0), 20, 15);
        put(createOperation(project, "profile", {rect}, {.diameter = tool.diameter + 1, .tool = static_cast<double>(tool.number)},
                            false, sampleTools())
                .node(),
            "Name", "Kieszeń");
    }));
    CAMRunner runner(p.session, p.library);
    runner.view.showNC = [](const MachineProgram&, const std::string&) {};
    p.platform.alerts.answers = {1};
    runner.exportAllCAM();
    runner.waitForWorkers();
    p.platform.mainThread.drain();
    ASSERT_EQ(p.platform.alerts.shown.size(), 1u);
    const AlertRequest& alert = p.platform.alerts.shown[0];
    ASSERT_EQ(alert.message, "Operacje różnią się od biblioteki narzędzi");
    for (const char* code : kShownLanguages) {
        const LanguageScope language(code);
        const std::string shown = alertAsShown(alert);
        const std::vector<std::string> left = polishWordsLeft(shown, {"Kieszeń", "Zapisz"}, code);
        EXPECT_TRUE(left.empty()) << code << ": " << wordList(left) << "\n" << shown;
        EXPECT_NE(shown.find("(Zapisz)"), std::string::npos) << code << "\n" << shown;
    }
}

}  // namespace
}  // namespace qv::test
