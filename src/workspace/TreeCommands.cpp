// Deleting the selection, the CAM run of the tree selection, the row context menu and the help alert.
#include "workspace/TreeCommands.h"

#include <algorithm>
#include <set>

#include "app/DocumentSession.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "generators/TabSwitch.h"
#include "platform/Alerts.h"
#include "platform/Loc.h"
#include "platform/PlatformServices.h"

namespace qv {

// Turns the tree's selection into work: removing it from the document, choosing the operations of
// a CAM run, and listing the commands a row's menu offers. deleteSelection sorts the selected rows
// into operation elements and object ids, asks first when surviving operations still use those
// objects, and then makes both removals inside one session.mutate call. treeSelectionOperations
// and treeMenuEntries branch on the same row kinds, so the menu carries only command names and the
// run reads the row again. Questions and help go through the platform's alert service, while an
// empty run is reported with session.showError.
bool deleteSelection(ProjectTree& tree) {
    DocumentSession& session = tree.session();
    Project* project = session.project();
    const std::vector<const TreeItem*> rows = tree.selectedInRowOrder();
    std::vector<xmlNode*> operations;
    std::set<std::string> ids;
    // Only operation and object rows add anything here. With just a part, a layer or a root
    // selected both lists stay empty, and the function returns false before any question or edit.
    for (const TreeItem* row : rows) {
        if (row->operation) operations.push_back(row->operation->node());
        else if (row->shape) ids.insert(row->shape->id());
    }
    // Only with no row selected at all does the canvas selection count; a selected layer does not
    // fall back to it.
    if (rows.empty()) ids.insert(tree.canvasSelection().begin(), tree.canvasSelection().end());
    if (!project || (operations.empty() && ids.empty())) return false;

    // The operations being deleted are passed as exceptions, so the question names only those that
    // would outlive the objects. Deleting an object together with its single user therefore asks
    // nothing.
    const std::vector<const xmlNode*> except(operations.begin(), operations.end());
    const std::vector<Operation> users = project->operationsUsing(ids, except);
    if (!users.empty()) {
        std::string names;
        for (const Operation& user : users) names += (names.empty() ? "" : ", ") + Loc::quoted(user.name());
        const AlertRequest question{
            AlertStyle::warning, "Obiekt jest używany w obróbce",
            "Używają go: " + names +
                ".\n\nMożesz usunąć obiekt i odłączyć go od tych operacji (operacje zostaną; jeśli któraś zostanie "
                "bez geometrii, uzupełnij ją albo usuń). Cofnij (Ctrl+Z) przywraca wszystko.",
            {"Usuń i odłącz", "Anuluj"}};
        // The result is compared with 0, the place of "Usuń i odłącz" in the button list. Any
        // other answer leaves before the edit, so the document and the canvas selection stay as
        // they were.
        if (session.services().alerts.run(question) != 0) return false;
    }
    // Both removals share one mutate call, so a mixed selection of operations and objects becomes
    // a single edit under one name.
    const bool kept = session.mutate("Usuń zaznaczenie", [&](Project& edited) {
        // An element without a parent is already out of the document and is skipped.
        for (xmlNode* operation : operations)
            if (operation->parent) edited.detach(operation);
        // The project reloads between the two steps, so that removeShapesDetaching does not work
        // on lists that still hold the operations just detached.
        edited.reload();
        if (!ids.empty()) edited.removeShapesDetaching(ids);
    });
    // This runs whether or not the edit was kept, and the hook is called even if the set was
    // already empty. Only the return value tells the two outcomes apart.
    tree.canvasSelection().clear();
    if (tree.hooks.canvasChanged) tree.hooks.canvasChanged();
    return kept;
}

// The row kind decides in order: an operation row, then a part row, then everything else,
// including no row at all. The operations are copied into the result, and a returned run holds at
// least one of them.
std::optional<TreeRun> treeSelectionOperations(DocumentSession& session, const TreeItem* selectedItem) {
    const Project* project = session.project();
    if (!project) return std::nullopt;
    // The enabled flag is not tested on this path, so an operation switched off in the project can
    // still be run by selecting its own row.
    if (selectedItem && selectedItem->operation)
        return TreeRun{{*selectedItem->operation}, selectedItem->operation->name()};
    TreeRun run;
    if (selectedItem && selectedItem->part) {
        // Operations belong to the part when their part element is the same node, not when the
        // names match, so two parts with equal names stay separate.
        for (const Operation& operation : project->operations())
            if (operation.part() == selectedItem->part && operation.enabled()) run.ops.push_back(operation);
        if (run.ops.empty()) {
            // The two messages are separate whole sentences because a part may lack the Name
            // attribute, and the quoted form needs a name.
            const std::optional<std::string> name = attr(selectedItem->part, "Name");
            session.showError(name ? "Część „" + *name + "” nie ma włączonych operacji."
                                   : std::string("Część bez nazwy nie ma włączonych operacji."));
            return std::nullopt;
        }
        run.name = CAMRunName::ofPart(selectedItem->part, run.ops.size());
        return run;
    }
    // Layer, object and root rows and a null row all end up here and take the enabled operations
    // of the whole project.
    for (const Operation& operation : project->operations())
        if (operation.enabled()) run.ops.push_back(operation);
    if (run.ops.empty()) {
        session.showError("Brak włączonych operacji.");
        return std::nullopt;
    }
    run.name = CAMRunName::counted(CAMTexts::wholeProjectName, run.ops.size(), 0);
    return run;
}

// Builds the list by early returns: the machining root stops after the three CAM entries, a part
// after the fourth, and an operation goes on to eight entries, or nine for a profile.
std::vector<TreeMenuEntry> treeMenuEntries(const TreeItem& item) {
    // Whole titles, so that each translates as one text.
    std::vector<TreeMenuEntry> entries;
    // The three commands are the same for each kind of row and only the titles differ, because the
    // command finds its operations from the tree selection.
    if (item.operation)
        entries = {{"Generuj ścieżki tej operacji", "toolpathsForTreeSelection", ""},
                   {"G-kod tej operacji (podgląd i zapis)…", "gcodeForTreeSelection", ""},
                   {"Symulacja 3D materiału tej operacji", "simulateTreeSelection", ""}};
    else if (item.part)
        entries = {{"Generuj ścieżki tej części", "toolpathsForTreeSelection", ""},
                   {"G-kod tej części (podgląd i zapis)…", "gcodeForTreeSelection", ""},
                   {"Symulacja 3D materiału tej części", "simulateTreeSelection", ""}};
    else if (item.machining)
        entries = {{"Generuj ścieżki tej wszystkich operacji", "toolpathsForTreeSelection", ""},
                   {"G-kod tej wszystkich operacji (podgląd i zapis)…", "gcodeForTreeSelection", ""},
                   {"Symulacja 3D materiału tej wszystkich operacji", "simulateTreeSelection", ""}};
    else
        return {};
    if (item.machining) return entries;
    entries.push_back({"Powiel z obróbką / rozmieść na arkuszu…", "replicateSelection", ""});
    if (item.part) return entries;
    entries.push_back({"", "", ""});
    entries.push_back({"Włącz / wyłącz operację", "toggleOperation", ""});
    entries.push_back({"Kopiuj operację", "duplicateSelectedOperation", ""});
    // Dereferencing item.operation is valid here only because machining and part rows have
    // returned above and other rows left in the else branch. Keep those returns ahead of this
    // line. The title names the effect of the click, so a profile whose tabs are on offers to
    // switch them off.
    if (item.operation->kind() == "profile")
        entries.push_back({tabsOn(*item.operation) ? "Mostki: wyłącz" : "Mostki: włącz", "toggleTabs", "b"});
    entries.push_back({"Mostki mocujące…", "configureTabs", ""});
    return entries;
}

std::string workspaceHelpText() {
    return "Drzewo: Warstwy (rysunek) i Obróbka skrawaniem (części → operacje). Zaznacz element, a jego właściwości "
           "pojawią się poniżej.\n"
           "Właściwości: kursywa = wartość domyślna/automatyczna; po zmianie staje się jawna. „Widok zaawansowany” "
           "pokazuje wszystkie parametry. Kliknięcie nagłówka zwija kategorię.\n"
           "Mysz: środkowy = przesuń · Shift+środkowy = orbita · kółko = zoom · F6 = dopasuj · Home = widok domowy.\n"
           "Gładzik: 2 palce = przesuń · szczypanie = zoom · Shift+2 palce = orbita.\n"
           "Rysowanie: V zaznacz · L polilinia · C okrąg · R prostokąt · D wymiar · M przesuń · I zmierz · Esc "
           "anuluj.\n"
           "Pełna zgodność NC z CamBam i obróbka na Mach3 nie są jeszcze potwierdzone testami.";
}

void showWorkspaceHelp(PlatformServices& services) {
    services.alerts.run({AlertStyle::informational, "Quorvane — sterowanie", workspaceHelpText(), {"OK"}});
}

}  // namespace qv
