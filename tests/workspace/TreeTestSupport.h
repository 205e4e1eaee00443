// A session with a project tree over it, wired as the main window wires them, for the tree tests.
#pragma once

#include <memory>
#include <string>

#include "app/SessionTestSupport.h"
#include "workspace/TreeItem.h"

namespace qv::test {

// Layers "L1" (red; objects 1 … 4, 7, 9, 10) and "L2" (hidden; object "x"), the part "P" with "Profil 1"
// on 1, "Kieszeń" on 2 and 10, and a disabled "Wiercenie" on 4; the part "Q" with "Grawer" on 9.
inline std::string treeProject() {
    auto pline = [](const std::string& id, int x) {
        const std::string a = std::to_string(x), b = std::to_string(x + 5);
        return "<pline id=\"" + id + "\" Closed=\"true\"><pts><p>" + a + ",0,0</p><p>" + b + ",0,0</p><p>" + b +
               ",5,0</p></pts></pline>";
    };
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile units=\"Millimeters\"><layers>"
           "<layer name=\"L1\" color=\"255, 0, 0\"><objects>" +
           pline("1", 0) + pline("2", 10) + pline("3", 20) + pline("4", 30) + pline("7", 40) + pline("9", 50) +
           pline("10", 60) +
           "</objects></layer><layer name=\"L2\" visible=\"false\"><objects>" + pline("x", 70) +
           "</objects></layer></layers><parts><part Name=\"P\"><machineops>"
           "<profile><Name>Profil 1</Name><primitive><prim>1</prim></primitive></profile>"
           "<pocket><Name>Kieszeń</Name><primitive><prim>2</prim><prim>10</prim></primitive></pocket>"
           "<drill><Name>Wiercenie</Name><Enabled>false</Enabled><primitive><prim>4</prim></primitive></drill>"
           "</machineops></part><part Name=\"Q\"><machineops>"
           "<engrave><Name>Grawer</Name><primitive><prim>9</prim></primitive></engrave>"
           "</machineops></part></parts></CADFile>\n";
}

struct TreeDesk : SessionFixture {
    ShapeIDSet canvas;
    ProjectTree tree{session, canvas};

    explicit TreeDesk(const std::string& bytes = treeProject()) {
        tree.followSession();
        session.setProject(std::make_unique<Project>(bytes));
        tree.rebuild();
    }
    Project& project() { return *session.project(); }
    const TreeItem& layer(size_t i) { return *tree.roots()[0]->children.at(i); }
    const TreeItem& part(size_t i) { return *tree.roots()[1]->children.at(i); }
    const TreeItem& operation(size_t partIndex, size_t i) { return *part(partIndex).children.at(i); }
    // The row of the object with that id; null when it has none.
    const TreeItem* object(const std::string& id) {
        for (const auto& layer : tree.roots()[0]->children)
            for (const auto& item : layer->children)
                if (item->shape->id() == id) return item.get();
        return nullptr;
    }
    std::vector<std::string> selectedTitles() {
        std::vector<std::string> titles;
        for (const TreeItem* row : tree.selectedInRowOrder()) titles.push_back(row->title);
        return titles;
    }
};

}  // namespace qv::test
