// The menu bar of the main window: every command of the program with its title and key equivalent.
#include "shell/MainMenu.h"

#include <QString>

namespace qv::MainMenu {

namespace {

// Builds the menu bar as plain data: one function per menu returns its title and items, menus()
// gathers the eight results into a table made once, and shortcut() turns an item's key text into a
// Qt key sequence. Each item ties a Polish title to a command by name, so a command renamed
// elsewhere must be renamed here too, and the compiler cannot check it. The text fields are views
// of string literals, which last as long as the program, so copying items costs little and leaves
// nothing dangling. An item with an empty title, like this constant, divides groups.
constexpr Item separator{"", "", ""};

// The program menu: about, language, quit.
Menu programMenu() {
    // The order of the list is the order of the items. The "submenu:" prefix marks
    // "submenu:language" as the place of a submenu and not as a command to run, so the prefix must
    // stay exactly as written. "q" becomes Ctrl+Q through shortcut().
    return {"Quorvane",
            {{"O programie", "", "about"},
             separator,
             {"Język / Language", "", "submenu:language"},
             separator,
             {"Zakończ Quorvane", "q", "quit"}}};
}

// "Plik": projects, DXF and 3D imports, units, autosave.
Menu fileMenu() {
    // "s" and "S" are two different keys here: shortcut() gives Ctrl+S for saving and Ctrl+Shift+S
    // for saving under a new name, so the case of a key must not be changed casually. The command
    // "report" stands in the tools menu as well.
    return {"Plik",
            {{"Nowy projekt", "n", "newProject"},
             {"Otwórz… (.qvx, .cb, .dxf, .stl)", "o", "openProject"},
             {"Zapisz", "s", "save"},
             {"Zapisz jako… (.qvx)", "S", "saveAs"},
             {"Eksportuj do CamBam (.cb)…", "", "exportCamBamFile"},
             separator,
             {"Importuj DXF…", "i", "importDXFFile"},
             {"Eksportuj DXF…", "", "exportDXFFile"},
             separator,
             {"Importuj model 3D (STL)…", "", "importSTLFile"},
             {"Obraz → płaskorzeźba 3D…", "", "importReliefImage"},
             separator,
             {"Jednostki: milimetry (bez skalowania)", "", "setMillimeters"},
             {"Wyświetlaj w milimetrach", "", "displayMillimetres"},
             {"Wyświetlaj w calach", "", "displayInches"},
             {"Raport projektu", "", "report"},
             separator,
             {"Autozapis…", "", "editAutosave"},
             {"Pokaż folder autozapisu", "", "showAutosaveFolder"}}};
}

// "Widok": toolpaths, framing, view directions, navigation modes, hidden layers.
Menu viewMenu() {
    // The keys "'" and "0" are not letters, so they give Ctrl+' and Ctrl+0 without Shift. Words
    // after the middle dot, such as Home and Esc, are only part of the title: their key field is
    // empty and this table gives them no shortcut. "toggleWheelZoom" and "clearPath" appear in a
    // second menu too.
    return {"Widok",
            {{"Pokaż / ukryj ścieżki narzędzia", "'", "toggleToolpathView"},
             {"Dopasuj zaznaczenie", "", "fitSelected"},
             {"Dopasuj rysunek", "0", "fit"},
             {"Widok z góry", "", "topView"},
             {"Widok z przodu", "", "frontView"},
             {"Widok z prawej", "", "rightView"},
             {"Widok domowy (izometria) · Home", "", "isoView"},
             separator,
             {"Nawigacja: orbita", "", "navOrbit"},
             {"Nawigacja: przesuń", "", "navPan"},
             {"Nawigacja: zoom", "", "navZoom"},
             {"Nawigacja: wybór · Esc", "", "navNone"},
             {"Odwróć kierunek zoomu kółkiem", "", "toggleWheelZoom"},
             separator,
             {"Pokaż / ukryj niewidoczne warstwy", "", "hidden"},
             {"Przełącz widoczność wybranej warstwy", "", "toggleLayer"},
             {"Usuń podgląd ścieżki", "", "clearPath"}}};
}

// "Edycja": undo, the clipboard, typed shapes and edits of the selection.
Menu editMenu() {
    // "z" and "Z" differ only in case and give Ctrl+Z for undo and Ctrl+Shift+Z for redo. The
    // capital "K" likewise means Ctrl+Shift+K, although no item uses the small "k". Keys must
    // differ across all the menus, not just within one, because Qt triggers neither of two enabled
    // actions that share a sequence in one window.
    return {"Edycja",
            {{"Cofnij", "z", "undo"},
             {"Ponów", "Z", "redo"},
             separator,
             {"Wytnij", "x", "cut"},
             {"Kopiuj", "c", "copy"},
             {"Wklej", "v", "paste"},
             {"Zaznacz wszystko", "a", "selectAll"},
             separator,
             {"Dodaj prostokąt…", "", "addRect"},
             {"Dodaj okrąg…", "", "addCircle"},
             {"Dodaj polilinię / łuki…", "", "addPolyline"},
             {"Kopiuj geometrię…", "", "duplicateShapes"},
             {"Skaluj zaznaczone (cały komplet)…", "K", "scaleSelection"},
             {"Obróć zaznaczone…", "", "rotateSelection"},
             {"Obróć / skaluj / odbij…", "", "transformShapes"},
             {"Usuń zaznaczone obiekty / operacje", "", "deleteSelection"},
             {"Przesuń zaznaczenie…", "", "moveSelection"}}};
}

// "Rysowanie": drafting and modifying tools, constraints, links between objects, measures and dimensions.
Menu drawingMenu() {
    // The single letters after the middle dot are title text, not key equivalents: "Wymiar · D"
    // has an empty key, while the item below it has "d" and so gets Ctrl+D. Putting such a letter
    // into the key field would add a Ctrl shortcut and could collide with one in another menu, as
    // "V" would with redo's neighbours in meaning only, but "c" would with copying.
    // "submenu:generators" marks a submenu, as the language item does.
    return {"Rysowanie",
            {{"Zaznacz / uchwyty · V", "", "startSelect"},
             {"Prostokąt · R", "", "startRectangle"},
             {"Okrąg od środka · C", "", "startCircle"},
             {"Okrąg przez 2 punkty", "", "startCircle2"},
             {"Okrąg styczny do 2 linii", "", "startCircleTangent"},
             {"Tekst jako kontury…", "", "addTextOutline"},
             {"Wyciągnięcie 2.5D (zaznaczone kontury)…", "", "extrudeSelection"},
             {"Część 3D z wyciągnięć…", "", "openPartWindowAction"},
             {"Polilinia · L", "", "startPolyline"},
             {"Łuk przez 3 punkty · A", "", "startArc3"},
             {"Prostokąt od środka", "", "startCentreRectangle"},
             {"Wielokąt…", "", "startPolygon"},
             {"Generatory", "", "submenu:generators"},
             separator,
             {"Zaokrąglenie · F", "", "startFillet"},
             {"Odsunięcie… · O", "", "offsetSelection"},
             {"Utnij · T", "", "startTrim"},
             {"Wydłuż · E", "", "startExtend"},
             {"Połącz · J (otwarte obiekty w jeden kontur)", "", "joinSelection"},
             {"Odbicie lustrzane (oś z 2 punktów)", "", "startMirror"},
             separator,
             {"Więzy: poziomo", "", "constrainH"},
             {"Więzy: pionowo", "", "constrainV"},
             {"Więzy: równoległe", "", "constrainParallel"},
             {"Więzy: prostopadłe", "", "constrainPerpendicular"},
             {"Więzy: równe", "", "constrainEqual"},
             {"Więzy: styczne", "", "constrainTangent"},
             {"Więzy: zablokuj punkt", "", "constrainFix"},
             {"Usuń więzy zaznaczonych obiektów", "", "removeSelectedConstraints"},
             separator,
             {"Między obiektami: punkty zbieżne", "", "linkCoincident"},
             {"Między obiektami: współśrodkowe", "", "linkConcentric"},
             {"Między obiektami: wyrównaj w poziomie", "", "linkHorizontal"},
             {"Między obiektami: wyrównaj w pionie", "", "linkVertical"},
             {"Między obiektami: punkt na prostej", "", "linkOnLine"},
             separator,
             {"Przesuń po punktach · M", "", "startMove"},
             {"Zmierz odległość · I", "", "startMeasure"},
             {"Wymiar · D (2 zaznaczone obiekty: odległość środków)", "", "startDimension"},
             {"Wymiar z listy (zaznaczony obiekt)…", "d", "dimensionSelected"},
             {"Ukryj wymiary zaznaczenia", "", "removeSelectedDimensions"},
             {"Zakończ otwartą polilinię · Enter", "", "finishDraft"},
             {"Anuluj · Esc", "", "cancelDraft"}}};
}

// "Obróbka skrawaniem": operations, toolpaths, tabs, simulation and export.
Menu machiningMenu() {
    // "showToolLibrary" has no key here because its twin in the tools menu carries "t"; giving
    // both the same key would make Ctrl+T ambiguous. "clearPath" is shared with the view menu
    // under a slightly different title, so a command name does not identify a single item or
    // title. "3" gives Ctrl+3.
    return {"Obróbka skrawaniem",
            {{"Zastosuj narzędzie z biblioteki do operacji…", "", "applyLibraryTool"},
             {"Biblioteka narzędzi…", "", "showToolLibrary"},
             separator,
             {"Profil…", "", "newProfile"},
             {"Kieszeń…", "", "newPocket"},
             {"Wiercenie…", "", "newDrill"},
             {"Otwór spiralny…", "", "newSpiralHole"},
             {"Grawerowanie…", "", "newEngrave"},
             separator,
             {"Generuj ścieżki (wszystkie włączone)", "g", "generateToolpaths"},
             {"Łuki G2/G3 w G-kodzie: włącz / wyłącz", "", "toggleArcFitting"},
             {"Usuń podgląd ścieżek", "", "clearPath"},
             separator,
             {"Powiel element z obróbką / rozmieść na arkuszu…", "p", "replicateSelection"},
             {"Kalkulator obrotów i posuwu…", "", "feedsCalculator"},
             {"Ramka do obróbki dwustronnej…", "", "makeFlipFrameUI"},
             {"Odbij zaznaczone na drugą stronę (względem ramki)", "", "mirrorToOtherSideUI"},
             {"Kopiuj zaznaczoną operację", "", "duplicateSelectedOperation"},
             {"Przesuń operację w górę", "", "moveOperationUp"},
             {"Przesuń operację w dół", "", "moveOperationDown"},
             {"Przypisz zaznaczoną geometrię…", "", "assignSelectedGeometry"},
             {"Włącz / wyłącz operację", "", "toggleOperation"},
             {"Wyłącz operacje bez geometrii", "", "disableEmpty"},
             {"Mostki: włącz / wyłącz", "b", "toggleTabs"},
             {"Mostki mocujące…", "", "configureTabs"},
             separator,
             {"Importuj folder stylów…", "", "importStyles"},
             {"Źródło parametrów CAM: zapisane wartości .cb", "", "useCached"},
             {"Źródło parametrów CAM: zaimportowane style", "", "useImportedStyles"},
             separator,
             {"Podgląd 3D materiału (symulacja frezowania)…", "3", "simulateStock"},
             {"Obróbka 3D (STL / płaskorzeźba)…", "", "openMachining3DWindow"},
             {"V-carving zaznaczonych konturów…", "", "vCarveSelection"},
             {"Eksport wszystkich włączonych operacji…", "", "exportAllCAM"},
             {"Podgląd i eksport Mach3…", "e", "exportCAM"}}};
}

// "Narzędzia": the project script, the machine and the tool library, the CamBam round trip.
Menu toolsMenu() {
    // Several entries repeat commands of other menus: "startMeasure" from drawing, "report" from
    // the file menu, "toggleWheelZoom" from the view menu and "showToolLibrary" from machining.
    // Code that looks up an item by its command must therefore expect more than one match, and a
    // renamed command has to be changed in each place.
    return {"Narzędzia",
            {{"Skrypt projektu (JavaScript)…", "j", "openScriptWindow"},
             separator,
             {"Maszyna i postprocesor…", "", "editMachineProfile"},
             {"Biblioteka narzędzi…", "t", "showToolLibrary"},
             separator,
             {"Zestaw testu CamBam (Windows)…", "", "makeRoundTripKit"},
             {"Porównaj z plikiem z CamBam…", "", "compareWithCamBam"},
             separator,
             {"Zmierz odległość · I", "", "startMeasure"},
             {"Raport projektu", "", "report"},
             {"Odwróć kierunek zoomu kółkiem", "", "toggleWheelZoom"}}};
}

// "Pomoc": the manual, credits, links and the controls.
Menu helpMenu() {
    // "?" is not a letter, so shortcut() adds no Shift of its own and gives Ctrl+?. "about" is the
    // same command as in the program menu.
    return {"Pomoc",
            {{"Instrukcja obsługi", "", "openManual"},
             {"Licencje i podziękowania", "", "showCredits"},
             separator,
             {"Strona Quorvane", "", "openWebsite"},
             {"Zgłoś błąd…", "", "reportBug"},
             separator,
             {"Sterowanie i skróty", "?", "showWorkspaceHelp"},
             {"O programie Quorvane", "", "about"}}};
}

}  // namespace

// The reference stays valid until the program ends its static objects, so callers may keep it or
// pointers to its items. The table is const: a state that changes, such as a check mark or a
// disabled item, has to be kept elsewhere.
const std::vector<Menu>& menus() {
    // Built on the first call and reused by later ones; C++ makes this initialisation happen once
    // even if threads race for it. The order of the calls in the braces is the order of the menus
    // in the bar.
    static const std::vector<Menu> all = {programMenu(), fileMenu(),      viewMenu(),  editMenu(),
                                          drawingMenu(), machiningMenu(), toolsMenu(), helpMenu()};
    return all;
}

// Works on the text of one key: "n" gives Ctrl+N, "S" gives Ctrl+Shift+S and "0" gives Ctrl+0. On
// macOS Qt takes Ctrl in such a sequence as the Command key.
QKeySequence shortcut(std::string_view key) {
    // An item without a key gets an empty sequence, which Qt treats as no shortcut. Going on would
    // build the text "Ctrl+" with no key after it.
    if (key.empty()) return {};
    // The size is passed along because a string_view need not end in a zero byte. Decoding UTF-8
    // first lets the test below look at a character and not at a byte.
    const QString letter = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
    // The length is checked first, so letter[0] is read only when there is exactly one character.
    // Digits and signs fail the letter test and never gain Shift.
    const bool capital = letter.size() == 1 && letter[0].isLetter() && letter[0].isUpper();
    // The case was read above because toUpper() wipes out the difference: "s" and "S" both end as
    // "S", and only the added "Shift+" keeps them apart.
    return QKeySequence(QStringLiteral("Ctrl+") + (capital ? QStringLiteral("Shift+") : QString()) + letter.toUpper());
}

}  // namespace qv::MainMenu
