// The stock preview's logic without a window: the field texts it opens with, the checks of a recompute,
// the background simulation with its mesh, and the figures text. The window (nc/gui) only mirrors it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cam/NCProgram.h"
#include "nc/MeshBuffer.h"
#include "nc/SimulationSettings.h"
#include "nc/StockHeightmap.h"
#include "tools/CAMRunContext.h"

namespace qv {

class MainThread;
class Settings;
class WorkerPool;

namespace StockPreview {

// The user settings the window opens with and every recompute writes (numbers: mm, mm, degrees).
using SimulationSettings::angleKey;
using SimulationSettings::marginKey;
using SimulationSettings::thicknessKey;
inline constexpr std::int64_t maxCells = 400000;
// The warning sign that opens every error and warning line.
inline constexpr std::string_view warning = "\u26A0\uFE0E ";
inline constexpr std::string_view computingText = "Symulacja zbierania materiału…";

// The three field texts, as typed.
struct Fields {
    std::string thickness;
    std::string margin;
    std::string angle;
    friend bool operator==(const Fields&, const Fields&) = default;
};

// Thickness: the setting when above 0, else the programs' deepest cut when above 0, else 10; margin and
// angle: their settings when stored, else 5 and 90. Written with 3 decimals and a decimal comma.
Fields initialFields(const Settings& settings, const std::vector<NCProgram>& programs);

// The figures line, the warnings that apply (the simulation's, then the run's own stock warnings) and the
// closing line about the controls, joined by line feeds.
std::string infoText(const std::string& title, const StockHeightmap& map, double thickness,
                     const std::vector<std::string>& stockWarnings = {});

// What one recompute ends with: a message (the previous mesh stays), or the mesh with its figures.
struct Outcome {
    std::optional<std::string> error;
    std::shared_ptr<const MeshBuffer> mesh;
    std::string info;  // what the window shows: the figures, or the warning sign and the message
};

// The whole background job: simulation, mesh, upload buffer and figures. Never throws; a cancelled run
// ends with an error that nobody shows.
Outcome compute(const std::vector<NCProgram>& programs, double thickness, double margin, double vAngle,
                const std::string& title, const CAMRunContext& context,
                const std::vector<std::string>& stockWarnings = {});

}  // namespace StockPreview

// The preview's programs and recomputes. Each recompute numbers itself with a generation; the job of an
// older generation is cancelled and its result never reaches `finished`. The generation lives in state
// shared with the jobs, which also tells a job that its model is gone. Main thread only.
class StockPreviewModel {
public:
    // The pool runs the jobs and must outlive the model's jobs; results come back through mainThread.
    // The tools give the V angles of numbered V cutters. The stock warnings of the run that made the
    // programs (stockWarningLines) stand with every simulation's figures.
    StockPreviewModel(std::vector<NCProgram> programs, std::string title, Settings& settings, ToolSnapshot tools,
                      MainThread& mainThread, WorkerPool& pool, std::vector<std::string> stockWarnings = {});
    // Cancels the running job; its result is dropped.
    ~StockPreviewModel();
    StockPreviewModel(const StockPreviewModel&) = delete;
    StockPreviewModel& operator=(const StockPreviewModel&) = delete;

    const std::string& title() const { return title_; }
    const std::vector<NCProgram>& programs() const { return *programs_; }
    const StockPreview::Fields& initialFields() const { return initialFields_; }

    // The newest recompute's outcome, on the main thread.
    std::function<void(const StockPreview::Outcome&)> finished;

    // Checks the texts (numbers, then 0 <= margin < 1000). A failure returns the warning text and changes
    // nothing. Otherwise the three values are stored in the settings, a new generation starts its job
    // and the computing text is returned with started set.
    struct Request {
        bool started = false;
        std::string info;
    };
    Request recompute(const StockPreview::Fields& fields);

    std::uint64_t generation() const;

private:
    struct Shared;
    std::shared_ptr<const std::vector<NCProgram>> programs_;
    std::string title_;
    std::vector<std::string> stockWarnings_;
    Settings& settings_;
    ToolSnapshot tools_;
    MainThread& mainThread_;
    WorkerPool& pool_;
    StockPreview::Fields initialFields_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace qv
