// The five generator forms, their build steps and the edit of one run.
#include "generators/GeneratorRuns.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "camsetup/OperationCutter.h"
#include "camsetup/ToolNumbers.h"
#include "cam/CreateOperation.h"
#include "document/NumberText.h"
#include "document/ObjectBounds.h"
#include "document/Project.h"
#include "document/Utf8.h"
#include "document/Xml.h"
#include "platform/CAMError.h"
#include "platform/Loc.h"
#include "platform/LocPlural.h"
#include "threed/StockSetup.h"

namespace qv {

namespace {

// Turns the texts typed into a generator form into contours, and then puts those contours into the
// project. buildGenerator picks the build step by kind; that step reads the texts by position,
// runs its checks and returns a GeneratorOutput without touching the project. applyGeneratorRun
// then places the shapes, adds them, runs the output's machining step and saves the record.
// Machining is handed over as a function because it needs shape ids, which exist only once the
// contours are in the project. A field's position ties everything together: the form table, the
// indices in the build steps and the record keys must agree.
constexpr double kClearance = 20;  // mm between a placed part and the drawing beside it

// A whole count typed into a form, checked to be whole (else `message`) and brought into a range that an
// integer holds: anything beyond ±1e9 becomes ±1e9, which every generator refuses with its own message.
long long wholeCount(double value, std::string_view message) {
    // Infinities and NaN fail this test as well, so the clamp and the cast below work on finite
    // values: 24.5 is refused, while 3000000000 becomes 1000000000.
    if (!isWhole(value)) throw CAMError(std::string(message));
    return static_cast<long long>(std::clamp(value, -1e9, 1e9));
}

// The confirmed texts, read field by field as numbers or yes/no answers.
struct Fields {
    // Held by reference, so the texts must outlive this object. They must also cover every index a
    // build step reads, because at() throws std::out_of_range, not CAMError, past the end.
    const std::vector<std::string>& values;
    double number(size_t i) const { return finiteNumber(values.at(i)); }
    bool answer(size_t i) const { return yes(values.at(i)); }
};

GeneratorOutput fingerBoxOutput(const Fields& f, const ToolSnapshot& tools) {
    // The indices follow the field order of the "box.finger" form. Declarators are evaluated left
    // to right, so the first unreadable field is the one reported.
    const double width = f.number(0), depth = f.number(1), height = f.number(2), thickness = f.number(3);
    const double finger = f.number(4), clearance = f.number(5);
    const bool lid = f.answer(6);
    const double tool = f.number(7);
    const bool machine = f.answer(8);
    // Checked even when no machining is asked for. Equal widths are refused too: a 12 mm cutter
    // cannot serve 12 mm fingers, while the default 3 mm one can. The negated form would also turn
    // away NaN.
    if (!(tool > 0) || !(tool < finger)) throw CAMError("Frez musi być węższy niż wczep.");
    const std::vector<Generators::BoxPanel> panels =
        Generators::fingerBox(width, depth, height, thickness, finger, clearance, lid, 10);
    GeneratorOutput out;
    std::string names;
    for (const Generators::BoxPanel& panel : panels) {
        out.shapes.push_back({panel.outline, std::nullopt});
        // The walls' names are the program's words, listed in the interface language.
        names += (names.empty() ? "" : ", ") + Loc::t(panel.name);
    }
    out.layer = "Pudełko";
    out.stockThickness = thickness;
    if (machine)
        out.operations = [thickness, tool, tools](Project& project, const std::vector<std::string>& ids) {
            CAMSettings settings;
            // Cuts 0.3 mm below the sheet so that the panels come free: 6 mm material gives a
            // depth of -6.3.
            settings.depth = -(thickness + 0.3);
            settings.dogbone = true;
            // Tabs are at most 1.5 mm high and at most half the sheet: 6 mm material gives 1.5, 2
            // mm gives 1.
            settings.tabHeight = std::min(thickness / 2, 1.5);
            settings.tabWidth = 6;
            useCutter(settings, tool, thickness, tools, project);
            // All panels share one profile operation, so a single tag later ties the whole
            // machining to the record.
            const Operation made =
                createOperation(project, "profile", std::set<std::string>(ids.begin(), ids.end()), settings, false, tools);
            put(made.node(), "Name", Loc::t("Pudełko: ścianki"));
            requireOperationCutter(project, made, tools);
            return std::vector<Operation>{made};
        };
    out.summary = Loc::counted("Pudełko: {%@ ścianka|%@ ścianki|%@ ścianek|%@ ścianki} (%@). Sprawdź w podglądzie 3D, czy "
                               "dogbone i mostki pasują.",
                               {std::to_string(panels.size()), names});
    return out;
}

GeneratorOutput gearOutput(const Fields& f, DisplayUnit unit) {
    const double module = f.number(0), teethValue = f.number(1), angle = f.number(2), bore = f.number(3);
    // The clamp inside wholeCount keeps the value within ±1e9, which fits a 32-bit int, so the
    // cast cannot overflow; spurGear then checks the real tooth range.
    const int teeth = static_cast<int>(wholeCount(teethValue, "Liczba zębów: liczba całkowita."));
    const std::vector<V> outline = Generators::spurGear(module, teeth, angle, 12);
    // The limit is the root diameter, module × (teeth - 2.5): the default 2 and 24 give 43 mm, so
    // a 6 mm bore passes and 43 does not. Zero is accepted and means no hole.
    if (!(bore >= 0) || !(bore < module * (teeth - 2.5)))
        throw CAMError("Otwór musi być mniejszy niż średnica stóp zębów.");
    GeneratorOutput out;
    out.shapes.push_back({outline, std::nullopt});
    // Centred on (0, 0) because spurGear draws its outline about the origin.
    if (bore > 0) out.shapes.push_back({{}, GeneratedShape::Circle{V(0, 0), bore}});
    out.layer = "Koło zębate";
    out.summary = "Koło zębate: z = " + std::to_string(teeth) + ", średnica podziałowa " +
                  lengthLabel(module * teeth, unit) + ", zewnętrzna " + lengthLabel(module * (teeth + 2), unit) + ".";
    return out;
}

GeneratorOutput plateOutput(const Fields& f, DisplayUnit unit) {
    const double colsValue = f.number(0), rowsValue = f.number(1), pitch = f.number(2), cutout = f.number(3);
    const double margin = f.number(4), radius = f.number(5), screw = f.number(6);
    constexpr std::string_view wholeMessage = "Kolumny i rzędy: liczby całkowite.";
    const long long cols = wholeCount(colsValue, wholeMessage), rows = wholeCount(rowsValue, wholeMessage);
    GeneratorOutput out;
    out.shapes = Generators::keyboardPlate(cols, rows, pitch, cutout, margin, radius, screw);
    out.layer = "Płyta klawiatury";
    // With both counts within ±1e9 the product stays within 1e18, which long long holds. The
    // defaults give 24 sockets and 6 × 19.05 + 2 × 6 = 126.3 mm by 4 × 19.05 + 12 = 88.2 mm.
    out.summary = Loc::counted("Płyta: {%@ gniazdo|%@ gniazda|%@ gniazd|%@ gniazda}, %@ × %@.",
                               {std::to_string(cols * rows), lengthLabel(double(cols) * pitch + 2 * margin, unit),
                                lengthLabel(double(rows) * pitch + 2 * margin, unit)});
    return out;
}

GeneratorOutput gridOutput(const Fields& f) {
    const double width = f.number(0), height = f.number(1), diameter = f.number(2), pitch = f.number(3);
    const double margin = f.number(4);
    const bool staggered = f.answer(5), outline = f.answer(6);
    GeneratorOutput out;
    out.shapes = Generators::holeGrid(width, height, diameter, pitch, margin, staggered, outline);
    out.layer = "Siatka otworów";
    // The optional sheet outline is in the same list but is a polyline, so counting circles leaves
    // it out.
    const auto circles = std::count_if(out.shapes.begin(), out.shapes.end(),
                                       [](const GeneratedShape& shape) { return shape.circle.has_value(); });
    out.summary = Loc::counted("Siatka: {%@ otwór|%@ otwory|%@ otworów|%@ otworu}.", {std::to_string(circles)});
    return out;
}

GeneratorOutput honeycombOutput(const Fields& f) {
    const double width = f.number(0), height = f.number(1), cell = f.number(2), wall = f.number(3);
    const double margin = f.number(4);
    const bool outline = f.answer(5);
    GeneratorOutput out;
    out.shapes = Generators::honeycomb(width, height, cell, wall, margin, outline);
    out.layer = "Plaster miodu";
    // Cells and sheet outline are both polylines and cannot be told apart by type, so the outline
    // is subtracted when it was asked for.
    out.summary = Loc::counted("Plaster miodu: {%@ komórka|%@ komórki|%@ komórek|%@ komórki}.",
                               {std::to_string(out.shapes.size() - (outline ? 1 : 0))});
    return out;
}

}  // namespace

const std::vector<GeneratorForm>& generatorForms() {
    // The order of the fields is part of the saved format: position i is read by the build step as
    // index i and kept in records as "p" + i. Inserting or swapping a field shifts the meaning of
    // existing records, so the build step has to change with it. The defaults are texts that go
    // through the same parsing as typed ones.
    static const std::vector<GeneratorForm> forms = {
        {"box.finger",
         "Pudełko na wczepy",
         "Ścianki leżą obok siebie na jednej desce. Wczepy dno ↔ ściany i ściana ↔ ściana pasują do siebie; luz dzieli "
         "się na obie strony. Obróbka: profil zewnętrzny na wylot z wybraniami dogbone w narożnikach wczepów i mostkami.",
         {{"Szerokość zewn. [mm]", "120"},
          {"Głębokość zewn. [mm]", "80"},
          {"Wysokość [mm]", "60"},
          {"Grubość materiału [mm]", "6"},
          {"Szerokość wczepu [mm]", "12"},
          {"Luz [mm]", "0,1"},
          {"Z pokrywą (tak/nie)", "nie"},
          {"Średnica frezu [mm]", "3"},
          {"Utwórz obróbkę (tak/nie)", "tak"}}},
        {"gear.spur",
         "Koło zębate (ewolwentowe)",
         "Średnica podziałowa = moduł × liczba zębów. Dwa koła współpracują, gdy mają ten sam moduł i kąt przyporu; "
         "odległość osi = moduł × (z1 + z2) / 2. Dno wrębu zaokrągli frez, dobierz go mniejszego niż 0,4 × moduł.",
         {{"Moduł (mm, jak w normie)", "2"}, {"Liczba zębów", "24"}, {"Kąt przyporu [°]", "20"}, {"Otwór na wałek Ø [mm]", "6"}}},
        {"plate.keyboard",
         "Płyta klawiatury",
         "Siatka gniazd pod przełączniki (MX: wycięcie 14 mm, rozstaw 19,05 mm). Narożniki kwadratowych wycięć wymagają "
         "wybrań dogbone w profilu wewnętrznym. 0 = bez otworów montażowych.",
         {{"Kolumny", "6"},
          {"Rzędy", "4"},
          {"Rozstaw [mm]", "19,05"},
          {"Wycięcie [mm]", "14"},
          {"Margines [mm]", "6"},
          {"Promień narożników [mm]", "3"},
          {"Otwory montażowe Ø [mm]", "2,2"}}},
        {"holes.grid",
         "Siatka otworów",
         "Otwory w prostokącie, wyśrodkowane. Przesunięte rzędy dają układ heksagonalny (gęstszy, np. maskownica "
         "głośnika).",
         {{"Szerokość [mm]", "150"},
          {"Wysokość [mm]", "100"},
          {"Średnica otworu [mm]", "5"},
          {"Rozstaw [mm]", "10"},
          {"Margines [mm]", "8"},
          {"Przesunięte rzędy (tak/nie)", "tak"},
          {"Z obrysem (tak/nie)", "tak"}}},
        {"holes.honeycomb",
         "Plaster miodu",
         "Sześciokątne kieszenie albo przelotowe otwory (lżejsza płyta, kratka, dekor). Ścianka powinna być co najmniej "
         "tak gruba jak frez dzielący komórki.",
         {{"Szerokość [mm]", "150"},
          {"Wysokość [mm]", "100"},
          {"Komórka (płaskie–płaskie) [mm]", "12"},
          {"Ścianka [mm]", "3"},
          {"Margines [mm]", "6"},
          {"Z obrysem (tak/nie)", "tak"}}},
    };
    return forms;
}

// The pointer leads into the static table, so it stays valid for the rest of the run and must not
// be deleted.
const GeneratorForm* generatorForm(std::string_view kind) {
    for (const GeneratorForm& form : generatorForms())
        if (form.kind == kind) return &form;
    return nullptr;
}

std::string generatorParamKey(size_t field) { return "p" + std::to_string(field); }

std::vector<std::string> generatorInitialValues(const GeneratorForm& form, const GeneratorRecord* record,
                                                const std::optional<std::vector<std::string>>& stored) {
    std::vector<std::string> values;
    for (size_t i = 0; i < form.fields.size(); ++i) {
        const std::string& fallback = form.fields[i].second;
        if (record) {
            // Each key falls back on its own: a record without "p6" still supplies its other
            // values.
            const auto found = record->params.find(generatorParamKey(i));
            values.push_back(found != record->params.end() ? found->second : fallback);
        } else {
            // The stored array is taken whole or not at all: six texts for a form of seven fields
            // are ignored, since their positions could no longer be matched to labels.
            values.push_back(stored && stored->size() == form.fields.size() ? (*stored)[i] : fallback);
        }
    }
    return values;
}

bool yes(std::string_view text) {
    // The condition tests whether an answer was recognised, not what it was, so "nie" returns
    // false instead of reaching the throw.
    if (const std::optional<bool> answer = yesNoAnswer(text)) return *answer;
    throw CAMError("Wpisz tak albo nie.");
}

void useCutter(CAMSettings& settings, double d, double maxIncrement, const ToolSnapshot& tools, const Project& project) {
    if (useLibraryCutter(settings, d, maxIncrement, tools)) return;
    // The outer min lets maxIncrement win over the 0.5 mm floor. With a limit of 6, a 3 mm cutter
    // gets 3, a 0.2 mm one 0.5 and a 10 mm one 6; with a limit of 0.3 the result is 0.3.
    settings.increment = std::min(std::max(d, 0.5), maxIncrement);
    // A number the library lacks names the cutter only where the project gives it no other one.
    settings.tool = static_cast<double>(freeToolNumber(tools, projectToolUses(project), {0, d, settings.toolProfile},
                                                       static_cast<std::int64_t>(settings.tool)));
}

// The finiteness test is needed because infinity equals its own floor. Negative whole numbers and
// zero pass, so the range is left to the caller.
bool isWhole(double value) { return std::isfinite(value) && value == std::floor(value); }

GeneratorOutput buildGenerator(const GeneratorForm& form, const std::vector<std::string>& values,
                               const ToolSnapshot& tools, DisplayUnit unit) {
    const Fields fields{values};
    // A kind added to generatorForms also needs a branch here, otherwise confirming its form ends
    // in the throw below.
    if (form.kind == "box.finger") return fingerBoxOutput(fields, tools);
    if (form.kind == "gear.spur") return gearOutput(fields, unit);
    if (form.kind == "plate.keyboard") return plateOutput(fields, unit);
    if (form.kind == "holes.grid") return gridOutput(fields);
    if (form.kind == "holes.honeycomb") return honeycombOutput(fields);
    throw CAMError(std::string(badGeneratorKindMessage));
}

V placeRight(const Project& project) {
    if (project.shapes().empty()) return V(0, 0);
    try {
        const std::vector<std::string> all = project.shapeIDs();
        const Bounds box = bounds(project, std::set<std::string>(all.begin(), all.end()));
        // A drawing spanning (5, 10) to (105, 60) gives (125, 10).
        return V(box.hi.x + kClearance, box.lo.y);
    } catch (const CAMError&) {
        return V(0, 0);
    }
}

void keepClearOfOthers(Project& project, const std::vector<std::string>& ids) {
    const std::set<std::string> made(ids.begin(), ids.end());
    Bounds box;
    try {
        box = bounds(project, made);
    } catch (const CAMError&) {
        // New objects without a box cannot be compared with the others, so they stay where they
        // are.
        return;
    }
    bool overlaps = false;
    // Minus infinity does not reach the move: an overlap needs another object with a box, and that
    // object has already raised this value.
    double right = -std::numeric_limits<double>::infinity();
    for (const Shape& shape : project.shapes()) {
        if (made.contains(shape.id())) continue;
        const std::optional<Bounds> other = bounds(shape);
        if (!other) continue;
        // Taken over all the other objects, not just the overlapping ones, so that the moved part
        // does not land on a third object.
        right = std::max(right, other->hi.x);
        // Strict comparisons let boxes touch: a part ending at x = 50 beside an object starting at
        // x = 50 stays in place.
        if (other->lo.x < box.hi.x && box.lo.x < other->hi.x && other->lo.y < box.hi.y && box.lo.y < other->hi.y)
            overlaps = true;
    }
    // The shift is measured from the part's left edge: with right = 200 and box.lo.x = 50 it is
    // 170, which puts that edge at 220. The y position is kept.
    if (overlaps) project.move(made, right + kClearance - box.lo.x, 0);
}

std::int64_t recordRun(Project& project, const std::optional<GeneratorRecord>& record, const std::string& kind,
                       const std::string& name, std::map<std::string, std::string> params,
                       const std::vector<std::string>& ids, const std::vector<Operation>& operations) {
    GeneratorRecord saved;
    // Zero asks saveGeneratorRecord for a new number; an existing number makes it replace the old
    // record.
    saved.id = record ? record->id : 0;
    saved.kind = kind;
    saved.name = name;
    saved.params = std::move(params);
    saved.ids = ids;
    const std::int64_t number = saveGeneratorRecord(project, saved);
    // Tagging has to follow the save, because a new record has no number before it.
    for (const Operation& operation : operations) tagOperation(project, operation, number);
    return number;
}

std::vector<std::string> applyGeneratorRun(Project& project, const GeneratorForm& form,
                                           const std::vector<std::string>& values, const GeneratorOutput& output,
                                           const std::optional<GeneratorRecord>& record) {
    V base(0, 0);
    if (record) {
        // Must be read before clearGenerated, which removes the very shapes it measures. When none
        // of them is left, the base stays at (0, 0).
        const std::optional<V> origin = generatedOrigin(project, *record);
        clearGenerated(project, *record);
        if (origin) base = V(origin->x, origin->y);
    } else {
        base = placeRight(project);
    }

    // The lowest x and y of the contours' points and circle centres move onto the base point.
    double minX = 0, minY = 0;
    bool any = false;
    const auto note = [&](const V& p) {
        // The first point sets both minima, so the initial zeros do not count: contours starting
        // at (30, 40) give a minimum of 30 and 40, not 0.
        minX = any ? std::min(minX, p.x) : p.x;
        minY = any ? std::min(minY, p.y) : p.y;
        any = true;
    };
    for (const GeneratedShape& shape : output.shapes) {
        if (shape.circle) note(shape.circle->c);
        else
            for (const V& p : shape.points) note(p);
    }
    const double dx = base.x - minX, dy = base.y - minY;
    std::vector<GeneratedShape> placed = output.shapes;
    for (GeneratedShape& shape : placed) {
        if (shape.circle) shape.circle->c = V(shape.circle->c.x + dx, shape.circle->c.y + dy);
        // Moving a contour does not alter its arcs, so each bulge is carried over; leaving it out
        // would turn the arcs into straight edges.
        for (V& p : shape.points) p = V(p.x + dx, p.y + dy, 0, p.bulge);
    }

    // Of the build steps only the box sets a thickness, so the other kinds leave the project's
    // stock as it is.
    if (output.stockThickness) setStock(project, *output.stockThickness, stockMargin(project));
    const std::vector<std::string> ids = addGenerated(project, placed, output.layer, "60,180,230");
    // Done before the machining step, so that operations are created on contours already in their
    // final place. A new part skips it, as placeRight has chosen its start.
    if (record) keepClearOfOthers(project, ids);
    std::vector<Operation> operations;
    // An empty function means no machining, and the record is then saved without any tagged
    // operation.
    if (output.operations) operations = output.operations(project, ids);

    std::map<std::string, std::string> params;
    // The texts are kept as typed, not as parsed numbers, so generatorInitialValues can show the
    // same wording when the part is reopened.
    for (size_t i = 0; i < form.fields.size() && i < values.size(); ++i) params[generatorParamKey(i)] = values[i];
    // Saved last, when the ids and operations are known; clearGenerated left the old record in
    // place, and this replaces it under the same number.
    recordRun(project, record, form.kind, form.title, std::move(params), ids, operations);
    return ids;
}

}  // namespace qv
