// The built-in self-test of the tool library and of library tools in operations.
#include "cam/CreateOperation.h"
#include "tools/selftest/SampleTools.h"
#include "tools/selftest/ToolLibrarySelfTest.h"

#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "cam/CAMSettings.h"
#include "cam/Mach3.h"
#include "camsetup/ApplyTool.h"
#include "tools/ToolLibrary.h"
#include "platform/selftest/SelfTestChecks.h"
#include "platform/CAMError.h"
#include "document/Project.h"
#include "document/TextList.h"
#include "document/Xml.h"
#include "platform/Files.h"

namespace qv {

namespace {

// Tool 12: an end mill of 4 mm for aluminium.
ToolEntry aluminiumEndMill() {
    // Filled by position, so the values must follow the order of ToolEntry's members. The number
    // must be free among the samples: otherwise upsert would replace a sample, and the saved list
    // would not be one longer.
    return ToolEntry{12, "Frez 4 mm Al", "EndMill", 4, std::nullopt, 1, 900, 200, 20000, 0.5, 0.35, "aluminium"};
}

// Three tools: numbered by a child, numbered by an attribute, and one without a number.
constexpr const char* kCamBamTools = R"(<?xml version="1.0" encoding="utf-8"?>
<ToolLibrary>
  <tools>
    <tool><Index>3</Index><Name>Frez 2,5</Name><Diameter>2.5</Diameter><ToolProfile>EndMill</ToolProfile><Flutes>2</Flutes></tool>
    <tool index="9"><Name>V 60</Name><Diameter>6</Diameter><ToolProfile>VCutter</ToolProfile><VeeAngle>60</VeeAngle></tool>
    <tool><Name>bez numeru</Name><Diameter>3</Diameter></tool>
  </tools>
</ToolLibrary>
)";

}  // namespace

// The checks run in order on shared objects: the reloaded library and the project with its one
// operation pass from each step to the next.
std::int64_t runToolLibraryTests() {
    SuiteChecks checks("ToolLib", "ToolLib: ", "ToolLib: ");

    const std::vector<ToolEntry>& samples = ToolLibrary::defaults();
    bool allValid = true;
    std::set<std::int64_t> numbers;
    for (const ToolEntry& tool : samples) {
        try {
            tool.validate();
        } catch (const CAMError&) {
            allValid = false;
        }
        // Repeated numbers collapse in the set, so equal sizes below mean that each number is
        // unique.
        numbers.insert(tool.number);
    }
    checks.check(allValid && numbers.size() == samples.size(), "default library valid, unique numbers");

    // The folder does not exist yet: the first save creates it.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quorvane-toollib-" + newUUIDText());
    const std::filesystem::path file = folder / ToolLibrary::fileName;
    // The path is given, so the user's own library is neither read nor written.
    ToolLibrary fresh(file);
    // Compared before the upsert, which changes the list.
    const bool startsWithSamples = fresh.tools() == samples;
    fresh.upsert(aluminiumEndMill());
    fresh.save();
    // A second object on the same file, so tool 12 can reach it only through the saved JSON.
    ToolLibrary reloaded(file);
    const auto saved = reloaded.tool(12);
    checks.check(startsWithSamples && saved && saved->notes == "aluminium" &&
                     reloaded.tools().size() == samples.size() + 1,
                 "library saved and loaded");

    // Has the number of a tool already in the list, so an upsert that stored before validating
    // would lose the good entry with its 4 mm.
    ToolEntry invalid = aluminiumEndMill();
    invalid.diameter = -1;
    bool refused = false;
    try {
        reloaded.upsert(invalid);
    } catch (const CAMError&) {
        refused = true;
    }
    const auto kept = reloaded.tool(12);
    checks.check(refused && kept && kept->diameter == 4, "invalid tool rejected without change");
    std::error_code ignored;
    // The error code keeps a failed clean-up from throwing. The reloaded library is used further
    // on, but from its list in memory.
    std::filesystem::remove_all(folder, ignored);

    Project project = Project::blank();
    createOperation(project, "profile", {project.addCircle(V(0, 0), 20)}, CAMSettings{}, false, sampleTools());
    // The fallback avoids reading an empty optional.
    const ToolEntry tool12 = kept.value_or(aluminiumEndMill());
    applyTool(project, tool12, project.operations().at(0));
    const xmlNode* operation = project.operations().at(0).node();
    const xmlNode* feed = child(operation, "CutFeedrate");
    checks.check(text(operation, "ToolNumber") == "12" && text(operation, "ToolDiameter") == "4" && feed &&
                     attr(feed, "state") == "Value",
                 "tool data written as explicit values");

    // This run carries only the ten samples, and tool 12 is not among them, so T12, S20000 and the
    // 4 mm must come from the values applyTool wrote into the operation.
    const NCProgram program = Mach3::generate(project, project.operations().at(0), sampleRun());
    checks.check(contains(program.text, "T12 M6") && contains(program.text, "S20000") && program.toolDiameter &&
                     *program.toolDiameter == 4,
                 "NC uses the library tool");

    // Number 7 is expected to be a drill among the samples. If it were missing, drillRefused would
    // stay false and the check would fail.
    const auto drill = reloaded.tool(7);
    bool drillRefused = false;
    if (drill) {
        try {
            applyTool(project, *drill, project.operations().at(0));
        } catch (const CAMError&) {
            drillRefused = true;
        }
    }
    checks.check(drillRefused, "drill cannot be applied to a profile");

    // Only the diameter changes. The operation still names tool 12, which has 4 mm in the library,
    // so exactly one mismatch is expected, with 3.5 written with a decimal comma.
    put(project.operations().at(0).node(), "ToolDiameter", "3.5", true);
    project.setChanged(true);
    project.reload();
    const std::vector<std::string> lines = toolLibraryMismatches(project, reloaded);
    checks.check(lines.size() == 1 && contains(lines.front(), "T12") && contains(lines.front(), "3,5"),
                 "diameter mismatch with library is reported");

    // The third tool has no number, so readTool throws; the import catches that and, with no list
    // for skipped tools given, drops the reason. The angle of 60 shows that VeeAngle was read, as
    // a missing one would give 90.
    const std::vector<ToolEntry> imported = ToolLibrary::importCamBam(kCamBamTools);
    checks.check(imported.size() == 2 && imported[0].number == 3 && imported[1].number == 9 &&
                     imported[1].vAngle == 60 && imported[0].diameter == 2.5,
                 "CamBam tool XML imported (tools without a number skipped)");

    // Well-formed and not empty, so it passes the "Pusty plik." checks and fails only at the end,
    // when no tool was collected.
    checks.rejects("file without tools is reported", [] { ToolLibrary::importCamBam("<x/>"); });
    return checks.passed();
}

}  // namespace qv
