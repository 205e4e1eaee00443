// Fuzz target of project scripts: any bytes as a script run on a small project, and as the stored script
// and last-output records the project keeps, which are read and then cleared. After a script that ran to
// its end, the saved project must load again, every record the script wrote must read back, --audit-cam
// must pass exactly when both exports write, and each export must write or refuse for a machining reason,
// never because something it reads does not read.
#include <libxml/tree.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "camsetup/VCarveJobs.h"
#include "cli/AuditMode.h"
#include "cli/ExportMode.h"
#include "cli/Machining3DModes.h"
#include "document/DesignScriptMarkers.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/CAMError.h"
#include "scripting/DesignScript.h"
#include "threed/ExtrudeFeature.h"
#include "threed/Machining3DSettings.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"
#include "threed/StockSetup.h"
#include "tools/ToolLibrary.h"

namespace {

void appendRecord(qv::Project& project, std::string_view marker, const std::string& bytes) {
    const std::string text = std::string(marker) + bytes;
    xmlAddChild(project.root(), xmlNewDocComment(project.xml(), reinterpret_cast<const xmlChar*>(text.c_str())));
}

// The beginnings of the refusals of a stored value that does not read: a number, a record number, an
// on/off field, a choice, a key given twice, a second record of one thing, an XML flag, a model's data.
constexpr std::string_view kReadingRefusals[] = {
    "Nieprawidłowa liczba",      "Nieprawidłowy numer",         "Nieprawidłowe pole logiczne",
    "Nieprawidłowy wybór",       "występuje w zapisie więcej niż raz", "Więcej niż jeden zapis z",
    "Nieprawidłowy zapis logiczny XML", "Uszkodzone dane modelu 3D", "Model 3D bez danych",
};

// An export's refusal, one reason a line, holds no refusal of reading.
void expectMachiningReasons(const char* mode, const std::string& refusal) {
    for (const std::string_view reading : kReadingRefusals)
        if (refusal.find(reading) != std::string::npos)
            qv::fuzz::fail(mode, " refuses what the script wrote as unreadable: " + refusal);
}

// Every record of the project, as the script left it and as it loads again, reads whole.
void expectRecordsRead(const qv::Project& written, qv::Project& loaded) {
    const std::vector<qv::VCarveJob> jobs = qv::vcarveJobs(loaded);
    if (jobs.size() != qv::vcarveJobs(written).size()) qv::fuzz::fail("V-carve jobs are lost on saving.", "");
    for (const qv::VCarveJob& job : jobs)
        if (!job.unread.empty()) qv::fuzz::fail("A V-carve job the script wrote does not read: ", job.unread);
    const std::vector<qv::ExtrudeFeature> features = qv::extrudes(loaded);
    if (features.size() != qv::extrudes(written).size()) qv::fuzz::fail("Extrusions are lost on saving.", "");
    for (const qv::ExtrudeFeature& feature : features)
        if (!feature.unread.empty()) qv::fuzz::fail("An extrusion the script wrote does not read: ", feature.unread);
    for (const qv::Model3DMarker::UnreadField& field : qv::unreadModels3D(loaded))
        qv::fuzz::fail("A 3D model the script wrote does not read: ", field.message);
    for (const qv::ReliefModel& model : qv::models3D(loaded))
        for (const qv::Model3DMarker::UnreadField& field : qv::storedMachining3D(loaded, model.id).unread)
            qv::fuzz::fail("3D settings the script wrote do not read: ", field.message);
    for (const qv::Model3DMarker::UnreadField& field : qv::stockSetup(loaded, 10).unread)
        qv::fuzz::fail("The stock the script wrote does not read: ", field.message);
}

// The project a script left: saved and loaded again, its records read, and the audit against both exports;
// false when a time limit cut the audit or the exports short.
bool expectProjectExports(const qv::Project& written, const qv::ToolSnapshot& tools, qv::ReliefCache& reliefs) {
    const std::string bytes = written.data();
    std::optional<qv::Project> loaded;
    try {
        loaded.emplace(bytes);
    } catch (const qv::CAMError& error) {
        qv::fuzz::fail("The project a script made does not load again: ", error.what());
    }
    expectRecordsRead(written, *loaded);

    // The audit and the exports are separate entry points run on their own: each gets one second of
    // computation on one thread, so the exports are not starved by the audit that ran the same work
    // before them. What a cancellation ends proves nothing either way.
    const auto runWithin = [&](const auto& work) {
        qv::fuzz::Deadline deadline(qv::fuzz::timeLimit(std::chrono::seconds(1)));
        qv::CAMRunContext context = qv::CAMRunContext::capture(tools, &deadline.token);
        context.control.threads = 1;
        work(context);
        return !deadline.token.isCancelled();
    };
    std::ostringstream report;
    if (!runWithin([&](const qv::CAMRunContext& context) {
            qv::Project audited(bytes);
            qv::auditProject(audited, context, reliefs, report);
        }))
        return false;
    std::optional<std::string> refusalNC, refusal3D;
    if (!runWithin([&](const qv::CAMRunContext& context) {
            try {
                qv::exportProject(*loaded, context);
            } catch (const qv::CAMError& error) {
                refusalNC = error.message();
            }
            try {
                qv::export3D(*loaded, reliefs, context.tools, context.control);
            } catch (const qv::CAMError& error) {
                refusal3D = error.message();
            }
        }))
        return false;
    if (refusalNC) expectMachiningReasons("--export-nc", *refusalNC);
    if (refusal3D) expectMachiningReasons("--export-3d", *refusal3D);
    // An export with nothing to write is no refusal the audit reports (it has no line for it).
    const bool ncStands = refusalNC && *refusalNC != "Brak włączonych operacji.";
    const bool threeDStands = refusal3D && *refusal3D != "Projekt nie ma modeli 3D.";
    const bool blocked = report.str().find("BLOKADA | ") != std::string::npos;
    if (blocked != (ncStands || threeDStands))
        qv::fuzz::fail(blocked ? "The audit blocks what both exports write:\n" : "The audit passes what an export refuses:\n",
                       report.str() + refusalNC.value_or("") + "\n" + refusal3D.value_or(""));
    return true;
}

}  // namespace

