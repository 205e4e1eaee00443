// The built-in self-test of the post-processor.
#include "cam/CreateOperation.h"
#include "nc/selftest/PostProcessorSelfTest.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "cam/CAMSettings.h"
#include "cam/Mach3.h"
#include "camsetup/ToolPlan.h"
#include "platform/selftest/SelfTestChecks.h"
#include "document/Project.h"
#include "document/TextList.h"
#include "document/Xml.h"
#include "document/NumberText.h"
#include "nc/PostProcessor.h"
#include "tools/selftest/SampleTools.h"

namespace qv {

namespace {

// Whether any of the texts (notes or warnings) holds part.
template <class Texts>
bool anyContains(const Texts& texts, std::string_view part) {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& n) { return contains(n, part); });
}

// The largest value of the X words of a text; nothing when it has none.
std::optional<double> largestX(std::string_view text) {
    // Stays empty until a word parses, so a text without X words differs from one whose largest X
    // is 0.
    std::optional<double> largest;
    size_t pos = 0;
    while (pos < text.size()) {
        // Words end at a space or a line break, so only an X that starts a word counts: "G1 X41.5"
        // gives 41.5, while "G1X41.5" gives nothing.
        size_t end = text.find_first_of(" \n", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view word = text.substr(pos, end - pos);
        pos = end + 1;
        if (word.size() < 2 || word[0] != 'X') continue;
        // Words that are no finite number are skipped. The first value seeds the maximum, so a
        // text with only negative X values still gives the right answer.
        if (auto v = parseDouble(word.substr(1)); v && std::isfinite(*v)) largest = std::max(largest.value_or(*v), *v);
    }
    return largest;
}

}  // namespace

// The checks run in order on one combined program, and each converts it afresh for another machine
// profile. They look for literal pieces of output, so a change in number format or message wording
// in the post-processor can fail them.
std::int64_t runPostProcessorChecks(const NCProgram& combined) {
    SuiteChecks checks("Postprocesor", "Postprocesor: ");
    const std::string& text = combined.text;

    PostProcessor::Notes grblNotes;
    const MachineProfile grbl{.controller = Controller::grbl, .toolChange = ToolChangeMode::m6};
    auto grblOut = PostProcessor::apply(text, grbl, "test", grblNotes);
    const std::string grblText = grblOut.empty() ? std::string() : grblOut[0].text;
    // The size test comes first because the other conditions only ask for absent words, which an
    // empty text would meet as well.
    checks.check(grblOut.size() == 1 && !contains(grblText, "M6") && !contains(grblText, "G61") &&
                     !contains(grblText, "G64") && !contains(grblText, "G91.1") && !contains(grblText, "G81") &&
                     !contains(grblText, "G83"),
                 "GRBL: bez M6, G61/G64, G91.1 i cykli G8x");
    // The line breaks around M0 make sure it stands alone on its line and is not the start of a
    // longer word.
    checks.check(contains(grblText, "(ZMIEN FREZ NA T2") && contains(grblText, "\nM0\n") &&
                     anyContains(grblNotes, "M6"),
                 "GRBL: druga zmiana narzędzia = M0 z komunikatem");
    checks.check(contains(grblText, "M3\nG4 P3") && contains(grblText, "G4 P1.5") && grblText.ends_with("M30\n"),
                 "GRBL: rozpędzenie wrzeciona G4 P3 s, postój P1.5 s, M30");

    // An empty result becomes an empty text, so the searches for required words fail instead of
    // reading a missing first file.
    auto firstText = [&](const MachineProfile& profile, PostProcessor::Notes& notes) {
        auto out = PostProcessor::apply(text, profile, "t", notes);
        return out.empty() ? std::string() : out[0].text;
    };

    PostProcessor::Notes notes;
    const std::string linuxcnc =
        firstText(MachineProfile{.controller = Controller::linuxcnc, .toolChange = ToolChangeMode::m6}, notes);
    checks.check(contains(linuxcnc, "T1 M6") && contains(linuxcnc, "T2 M6") && contains(linuxcnc, "G64 P0.01"),
                 "LinuxCNC: M6 i G64 P0.01");

    notes.clear();
    const std::string mach3 = firstText(
        MachineProfile{.controller = Controller::mach3, .toolChange = ToolChangeMode::m6, .dwellMs = true}, notes);
    // The same pauses as in the GRBL check, now in milliseconds: 1.5 s becomes P1500 and 3 s
    // becomes P3000.
    checks.check(contains(mach3, "G4 P1500") && contains(mach3, "G4 P3000"),
                 "Mach3 z G4 w milisekundach: P1500 / P3000");

    notes.clear();
    const std::string inch = firstText(
        MachineProfile{.controller = Controller::grbl, .toolChange = ToolChangeMode::m6, .inches = true}, notes);
    // The 40 mm side plus the 1.5 mm radius of the 3 mm tool puts the path at X 41.5, which is
    // about 1.634 inches and within the bounds. Unconverted millimetres would be far above them,
    // and a text without X gives 0 and fails too.
    const double maxX = largestX(inch).value_or(0.0);
    checks.check(contains(inch, "G20") && !contains(inch, "G21") && maxX > 1.6 && maxX < 1.6477952755905514,
                 "cale: G20 i X przeliczone (max X " + shortestText(maxX) + ")");

    notes.clear();
    auto files = PostProcessor::apply(
        text, MachineProfile{.controller = Controller::grbl, .toolChange = ToolChangeMode::separateFiles}, "plyta",
        notes);
    // The size is tested before files[0] and files[1] are read; the names carry the file's place
    // in the order and its tool number.
    checks.check(files.size() == 2 && files[0].name == "plyta-1-T1.nc" && files[1].name == "plyta-2-T2.nc" &&
                     std::all_of(files.begin(), files.end(),
                                 [](const PostOutput& f) {
                                     return contains(f.text, "M3\nG4") && f.text.ends_with("M30\n");
                                 }),
                 "osobny plik na frez: 2 pliki, każdy z rozruchem wrzeciona i M30");

    // Limits chosen to be exceeded: 30 mm of X travel is less than the 40 mm rectangle, and the 4
    // mm deep cuts go past the 2.5 passed to check() below.
    const MachineProfile small{.controller = Controller::grbl, .travelX = 30, .maxRPM = 12000, .maxFeed = 50,
                               .toolChange = ToolChangeMode::m6};
    auto warnings = PostProcessor::check(combined, small, 2.5);
    checks.check(anyContains(warnings, "pole robocze") && anyContains(warnings, "poniżej spodu"),
                 "ostrzeżenia: pole robocze i głębokość poniżej materiału");

    // Cleared so that the search for "Obroty" cannot be met by a note from an earlier conversion.
    notes.clear();
    const std::string clamped = firstText(small, notes);
    checks.check(!contains(clamped, "S24000") && contains(clamped, "S12000") && anyContains(notes, "Obroty"),
                 "obroty ograniczone do maksimum maszyny");
    return checks.passed();
}

