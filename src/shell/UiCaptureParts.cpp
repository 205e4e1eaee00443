// Capture scenarios of generated parts and 3D work: slot-together parts, the part generators, dogbones,
// sketch edits, extrusions and the part window, V-carving with the stock simulation, 3D machining.
#include <QLabel>
#include <QMainWindow>

#include <nlohmann/json.hpp>

#include "app/Machining3DController.h"
#include "app/gui/Machining3DWindow.h"
#include "app/gui/PartWindow.h"
#include "cam/CAMSettings.h"
#include "cam/CreateOperation.h"
#include "camsetup/TextOutline.h"
#include "camsetup/VCarve.h"
#include "camsetup/VCarveSettings.h"
#include "canvas/gui/DrawingView.h"
#include "document/DrawingNumber.h"
#include "document/ObjectBounds.h"
#include "document/Project.h"
#include "generators/GeneratorRecord.h"
#include "generators/GeneratorRegistry.h"
#include "nc/gui/MeshView.h"
#include "nc/gui/StockPreviewWindow.h"
#include "platform/Settings.h"
#include "shell/AppController.h"
#include "shell/UiCaptureDriver.h"
#include "sketch/ContourOffset.h"
#include "sketch/Fillet.h"
#include "threed/ExtrudeFeature.h"
#include "threed/ExtrudeOperation.h"
#include "threed/Models3D.h"
#include "threed/StockSetup.h"
#include "tools/CAMRunContext.h"
#include "tools/ToolLibrary.h"

