// The STL and picture relief imports: reading and describing the file, the placement forms, and the one
// edit that stores the model.
#include "app/ModelImport.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <numbers>

#include "app/DocumentSession.h"
#include "document/DrawingNumber.h"
#include "document/NcNumber.h"
#include "document/NumberText.h"
#include "document/TextList.h"
#include "platform/CAMError.h"
#include "platform/FilePanels.h"
#include "platform/Image.h"
#include "platform/LocPlural.h"
#include "platform/MainThread.h"
#include "platform/ModelDialogs.h"
#include "platform/WorkerPool.h"
#include "threed/Models3D.h"
#include "threed/Relief.h"
#include "threed/ReliefCache.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// Every initial number of the forms is shown as the drawing shows numbers, to 4 decimals.
std::string importFormNumber(double value) { return drawingNumber(value, 4); }

// Stores the model as one undoable step and shows it; the id when the step was kept.
std::optional<std::int64_t> addImportedModel(DocumentSession& session, const std::string& action, const std::string& kind,
                                             const std::string& name, const std::string& data,
                                             const std::map<std::string, std::string>& params,
                                             std::optional<std::string> encoded = std::nullopt) {
    // Stays 0 unless the edit runs and gets an id from addModel3D. The check after the edit treats
    // anything below 1 as no model added, even when the step was kept.
    std::int64_t id = 0;
    const bool kept = session.mutate(action, [&](Project& project) {
        id = addModel3D(project, ReliefCache::shared(), kind, name, data, params, std::move(encoded));
    });
    if (!kept || id < 1) return std::nullopt;
    // Runs after mutate has returned, so the hook can look the new id up in the project. An unset
    // hook only skips the showing; the id is still returned.
    if (session.showModel3D) session.showModel3D(id);
    return id;
}

OpenPanelRequest imagePanelRequest() {
    return {"Wybierz obraz. Jasność piksela = wysokość płaskorzeźby.",
            {"png", "jpg", "jpeg", "tif", "tiff", "heic", "heif", "bmp", "gif", "webp"}};
}

OpenPanelRequest stlPanelRequest() {
    return {"Wybierz model STL (binarny lub tekstowy). Model 3D zostanie dodany do projektu.", {"stl"}};
}

}  // namespace

// The bytes stay in the source because they are what the project stores later. The mesh is local
// and dropped on return: only its triangle count, bounds and flat faces survive for the form.
// `run` reaches the parser alone, so the file read before it is not interrupted by a cancel.
STLSource readSTLSource(const fs::path& file, const RunControl& run) {
    STLSource source;
    source.file = file;
    source.data = readModelFile(file);
    const std::vector<Tri3> mesh = STLFile::readModel(source.data, run);
    source.triangles = mesh.size();
    source.bounds = STLFile::bounds(mesh);
    source.faces = STLFile::flatFaces(mesh, 5);
    return source;
}

// ---- The STL placement form.

