// The window "Część 3D z wyciągnięć" without its widgets: the extrusion features of the open project, the
// chosen feature's fields, the end mill for its operation, the stock fields, the per-feature info lines and
// the finished part's mesh, built on a worker from a copy of the document. The window (app/gui) mirrors it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/EditTrial.h"
#include "document/DisplayUnit.h"
#include "nc/MeshBuffer.h"
#include "threed/ExtrudeFeature.h"

namespace qv {

class DocumentSession;
class Project;
class ReliefCache;
class ToolLibrary;
class WorkerPool;

class PartController {
public:
    static constexpr std::string_view title = "Część 3D z wyciągnięć";
    static constexpr std::string_view bossKindRefused =
        "Wyspy nie można zamienić na inny rodzaj (ani odwrotnie) — utwórz nowe wyciągnięcie.";
    static constexpr std::string_view operationKindRefused =
        "Zmiana rodzaju wymaga nowej operacji: usuń wyciągnięcie razem z operacją albo utwórz nowe.";
    // The cell budget of the preview's height map.
    static constexpr std::int64_t maxCells = 800000;

    // The pool builds the preview and must outlive the controller; tools and reliefs are the program's
    // library and cache unless others are given. The lists stay empty until the first reload.
    PartController(DocumentSession& session, WorkerPool& pool, ToolLibrary* tools = nullptr,
                   ReliefCache* reliefs = nullptr);
    // A preview still being built is dropped.
    ~PartController();
    PartController(const PartController&) = delete;
    PartController& operator=(const PartController&) = delete;

    // ---- What the window mirrors; it writes the text fields before every action.
    std::string name;
    std::string depth;      // in unit()
    std::string thickness;  // in unit()
    std::string margin;     // in unit()
    // The unit the length fields are shown and read in, and their labels name: the display unit, followed
    // while the window stays open.
    DisplayUnit unit() const { return unit_; }
    int kindIndex = 0;      // into kindItems()
    // "3. Kieszeń" per feature, in document order; the chosen entry (0 with features, -1 without).
    const std::vector<std::string>& featureItems() const { return featureItems_; }
    int featureIndex() const { return featureIndex_; }
    // The labels of the four kinds.
    static std::vector<std::string> kindItems();
    // The flat end mills of the library by label, refilled at every reload; the chosen one (-1: none).
    const std::vector<std::string>& toolItems() const { return toolItems_; }
    // The tools' own names, which the items hold and show as given.
    const std::vector<std::string>& toolNames() const { return toolNames_; }
    int toolIndex() const;
    // One line per feature, then the stock line or a warning once the preview is built; in the interface
    // language with lengths in unit(), the names as they are stored.
    const std::string& info() const { return info_; }
    // The preview is being built.
    bool building() const;

    // The project's features; the chosen one (none when the index is outside the list).
    std::vector<ExtrudeFeature> features() const;
    std::optional<ExtrudeFeature> feature() const;

    // The test generation of a new operation for a feature, on a worker behind the window's sheet.
    EditCheck checks;

    // ---- Callbacks, all on the main thread.
    std::function<void()> changed;                                   // anything above changed
    // The finished part's mesh; frame = true points the camera at it from home: the first part, the first
    // after another document was opened, and a part grown or shrunk to a size the view no longer fits.
    std::function<void(std::shared_ptr<const MeshBuffer>, bool frame)> display;
    std::function<void(const std::set<std::string>&)> selectShapes;  // the chosen feature's contours
    std::function<void()> close;                                     // the last feature was deleted

    // ---- Actions.
    // Refills the feature list (choosing that id, else keeping the shown feature), the tools and the
    // stock fields, shows the chosen feature and rebuilds the info and the preview.
    void reload(std::optional<std::int64_t> select = std::nullopt);
    // The feature pop-up's choice.
    void chooseFeature(int index);
    // The chosen feature into the fields, its contours selected in the drawing.
    void featureChosen();
    void chooseTool(int index);
    // The window came to the front: a reload when the project has features. Without any (they were
    // undone, or another project was opened) the window has nothing true to show and closes.
    void windowDidBecomeKey();
    // "Zastosuj": the chosen feature takes the name, kind and depth of the fields (one undoable edit).
    void apply();
    // "Usuń…": asks, then removes the chosen feature, with or without its operation.
    void remove();
    // "Utwórz / odśwież operację CAM" with the chosen end mill. A new operation is test-generated first on a
    // copy of the document (checks) and added once that passed; an operation the feature has is only brought
    // up to date.
    void makeOperation();
    // "Zastosuj materiał": the stock thickness and margin of the fields.
    void applyStock();
    // Rebuilds the info lines now and the preview on the pool; a later rebuild supersedes this one.
    void rebuild3D();
    // Drops a preview still being built and a new operation still being tried.
    void windowWillClose();
    // The display unit changed: the length fields show the same lengths in it, typed ones included.
    void followDisplayUnit();
    // The document changed by an edit made elsewhere, an undo or redo, or another document opened: an open
    // window shows the stored values again at once (the drawing's selection stays), or closes when no
    // feature is left.
    void followDocument();

private:
    struct Shared;

    void notify();
    void setTools();
    // reload() and featureChosen(), selecting the chosen feature's contours in the drawing or not.
    void refill(std::optional<std::int64_t> select, bool selectContours);
    void showChosen(bool selectContours);
    // Runs one of the window's own edits; the document events it raises are not followed (the action
    // reloads afterwards).
    bool edit(std::string_view name, const std::function<void(Project&)>& change);
    std::vector<std::string> featureLines() const;
    // What the last preview build found: the stock's width, depth and thickness (mm), or the warning of
    // a build that failed.
    struct Built {
        std::optional<std::array<double, 3>> stock;
        std::string warning;
    };
    void finishBuild(std::shared_ptr<const MeshBuffer> mesh, Built built);
    // The info lines in the unit: the features (as listed when the build began or the unit changed), then
    // the stock or the warning once a build ended.
    void composeInfo();
    std::vector<std::string> featureLines_;
    // Whether the view frames this mesh, remembering what it framed.
    bool frames(const MeshBuffer& mesh);

    DocumentSession& session_;
    WorkerPool& pool_;
    ToolLibrary& tools_;
    ReliefCache& reliefs_;
    // The exact values behind the depth, thickness and margin shown, and the unit they are shown in.
    ShownValues shown_;
    DisplayUnit unit_ = DisplayUnit::current();
    std::vector<std::string> featureItems_;
    int featureIndex_ = -1;
    std::vector<std::string> toolItems_;
    std::vector<std::string> toolNames_;
    std::vector<std::int64_t> toolNumbers_;
    std::optional<std::int64_t> toolNumber_;  // the end mill chosen, kept across reloads
    std::string info_;
    std::optional<Built> built_;  // none while the preview is being built
    // The largest side of the mesh the camera was last aimed at (0: none yet), and whether another
    // document was opened since.
    double framedSize_ = 0;
    bool anotherDocument_ = false;
    // The window is open (filled by a reload and not closed since), and one of its own edits is running.
    bool open_ = false;
    bool editing_ = false;
    std::shared_ptr<Shared> shared_;
};

}  // namespace qv
