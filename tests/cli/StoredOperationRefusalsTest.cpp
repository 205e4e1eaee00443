// The audit of stored machining operations: every refusal of a value an operation's record holds names the
// key it was given under and the true reason, from the generator's own lists of parameters and tab settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "cam/CAMSettings.h"
#include "cam/CAMValidation.h"
#include "cam/CreateOperation.h"
#include "cam/ToolProfiles.h"
#include "cli/AuditMode.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "threed/ReliefCache.h"
#include "tools/selftest/SampleTools.h"

namespace qv {
namespace {

// A project as the program writes it: a pocket "Kieszeń" on a 30 × 20 rectangle and a pocket "Wąska" on a
// 6 × 20 one, an outside profile "Profil" with holding tabs (all with the 3 mm end mill T1, 2 mm deep) and
// a canned-cycle drill "Wiercenie" of a circle with the 3 mm end mill T9.
std::string operationsProject() {
    Project project = Project::blank();
    CAMSettings mill;
    mill.depth = -2, mill.tool = 1;
    const auto named = [&project](const Operation& operation, const char* name) {
        put(operation.node(), "Name", name);
        project.reload();
    };
    named(createOperation(project, "pocket", {project.addRect(V(0, 0), 30, 20)}, mill, false, sampleTools()), "Kieszeń");
    named(createOperation(project, "pocket", {project.addRect(V(0, 30), 6, 20)}, mill, false, sampleTools()), "Wąska");
    CAMSettings tabbed = mill;
    tabbed.tabHeight = 1, tabbed.tabWidth = 4;
    named(createOperation(project, "profile", {project.addRect(V(40, 0), 30, 20)}, tabbed, false, sampleTools()), "Profil");
    CAMSettings drill = mill;
    drill.tool = 9;
    named(createOperation(project, "drill", {project.addCircle(V(10, 60), 3)}, drill, false, sampleTools(), "CannedCycle"),
          "Wiercenie");
    project.reload();
    return project.data();
}

// The audit's BLOKADA lines of a project, one per line.
std::vector<std::string> auditedRefusals(const std::string& bytes) {
    static ReliefCache reliefs;
    Project project(bytes);
    std::ostringstream out;
    auditProject(project, sampleRun(), reliefs, out);
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("BLOKADA")) lines.push_back(line);
    return lines;
}

// The project with the operation of the name changed; a key "HoldingTabs/<setting>" names a tab setting.
std::string withOperationEdited(const std::string& bytes, const std::string& name, const std::function<void(xmlNode*)>& edit) {
    Project project(bytes);
    for (const Operation& operation : project.operations())
        if (operation.name() == name) edit(operation.node());
    project.setChanged(true);
    return project.data();
}

std::string withParameter(const std::string& bytes, const std::string& operation, const std::string& key,
                      const std::optional<std::string>& value) {
    return withOperationEdited(bytes, operation, [&](xmlNode* node) {
        xmlNode* owner = node;
        std::string name = key;
        if (key.starts_with("HoldingTabs/")) {
            owner = child(node, "HoldingTabs");
            name = key.substr(key.find('/') + 1);
        }
        if (value) {
            put(owner, name, *value, owner == node);
        } else if (xmlNode* element = child(owner, name)) {
            xmlUnlinkNode(element);
            xmlFreeNode(element);
        }
    });
}

TEST(StoredOperationRefusals, EveryRefusalOfAStoredValueNamesItsKey) {
    const std::string intact = operationsProject();
    ASSERT_EQ(auditedRefusals(intact), std::vector<std::string>{});
    // The record's structure (its name, contours, saved tab positions, leads and style) is checked apart.
    const std::vector<std::string> structural = {"Name", "primitive", "Tabs", "LeadInMove", "LeadOutMove", "Style"};
    std::vector<std::string> keys;
    for (const std::string& key : CAMValidation::operationParameters())
        if (std::find(structural.begin(), structural.end(), key) == structural.end()) keys.push_back(key);
    for (const std::string& setting : CAMValidation::tabSettings()) keys.push_back("HoldingTabs/" + setting);
    size_t refused = 0;
    for (const char* operation : {"Kieszeń", "Profil", "Wiercenie"})
        for (const std::string& key : keys)
            for (const std::string value : {"-1", "abc", ""}) {
                if (key.starts_with("HoldingTabs/") && std::string(operation) != "Profil") continue;
                SCOPED_TRACE(std::string(operation) + " " + key + "=" + value);
                const std::string leaf = key.substr(key.find('/') + 1);
                for (const std::string& line : auditedRefusals(withParameter(intact, operation, key, value))) {
                    // The operation's own line, naming the key as the record holds it.
                    EXPECT_TRUE(line.starts_with(std::string("BLOKADA | ") + operation + " | ")) << line;
                    EXPECT_NE(line.find(leaf), std::string::npos) << line;
                    ++refused;
                }
            }
    EXPECT_GT(refused, 150u);
}

// Each refusal names its record, the key and the true reason; a rule that several keys share names the one
// given out of its range.
TEST(StoredOperationRefusals, EachNamesItsTrueCause) {
    const std::string intact = operationsProject();
    struct Case {
        std::string operation;
        std::vector<std::pair<std::string, std::optional<std::string>>> values;
        std::string reason;
    };
    const std::string canned = "Wiercenie: odwiert ≥ 0, wysokość wycofania nad materiałem i nie wyżej niż bezpieczne Z.";
    const std::string tabs = "Nieprawidłowe wymiary lub liczba mostków.";
    const std::vector<Case> cases = {
        // A roughing clearance that brings the pocket's first pass closer to the walls than one step.
        {"Kieszeń", {{"RoughingClearance", "-0.5"}},
         "Krok kieszeni (1.2 mm) jest większy niż odsunięcie pierwszego przejścia od ścian (1 mm). Powód: "
         "RoughingClearance = -0.5."},
        {"Kieszeń", {{"RoughingClearance", "-1.5"}},
         "Krok kieszeni musi wynosić (0; 0,5] średnicy narzędzia. Powód: RoughingClearance = -1.5."},
        {"Kieszeń", {{"StepOver", "0.6"}}, "Krok kieszeni musi wynosić (0; 0,5] średnicy narzędzia. Powód: StepOver = 0.6."},
        // The drilling method before the drill bit it takes.
        {"Wiercenie", {{"DrillingMethod", "abc"}, {"ToolProfile", "Drill"}}, "Nieobsługiwane DrillingMethod=abc w Wiercenie."},
        {"Wiercenie", {{"DrillingMethod", std::nullopt}, {"ToolProfile", "Drill"}},
         std::string(spiralDrillMessage) + " Powód: brak DrillingMethod, przyjęto SpiralMill_CW."},
        {"Wiercenie", {{"DrillingMethod", "SpiralMill_CW"}, {"ToolProfile", "Drill"}},
         std::string(spiralDrillMessage) + " Powód: ToolProfile = Drill."},
        // A target depth that is not below the stock, whatever its tabs.
        {"Profil", {{"StockSurface", "-3"}},
         "Profil: głębokość docelowa (TargetDepth) -2 nie jest poniżej powierzchni materiału (StockSurface) -3."},
        {"Profil", {{"HoldingTabs/Height", "3"}},
         "Wysokość mostka przekracza powierzchnię materiału. Powód: HoldingTabs/Height = 3, TargetDepth = -2, "
         "StockSurface = 0."},
        // An allowance without which the cutter fits.
        {"Kieszeń", {{"RoughingClearance", "10"}}, "Narzędzie nie mieści się w konturze #1. Powód: RoughingClearance = 10."},
        {"Profil", {{"RoughingClearance", "20"}, {"InsideOutside", "Inside"}},
         "Narzędzie nie mieści się w konturze #3. Powód: RoughingClearance = 20."},
        {"Wąska", {{"FinishStepover", "2.5"}}, "Narzędzie nie mieści się w konturze #2. Powód: FinishStepover = 2.5."},
        // Rules that cover several keys name the one given out of range.
        {"Profil", {{"HoldingTabs/Width", "-1"}}, tabs + " Powód: HoldingTabs/Width = -1."},
        {"Profil", {{"HoldingTabs/Height", "-1"}}, tabs + " Powód: HoldingTabs/Height = -1."},
        {"Profil", {{"HoldingTabs/MaximumTabs", "2"}},
         tabs + " Powód: HoldingTabs/MinimumTabs = 4, HoldingTabs/MaximumTabs = 2."},
        {"Wiercenie", {{"PeckDistance", "-1"}}, canned + " Powód: PeckDistance = -1."},
        {"Wiercenie", {{"RetractHeight", "-1"}}, canned + " Powód: RetractHeight = -1."},
        {"Wiercenie", {{"Dwell", "61"}}, "Postój na dnie otworu: od 0 do 60 s. Powód: Dwell = 61."},
        // A cutter shape the kind does not take refuses its operation only: its number names no cutter.
        {"Profil", {{"ToolProfile", "abc"}}, "Nieobsługiwane ToolProfile=abc w Profil."},
    };
    for (const Case& c : cases) {
        std::string bytes = intact, label = c.operation;
        for (const auto& [key, value] : c.values) {
            bytes = withParameter(bytes, c.operation, key, value);
            label += " " + key + "=" + value.value_or("(brak)");
        }
        SCOPED_TRACE(label);
        EXPECT_EQ(auditedRefusals(bytes), std::vector<std::string>{"BLOKADA | " + c.operation + " | " + c.reason});
    }
}

}  // namespace
}  // namespace qv