STLImportForm::STLImportForm(const STLSource& source)
    : tiltX(importFormNumber(0)), tiltY(importFormNumber(0)), scale(importFormNumber(100)), x(importFormNumber(0)), y(importFormNumber(0)),
      top(importFormNumber(0)), cell(importFormNumber(0)) {
    // The options keep the order of the arrays, because params() uses the chosen index directly in
    // unitFactors and upValues. Reordering one array means reordering its partner.
    units.options.assign(unitItems.begin(), unitItems.end());
    up.options.assign(upItems.begin(), upItems.end());
    // Item 0 means no face is chosen, which shifts the faces by one: option i + 1 belongs to
    // normals_[i].
    face.options.push_back(axisItem);
    for (size_t i = 0; i < source.faces.size(); ++i) {
        // The angle lies between the face's normal and straight down, whose dot product is -z. A
        // normal of (1, 0, 0) gives acos(0) = 90°, and (0, 0, 1) gives acos(-1) = 180°, a face on
        // top. The clamp is there because a z rounded slightly past 1 in size would make acos
        // return NaN.
        const STLFile::FlatFace& flat = source.faces[i];
        // 0° when the face already lies on the table (its normal points straight down).
        const double angle = std::acos(std::clamp(-flat.normal.z, -1.0, 1.0)) * 180 / std::numbers::pi;
        face.options.push_back("Płaska ściana " + std::to_string(i + 1) + ": " + drawingNumber(flat.area, 0) + " mm², " +
                               drawingNumber(angle, 1) + "° od spodu");
        normals_.push_back(flat.normal);
    }
    title_ = "Import STL: " + source.file.filename().string();
    // The size is as the file has it, before units, extra scale, up axis or tilts, so the text
    // does not change with what is chosen in the form.
    const V size = source.bounds.max - source.bounds.min;
    // One text per line.
    std::vector<std::string> lines = {Loc::counted("{%@ trójkąt|%@ trójkąty|%@ trójkątów|%@ trójkąta}. Wymiary w pliku: %@ × %@ × %@.",
                                                   {std::to_string(source.triangles), drawingNumber(size.x), drawingNumber(size.y),
                                                    drawingNumber(size.z)})};
    lines.push_back("Wierzch materiału = Z 0; model zostanie obrobiony od góry (bez podcięć, jak na frezarce 3-osiowej).");
    lines.push_back("Klin / skośny spód: w „Spód na stole” wybierz płaską ścianę, która ma leżeć na stole — wtedy "
                    "pochylona będzie góra.");
    informative_ = joined(lines, "\n");
}

// These names are not quite the keys of params(): "units" has no key and goes into "scale", "face"
// becomes "down", and the "scale" field holds a percentage while the stored "scale" is the final
// factor.
void STLImportForm::fields(DialogFields& visit) {
    visit.choice("units", units);
    visit.choice("up", up);
    visit.choice("face", face);
    visit.text("tiltX", tiltX);
    visit.text("tiltY", tiltY);
    visit.text("scale", scale);
    visit.text("x", x);
    visit.text("y", y);
    visit.text("top", top);
    visit.text("cell", cell);
}

// Scale and top are read before the other numbers, and the top is judged at once. With a top of 2
// and an unreadable x, the message about the top is the one thrown. check() runs this same code,
// so the form and the import follow the same rules.
std::map<std::string, std::string> STLImportForm::params() const {
    const double factor = unitFactors[static_cast<size_t>(units.index)];
    const double extra = finiteNumber(scale);
    const double topZ = finiteNumber(top);
    if (topZ > 0) throw CAMError(topMessage);
    std::map<std::string, std::string> result;
    // The unit factor and the percentage become one number: cm at 50 gives 10 × 50 / 100 = 5, and
    // the initial mm at 100 gives 1.
    result["scale"] = ncNumber(factor * extra / 100);
    result["up"] = upValues[static_cast<size_t>(up.index)];
    result["x"] = ncNumber(finiteNumber(x));
    result["y"] = ncNumber(finiteNumber(y));
    result["top"] = ncNumber(topZ);
    result["cell"] = ncNumber(finiteNumber(cell));
    result["tiltX"] = ncNumber(finiteNumber(tiltX));
    result["tiltY"] = ncNumber(finiteNumber(tiltY));
    // Without a face the "down" key is left out altogether, not stored empty. Choosing item 1
    // takes normals_[0], and the normal is written as x, y and z joined by commas, in the file's
    // own axes.
    if (face.index >= 1) {
        const V& normal = normals_[static_cast<size_t>(face.index - 1)];
        result["down"] = ncNumber(normal.x) + "," + ncNumber(normal.y) + "," + ncNumber(normal.z);
    }
    return result;
}

// ---- The picture relief form.