// Runs on this thread: a script that keeps queuing promise jobs or loops inside WebAssembly is stopped
// only by the program's child process, so here it shows as a timeout of the engine, not as a fault.
int qv::fuzz::testOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    qv::Project project = qv::Project::blank();
    project.addRect(qv::V(0, 0), 10, 10);
    appendRecord(project, qv::DesignScript::scriptMarker, bytes);
    appendRecord(project, qv::DesignScript::outMarker, bytes);
    project.setChanged(true);
    project.reload();
    // Records that do not read are refused by name; anything else thrown is a fault.
    for (void (*read)(qv::Project&) : {+[](qv::Project& p) { qv::DesignScript::stored(p); },
                                       +[](qv::Project& p) { qv::DesignScript::lastOutput(p); },
                                       +[](qv::Project& p) { qv::DesignScript::clearPrevious(p); }}) {
        try {
            read(project);
        } catch (const qv::CAMError&) {
        }
    }
    // The bytes stored as records need not make well-formed comments, and a last-output record that does not
    // read refuses every run: the script runs without them, so that what it leaves can be saved.
    for (const std::string_view marker : {qv::DesignScript::scriptMarker, qv::DesignScript::outMarker})
        for (xmlNode* record : qv::commentChildren(project.root(), marker)) project.detach(record);

    static const qv::ToolSnapshot tools(
        std::make_shared<const std::vector<qv::ToolEntry>>(qv::ToolLibrary::defaults()));
    qv::ReliefCache reliefs;
    qv::DesignScript::RunOptions options;
    options.timeLimit = std::chrono::duration<double>(qv::fuzz::timeLimit(std::chrono::milliseconds(250))).count();
    // The run reports every failure in its result; it throws nothing.
    const qv::ScriptRun run = qv::DesignScript::run(bytes, std::nullopt, project, tools, reliefs, options);
    if (!run.error && expectProjectExports(project, tools, reliefs)) qv::fuzz::reached();
    return 0;
}
