// The interchange commands of the desktop program: a DXF drawing imported into the open project (read
// and joined on a worker, applied as one undoable edit), the drawing exported as DXF R12, the CamBam
// round-trip kit written into a chosen folder, and two files compared in a report. No Qt: the window
// selects, frames and shows the report through InterchangeView.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "document/Project.h"
#include "interchange/DXFImport.h"
#include "interchange/RoundTrip.h"

namespace qv {

class CAMCancellation;
class DocumentSession;
class ToolLibrary;
class WorkerPool;

// The texts of the commands.
namespace InterchangeTexts {
// The proposed name of an exported drawing: the project file's name with ".dxf", else "Rysunek.dxf".
std::string exportName(const std::optional<std::filesystem::path>& projectFile);
// The comparison window's title: "Porównanie: " + A's name + " ⇄ " + B's name.
std::string compareTitle(const std::filesystem::path& a, const std::filesystem::path& b);
// The report as the window shows it: "Uwagi: N" or "Bez uwag.", an empty line, then the report's lines.
std::string compareText(const RoundTripReport& report);
}  // namespace InterchangeTexts

// What the window does for the commands; each part may be absent (headless).
struct InterchangeView {
    // The imported objects become the selection (not extending it) and the drawing is framed.
    std::function<void(const std::vector<std::string>& ids)> selectAndFit;
    // A comparison report: a new window replacing the one shown before.
    // The names are those of the files and of what the report lists from them, shown as stored.
    std::function<void(const std::string& title, const std::string& text, const std::vector<std::string>& names)> showReport;
};

// A drawing read and imported into a copy of the open project on the worker.
struct ImportedDrawing {
    std::unique_ptr<Project> project;  // the copy with the drawing in it
    DXFImportReport report;
    // The copy carries what the windows draw from it (DocumentSession::prepareLoaded), and no link moves
    // an object of it once it is the document: the values derived from it hold for the document.
    bool prepared = false;
};

class InterchangeCommands {
public:
    // The library is read on the main thread when a kit is written.
    InterchangeCommands(DocumentSession& session, const ToolLibrary& library);
    // Waits for the worker; a result still to come is dropped.
    ~InterchangeCommands();
    InterchangeCommands(const InterchangeCommands&) = delete;
    InterchangeCommands& operator=(const InterchangeCommands&) = delete;

    InterchangeView view;

    // Asks for a DXF file and whether to join touching pieces, then reads and imports it on the worker
    // behind the session's progress line (cancellable). Back on the main thread the result becomes one
    // undoable edit "Import DXF", the new objects are selected and framed and the summary is shown; an
    // edit made meanwhile starts the import again on the edited project, and a cancel, or another
    // document opened, drops it. Errors are shown once and change nothing.
    void importDXFFile();
    // The selection (when the user picks "Zaznaczone") or every visible object as DXF R12 into a chosen
    // file; the status line names the count and the file. Changes nothing in the project.
    void exportDXFFile(const std::set<std::string>& selected);
    // The round-trip kit into the folder "Quorvane-test-CamBam" inside a chosen folder.
    void makeRoundTripKit();
    // Asks for the original file and the file after CamBam and shows their comparison: G-code when
    // either is a ".nc" file, else projects. Both are read and compared on the worker.
    void compareWithCamBam();

    // An import runs (its progress line is shown).
    bool importing() const { return importToken_ != nullptr; }
    // Tests: waits until the worker is idle (its results are then queued on the main thread).
    void waitForWorker();

    // The worker's whole import on any thread: the copy of the document bytes with the drawing imported.
    // Throws the reader's and importer's errors.
    static ImportedDrawing importIntoCopy(const std::string& document, const std::optional<TargetLayer>& target,
                                          const std::string& dxf, bool joinPieces);

private:
    struct Import {
        std::filesystem::path file;
        bool join = true;
        std::shared_ptr<const std::string> bytes;  // the drawing, once read
        std::shared_ptr<CAMCancellation> token;
        std::uint64_t revision = 0;
    };
    void startImport(Import import);
    void finishImport(const Import& import, std::optional<ImportedDrawing> result, const std::string& error);
    WorkerPool& worker();

    DocumentSession& session_;
    const ToolLibrary& library_;
    std::shared_ptr<CAMCancellation> importToken_;
    std::unique_ptr<WorkerPool> worker_;
    // Results handed back to the main thread hold this weakly: they do nothing once the commands are gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace qv