std::int64_t runPostProcessorTests() {
    Project project = Project::blank();
    const std::string rect = project.addRect(V(0, 0), 40, 30);
    const std::string hole = project.addCircle(V(20, 15), 4);

    // Depth is negative because it is measured down from Z 0. The two operations use different
    // tool numbers, which the tool change and separate file checks depend on.
    CAMSettings profileSettings;
    profileSettings.depth = -4;
    profileSettings.tabHeight = 0;
    profileSettings.increment = 2;
    profileSettings.diameter = 3;
    profileSettings.tool = 1;
    const Operation profile = createOperation(project, "profile", {rect}, profileSettings, false, sampleTools());

    CAMSettings drillSettings;
    drillSettings.depth = -4;
    drillSettings.peck = 1;
    drillSettings.tabHeight = 0;
    drillSettings.increment = 2;
    drillSettings.diameter = 2;
    drillSettings.tool = 2;
    // The canned cycle gives the GRBL check on G81 and G83 something to convert.
    const Operation drill = createOperation(project, "drill", {hole}, drillSettings, false, sampleTools(), "CannedCycle");
    // A 1.5 s dwell at the bottom of each hole.
    xmlNode* dwell = ensure(drill.node(), "Dwell");
    // This value is what the checks later look for as G4 P1.5 and G4 P1500.
    setAttr(dwell, "state", "Value");
    setText(dwell, "1.5");

    const CAMRunContext run = sampleRun();
    // The profile comes first, so T1 leads the program and T2 is the second change that the checks
    // expect.
    const NCProgram combined =
        ToolPlan::combine({Mach3::generate(project, profile, run), Mach3::generate(project, drill, run)}, false);
    return runPostProcessorChecks(combined);
}

}  // namespace qv