namespace qv {

namespace {

// Joins the kinds with commas in the order generatorRecords gives them, so two records of kinds a
// and b read "a,b" and a kind generated twice appears twice. A null project gives an empty string.
std::string recordKinds(const Project* project) {
    std::string kinds;
    if (!project) return kinds;
    for (const GeneratorRecord& record : generatorRecords(*project)) kinds += (kinds.empty() ? "" : ",") + record.kind;
    return kinds;
}

// A given id decides alone and kind is then ignored, which is why callers may pass an empty kind
// with it. Without an id the first record of that kind wins. The result is a copy, so it stays
// usable after an edit has changed the project's own records.
std::optional<GeneratorRecord> recordOf(const Project* project, std::string_view kind,
                                        std::optional<std::int64_t> id = std::nullopt) {
    if (!project) return std::nullopt;
    for (const GeneratorRecord& record : generatorRecords(*project))
        if (id ? record.id == *id : record.kind == kind) return record;
    return std::nullopt;
}

// Measures the box around the given shapes. A null project and a throw from bounds both end as no
// value, so a scenario leaves out the figure that depends on it and still writes its report.
std::optional<Bounds> boundsOf(const Project* project, const std::vector<std::string>& ids) {
    if (!project) return std::nullopt;
    try {
        return bounds(*project, std::set<std::string>(ids.begin(), ids.end()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Returns the stored text of the parameter unconverted. A dash stands both for no record and for a
// key the record lacks, so a report line keeps its form either way.
std::string parameter(const std::optional<GeneratorRecord>& record, const std::string& key) {
    if (!record) return "-";
    const auto found = record->params.find(key);
    return found == record->params.end() ? "-" : found->second;
}

}  // namespace

// The dialog registered for the record's kind, reopened on the record as the edit command does.
void UiCaptureDriver::generatorEdit(const std::string& kind, std::int64_t id) {
    const auto& editors = GeneratorRegistry::editors();
    const auto editor = editors.find(kind);
    if (editor == editors.end()) return;
    // The id picks the record while the kind picked the dialog above, so callers have to pass both
    // from the same record.
    const std::optional<GeneratorRecord> record = recordOf(controller_.session().project(), kind, id);
    if (!record) return;
    // The lambda captures by reference and hands the commands the address of the local record, so
    // it relies on run finishing before this method returns.
    controller_.run([&] {
        LayoutCommands& layout = controller_.layout();
        const std::string_view dialog = editor->second.dialog;
        // The two slot generators are told apart by the registered dialog name, the others by
        // kind. A kind that fits none of these branches opens nothing. Passing a record instead of
        // null is what makes the same command an edit rather than a new part.
        if (dialog == "slotTree") controller_.apply(layout.slotTree(&*record));
        else if (dialog == "slotComb") controller_.apply(layout.slotComb(&*record));
        else if (kind == "box.finger") controller_.apply(layout.fingerBox(&*record));
        else if (kind == "gear.spur") controller_.apply(layout.gear(&*record));
        else if (kind == "plate.keyboard") controller_.apply(layout.keyboardPlate(&*record));
        else if (kind == "holes.grid") controller_.apply(layout.holeGrid(&*record));
        else if (kind == "holes.honeycomb") controller_.apply(layout.honeycomb(&*record));
    });
}

void UiCaptureDriver::slotTogether() {
    if (!blankProject()) return;
    std::vector<std::string> lines;
    LayoutCommands& layout = controller_.layout();
    // Answers go into the queue before the command that uses them, one string per answer. "0,15"
    // is therefore a single number with a decimal comma, not two answers. Adding or reordering a
    // question in the dialog means changing this list as well.
    queueAnswers({"4", "0,15", "3", "300", "200", "3", "30", "25"});
    controller_.run([&] { controller_.apply(layout.slotTree(nullptr)); });
    queueAnswers({"4", "0", "3", "0,1", "5"});
    controller_.run([&] { controller_.apply(layout.slotComb(nullptr)); });
    // Asks the session at each use, so no project pointer is kept across the commands that change
    // the document.
    const auto project = [this] { return controller_.session().project(); };
    lines.push_back("RECORDS " + recordKinds(project()) + " SHAPES " + std::to_string(shapeCount()) + " OPS " +
                    std::to_string(operationCount()));
    if (const std::optional<GeneratorRecord> tree = recordOf(project(), "slot.tree")) {
        // Against the first run, four answers differ: the first goes from 4 to 6, the second from
        // 0,15 to 0,2, the fifth from 200 to 320 and the sixth from 3 to 4. The EDIT line shows
        // whether the thickness and tier changes reached the record.
        queueAnswers({"6", "0,2", "3", "300", "320", "4", "30", "25"});
        generatorEdit(tree->kind, tree->id);
        // Looked up by the id held before the edit, so finding a record here is itself the proof
        // that the edit kept the id. The empty kind plays no part.
        const std::optional<GeneratorRecord> edited = recordOf(project(), "", tree->id);
        const std::optional<GeneratorRecord> comb = recordOf(project(), "slot.comb");
        if (edited && comb) {
            const auto r = boundsOf(project(), edited->ids);
            const auto c = boundsOf(project(), comb->ids);
            // Two boxes overlap when each starts before the other ends on both axes. The
            // comparisons are strict, so a tree ending at x = 300 beside a comb starting at 300
            // counts as apart. Only the outer boxes are compared, not the contours within them.
            if (r && c)
                lines.push_back("OVERLAP tree/comb " + UiCapture::flag(c->lo.x < r->hi.x && r->lo.x < c->hi.x &&
                                                                       r->lo.y < c->hi.y && c->lo.y < r->hi.y));
        }
        // Counted under the old id, so operations filed under another id would not be included in
        // this figure.
        const size_t ops = project() ? generatorOperations(*project(), tree->id).size() : 0;
        const size_t records = project() ? generatorRecords(*project()).size() : 0;
        lines.push_back("EDIT same id " + UiCapture::flag(edited.has_value()) + " thickness " +
                        parameter(edited, "thickness") + " tiers " + parameter(edited, "tiers") + " ops " +
                        std::to_string(ops) + " records " + std::to_string(records));
    }
    lines.push_back("SHAPES " + std::to_string(shapeCount()) + " OPS " + std::to_string(operationCount()) + " STATUS " +
                    statusText());
    clearEdited();
    if (DrawingView* canvas = controller_.drawingView()) canvas->fit();
    run_.paths().writeReport(".slots.txt", lines);
    // Only the picture waits; the report above is written at once and does not depend on a capture
    // path or a window.
    run_.after(1, [this] {
        if (run_.paths().capture && controller_.window())
            capture(controller_.window()->centralWidget(), *run_.paths().capture);
    });
}

void UiCaptureDriver::generators() {
    if (!blankProject()) return;
    std::vector<std::string> lines;
    LayoutCommands& layout = controller_.layout();
    // "nie" and "tak" are the Polish no and yes, given to the dialog's yes/no questions in the
    // same queue as the numbers.
    queueAnswers({"120", "80", "60", "6", "12", "0,1", "nie", "3", "tak"});
    controller_.run([&] { controller_.apply(layout.fingerBox(nullptr)); });
    queueAnswers({"2", "24", "20", "6"});
    controller_.run([&] { controller_.apply(layout.gear(nullptr)); });
    queueAnswers({"6", "4", "19,05", "14", "6", "3", "2,2"});
    controller_.run([&] { controller_.apply(layout.keyboardPlate(nullptr)); });
    queueAnswers({"150", "100", "5", "10", "8", "tak", "tak"});
    controller_.run([&] { controller_.apply(layout.holeGrid(nullptr)); });
    queueAnswers({"150", "100", "12", "3", "6", "tak"});
    controller_.run([&] { controller_.apply(layout.honeycomb(nullptr)); });
    const auto project = [this] { return controller_.session().project(); };
    lines.push_back("RECORDS " + recordKinds(project()));
    lines.push_back("SHAPES " + std::to_string(shapeCount()) + " OPS " + std::to_string(operationCount()));
    if (const std::optional<GeneratorRecord> box = recordOf(project(), "box.finger")) {
        // Has to be read before the edit, because the box's shapes are measured again afterwards
        // through the edited record's own id list.
        const std::optional<Bounds> before = boundsOf(project(), box->ids);
        // Differs from the first box in two answers: the first grows from 120 to 200, and the
        // seventh turns from no to yes.
        queueAnswers({"200", "80", "60", "6", "12", "0,1", "tak", "3", "tak"});
        generatorEdit(box->kind, box->id);
        const std::optional<GeneratorRecord> edited = recordOf(project(), "", box->id);
        bool same = false;
        std::string width = "-";
        if (edited) {
            if (const std::optional<Bounds> after = boundsOf(project(), edited->ids)) {
                width = drawingNumber(after->hi.x - after->lo.x);
                // The lower left corner counts as unmoved when both coordinates agree within 1e-6,
                // which absorbs rounding. If the earlier bounds could not be measured, the flag
                // stays false.
                same = before && std::abs(before->lo.x - after->lo.x) <= 1e-6 &&
                       std::abs(before->lo.y - after->lo.y) <= 1e-6;
            }
        }
        const size_t ops = project() ? generatorOperations(*project(), box->id).size() : 0;
        const size_t records = project() ? generatorRecords(*project()).size() : 0;
        // A count of -1 panels means the record was not found under its old id, which sets it
        // apart from a record that lists no shapes.
        lines.push_back("EDIT records " + std::to_string(records) + " box panels " +
                        std::to_string(edited ? static_cast<long>(edited->ids.size()) : -1L) + " ops " +
                        std::to_string(ops) + " lowerLeftSame " + UiCapture::flag(same) + " width " + width +
                        " param " +
                        parameter(edited, "p0"));
    }
    lines.push_back("SHAPES " + std::to_string(shapeCount()) + " OPS " + std::to_string(operationCount()));
    clearEdited();
    run_.paths().writeReport(".gen.txt", lines);
}

void UiCaptureDriver::dogbone() {
    if (!blankProject()) return;
    Project& project = *controller_.session().project();
    try {
        const std::string r1 = project.addRect(V(0, 0), 30, 20);
        const std::string r2 = project.addRect(V(45, 0), 30, 20);
        // Centred in the second rectangle, which spans x 45 to 75 and y 0 to 20; with a diameter
        // of 8 the circle reaches from x 56 to 64. The pocket below is given both shapes.
        const std::string c = project.addCircle(V(60, 10), 8);
        const ToolSnapshot tools = ToolLibrary::shared().snapshot();
        // Each operation has its own try block, so a profile that cannot be created does not keep
        // the pocket from being made.
        try {
            CAMSettings settings;
            settings.depth = -2;
            settings.finish = 0.5;
            settings.dogbone = true;
            settings.increment = 1;
            settings.diameter = 3;
            createOperation(project, "profile", {r1}, settings, true, tools);
        } catch (const std::exception&) {
        }
        try {
            CAMSettings settings;
            settings.depth = -2;
            settings.finish = 0.3;
            settings.increment = 1;
            settings.diameter = 3;
            createOperation(project, "pocket", {r2, c}, settings, false, tools);
        } catch (const std::exception&) {
        }
    } catch (const std::exception&) {
    }
    clearEdited();
    // The shapes and operations went straight into the project, not through a controller command,
    // so the views are rebuilt before the canvas is fitted and the toolpaths are requested.
    controller_.rebuild();
    if (DrawingView* canvas = controller_.drawingView()) canvas->fit();
    command("generateToolpaths");
}

void UiCaptureDriver::sketch() {
    if (!blankProject()) return;
    Project& project = *controller_.session().project();
    std::optional<std::string> r;
    try {
        r = project.addRect(V(0, 0), 40, 20);
    } catch (const std::exception&) {
    }
    if (r) {
        // Wraps each edit by itself: one that throws is skipped and the following ones still run,
        // so the drawing shows as many of the four steps as succeeded.
        const auto attempt = [](const std::function<void()>& edit) {
            try {
                edit();
            } catch (const std::exception&) {
            }
        };
        attempt([&] { filletCorner(project, *r, 2, 5); });
        attempt([&] { filletCorner(project, *r, 0, 2); });
        attempt([&] { project.addCircle(V(12, 10), 6); });
        // Comes last and uses the same id as the fillets, so the offset starts from the outline as
        // they left it, not from the plain 40 by 20 rectangle.
        attempt([&] { offsetShapes(project, {*r}, 3); });
    }
    clearEdited();
    controller_.rebuild();
    if (DrawingView* canvas = controller_.drawingView()) canvas->fit();
    command("startFillet");
}

void UiCaptureDriver::extrude() {
    if (!blankProject()) return;
    Project& project = *controller_.session().project();
    try {
        const std::string o = project.addRect(V(0, 0), 80, 50);
        std::vector<std::string> holes;
        // The centres lie 6 in from both edges of the 80 by 50 plate, hence 74 = 80 - 6 and 44 =
        // 50 - 6.
        for (const V& centre : {V(6, 6), V(74, 6), V(6, 44), V(74, 44)}) holes.push_back(project.addCircle(centre, 4));
        const std::string k = project.addRect(V(12, 14), 26, 22);
        std::vector<std::string> text;
        for (const auto& ring : TextOutline::rings("QVX", "Helvetica-Bold", 14, V(46, 18)))
            text.push_back(project.addPolyline(ring, true));
        setStock(project, 8, 4);
        const std::vector<ToolEntry>& defaults = ToolLibrary::defaults();
        // The features below use entries 0 and 3 of the default tools, so at least four are
        // needed. The throw lands in the handler at the end of this block, before any feature is
        // added.
        if (defaults.size() < 4) throw std::runtime_error("brak narzędzi domyślnych");
        const ToolSnapshot tools = ToolLibrary::shared().snapshot();
        const double thickness = defaultStockThickness(controller_.session().settings());
        // The tool is held by reference into the list that ToolLibrary::defaults returns by
        // reference, while the shape ids are copied.
        struct Feature {
            const char* name;
            const char* kind;
            double depth;
            std::vector<std::string> ids;
            const ToolEntry& tool;
        };
        const Feature features[] = {{"Obrys", "outline", 0, {o}, defaults[0]},
                                    {"Otwory", "through", 0, holes, defaults[3]},
                                    {"Kieszeń", "cut", 5, {k}, defaults[0]},
                                    {"Napis wypukły", "boss", 2, text, defaults[3]}};
        // Each operation is built from the feature addExtrude has just returned. A throw ends the
        // loop but leaves the features already added in the project, and the steps below still
        // show them.
        for (const Feature& feature : features) {
            const ExtrudeFeature made = addExtrude(project, feature.name, feature.kind, feature.depth, feature.ids);
            createExtrudeOperation(project, made, feature.tool, thickness, tools);
        }
    } catch (const std::exception& error) {
        // Flushed at once so that the message is not left in the output buffer if the process ends
        // abruptly.
        std::printf("extrude hook: %s\n", error.what());
        std::fflush(stdout);
    }
    clearEdited();
    controller_.rebuild();
    if (DrawingView* canvas = controller_.drawingView()) canvas->fit();
    controller_.openPartWindow();
    // Once the part's preview is built.
    run_.whenIdle([this] {
        PartWindow* window = controller_.partWindow();
        const auto picture = run_.paths().stemFile("-3d.png");
        if (!picture || !window || !window->isVisible()) return;
        captureScene(window->meshView(), *picture);
        CapturePaths::writeText(*run_.paths().stemFile("-info.txt"), window->info()->text().toStdString());
    });
}

// Works on the project that is already open and adds nothing to it, unlike extrude(), which starts
// from a blank one and draws its own part. Here the text is written only if the scene was
// captured.
void UiCaptureDriver::part() {
    controller_.openPartWindow();
    // Once the part's preview is built.
    run_.whenIdle([this] {
        PartWindow* window = controller_.partWindow();
        const auto picture = run_.paths().stemFile("-3d.png");
        if (!picture || !window || !window->isVisible()) return;
        if (captureScene(window->meshView(), *picture))
            CapturePaths::writeText(*run_.paths().stemFile("-info.txt"), window->info()->text().toStdString());
    });
}

void UiCaptureDriver::vcarve() {
    if (!blankProject()) return;
    std::vector<TextOutline::Ring> rings;
    try {
        rings = TextOutline::rings("Quorvane", "Georgia-Bold", 18, V(0, 0));
    } catch (const std::exception&) {
        return;
    }
    Project& project = *controller_.session().project();
    ShapeIDSet ids;
    std::vector<std::vector<V>> carved;  // the rings drawn, with their ids in the same order
    std::vector<std::string> carvedIds;
    for (const auto& ring : rings) {
        try {
            // The id is stored only once addPolyline has returned, and the ring right after it. A
            // ring that throws there enters neither list, so entry i of one still belongs to entry
            // i of the other when both go to VCarve::generate.
            carvedIds.push_back(project.addPolyline(ring, true));
            carved.push_back(ring);
            ids.insert(carvedIds.back());
        } catch (const std::exception&) {
        }
    }
    clearEdited();
    controller_.rebuild();
    controller_.selectShapes(ids, false);
    if (DrawingView* canvas = controller_.drawingView()) canvas->fit();
    VCarveSettings settings;
    settings.tool = 0;
    settings.angle = 60;
    settings.diameter = 12;
    settings.step = 0.08;
    NCProgram program;
    try {
        // Generates from the rings kept above rather than reading them back from the project, with
        // the tool library frozen in a snapshot for this run.
        program = VCarve::generate(carved, carvedIds, settings, "Quorvane", CAMRunContext::capture(ToolLibrary::shared().snapshot()));
    } catch (const std::exception&) {
        return;
    }
    // Repeats the angle given to the generator above, so the two values have to be changed
    // together. It is set before the preview opens.
    controller_.session().settings().setValue("sim.vangle", 60);
    if (DrawingView* canvas = controller_.drawingView()) canvas->state().toolpath = program.moves;
    controller_.showStockPreview({program}, Loc::Named{"V-carving test"});
    // Once the simulation has shown its stock.
    run_.whenIdle([this] {
        StockPreviewController* preview = controller_.stockPreview();
        const auto picture = run_.paths().stemFile("-3d.png");
        if (picture && preview && preview->isVisible()) captureScene(preview->meshView(), *picture);
    });
}

// Needs an open project with at least one 3D model and uses only the first. shoot() dereferences
// its file names without testing them, so it is called only when a capture path is set.
void UiCaptureDriver::machining3d() {
    Project* project = controller_.session().project();
    if (!project) return;
    const std::vector<ReliefModel> models = models3D(*project);
    if (models.empty()) return;
    controller_.openMachining3D(models.front().id);
    if (Machining3DWindow* window = controller_.machining3D(); window && window->isVisible())
        window->controller().generate();
    if (run_.paths().capture) shoot();
}

// Captures the 3D machining window once its run has ended with programs or a warning (at the run's
// deadline, as it is then).
void UiCaptureDriver::shoot() {
    // A closed or hidden window also counts as done, which ends the wait; the callback then
    // returns without a picture. Not being busy is not enough, since that also holds before the
    // run has begun, so programs or an info text beginning with the warning sign are required too.
    const auto done = [this] {
        Machining3DWindow* window = controller_.machining3D();
        if (!window || !window->isVisible()) return true;
        return !busy() && (!window->controller().programs().empty() ||
                           window->info()->text().toStdString().rfind("⚠", 0) == 0);
    };
    run_.when(done, [this] {
        Machining3DWindow* window = controller_.machining3D();
        if (!window || !window->isVisible()) return;
        // Read before the two pictures are taken and written after them, so the file holds the
        // text as it stood when the wait ended.
        const std::string info = window->info()->text().toStdString();
        capture(window, *run_.paths().stemFile("-okno.png"));
        captureScene(window->meshView(), *run_.paths().stemFile("-3d.png"));
        CapturePaths::writeText(*run_.paths().stemFile("-info.txt"), info);
    });
}

}  // namespace qv
