// The process entry's dispatch: one headless mode, or the GUI.
#include "cli/CommandLine.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>

#include "cli/AuditMode.h"
#include "cli/DemoMode.h"
#include "cli/ExportMode.h"
#include "cli/InterchangeModes.h"
#include "cli/Machining3DModes.h"
#include "cli/ScriptMode.h"
#include "cli/selftest/SelfTest.h"
#include "document/DisplayUnit.h"
#include "platform/Settings.h"
#include "threed/ReliefCache.h"
#include "threed/StockSetup.h"
#include "tools/ToolLibrary.h"

namespace qv {

namespace {

void reportError(const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    std::fflush(stderr);
}

// The message of a user file that did not read and was set aside, on standard error before the mode's
// own output.
void reportDamage(const std::optional<std::string>& problem) {
    if (!problem) return;
    std::fprintf(stderr, "%s\n", problem->c_str());
    std::fflush(stderr);
}

// The user's tool library at its default place, as the mode starts. Each mode that needs it opens it,
// so that the modes without tools never read (or first copy) the library file.
ToolSnapshot userTools() {
    ToolLibrary library;
    reportDamage(library.takeLoadProblem());
    return library.snapshot();
}

}  // namespace

const std::vector<HeadlessMode>& headlessModes() {
    static const std::vector<HeadlessMode> modes = {
        {"--roundtrip-kit", 1,
         [](const std::vector<std::string>& arguments, size_t index) {
             return runRoundTripKit(arguments[index + 1], userTools(), std::cout);
         }},
        {"--export-nc", 2,
         [](const std::vector<std::string>& arguments, size_t index) {
             return runExportNc(arguments[index + 1], arguments[index + 2], userTools(), std::cout, std::cerr);
         }},
        {"--export-3d", 2,
         [](const std::vector<std::string>& arguments, size_t index) {
             ReliefCache reliefs;
             return runExport3D(arguments[index + 1], arguments[index + 2], reliefs, userTools(), std::cout);
         }},
        {"--run-script", 2,
         [](const std::vector<std::string>& arguments, size_t index) {
             std::optional<std::filesystem::path> project;
             if (index + 3 < arguments.size()) project = arguments[index + 3];
             ReliefCache reliefs;
             DesignScript::RunOptions options;
             Settings settings(Settings::defaultFile());
             reportDamage(settings.takeLoadProblem());
             options.stockThickness = defaultStockThickness(settings);
             // This very executable (even when its file has been replaced since) runs the script.
             options.program = "/proc/self/exe";
             return runScriptMode(arguments[index + 1], arguments[index + 2], project, userTools(), reliefs, options,
                                  std::cout, std::cerr);
         }},
        {"--demo-vcarve-cb", 1,
         [](const std::vector<std::string>& arguments, size_t index) {
             return runDemoVCarveCb(arguments[index + 1], userTools());
         }},
        {"--machine-3d", 2,
         [](const std::vector<std::string>& arguments, size_t index) {
             const bool withRest = std::find(arguments.begin(), arguments.end(), "--with-rest") != arguments.end();
             ReliefCache reliefs;
             return runMachine3D(arguments[index + 1], arguments[index + 2], withRest, reliefs, userTools(),
                                 std::cout);
         }},
        {"--import-dxf", 1,
         [](const std::vector<std::string>& arguments, size_t index) {
             std::optional<std::filesystem::path> out;
             if (index + 2 < arguments.size()) out = arguments[index + 2];
             return runImportDxf(arguments[index + 1], out, std::cout);
         }},
        {"--compare", 2,
         [](const std::vector<std::string>& arguments, size_t index) {
             return runCompare(arguments[index + 1], arguments[index + 2], std::cout);
         }},
        {"--compare-nc", 2,
         [](const std::vector<std::string>& arguments, size_t index) {
             return runCompareNc(arguments[index + 1], arguments[index + 2], std::cout);
         }},
        {"--audit-cam", 1,
         [](const std::vector<std::string>& arguments, size_t index) {
             ReliefCache reliefs;
             return runAuditCam(arguments[index + 1], userTools(), reliefs, std::cout);
         }},
    };
    return modes;
}

std::optional<int> runHeadless(const std::vector<std::string>& arguments) {
    // The child of a script run: its only argument, never combined with another mode.
    if (arguments.size() == 2 && arguments[1] == DesignScript::childModeOption) DesignScript::serveChild();
    for (const auto& a : arguments) {
        if (a == "--self-test") {
            // The suites format and parse in mm and never read or change the user's unit.
            DisplayUnit::setTestOverride(DisplayUnit::mm);
            try {
                selfTest(arguments);
                return 0;
            } catch (const std::exception& error) {
                reportError(error);
                return 1;
            }
        }
    }
    for (const auto& mode : headlessModes()) {
        size_t index = 0;
        while (index < arguments.size() && arguments[index] != mode.option) ++index;
        if (index == arguments.size() || index + mode.positional >= arguments.size()) continue;
        try {
            return mode.run(arguments, index);
        } catch (const std::exception& error) {
            reportError(error);
            return 1;
        }
    }
    return std::nullopt;
}

}  // namespace qv
