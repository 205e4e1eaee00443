// Names in the line-based reports of the command line (the audit, a script run's lines, the exports, the
// comparison and the DXF import): a name holding line breaks or control characters stays on its line, written
// as oneLine writes it, whether a script gave it or a stored project, a V-carve job, a model or a DXF layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../interchange/DXFTestSupport.h"
#include "TestSupport.h"
#include "cam/CAMSettings.h"
#include "cam/CreateOperation.h"
#include "camsetup/VCarveJob.h"
#include "camsetup/VCarveJobs.h"
#include "cli/AuditMode.h"
#include "cli/ExportMode.h"
#include "cli/InterchangeModes.h"
#include "cli/Machining3DModes.h"
#include "cli/ScriptMode.h"
#include "document/Model3DMarker.h"
#include "document/Project.h"
#include "document/TextLines.h"
#include "document/Utf8.h"
#include "document/Xml.h"
#include "platform/CAMError.h"
#include "scripting/DesignScript.h"
#include "scripting/ScriptOptions.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"
#include "threed/ThreeDTestSupport.h"

namespace qv {
namespace {

using test::operator+;

// Names a project file can hold (XML keeps line feeds, carriage returns, tabs and the C1 controls), each
// trying to start a report line of its own.
const std::vector<std::string>& fileNames() {
    static const std::vector<std::string> names = {
        "A\nBLOKADA | fałszywa", "B\rOK | x | 1 ruch", "C\tD", "E\r\nUWAGA | F", "G\xC2\x85H", "I\xE2\x80\xA8J\xE2\x80\xA9K",
        "L\xC2\x9B" "2J\x7F",
    };
    return names;
}

// Names only a record comment can hold (its fields are percent-coded): NUL and the other C0 controls.
const std::vector<std::string>& recordNames() {
    static const std::vector<std::string> names = {std::string("M\0N\nOK | y", 10), "O\x01P\x1B[2J\x0BQ\x0C"};
    return names;
}

// Whether the character breaks a line or controls a terminal.
bool breaking(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029; }

// The report's lines; every line ends with a line feed, and no other character of the report breaks a
// line or is a control character.
std::vector<std::string> reportLines(const std::string& report) {
    std::vector<std::string> lines;
    EXPECT_TRUE(report.empty() || report.back() == '\n') << report;
    size_t start = 0;
    while (start < report.size()) {
        const size_t end = std::min(report.find('\n', start), report.size());
        const std::string line = report.substr(start, end - start);
        for (size_t pos = 0; pos < line.size();) {
            const auto [cp, length] = decodeUtf8(line, pos);
            EXPECT_GT(length, 0u) << oneLine(line);
            EXPECT_FALSE(breaking(cp)) << oneLine(line);
            pos += std::max<size_t>(length, 1);
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The number of lines that hold the text.
size_t linesWith(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

// A script text literal of any text.
std::string literal(const std::string& text) {
    std::string out = "\"";
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == '"' || c == '\\') out += std::string("\\x") + kHex[c >> 4] + kHex[c & 0xF];
        else out += ch;
    }
    return out + "\"";
}

// A call of each script function that takes a name, making something the reports name ("NAME" stands for
// the name). A function of the option tables that takes a name and is missing here fails the test.
const std::map<std::string, std::string, std::less<>>& namingCalls() {
    static const std::map<std::string, std::string, std::less<>> calls = {
        {"operation", "operation('profile', rect(0, 0, 30, 20), { tool: 1, depth: 2, name: NAME });"},
        {"vcarve", "vcarve(rect(40, 0, 10, 10), { tool: 5, maxDepth: 1, name: NAME });"},
        {"extrude", "extrude(rect(0, 30, 10, 10), { kind: 'cut', depth: 2, tool: 2, name: NAME });"},
        {"surface", "surface({ name: NAME, x: 40, y: 30, width: 30, height: 30, cell: 1, "
                    "z: (u, v) => Math.min(0.5, -4 + ((u - 15) * (u - 15) + (v - 15) * (v - 15)) / 40) });"},
    };
    return calls;
}

std::string namingScript(const std::string& name) {
    std::string script = "stock({ thickness: 10, margin: 3 });\n";
    size_t functions = 0;
    for (const ScriptFunctionOptions& function : scriptFunctionOptions()) {
        const bool named = std::any_of(function.options.begin(), function.options.end(),
                                       [](const ScriptOption& option) { return option.key == "name"; });
        if (!named) continue;
        ++functions;
        const auto call = namingCalls().find(function.function);
        EXPECT_NE(call, namingCalls().end()) << function.function;
        if (call == namingCalls().end()) continue;
        std::string text = call->second;
        text.replace(text.find("NAME"), 4, literal(name));
        script += text + "\n";
    }
    EXPECT_EQ(functions, namingCalls().size());
    return script;
}

class ReportNames : public ::testing::Test {
protected:
    // The script run as --run-script runs it; its standard output, its errors in `errors`.
    std::string runScript(const std::string& script, const std::optional<std::filesystem::path>& project = std::nullopt) {
        test::writeAll(folder_ / "s.js", script);
        std::ostringstream out, err;
        DesignScript::RunOptions options;
        status_ = runScriptMode(folder_ / "s.js", folder_ / "out.cb", project, sampleTools(), reliefs_, options, out, err);
        errors_ = err.str();
        return out.str();
    }
    std::string audit(const std::filesystem::path& file) {
        std::ostringstream out;
        EXPECT_EQ(runAuditCam(file, sampleTools(), reliefs_, out), 0);
        return out.str();
    }
    test::TempFolder folder_;
    ReliefCache reliefs_;
    int status_ = -1;
    std::string errors_;
};

// Every name key of every function, with every name a project file holds: the script run's lines, the
// audit, the 3D export's lines and the export's refusals keep each name on its line.
TEST_F(ReportNames, NamesGivenByAScriptStayOnTheirLines) {
    for (const std::string& name : fileNames()) {
        const std::string shown = oneLine(name);
        const std::vector<std::string> run = reportLines(runScript(namingScript(name)));
        ASSERT_EQ(status_, 0) << shown << errors_;
        // The surface's clipping, "OK", two operations (the profile and the extrusion's), the job, the surface.
        ASSERT_EQ(run.size(), 6u) << shown;
        EXPECT_TRUE(run[0].starts_with("⚠︎ surface „" + shown + "”: ")) << run[0];
        EXPECT_TRUE(run[1].starts_with("OK ")) << run[1];
        // The extrusion's operation is named after it.
        EXPECT_EQ(linesWith(run, "  CAM " + shown + ": "), 1u) << shown;
        EXPECT_EQ(linesWith(run, "  CAM Wyciągnięcie: " + shown + ": "), 1u) << shown;
        EXPECT_TRUE(run[4].starts_with("  V-carving " + shown + ": ")) << run[4];
        EXPECT_TRUE(run[5].starts_with("  Powierzchnia " + shown + ": ")) << run[5];
        // The project keeps the names as given.
        Project saved(test::readAll(folder_ / "out.cb"));
        EXPECT_EQ(vcarveJobs(saved).at(0).name, name);

        const std::vector<std::string> audited = reportLines(audit(folder_ / "out.cb"));
        ASSERT_EQ(audited.size(), 5u) << shown;
        EXPECT_EQ(linesWith(audited, "OK | " + shown + " | "), 3u) << shown;
        EXPECT_EQ(linesWith(audited, "OK | Wyciągnięcie: " + shown + " | "), 1u) << shown;

        std::ostringstream lines;
        ASSERT_EQ(runExport3D(folder_ / "out.cb", folder_ / "out-3d.nc", reliefs_, sampleTools(), lines), 0);
        for (const std::string& line : reportLines(lines.str())) EXPECT_TRUE(line.starts_with(shown + ": ")) << line;
    }
}

// A name a project file cannot hold is refused by the call naming its key, and nothing is kept.
TEST_F(ReportNames, NamesNoProjectFileHoldsAreRefusedByTheCall) {
    for (const std::string& name : recordNames()) {
        std::filesystem::remove(folder_ / "out.cb");
        runScript(namingScript(name));
        EXPECT_EQ(status_, 2) << oneLine(name);
        EXPECT_EQ(reportLines(errors_).size(), 1u) << oneLine(errors_);
        EXPECT_NE(errors_.find("opcja „name”"), std::string::npos) << oneLine(errors_);
        EXPECT_FALSE(std::filesystem::exists(folder_ / "out.cb"));
    }
}

// A project with a profile and a pocket, a V-carve job and a bowl model, all named `name`: the operations
// where the file can hold the name (their Name elements), the job and the model always (their record
// comments code every character).
Project storedProject(const std::string& name) {
    Project project = Project::blank();
    const std::string rect = project.addRect(V(0, 0), 30, 20);
    for (const char* kind : {"profile", "pocket"}) {
        const Operation made = createOperation(project, kind, {rect}, CAMSettings(), false, sampleTools());
        if (!hasForbiddenXmlCharacter(name)) setText(ensure(made.node(), "Name"), name);
    }
    VCarveJob job;
    job.name = "x";
    job.ids = {project.addPolyline({V(34, 6), V(40, 18), V(46, 6)}, true)};
    saveVCarveJob(project, job);
    job = vcarveJobs(project).at(0);
    job.name = name;
    removeVCarveJob(project, job.id);
    test::appendRootComment(project, vcarveJobComment(job));
    test::addBowl(project, "x", 0, 40);
    for (xmlNode* node : commentChildren(project.root(), Model3DMarker::model)) {
        std::string text(commentText(node));
        const size_t at = text.find(";name=") + 6;
        text.replace(at, text.find(';', at) - at, Model3DMarker::esc(name));
        setContent(node, text);
    }
    return project;
}

// Stored names: the audit (of a .cb and a .qvx file), a script run over the project, the 3D export's lines, the export's refusals and
// the comparison of two files keep every name on its line.
TEST_F(ReportNames, StoredNamesStayOnTheirLines) {
    std::vector<std::string> names = fileNames();
    names.insert(names.end(), recordNames().begin(), recordNames().end());
    for (const std::string& name : names) {
        const std::string shown = oneLine(name);
        const bool inFile = !hasForbiddenXmlCharacter(name);
        Project project = storedProject(name);
        project.save(folder_ / "stored.cb");
        ASSERT_EQ(vcarveJobs(project).at(0).name, name);
        ASSERT_EQ(models3D(project).at(0).name, name);

        // The file in both formats the program reads.
        project.save(folder_ / "stored.qvx");
        for (const char* file : {"stored.cb", "stored.qvx"}) {
            const std::string audited = audit(folder_ / file);
            const std::vector<std::string> lines = reportLines(audited);
            EXPECT_EQ(lines.size(), 5u) << oneLine(audited);
            EXPECT_EQ(linesWith(lines, "OK | " + shown + " | "), inFile ? 4u : 2u) << oneLine(audited);
        }

        const std::string ran = runScript("print('x');", folder_ / "stored.cb");
        ASSERT_EQ(status_, 0) << errors_;
        const std::vector<std::string> run = reportLines(ran);
        EXPECT_EQ(run.size(), 6u) << oneLine(ran);
        EXPECT_EQ(linesWith(run, "  CAM " + shown + ": "), inFile ? 2u : 0u) << oneLine(ran);
        EXPECT_EQ(linesWith(run, "  V-carving " + shown + ": "), 1u) << oneLine(ran);
        EXPECT_EQ(linesWith(run, "  Powierzchnia " + shown + ": "), 1u) << oneLine(ran);

        std::ostringstream exported;
        ASSERT_EQ(runExport3D(folder_ / "stored.cb", folder_ / "stored-3d.nc", reliefs_, sampleTools(), exported), 0);
        for (const std::string& line : reportLines(exported.str())) EXPECT_TRUE(line.starts_with(shown + ": ")) << line;

        // The job loses its outline: the audit blocks it and the export refuses it, each on one line.
        VCarveJob lost = vcarveJobs(project).at(0);
        removeVCarveJob(project, lost.id);
        lost.ids = {"999"};
        test::appendRootComment(project, vcarveJobComment(lost));
        project.save(folder_ / "lost.cb");
        const std::string blocked = audit(folder_ / "lost.cb");
        EXPECT_EQ(linesWith(reportLines(blocked), "BLOKADA | " + shown + " | "), 1u) << oneLine(blocked);
        std::ostringstream output, warnings;
        const std::string refusal =
            test::thrownMessage([&] { runExportNc(folder_ / "lost.cb", folder_ / "lost.nc", sampleTools(), output, warnings); });
        EXPECT_EQ(reportLines(refusal + "\n").size(), 1u) << oneLine(refusal);
        EXPECT_NE(refusal.find(shown), std::string::npos) << oneLine(refusal);

        // The comparison names the operations of the first file.
        std::ostringstream compared;
        runCompare(folder_ / "stored.cb", folder_ / "lost.cb", compared);
        const std::vector<std::string> report = reportLines(compared.str() + "\n");
        if (inFile) {
            EXPECT_EQ(linesWith(report, shown), 2u) << oneLine(compared.str());
        }
    }
}

// The DXF import names the layers and the kinds of objects it left out as the file writes them.
TEST_F(ReportNames, DxfLayersAndKindsStayOnTheirLines) {
    const test::DXFLines drawing = test::dxfLine(0, 0, 10, 0, "Warstwa\tA") + test::dxfLine(0, 10, 10, 10, "W\x0B" "B") +
                                   test::DXFLines{"0", "OBIEKT\tX\x01", "8", "0"};
    test::writeAll(folder_ / "rys.dxf", test::dxfFile(drawing));
    std::ostringstream out;
    ASSERT_EQ(runImportDxf(folder_ / "rys.dxf", std::nullopt, out), 0);
    const std::vector<std::string> lines = reportLines(out.str());
    EXPECT_EQ(linesWith(lines, "OBIEKT\\tX\\u0001"), 1u) << oneLine(out.str());
    EXPECT_EQ(linesWith(lines, "Warstwa\\tA"), 1u) << oneLine(out.str());
}

}  // namespace
}  // namespace qv
