// Bringing 3D models into the open project: an STL mesh or a picture turned into a relief, each through
// its placement form and one undoable edit.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/DialogModel.h"
#include "platform/RunControl.h"
#include "threed/ReliefModel.h"
#include "threed/STLFile.h"

namespace qv {

class CAMCancellation;
class DocumentSession;
class WorkerPool;

// An STL file read and understood, not yet in any project: its bytes exactly as read and what the
// placement form shows of its mesh.
struct STLSource {
    std::filesystem::path file;
    std::string data;
    size_t triangles = 0;
    STLFile::Bounds bounds;
    std::vector<STLFile::FlatFace> faces;  // at most five, largest first
};

// Reads (refusing files above 40 MB before reading) and parses the file as a model (STLFile::readModel:
// a file with triangles that do not read is refused), and finds its flat faces. Throws the reader's or the
// parser's CAMError.
STLSource readSTLSource(const std::filesystem::path& file, const RunControl& run = {});

// The STL placement form: file units, up axis or the flat face that lies on the table, tilts, extra
// scale, lower-left corner, top height and grid cell.
class STLImportForm final : public DialogModel {
public:
    static constexpr std::array<const char*, 4> unitItems = {"mm (bez skalowania)", "cm (× 10)", "cale (× 25,4)",
                                                             "m (× 1000)"};
    static constexpr std::array<double, 4> unitFactors = {1, 10, 25.4, 1000};
    static constexpr std::array<const char*, 4> upItems = {"Z do góry (typowo)", "Y do góry", "X do góry",
                                                           "Odwrócony (spód do góry)"};
    static constexpr std::array<const char*, 4> upValues = {"Z", "Y", "X", "-Z"};
    static constexpr const char* axisItem = "Według osi powyżej";
    static constexpr const char* topMessage = "Wierzch modelu musi być na Z 0 albo niżej.";

    explicit STLImportForm(const STLSource& source);

    Choice units, up, face;
    std::string tiltX, tiltY, scale, x, y, top, cell;

    // "Import STL: " and the file name.
    std::string title() const override { return title_; }
    // The triangle count, the size in the file's units and how the model is placed.
    const std::string& informative() const { return informative_; }
    void fields(DialogFields& visit) override;
    void check() const override { (void)params(); }
    // The model's parameters (scale, up, x, y, top, cell, tiltX, tiltY and, with a face chosen, down).
    // Throws "Nieprawidłowa liczba: …" for the first field that is not a finite number, and topMessage
    // for a top above Z 0. The scale itself is judged when the model's grid is built.
    std::map<std::string, std::string> params() const;

private:
    std::string title_;
    std::string informative_;
    std::vector<V> normals_;  // of the face items after the first
};

// The picture relief form: width, depth, raised or sunken, smoothing, lower-left corner and top height.
class ReliefImageForm final : public DialogModel {
public:
    static constexpr const char* topMessage = "Wierzch płaskorzeźby musi być na Z 0 albo niżej.";

    // The file name with its extension and the picture's size in pixels.
    ReliefImageForm(const std::string& fileName, int pixelWidth, int pixelHeight);

    std::string width, depth;
    bool raised = true;  // bright = high; off: dark = high
    std::string smooth, x, y, top;

    std::string title() const override { return title_; }
    const std::string& informative() const { return informative_; }
    void fields(DialogFields& visit) override;
    void check() const override { (void)params(); }
    // The model's parameters (width, depth, invert, smooth, x, y, top): the top is read first and must
    // not lie above Z 0 (topMessage); smoothing is rounded half away from zero and kept within 0...10.
    // Throws "Nieprawidłowa liczba: …" for the first field that is not a finite number. Width and depth
    // are judged when the model's grid is built.
    std::map<std::string, std::string> params() const;

private:
    std::string title_;
    std::string informative_;
};

// The commands: each returns the new model's id when a model was added; a cancelled panel or form, a
// refused file or a failed edit returns none and leaves the project and its history as they were (every
// failure shown with the session's error alert). After an added model the session's showModel3D hook,
// when set, shows it. Nothing happens without an open project.

// The open panel for an STL file, then importSTL.
std::optional<std::int64_t> importSTLFile(DocumentSession& session);
// Reads the file (its error shown, no form) and imports it.
std::optional<std::int64_t> importSTL(DocumentSession& session, const std::filesystem::path& file);
// The placement form for a file already read, then the model added as the step "Import STL".
std::optional<std::int64_t> importSTL(DocumentSession& session, const STLSource& source);
// The open panel for a picture, the relief form, then the model added as the step "Płaskorzeźba z obrazu".
std::optional<std::int64_t> importReliefImage(DocumentSession& session);

// A picture read and decoded, not yet in any project: its bytes exactly as read and its size in pixels.
struct ImageSource {
    std::filesystem::path file;
    std::string data;
    int width = 0;
    int height = 0;
};
// Reads (refusing files above 40 MB before reading) and decodes the picture. Throws the reader's error or
// the decoder's refusal ("Nie można odczytać obrazu.", with its reason when the file is a picture of a
// known format).
ImageSource readImageSource(const std::filesystem::path& file);
// The relief form for a picture already read, then the model added as the step "Płaskorzeźba z obrazu".
std::optional<std::int64_t> importReliefImage(DocumentSession& session, const ImageSource& source);

// The window's 3D imports: the file is read and parsed or decoded on a worker behind the session's
// progress line, so a large file never holds the window; the form follows on the main thread, the
// model's grid is built on the worker again, and the edit that stores the model runs on the main thread.
// Cancelling the progress line, or another document becoming the open one, drops the read; a read error
// is shown once and changes nothing.
class ModelImports {
public:
    explicit ModelImports(DocumentSession& session);
    // Waits for the worker; a result still to come is dropped.
    ~ModelImports();
    ModelImports(const ModelImports&) = delete;
    ModelImports& operator=(const ModelImports&) = delete;

    // The STL open panel, then read().
    void importFile();
    // An STL file, then importSTL.
    void read(const std::filesystem::path& file);
    // The placement form for a file already read, then the grid built on the worker and the model added.
    void importSource(std::shared_ptr<const STLSource> source);
    // The picture open panel, then the picture read and importReliefImage.
    void importImage();
    // A read runs (its progress line is shown).
    bool reading() const { return token_ != nullptr; }
    // Tests: waits until the worker is idle (its result is then queued on the main thread).
    void waitForWorker();

private:
    // Builds the model's grid on the worker, then adds the model as the step `action` on the main thread.
    void add(const std::string& action, const std::string& kind, const std::filesystem::path& file, SharedBytes data,
             std::map<std::string, std::string> params);
    // Runs `work` on the worker and what it returns back on the main thread, unless dropped; an error of
    // `work` is shown instead.
    void start(const std::filesystem::path& file, std::function<std::function<void()>(const RunControl&)> work);

    DocumentSession& session_;
    std::shared_ptr<CAMCancellation> token_;
    std::unique_ptr<WorkerPool> worker_;
    // Results handed back to the main thread hold this weakly: they do nothing once the imports are gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace qv
