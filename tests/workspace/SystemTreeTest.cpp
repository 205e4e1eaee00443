// The System tree's roots and the values they show.
#include <gtest/gtest.h>

#include <limits>

#include "workspace/SystemTree.h"

namespace qv::test {
namespace {

// Only the CAM label is set here, so the other roots show what default inputs give.
TEST(SystemTree, RootsInOrderWithTheirSymbols) {
    SystemTreeInputs inputs;
    inputs.camSourceLabel = "Quorvane (plik + biblioteka)";
    const std::vector<SystemTreeItem> roots = systemTreeRoots(inputs);
    // Each title is paired with its symbol, so one comparison covers the order, the number of
    // roots and which symbol belongs to which title.
    std::vector<std::pair<std::string, std::string>> shown;
    for (const SystemTreeItem& root : roots) shown.emplace_back(root.title, root.symbol);
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::string>>{
                         {"Biblioteki stylów CAM", "books.vertical"},
                         {"Postprocesory", "cpu"},
                         {"Źródło parametrów CAM: Quorvane (plik + biblioteka)", "slider.horizontal.3"},
                         {"Rysowanie", "pencil.and.ruler"},
                         {"Nawigacja", "move.3d"},
                         {"Symulacja 3D: grubość 10 mm", "cube.transparent"},
                     }));
    // Without libraries the root still has one child, a hint that says where to import them, so an
    // empty list never shows as an empty branch.
    EXPECT_EQ(roots[0].children, (std::vector<SystemTreeItem>{
                                     {"Brak — Obróbka skrawaniem → Importuj folder stylów", "info.circle", {}}}));
    EXPECT_EQ(roots[1].children, (std::vector<SystemTreeItem>{{"Mach3 · mm · G54 (wbudowany)", "checkmark.seal", {}}}));
    // These two roots carry their value in their own title and need no children.
    EXPECT_TRUE(roots[2].children.empty());
    EXPECT_TRUE(roots[5].children.empty());
}

// Each case gives the inputs and then the texts expected under roots 0, 3 and 4 and in the title
// of root 5.
TEST(SystemTree, ValuesFromTheInputs) {
    struct Case {
        SystemTreeInputs inputs;
        std::vector<std::string> libraries, drawing, navigation;
        std::string thickness;
    };
    // NaN compares false with every number, so a plain "not above zero" test written as thickness
    // <= 0 would let it through; the last case expects the 10 mm fallback for it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Numbers use a decimal comma, at most three decimals and no trailing zeros: 0.12345 shows as
    // 0,123 and 10 as 10. A thickness of 18.5 is kept, while 0, -4 and NaN all show 10 mm. The
    // third case sets the two snapping flags differently, so swapping them would fail.
    const std::vector<Case> cases = {
        {{{"Drewno", "Aluminium"}, "", 2.5, true, true, true, 18.5},
         {"Drewno", "Aluminium"},
         {"Krok siatki: 2,5 mm", "Przyciąganie do siatki: tak", "Przyciąganie do punktów: tak"},
         {"Styl: ViewCube, orbita, pasek nawigacji", "Odwrócony zoom kółkiem: tak"},
         "Symulacja 3D: grubość 18,5 mm"},
        {{{}, "", 0.12345, false, false, false, 0},
         {"Brak — Obróbka skrawaniem → Importuj folder stylów"},
         {"Krok siatki: 0,123 mm", "Przyciąganie do siatki: nie", "Przyciąganie do punktów: nie"},
         {"Styl: ViewCube, orbita, pasek nawigacji", "Odwrócony zoom kółkiem: nie"},
         "Symulacja 3D: grubość 10 mm"},
        {{{}, "", 10, false, true, false, -4}, {"Brak — Obróbka skrawaniem → Importuj folder stylów"},
         {"Krok siatki: 10 mm", "Przyciąganie do siatki: nie", "Przyciąganie do punktów: tak"},
         {"Styl: ViewCube, orbita, pasek nawigacji", "Odwrócony zoom kółkiem: nie"}, "Symulacja 3D: grubość 10 mm"},
        {{{}, "", 1, false, false, false, nan}, {"Brak — Obróbka skrawaniem → Importuj folder stylów"},
         {"Krok siatki: 1 mm", "Przyciąganie do siatki: nie", "Przyciąganie do punktów: nie"},
         {"Styl: ViewCube, orbita, pasek nawigacji", "Odwrócony zoom kółkiem: nie"}, "Symulacja 3D: grubość 10 mm"},
    };
    // Takes the titles alone, so a library's symbol plays no part in these cases.
    auto titles = [](const SystemTreeItem& item) {
        std::vector<std::string> out;
        for (const SystemTreeItem& c : item.children) out.push_back(c.title);
        return out;
    };
    for (const Case& c : cases) {
        const std::vector<SystemTreeItem> roots = systemTreeRoots(c.inputs);
        // Stops the test before the indexes below, up to 5, could run past the end.
        ASSERT_EQ(roots.size(), 6u);
        EXPECT_EQ(titles(roots[0]), c.libraries);
        EXPECT_EQ(titles(roots[3]), c.drawing);
        EXPECT_EQ(titles(roots[4]), c.navigation);
        EXPECT_EQ(roots[5].title, c.thickness);
    }
}

}  // namespace
}  // namespace qv::test