ReliefImageForm::ReliefImageForm(const std::string& fileName, int pixelWidth, int pixelHeight)
    : width(importFormNumber(100)), depth(importFormNumber(5)), smooth(importFormNumber(1)), x(importFormNumber(0)), y(importFormNumber(0)),
      top(importFormNumber(0)) {
    title_ = "Płaskorzeźba z obrazu: " + fileName;
    informative_ = "Obraz " + std::to_string(pixelWidth) + " × " + std::to_string(pixelHeight) +
                   " px. Wysokość płaskorzeźby wynika z proporcji obrazu. Przezroczyste tło = najniższy poziom.";
}

void ReliefImageForm::fields(DialogFields& visit) {
    visit.text("width", width);
    visit.text("depth", depth);
    visit.toggle("raised", raised);
    visit.text("smooth", smooth);
    visit.text("x", x);
    visit.text("y", y);
    visit.text("top", top);
}

// The top is refused before the other fields are read; exactly 0 passes. For smoothing, 2.5 is
// stored as 3, 14 as 10 and -3 as 0, so an out-of-range value is corrected without a message.
std::map<std::string, std::string> ReliefImageForm::params() const {
    const double topZ = finiteNumber(top);
    if (topZ > 0) throw CAMError(topMessage);
    std::map<std::string, std::string> result;
    result["width"] = ncNumber(finiteNumber(width));
    result["depth"] = ncNumber(finiteNumber(depth));
    // The stored flag has the opposite sense of the form's toggle: raised, where bright is high,
    // is "0".
    result["invert"] = raised ? "0" : "1";
    // std::round takes halves away from zero.
    result["smooth"] = ncNumber(std::clamp(std::round(finiteNumber(smooth)), 0.0, 10.0));
    result["x"] = ncNumber(finiteNumber(x));
    result["y"] = ncNumber(finiteNumber(y));
    result["top"] = ncNumber(topZ);
    return result;
}

// ---- The commands.

std::optional<std::int64_t> importSTLFile(DocumentSession& session) {
    // Checked before the panel opens, so nobody is asked for a file that has no project to go
    // into.
    if (!session.project()) return std::nullopt;
    const std::optional<fs::path> file = session.services().panels.open(stlPanelRequest());
    if (!file) return std::nullopt;
    return importSTL(session, *file);
}

// Reads and parses on the calling thread, which waits until it is done. ModelImports::read does
// the same reading on a worker.
std::optional<std::int64_t> importSTL(DocumentSession& session, const fs::path& file) {
    if (!session.project()) return std::nullopt;
    STLSource source;
    try {
        source = readSTLSource(file);
    } catch (const std::exception& error) {
        session.showError(error);
        return std::nullopt;
    }
    return importSTL(session, source);
}

// The form's answer as the model's parameters; none when cancelled or refused (the refusal shown).
template <class Form>
std::optional<std::map<std::string, std::string>> askModelParams(DocumentSession& session, Form form) {
    // The form is moved into the dialog, and the answer comes back as a form of its own; an empty
    // one means cancelled. Its params() may throw, and the catch turns that into an alert and no
    // parameters, so callers have just one case to test.
    const std::optional<Form> answer = ask(session.services().dialogs, std::move(form));
    if (!answer) return std::nullopt;
    try {
        return answer->params();
    } catch (const std::exception& error) {
        session.showError(error);
        return std::nullopt;
    }
}

// The project is checked again because callers may come here directly with a source they already
// read. The model is named after the file without its extension: "part.stl" becomes "part". No
// encoded form is passed, unlike in ModelImports::add.
std::optional<std::int64_t> importSTL(DocumentSession& session, const STLSource& source) {
    if (!session.project()) return std::nullopt;
    const auto params = askModelParams(session, STLImportForm(source));
    if (!params) return std::nullopt;
    return addImportedModel(session, "Import STL", "stl", source.file.stem().string(), source.data, *params);
}

