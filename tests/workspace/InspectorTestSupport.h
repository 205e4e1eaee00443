// A project with one of each item the inspector shows, a session and tree over it, and a small tool
// library, for the inspector tests.
#pragma once

#include <deque>

#include <memory>
#include <string>
#include <vector>

#include "document/DisplayUnit.h"
#include "tools/ToolLibrary.h"
#include "workspace/Inspector.h"
#include "workspace/TreeTestSupport.h"

namespace qv::test {

// Layer "Warstwa A": a circle Ø10 at (5, 5) (#1), a closed pline (#2), a rect given by points (#3) and a
// point list (#4); an empty layer "Pusta". Part "P": a profile on 2 and 3 with a few parameters, a pocket
// without leads, a V-cutter engraving and a profile whose lead-in has no type; part "Q" holds a drill.
// The project's MachiningOptions hold a nested Stock and a PostProcessor.
inline std::string inspectorProject() {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile units=\"Millimeters\"><layers>"
           "<layer name=\"Warstwa A\" color=\"255,0,0\"><objects>"
           "<circle id=\"1\" c=\"5,5,0\" d=\"10\"/>"
           "<pline id=\"2\" Closed=\"true\"><pts><p>0,0,0</p><p>20,0,0</p><p b=\"0.5\">20,10,0</p></pts></pline>"
           "<rect id=\"3\" Closed=\"true\"><pts><p>0,0,0</p><p>4,0,0</p><p>4,2,0</p><p>0,2,0</p></pts>"
           "<mat m=\"Identity\"/></rect>"
           "<points id=\"4\"><pts><p>1,2,0</p><p>3,5,0</p></pts></points>"
           "</objects></layer><layer name=\"Pusta\"/></layers>"
           "<parts><part Name=\"P\"><Stock>drewno</Stock><Extra><a/><b/></Extra><machineops>"
           "<profile><Name>Profil 1</Name><Enabled>true</Enabled><primitive><prim>2</prim><prim>3</prim></primitive>"
           "<TargetDepth state=\"Default\">-3</TargetDepth><ToolNumber state=\"Value\">3</ToolNumber>"
           "<ToolDiameter state=\"Value\">6</ToolDiameter><InsideOutside state=\"Value\">Outside</InsideOutside>"
           "<CutFeedrate state=\"Auto\">300</CutFeedrate><StepoverFeedrate state=\"Value\">1016</StepoverFeedrate>"
           "<HoldingTabs><TabMethod>None</TabMethod><TabWidth>6</TabWidth></HoldingTabs>"
           "<StartPoint state=\"Inny\">1,2</StartPoint><CutOrdering>DepthFirst</CutOrdering></profile>"
           "<pocket><Name>Kieszeń</Name><primitive><prim>2</prim></primitive><TargetDepth>-2</TargetDepth></pocket>"
           "<engrave><Name>Grawer</Name><ToolProfile>VCutter</ToolProfile><primitive><prim>3</prim></primitive></engrave>"
           "<profile><Name>Z wejściem</Name><LeadInMove state=\"Value\"><SpiralAngle>12</SpiralAngle></LeadInMove>"
           "</profile></machineops></part>"
           "<part Name=\"Q\"><machineops><drill><Name>Wiercenie</Name><primitive><prim>1</prim></primitive></drill>"
           "</machineops></part></parts>"
           "<MachiningOptions><Stock><a/></Stock><PostProcessor state=\"Value\">Mach3</PostProcessor></MachiningOptions>"
           "</CADFile>\n";
}

// The sample tools with tool 3 an end mill of the given diameter.
inline ToolSnapshot toolsWithT3(double diameter = 6) {
    std::vector<ToolEntry> tools = ToolLibrary::defaults();
    for (ToolEntry& tool : tools)
        if (tool.number == 3) {
            tool.diameter = diameter;
            tool.profile = "EndMill";
        }
    return ToolSnapshot(std::make_shared<const std::vector<ToolEntry>>(std::move(tools)));
}


// The tree over the inspector project with the inspector following it.
struct InspectorDesk : TreeDesk {
    ToolSnapshot tools = toolsWithT3();
    Inspector inspector{session, tree, [this] { return tools; }};

    explicit InspectorDesk(const std::string& bytes = inspectorProject()) : TreeDesk(bytes) { inspector.followTree(); }

    void select(const TreeItem& item) { tree.setSelection({&item}, &item); }
    // A copy of the shown row with that key, kept as long as the desk; null when none.
    const InspectorRow* row(const std::string& key) const {
        const size_t at = index(key);
        if (at == inspector.rowCount()) return nullptr;
        return &found.emplace_back(inspector.row(at));
    }
    size_t index(const std::string& key) const {
        for (size_t i = 0; i < inspector.rowCount(); ++i)
            if (inspector.row(i).key == key) return i;
        return inspector.rowCount();
    }
    mutable std::deque<InspectorRow> found;
    std::vector<std::string> keys() const {
        std::vector<std::string> out;
        for (const InspectorRow& row : inspector.rows()) out.push_back(row.key);
        return out;
    }
    std::vector<std::string> rawKeys() const {
        std::vector<std::string> out;
        for (const InspectorRow& row : inspector.rawRows()) out.push_back(row.key);
        return out;
    }
};

}  // namespace qv::test
