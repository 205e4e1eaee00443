// The generator dialogs, slot-together dialogs, replication, holding-tab switch and flip-frame commands.
#include "app/LayoutCommands.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "app/DocumentSession.h"
#include "camsetup/HoldingTabsForm.h"
#include "document/DrawingNumber.h"
#include "document/NumberText.h"
#include "document/ObjectBounds.h"
#include "document/Project.h"
#include "document/Utf8.h"
#include "document/Xml.h"
#include "generators/GeneratorRegistry.h"
#include "generators/Replicate.h"
#include "generators/SheetLayout.h"
#include "generators/SlotForms.h"
#include "generators/TabSwitch.h"
#include "geometry/Geometry.h"
#include "platform/Alerts.h"
#include "platform/CAMError.h"
#include "platform/LocPlural.h"
#include "platform/PlatformServices.h"
#include "platform/Settings.h"
#include "sketch/SelectionTransform.h"
#include "threed/StockSetup.h"

namespace qv {

namespace {

// The new objects selected and the drawing framed.
EditOutcome selectingAndFitting(std::vector<std::string> ids) {
    // Only select and fit are set here, so the redraw flag that toggleTabs uses keeps its default.
    EditOutcome outcome;
    outcome.select = std::move(ids);
    outcome.fit = true;
    return outcome;
}

// Editing a generator, cutting slots from a contour and both flip-frame commands resolve the
// selection here. Replication does not: it starts from the canvas selection alone and has its own
// fallbacks.
std::set<std::string> targetsOf(const Project* project, const LayoutContext& context) {
    return transformTargets(project, context.edit.canvasSelection, context.edit.treeShapes, context.edit.selectedLayer);
}

// The operation of the open project on that element; none when it is not one of them.
std::optional<Operation> operationOn(const Project& project, const xmlNode* element) {
    // Callers may pass the tree's selected element even when nothing is selected, so null is an
    // ordinary input that gives no operation.
    if (!element) return std::nullopt;
    // The element is matched by address only and is not read. A part row or any other element
    // therefore gives no operation instead of an error.
    for (const Operation& operation : project.operations())
        if (operation.node() == element) return operation;
    return std::nullopt;
}

// A divisions value as the frame takes it: a value that is not finite or that no integer holds counts
// as more than 100 divisions, which the frame refuses.
int frameDivisions(double value) {
    // The test comes before the cast because converting a double that int cannot hold is undefined
    // in C++. NaN would slip past the size comparison, so isfinite is asked first. For example 1e7
    // and infinity become 102, 6 stays 6, and 7.9 would be cut to 7, which is why makeFlipFrameUI
    // refuses fractions beforehand.
    if (!std::isfinite(value) || std::fabs(value) > 1e6) return 102;
    return static_cast<int>(value);
}

// Shown by replicateSelection for a count that is negative or has a fraction; 0 passes.
constexpr std::string_view kCountMessage = "Ilość sztuk: liczba całkowita (0 = ile się zmieści).";

// The replication dialog's settings: key and default.
struct NestKey {
    // The flip-frame values use this type as well, not only the replication dialog.
    std::string_view key;
    double fallback;
};
// The order is fixed: replicateSelection pairs these entries by index with its labels and with its
// parsed numbers (0 count, 1 sheet width, 2 sheet height, 3 margin, 4 gap). Moving an entry would
// store one field under the key of another.
constexpr NestKey kNestNumbers[] = {{"nest.count", 2}, {"nest.w", 0}, {"nest.h", 0}, {"nest.margin", 5}, {"nest.gap", 6}};

// The flip-frame dialog's stored values.
constexpr NestKey kFlipMargin{"flip.margin", 3}, kFlipTool{"flip.tool", 3}, kFlipThrough{"flip.through", 0.5},
    kFlipDivisions{"flip.div", 6}, kFlipClearance{"flip.clear", 0.15};

// The fallback is used only when the settings give no number for the key. A stored 0 is a value
// and stays 0.
double storedNumber(const Settings& settings, const NestKey& key) {
    return settings.number(key.key).value_or(key.fallback);
}

}  // namespace

// ---- Stored values.

std::optional<std::vector<std::string>> LayoutCommands::storedTexts(std::string_view key) const {
    // Reads a list written by storeTexts. No result means that the callers' form helpers fall back
    // to other initial values; an empty stored array is still returned, as an empty list.
    const std::optional<nlohmann::json> value = session_.settings().value(key);
    if (!value || !value->is_array()) return std::nullopt;
    std::vector<std::string> texts;
    for (const nlohmann::json& item : *value) {
        // One entry that is not text discards the whole list. The entries are matched to dialog
        // fields by position, so skipping just the bad one would shift all later values into the
        // wrong fields.
        if (!item.is_string()) return std::nullopt;
        texts.push_back(item.get<std::string>());
    }
    return texts;
}

// The texts are kept as they were typed, not as parsed numbers, so a dialog can show them again
// unchanged.
void LayoutCommands::storeTexts(std::string_view key, const std::vector<std::string>& texts) {
    session_.settings().setValue(key, nlohmann::json(texts));
}

// The default from the settings is handed to stockSetup along with the project, so the result
// depends on both. The slot dialogs and the flip frame take their thickness from here.
double LayoutCommands::stockThickness(const Project& project) const {
    return stockSetup(project, defaultStockThickness(session_.settings())).thickness;
}

// ---- Part generators.

EditOutcome LayoutCommands::fingerBox(const GeneratorRecord* record) { return runGenerator(*generatorForm("box.finger"), record); }
// The pointer from generatorForm is dereferenced without a test, so the kind written here must
// stay one that generatorForm knows. openEditor, which gets its kind from a record, tests the
// pointer instead. The same holds for the other fixed kinds in this group.
EditOutcome LayoutCommands::gear(const GeneratorRecord* record) { return runGenerator(*generatorForm("gear.spur"), record); }
EditOutcome LayoutCommands::keyboardPlate(const GeneratorRecord* record) {
    return runGenerator(*generatorForm("plate.keyboard"), record);
}
EditOutcome LayoutCommands::holeGrid(const GeneratorRecord* record) { return runGenerator(*generatorForm("holes.grid"), record); }
EditOutcome LayoutCommands::honeycomb(const GeneratorRecord* record) {
    return runGenerator(*generatorForm("holes.honeycomb"), record);
}

// The work runs in a strict order: initial values, dialog, build, storing of the answers, edit.
// The build is done outside the edit, so refused answers never reach the document.
EditOutcome LayoutCommands::runGenerator(const GeneratorForm& form, const GeneratorRecord* record) {
    if (!session_.project()) return {};
    // Each kind remembers its own answers, for example under "gen.gear.spur".
    const std::string key = "gen." + form.kind;
    const std::vector<std::string> initial = generatorInitialValues(form, record, storedTexts(key));
    // The form passed in is shared and constant, so the initial values go into a copy. The build
    // and the edit below still use the untouched form together with the answers.
    GeneratorForm shown = form;
    // The initial values are read by field index, so generatorInitialValues has to return at least
    // one text for each field.
    for (size_t i = 0; i < shown.fields.size(); ++i) shown.fields[i].second = initial[i];
    // No answers means the dialog was cancelled, and the command ends without storing anything.
    const auto answers = session_.prompt(form.title, form.info, shown.fields);
    if (!answers) return {};
    GeneratorOutput output;
    try {
        output = buildGenerator(form, *answers, tools_(), DisplayUnit::current());
    } catch (const std::exception& error) {
        session_.showError(error);
        return {};
    }
    // Stored once the build has accepted the answers but before the edit, so they are remembered
    // even if the edit then fails.
    storeTexts(key, *answers);
    // A null record becomes an empty optional, which makes the run a new part; otherwise the run
    // gets its own copy of the record to rebuild.
    const std::optional<GeneratorRecord> rebuilt = record ? std::optional<GeneratorRecord>(*record) : std::nullopt;
    std::vector<std::string> ids;
    // The lambda fills ids while the edit runs, so they are tested only after mutate has returned.
    // A failed edit or a run that made no shapes ends without a status message and without
    // changing the selection.
    if (!session_.mutate(form.title, [&](Project& project) { ids = applyGeneratorRun(project, form, *answers, output, rebuilt); }) ||
        ids.empty())
        return {};
    session_.setStatus(output.summary);
    return selectingAndFitting(ids);
}

// Finds the record behind the selection and opens its dialog. The selection may hold many objects,
// but they have to lead to exactly one record.
EditOutcome LayoutCommands::editSelectedGenerator(const LayoutContext& context) {
    const Project* project = session_.project();
    if (!project) return {};
    // The records are read once; each selected object takes the first record that lists it.
    const std::vector<GeneratorRecord> records = generatorRecords(*project);
    // A set, so twenty selected shapes of one generated part still count as one number.
    std::set<std::int64_t> numbers;
    for (const std::string& id : targetsOf(project, context)) {
        const auto record = std::find_if(records.begin(), records.end(), [&](const GeneratorRecord& r) {
            return std::find(r.ids.begin(), r.ids.end(), id) != r.ids.end();
        });
        // Objects that belong to no generator are passed over, so a generated part selected
        // together with ordinary drawing objects can still be edited.
        if (record == records.end()) continue;
        // A record with a text in unread stops the command and shows that text, even if the other
        // selected objects belong to readable records.
        if (!record->unread.empty()) {
            session_.showError(record->unread);
            return {};
        }
        numbers.insert(record->id);
    }
    if (numbers.empty()) {
        session_.showError("Zaznacz część zrobioną generatorem (np. choinkę albo grzebień testowy).");
        return {};
    }
    // For example objects from records 3 and 5 leave two numbers here, and neither dialog is
    // opened.
    if (numbers.size() > 1) {
        session_.showError("Zaznaczone obiekty pochodzą z różnych generatorów. Zaznacz części jednego generatora.");
        return {};
    }
    // The record is handed on by reference, and its address goes on to the dialogs. The local
    // records list must therefore live until openEditor returns.
    for (const GeneratorRecord& record : records)
        if (record.id == *numbers.begin()) return openEditor(record, context);
    return {};
}

// Chooses the dialog in two steps: the registry entry of the kind may name one of the three slot
// dialogs, and every other registered kind needs a form from generatorForm. A kind that fails
// either way gets the same message.
EditOutcome LayoutCommands::openEditor(const GeneratorRecord& record, const LayoutContext& context) {
    const auto& editors = GeneratorRegistry::editors();
    const auto found = editors.find(record.kind);
    if (found == editors.end()) {
        session_.showError("Ten rodzaj generatora nie ma jeszcze edycji parametrów.");
        return {};
    }
    const std::string_view dialog = found->second.dialog;
    // Only this dialog needs the context, and only for a new part; with a record it takes the
    // contour from the record's parameters.
    if (dialog == "slotFromSelection") return slotFromSelection(&record, context);
    if (dialog == "slotTree") return slotTree(&record);
    if (dialog == "slotComb") return slotComb(&record);
    if (const GeneratorForm* form = generatorForm(record.kind)) return runGenerator(*form, &record);
    session_.showError("Ten rodzaj generatora nie ma jeszcze edycji parametrów.");
    return {};
}

// ---- Slot-together parts.

EditOutcome LayoutCommands::generateSlotTogether(const LayoutContext& context) {
    if (!session_.project()) return {};
    AlertRequest request;
    request.style = AlertStyle::informational;
    request.message = "Składanka na wpusty";
    request.informative = "Dwie części z wpustami na krzyż: wsuwasz jedną w drugą i stoją. Najpierw wytnij grzebień "
                          "testowy i sprawdź, który luz pasuje do Twojej sklejki.";
    request.buttons = {"Z zaznaczonego konturu", "Choinka", "Grzebień testowy", "Anuluj"};
    // The result is the index of the pressed button, so the cases must follow the order of the
    // buttons above. The fourth button, cancel, has index 3 and falls to the default.
    switch (session_.services().alerts.run(request)) {
    case 0: return slotFromSelection(nullptr, context);
    case 1: return slotTree(nullptr);
    case 2: return slotComb(nullptr);
    default: return {};
    }
}

// Makes two crossing pieces from one closed contour. The contour comes from the record when a part
// is edited, and from the selection when a new one is made; after that both ways share the same
// steps.
EditOutcome LayoutCommands::slotFromSelection(const GeneratorRecord* record, const LayoutContext& context) {
    const Project* project = session_.project();
    if (!project) return {};
    SlotTogether::Ring ring;
    // With a record the current selection is ignored, so the part can be rebuilt even after the
    // source contour has been changed or deleted.
    if (record) {
        const auto stored = record->params.find("ring");
        std::optional<SlotTogether::Ring> decoded;
        try {
            // A record without a "ring" parameter and a text that decodes to nothing both leave
            // decoded empty and share the message below. A CAMError from decoding shows its own
            // message.
            decoded = stored != record->params.end() ? decodeRing(stored->second) : std::nullopt;
        } catch (const CAMError& error) {
            session_.showError(error);
            return {};
        }
        if (!decoded) {
            session_.showError("Brak zapisanego konturu tej składanki.");
            return {};
        }
        ring = *decoded;
    } else {
        const std::set<std::string> targets = targetsOf(project, context);
        // Anything but exactly one target gives a null shape, which then fails the test for a
        // closed contour and ends in the message below.
        const Shape* shape = targets.size() == 1 ? project->shape(*targets.begin()) : nullptr;
        if (shape && shape->closed()) {
            try {
                ring = Geometry::source(*shape);
            } catch (const std::exception&) {
                // A contour whose geometry cannot be made is treated like a wrong selection: the
                // ring stays empty and the user is asked to select a closed contour.
                ring.clear();
            }
        }
        if (ring.empty()) {
            session_.showError("Zaznacz jeden zamknięty kontur (np. gwiazdę, renifera, choinkę). Z niego powstaną dwie "
                               "części z wpustami.");
            return {};
        }
    }
    const GeneratorForm form =
        slotPairForm(ring, slotDefaults(record, storedTexts("slot.common"), stockThickness(*project)), record);
    // The answers are read by position from here on: 0 thickness, 1 clearance, 2 tool, 3 axis.
    const auto answers = session_.prompt(form.title, form.info, form.fields);
    if (!answers) return {};
    SlotSettings s;
    SlotTogether::CrossPair pair;
    try {
        s = readSlotCommon(*answers);
        // Stored as soon as the three common values have been read, so they are remembered even
        // when the pair cannot be made from this contour. The tree and comb dialogs start from the
        // same "slot.common" list.
        storeTexts("slot.common", {(*answers)[0], (*answers)[1], (*answers)[2]});
        pair = SlotTogether::crossPair(ring, finiteNumber((*answers)[3]), s);
    } catch (const std::exception& error) {
        session_.showError(error);
        return {};
    }
    // The record keeps the answers as typed, and the whole contour as text. That is what lets the
    // part be reopened later without its source shape.
    const std::map<std::string, std::string> params = {{"thickness", (*answers)[0]}, {"clearance", (*answers)[1]},
                                                        {"tool", (*answers)[2]},      {"axis", (*answers)[3]},
                                                        {"ring", encodeRing(ring)}};
    const std::optional<GeneratorRecord> rebuilt = record ? std::optional<GeneratorRecord>(*record) : std::nullopt;
    // The position is worked out on the project before the edit begins, then carried into it.
    const V at = placeRight(*project);
    std::vector<std::string> ids;
    // The number after the position is three times the tool but at least 10: a tool of 3 gives 10,
    // a tool of 6 gives 18.
    if (!session_.mutate("Składanka na wpusty", [&](Project& edited) {
            ids = placeSlotPieces(edited, "slot.cross", "Składanka na wpusty", rebuilt, params, s, {pair.a, pair.b}, at,
                                  std::max(3 * s.tool, 10.0), "Składanka (profil)", tools_());
        }))
        return {};
    // The reported slot width is thickness plus clearance, so 4 and 0.15 are shown as 4.15 mm.
    session_.setStatus("Gotowe: części A i B, wpusty " + drawingNumber(s.thickness + s.clearance) +
                       " mm, profil zewnętrzny na wylot z mostkami i dogbone.");
    return selectingAndFitting(ids);
}

// Works like the contour dialog, except that the outline is computed from the tree's sizes, so the
// record needs no stored ring.
EditOutcome LayoutCommands::slotTree(const GeneratorRecord* record) {
    const Project* project = session_.project();
    // The dialog can be shown without an open project, and then starts from a thickness of 4.
    const double thickness = project ? stockThickness(*project) : 4;
    const GeneratorForm form = slotTreeForm(slotDefaults(record, storedTexts("slot.common"), thickness),
                                            slotTreeValues(record, storedTexts("slot.tree")));
    const auto answers = session_.prompt(form.title, form.info, form.fields);
    // The project is asked for again after the dialog, because the first pointer may have been
    // null. Without a project the command ends before anything is stored or built.
    if (!answers || !session_.project()) return {};
    SlotSettings s;
    SlotTogether::CrossPair pair;
    try {
        s = readSlotCommon(*answers);
        storeTexts("slot.common", {(*answers)[0], (*answers)[1], (*answers)[2]});
        const TreeSize tree = readTreeSize(*answers);
        // Answers 3 to 7 are the tree's own five values; the end iterator at 8 is exclusive. The
        // form must therefore give at least eight answers, and the loop over treeKeys below has to
        // name the same five in the same order.
        storeTexts("slot.tree", std::vector<std::string>(answers->begin() + 3, answers->begin() + 8));
        const SlotTogether::Ring outline =
            SlotTogether::treeOutline(tree.height, tree.width, tree.tiers, tree.trunkWidth, tree.trunkHeight);
        // No axis is passed, as the tree dialog has no field for one; the choice is left to
        // crossPair.
        pair = SlotTogether::crossPair(outline, std::nullopt, s);
    } catch (const std::exception& error) {
        session_.showError(error);
        return {};
    }
    std::map<std::string, std::string> params = {
        {"thickness", (*answers)[0]}, {"clearance", (*answers)[1]}, {"tool", (*answers)[2]}};
    // The tree values follow the three common ones, so key 0 takes answer 3, key 1 answer 4 and so
    // on.
    for (size_t i = 0; i < treeKeys.size(); ++i) params[std::string(treeKeys[i])] = (*answers)[3 + i];
    const std::optional<GeneratorRecord> rebuilt = record ? std::optional<GeneratorRecord>(*record) : std::nullopt;
    const V at = placeRight(*session_.project());
    std::vector<std::string> ids;
    if (!session_.mutate("Choinka składana", [&](Project& edited) {
            ids = placeSlotPieces(edited, "slot.tree", "Choinka składana", rebuilt, params, s, {pair.a, pair.b}, at,
                                  std::max(3 * s.tool, 10.0), "Choinka (profil)", tools_());
        }))
        return {};
    session_.setStatus("Choinka gotowa: dwie części, wpusty " + drawingNumber(s.thickness + s.clearance) + " mm.");
    return selectingAndFitting(ids);
}

// Makes a single test piece with a series of clearances, so its dialog asks for a first clearance,
// a step and a count where the other slot dialogs ask for one clearance.
EditOutcome LayoutCommands::slotComb(const GeneratorRecord* record) {
    const Project* project = session_.project();
    const double thickness = project ? stockThickness(*project) : 4;
    // Kept in a variable because its clearance is needed again for the record. The comb reads the
    // common values but does not store its answers there, so a test run leaves the values of the
    // other slot dialogs alone.
    const std::array<std::string, 3> common = slotDefaults(record, storedTexts("slot.common"), thickness);
    const GeneratorForm form = slotCombForm(common, record);
    const auto answers = session_.prompt(form.title, form.info, form.fields);
    if (!answers || !session_.project()) return {};
    SlotSettings s;
    std::vector<double> clearances;
    SlotTogether::Ring ring;
    try {
        // The answers are ordered 0 thickness, 1 first clearance, 2 tool, 3 step, 4 count.
        // Position 1 differs in meaning from the other slot dialogs, which is why readSlotCommon
        // is not used here.
        clearances = readCombClearances(*answers);
        s.thickness = finiteNumber((*answers)[0]);
        s.tool = finiteNumber((*answers)[2]);
        // The settings hold one clearance, and the last of the series stands for it. back() needs
        // a list with at least one value.
        s.clearance = clearances.back();
        // These settings have no field in the dialog and are set here, since they do not come
        // through readSlotCommon.
        s.flare = 0.5;
        s.extraDepth = 0.5;
        s.through = 0.3;
        ring = SlotTogether::comb(s, clearances, 15, std::nullopt);
    } catch (const std::exception& error) {
        session_.showError(error);
        return {};
    }
    // "clearance" takes the common value that was passed to the form, not an answer, because the
    // comb's own first clearance goes under "from".
    const std::map<std::string, std::string> params = {{"thickness", (*answers)[0]}, {"clearance", common[1]},
                                                        {"tool", (*answers)[2]},      {"from", (*answers)[1]},
                                                        {"step", (*answers)[3]},      {"count", (*answers)[4]}};
    const std::optional<GeneratorRecord> rebuilt = record ? std::optional<GeneratorRecord>(*record) : std::nullopt;
    const V at = placeRight(*session_.project());
    std::vector<std::string> ids;
    // One piece is placed instead of a pair, so the list holds a single ring.
    if (!session_.mutate("Grzebień testowy", [&](Project& edited) {
            ids = placeSlotPieces(edited, "slot.comb", "Grzebień testowy", rebuilt, params, s, {{ring}}, at, 10,
                                  "Grzebień testowy (profil)", tools_());
        }))
        return {};
    std::string list;
    // The separator is left out before the first value, so 0.1, 0.15 and 0.2 become "0.1 · 0.15 ·
    // 0.2".
    for (double clearance : clearances) list += (list.empty() ? "" : " · ") + drawingNumber(clearance);
    session_.setStatus("Grzebień: luzy od lewej " + list + " mm. Wpisz wybrany luz przy składance.");
    return selectingAndFitting(ids);
}

// ---- Replication.

EditOutcome LayoutCommands::replicateSelection(const LayoutContext& context) {
    const Project* project = session_.project();
    if (!project) return {};
    // The objects to copy come from the first source that gives any: the canvas selection, then
    // all operations of the selected part, then the selected operation. A set, because several
    // operations may refer to the same object, which must be copied only once.
    std::set<std::string> ids = context.edit.canvasSelection;
    if (ids.empty() && context.selectedPart)
        for (const Operation& operation : project->operations())
            if (operation.part() == context.selectedPart)
                for (const std::string& ref : operation.refs()) ids.insert(ref);
    if (ids.empty())
        if (const std::optional<Operation> operation = operationOn(*project, context.edit.selectedOperation))
            for (const std::string& ref : operation->refs()) ids.insert(ref);
    if (ids.empty()) {
        session_.showError("Zaznacz element (jego obiekty) albo część / operację w drzewie.");
        return {};
    }
    // The box of all the objects together is one piece; its size appears in the dialog and feeds
    // the sheet layout. If it cannot be found, the command ends before the dialog.
    Bounds box;
    try {
        box = bounds(*project, ids);
    } catch (const CAMError&) {
        return {};
    }
    Settings& settings = session_.settings();
    std::vector<std::pair<std::string, std::string>> fields;
    const char* labels[] = {"Ilość sztuk (z oryginałem)", "Arkusz szerokość [mm]", "Arkusz wysokość [mm]",
                            "Margines od krawędzi [mm]", "Odstęp między sztukami [mm]"};
    // Every decimal of the remembered values: the form hands a field left as shown back as this text, and
    // a rounded one would change a value typed in inches (1/16 in = 1.5875 mm) that nobody touched.
    for (size_t i = 0; i < 5; ++i)
        fields.emplace_back(labels[i], drawingNumber(storedNumber(settings, kNestNumbers[i]), allDecimals));
    // The two yes/no fields have opposite defaults. Rotation is off unless it was stored as on.
    fields.emplace_back("Obracaj (90°/180°), jeśli zmieści się więcej (tak/nie)",
                        settings.boolean("nest.rotate").value_or(false) ? "tak" : "nie");
    // Shape fitting is on unless it was stored as off, so a missing setting shows "tak".
    fields.emplace_back("Układaj według kształtu, wpasowując sztuki (tak/nie)",
                        settings.boolean("nest.shape") == std::optional<bool>(false) ? "nie" : "tak");
    const auto answers = session_.prompt(
        "Powiel element z obróbką",
        Loc::counted("Element %@ × %@ mm, {%@ obiekt|%@ obiekty|%@ obiektów|%@ obiektu}. Kopie trafiają do tych samych operacji (razem z mostkami). Arkusz 0 × 0 = bez arkusza: kopie w siatce obok oryginału. Ilość 0 = ile się zmieści na arkuszu.",
                     {drawingNumber(box.width()), drawingNumber(box.height()), std::to_string(ids.size())}),
        fields);
    if (!answers) return {};
    double numbers[5];
    try {
        for (size_t i = 0; i < 5; ++i) numbers[i] = finiteNumber((*answers)[i]);
    } catch (const std::exception& error) {
        session_.showError(error);
        return {};
    }
    // An answer that yesNoAnswer gives no value for counts as no, also for shape fitting, whose
    // default is yes.
    const auto saysYes = [](const std::string& text) { return yesNoAnswer(text).value_or(false); };
    const bool rotate = saysYes((*answers)[5]), byShape = saysYes((*answers)[6]);
    const double countValue = numbers[0];
    if (!isWhole(countValue) || countValue < 0) {
        session_.showError(std::string(kCountMessage));
        return {};
    }
    // The values are collected first and saved in one call, after the number checks but before the
    // edit. They are remembered even if the replication is then refused.
    nlohmann::json changed = {{"nest.rotate", rotate}, {"nest.shape", byShape}};
    for (size_t i = 0; i < 5; ++i) changed[std::string(kNestNumbers[i].key)] = numbers[i];
    settings.setValues(changed);
    // A whole count beyond what replication makes is handed on as one more than the most, and refused there.
    const std::int64_t count = countValue > double(maxPieces) ? maxPieces + 1 : static_cast<std::int64_t>(countValue);
    const double sheetW = numbers[1], sheetH = numbers[2], margin = numbers[3], gap = numbers[4];
    std::optional<Sheet> sheet;
    // Both sizes must be above 0. With 600 × 0 there is no sheet, and the copies go in a grid
    // beside the original.
    if (sheetW > 0 && sheetH > 0) {
        sheet = Sheet{sheetW, sheetH};
        // This layout serves only the status text; replicate gets the sheet and the same margin,
        // gap and rotation and places the copies itself.
        const SheetLayout grid = sheetLayout(box.width(), box.height(), sheetW, sheetH, margin, gap, rotate);
        session_.setStatus("Arkusz: mieści się " + std::to_string(grid.capacity()) + " szt. (" +
                           std::to_string(grid.cols) + " × " + std::to_string(grid.rows) +
                           (grid.rotated ? ", obrócone" : "") + ")");
    }
    std::vector<std::string> made;
    const bool kept = session_.mutate("Powiel z obróbką", [&](Project& edited) {
        made = replicate(edited, ids, count, sheet, margin, gap, rotate, byShape);
    });
    // The originals come first and the copies after them, so the whole set ends up selected.
    std::vector<std::string> selected(ids.begin(), ids.end());
    selected.insert(selected.end(), made.begin(), made.end());
    // The piece count is worked back from the number of new objects: 2 originals and 4 new objects
    // give 4 / 2 + 1 = 3 pieces. The division relies on ids not being empty, which was checked
    // above. The old status, such as the sheet capacity, is read before the new text replaces it
    // and is added at the end.
    if (kept)
        session_.setStatus("Powielono: " + std::to_string(made.size() / ids.size() + 1) +
                           " szt. razem z oryginałem; kopie dodane do operacji. " + session_.status());
    return selectingAndFitting(selected);
}

// ---- Holding tabs.

std::vector<Operation> LayoutCommands::selectedProfiles(const LayoutContext& context) const {
    const Project* project = session_.project();
    if (!project) return {};
    // The list is a copy, so the single selected operation can be added after the rows without
    // changing the context.
    std::vector<const xmlNode*> elements = context.operationRows;
    if (context.edit.selectedOperation) elements.push_back(context.edit.selectedOperation);
    std::vector<Operation> profiles;
    std::set<const xmlNode*> seen;
    for (const xmlNode* element : elements) {
        const std::optional<Operation> operation = operationOn(*project, element);
        // An element is marked as seen only once it has proved to be a profile of the open
        // project. The usual case this handles is the selected operation that is also among the
        // selected rows.
        if (operation && operation->kind() == "profile" && seen.insert(element).second) profiles.push_back(*operation);
    }
    return profiles;
}

EditOutcome LayoutCommands::toggleTabs(const LayoutContext& context) {
    const std::vector<Operation> profiles = selectedProfiles(context);
    if (!session_.project() || profiles.empty()) {
        session_.showError("Zaznacz w drzewie operację profilu.");
        return {};
    }
    // One profile without tabs is enough to make this false, so with two of three switched on the
    // command switches all three on. The list is not empty here, so true really means that all
    // have tabs.
    bool allOn = true;
    for (const Operation& operation : profiles) allOn = allOn && tabsOn(operation);
    // Taken once, so every profile in this run is handled with the same tools.
    const ToolSnapshot tools = tools_();
    EditOutcome outcome;
    outcome.redraw = true;
    // Switching off needs no trial on a copy and is done at once as an ordinary edit.
    if (allOn) {
        if (session_.mutate("Wyłącz mostki", [&](Project& project) {
                for (const Operation& operation : profiles) setTabs(project, false, operation, tools);
            })) {
            session_.setStatus("Mostki wyłączone (ustawienia zapamiętane).");
            return outcome;
        }
        return {};
    }
    // Tabs switched on must leave each profile's tool rings something to cut: that check lays the rings out,
    // so it is tried on a copy of the document first, the profiles found there by their places.
    std::vector<size_t> places;
    // Operations hold nodes of the open document, which do not exist in the copy. A position in
    // the operation list means the same profile in both, as long as the two have the same
    // operations.
    for (const Operation& operation : profiles)
        if (const std::optional<size_t> place = operationPlace(*session_.project(), operation.node()))
            places.push_back(*place);
    // The captures are copies because the edit is made for the trial as well as the real document
    // and can run after this method has returned.
    const auto switchOn = [places, tools](Project& project, TrialCheck trial) {
        for (size_t place : places) setTabs(project, true, project.operations().at(place), tools, trial);
    };
    // The status is written only from the callback and only when commit succeeds, so a refused
    // check reports no switched tabs. The callback keeps a pointer to this object, which must
    // therefore outlive the check.
    checks.tryEdit("Włącz mostki", std::string(HoldingTabsForm::checkingTabs), switchOn,
                   [this, count = places.size()](const EditCheck::Commit& commit) {
                       if (!commit()) return;
                       session_.setStatus(Loc::counted(
                           "Mostki włączone ({%@ profil|%@ profile|%@ profili|%@ profilu}). Rozmiar: Obróbka → Mostki mocujące…",
                           {std::to_string(count)}));
                   });
    // Returned without a result from the check, so a redraw is requested whatever its outcome.
    return outcome;
}

// ---- Flip frame.

FlipFrameSettings LayoutCommands::savedFlipSettings(const Project& project) const {
    // Used by mirrorToOtherSideUI, which can make a frame without asking for its settings.
    const Settings& settings = session_.settings();
    FlipFrameSettings frame;
    frame.margin = storedNumber(settings, kFlipMargin);
    frame.tool = storedNumber(settings, kFlipTool);
    // A stock of 18 with the default allowance of 0.5 gives a depth of 18.5, so the cut passes
    // through the underside.
    frame.depth = stockThickness(project) + storedNumber(settings, kFlipThrough);
    frame.divisions = frameDivisions(storedNumber(settings, kFlipDivisions));
    frame.clearance = storedNumber(settings, kFlipClearance);
    return frame;
}

// Draws a frame around the selected part, or around the whole drawing when nothing is selected.
// The answers are checked in full before the settings or the project are touched.
EditOutcome LayoutCommands::makeFlipFrameUI(const LayoutContext& context) {
    const Project* project = session_.project();
    if (!project) return {};
    std::set<std::string> part = targetsOf(project, context);
    // Shapes on the frame's own layer are left out, so an earlier frame does not count as part of
    // the drawing and make the new one larger. Shapes without a layer are included.
    if (part.empty())
        for (const Shape& shape : project->shapes())
            if (!shape.layer() || attr(shape.layer(), "name") != flipFrameLayer) part.insert(shape.id());
    Bounds box;
    try {
        // An empty set is sent to the same handler as failed bounds, so both show the one message
        // that asks for a part.
        if (part.empty()) throw CAMError(std::string(noBoundsMessage));
        box = bounds(*project, part);
    } catch (const CAMError&) {
        session_.showError("Narysuj albo zaznacz detal, wokół którego ma powstać ramka.");
        return {};
    }
    const Settings& settings = session_.settings();
    const auto answers = session_.prompt(
        "Ramka do obróbki dwustronnej",
        "Detal " + drawingNumber(box.width()) + " × " + drawingNumber(box.height()) +
            " mm. Każdy bok ramki dzielony na równe odcinki, co drugi wystaje na średnicę frezu — po odwróceniu detalu "
            "(lewo ↔ prawo) jego wypusty wchodzą w luki ramki i blokują go. Frez idzie po zewnętrznej stronie linii, "
            "jak obrys zewnętrzny.\nRamka jest cięta na wylot (grubość materiału + przebicie), żeby detal dało się "
            "wyjąć, odwrócić i włożyć z powrotem.",
        {{"Margines od detalu [mm]", drawingNumber(storedNumber(settings, kFlipMargin), allDecimals)},
         {"Średnica frezu [mm]", drawingNumber(storedNumber(settings, kFlipTool), allDecimals)},
         {"Grubość materiału [mm]", drawingNumber(stockThickness(*project), allDecimals)},
         {"Przebicie pod spodem [mm]", drawingNumber(storedNumber(settings, kFlipThrough), allDecimals)},
         {"Podział boku (parzysta liczba odcinków)", drawingNumber(storedNumber(settings, kFlipDivisions))},
         {"Luz zazębienia [mm]", drawingNumber(storedNumber(settings, kFlipClearance), allDecimals)}});
    if (!answers) return {};
    // The indexes follow the dialog fields: 0 margin, 1 tool, 2 thickness, 3 cut-through, 4
    // divisions, 5 clearance.
    double v[6];
    try {
        for (size_t i = 0; i < 6; ++i) v[i] = finiteNumber((*answers)[i]);
        const double tool = v[1], thickness = v[2], through = v[3], divisions = v[4], clearance = v[5];
        // The conditions are written as negated comparisons, so a NaN would be refused too.
        if (!(divisions >= 0) || !isWhole(divisions)) throw CAMError(std::string(flipDivisionsMessage));
        // With a tool of 3, a clearance of 0.15 or 2.9 passes, while 3 and -0.1 are refused.
        if (!(clearance >= 0) || !(clearance < tool))
            throw CAMError("Luz zazębienia: od 0 do mniej niż średnica frezu.");
        if (!(thickness > 0) || !(through >= 0)) throw CAMError(std::string(flipFrameRefusedMessage));
    } catch (const std::exception& error) {
        session_.showError(error);
        return {};
    }
    Settings& store = session_.settings();
    // The thickness, v[2], is not among the stored values. It belongs to the project and is
    // written there by the edit below.
    store.setValues({{std::string(kFlipMargin.key), v[0]},
                     {std::string(kFlipTool.key), v[1]},
                     {std::string(kFlipThrough.key), v[3]},
                     {std::string(kFlipDivisions.key), v[4]},
                     {std::string(kFlipClearance.key), v[5]}});
    FlipFrameSettings frameSettings;
    frameSettings.margin = v[0];
    frameSettings.tool = v[1];
    frameSettings.depth = v[2] + v[3];
    // The value is known to be whole here, so the conversion loses nothing; a huge one arrives as
    // 102 and is left for the frame to refuse.
    frameSettings.divisions = frameDivisions(v[4]);
    frameSettings.clearance = v[5];
    std::string frame;
    // The stock thickness and the frame change in one edit, so a single undo takes back both. The
    // stock margin is read from the project and written back, which leaves it as it was.
    if (!session_.mutate("Ramka dwustronna", [&](Project& edited) {
            setStock(edited, v[2], stockMargin(edited));
            frame = makeFlipFrame(edited, part, frameSettings, tools_()).first;
        }))
        return {};
    session_.setStatus("Ramka gotowa (warstwa „Ramka dwustronna”, profil zewnętrzny po linii). Stronę B narysuj i "
                       "użyj Obróbka → Odbij na drugą stronę.");
    return selectingAndFitting({frame});
}

// Mirrors the objects of side B about the axis of the flip frame. If the project has no frame yet,
// one is made first from the stored settings.
EditOutcome LayoutCommands::mirrorToOtherSideUI(const LayoutContext& context) {
    const Project* project = session_.project();
    if (!project) return {};
    const std::set<std::string> selected = targetsOf(project, context);
    if (selected.empty()) {
        session_.showError("Zaznacz obiekty strony B.");
        return {};
    }
    // Has to be read before the edit, which may add a frame; afterwards the message could no
    // longer tell whether the frame is new.
    const bool hadFrame = flipFrame(*project).has_value();
    // A new frame goes around every shape of the drawing, not just the selected ones. The list is
    // taken before the edit, so it cannot contain the frame itself.
    const std::vector<std::string> all = project->shapeIDs();
    const FlipFrameSettings saved = savedFlipSettings(*project);
    // The frame must exist before the mirroring, which needs its axis. Both happen in one edit, so
    // one undo removes the new frame and restores the objects together.
    const bool kept = session_.mutate("Odbij na drugą stronę", [&](Project& edited) {
        if (!hadFrame) makeFlipFrame(edited, std::set<std::string>(all.begin(), all.end()), saved, tools_());
        mirrorToOtherSide(edited, selected);
    });
    // The first placeholder is empty when the frame was already there; otherwise the text opens
    // with the note that one was made.
    if (kept)
        session_.setStatus(Loc::counted("%@Odbito {%@ obiekt względem osi ramki — pasuje|%@ obiekty względem osi ramki — pasują|%@ obiektów względem osi ramki — pasują|%@ obiektu względem osi ramki — pasuje} po odwróceniu deski lewo ↔ prawo.",
                                        {hadFrame ? "" : "Utworzono ramkę dwustronną wokół rysunku. ", std::to_string(selected.size())}));
    return selectingAndFitting(std::vector<std::string>(selected.begin(), selected.end()));
}

}  // namespace qv