// The decoded picture serves only to prove that the file can be read and to give its size. The
// source keeps the file's original bytes, and these are what gets stored.
ImageSource readImageSource(const fs::path& file) {
    ImageSource source;
    source.file = file;
    source.data = readModelFile(file);
    // A picture too small for a relief is refused from its header, before its form is shown.
    const Image picture = ImageDecoder::decode(
        source.data, [](std::uint64_t columns, std::uint64_t rows) { return Relief::imagePixelsRefusal(columns, rows); });
    source.width = picture.width;
    source.height = picture.height;
    return source;
}

std::optional<std::int64_t> importReliefImage(DocumentSession& session) {
    if (!session.project()) return std::nullopt;
    const std::optional<fs::path> file = session.services().panels.open(imagePanelRequest());
    if (!file) return std::nullopt;
    ImageSource source;
    try {
        source = readImageSource(*file);
    } catch (const std::exception& error) {
        session.showError(error);
        return std::nullopt;
    }
    return importReliefImage(session, source);
}

std::optional<std::int64_t> importReliefImage(DocumentSession& session, const ImageSource& source) {
    if (!session.project()) return std::nullopt;
    const auto params =
        askModelParams(session, ReliefImageForm(source.file.filename().string(), source.width, source.height));
    if (!params) return std::nullopt;
    return addImportedModel(session, "Płaskorzeźba z obrazu", "image", source.file.stem().string(), source.data, *params);
}

// ---- The window's imports with the reading on a worker.

ModelImports::ModelImports(DocumentSession& session) : session_(session) {}

// Cancelling first lets a parse that watches the token stop early, which shortens the wait below.
// The wait must come before the members go, since jobs hold a plain `this`. alive_ is released
// only after this body, and from then on results still queued on the main thread do nothing.
ModelImports::~ModelImports() {
    if (token_) token_->cancel();
    worker_.reset();  // finishes the running job; what it posts finds the imports gone
}

void ModelImports::importFile() {
    if (!session_.project()) return;
    if (const std::optional<fs::path> file = session_.services().panels.open(stlPanelRequest())) read(*file);
}

void ModelImports::read(const fs::path& file) {
    if (!session_.project()) return;
    // The outer function runs on the worker and uses only its own copy of the path and `run`. The
    // function it returns runs on the main thread, where the session and the dialogs may be used.
    // The source is shared, so copying these functions does not copy the file's bytes.
    start(file, [this, file](const RunControl& run) -> std::function<void()> {
        auto source = std::make_shared<const STLSource>(readSTLSource(file, run));
        return [this, source] { importSource(source); };
    });
}

void ModelImports::importSource(std::shared_ptr<const STLSource> source) {
    // The project is asked for again, since it may have been closed while the file was being read.
    if (!session_.project()) return;
    if (auto params = askModelParams(session_, STLImportForm(*source)))
        add("Import STL", "stl", source->file, SharedBytes(source, &source->data), std::move(*params));
}

void ModelImports::importImage() {
    if (!session_.project()) return;
    const std::optional<fs::path> file = session_.services().panels.open(imagePanelRequest());
    if (!file) return;
    // The job ignores its RunControl, so a cancelled decode runs to its end and start() drops the
    // result.
    start(*file, [this, file = *file](const RunControl&) -> std::function<void()> {
        auto source = std::make_shared<const ImageSource>(readImageSource(file));
        return [this, source] {
            if (!session_.project()) return;
            const std::string fileName = source->file.filename().string();
            if (auto params = askModelParams(session_, ReliefImageForm(fileName, source->width, source->height)))
                add("Płaskorzeźba z obrazu", "image", source->file, SharedBytes(source, &source->data), std::move(*params));
        };
    });
}

void ModelImports::add(const std::string& action, const std::string& kind, const fs::path& file, SharedBytes data,
                       std::map<std::string, std::string> params) {
    auto shared = std::make_shared<const std::map<std::string, std::string>>(std::move(params));
    // The parameters are shared because both steps need them: the worker to build the grid, the
    // main thread to store the model. This is a second background task with its own token, so it
    // can be cancelled like the read before it.
    start(file, [this, action, kind, file, data, shared](const RunControl&) -> std::function<void()> {
        // The grid is built here, so the edit on the main thread finds it in the cache; a model that does
        // not build fails again in the edit, which shows why.
        // The stored form of the bytes is made here too, so the edit only inserts it.
        std::optional<std::string> encoded;
        // Only a CAMError is swallowed, leaving `encoded` empty so that the edit still runs and
        // reports the reason. Another exception leaves the job, and start() then shows its message
        // without running the edit. The model has no id yet, hence the 0.
        try {
            ReliefCache::shared().relief(ReliefModel::make(0, kind, file.stem().string(), *shared, data));
            encoded = encodedModelData(*data);
        } catch (const CAMError&) {
        }
        // Captures of a non-mutable lambda are const and could not be moved from. Behind a shared
        // pointer the text itself stays movable, so the large encoded form reaches the edit
        // without a copy.
        auto stored = std::make_shared<std::optional<std::string>>(std::move(encoded));
        return [this, action, kind, file, data, shared, stored] {
            addImportedModel(session_, action, kind, file.stem().string(), *data, *shared, std::move(*stored));
        };
    });
}

void ModelImports::start(const fs::path& file, std::function<std::function<void()>(const RunControl&)> work) {
    auto token = std::make_shared<CAMCancellation>();
    // Set before the background task starts. If starting it cancels an earlier read, that read's
    // callback finds a different token here and leaves the new one in place.
    token_ = token;
    // Another task or load, or another document, cancels the read through the progress line.
    session_.startBackgroundTask(file, [this, token, alive = std::weak_ptr<int>(alive_)] {
        // The callback owns the token, so cancelling works even when the imports are gone. Members
        // are touched only after alive_ has been locked.
        token->cancel();
        if (alive.lock() && token_ == token) token_.reset();
    });
    // Made on the first read and then reused. A single thread keeps jobs in the order they were
    // submitted, which waitForWorker relies on.
    if (!worker_) worker_ = std::make_unique<WorkerPool>(1);
    worker_->submit([this, token, work = std::move(work), &mainThread = session_.services().mainThread,
                     alive = std::weak_ptr<int>(alive_)] {
        std::function<void()> done;
        std::string error;
        // A job cancelled while it waited in the queue skips its work. Both `done` and `error`
        // then stay empty, which shows no blank alert because the cancelled token drops the result
        // below.
        if (!token->isCancelled()) {
            try {
                RunControl run;
                // A plain pointer is enough: the job's own shared pointer keeps the token alive
                // until the work has returned.
                run.cancellation = token.get();
                done = work(run);
            } catch (const std::exception& failure) {
                error = failure.what();
            }
        }
        mainThread.post([this, token, done = std::move(done), error = std::move(error), alive] {
            // alive_ is tested first because token_ is a member and must not be read once the
            // imports are gone. A token that differs from token_ belongs to a read that was
            // cancelled or replaced by a newer one.
            if (!alive.lock() || token != token_ || token->isCancelled()) return;  // dropped
            // Cleared before done() runs, because done() may lead through add() to start(), which
            // sets a new token_; clearing afterwards would drop that new task. Ending the progress
            // line first also means that no form or alert opens while it still shows a finished
            // read.
            token_.reset();
            session_.endBackgroundTask();
            if (done)
                done();
            else
                session_.showError(error);
        });
    });
}

void ModelImports::waitForWorker() {
    // No worker means nothing was ever submitted, so there is nothing to wait for.
    if (!worker_) return;
    std::promise<void> reached;
    std::future<void> done = reached.get_future();
    // One worker takes jobs in order: this one runs once every earlier job has ended.
    worker_->submit([&reached] { reached.set_value(); });
    // Blocks the caller, which keeps `reached` alive for the job that refers to it. Called from a
    // job on this worker it would wait forever, as the only thread could not reach the marker job.
    done.wait();
}

}  // namespace qv
