// The large project of the document and shell benchmarks, built once in memory.
#pragma once

#include <string>

namespace qv::bench {

// Closed polylines of four vertices (one with a bulge), each with a matrix, 10,000 in each of the layers, and
// 100 operations: about 2 MB and 40,000 points a layer.
inline std::string projectOfLayers(int layers) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile units=\"Millimeters\">\n  <layers>\n";
    int id = 1;
    for (int layer = 0; layer < layers; ++layer) {
        xml += "    <layer name=\"L" + std::to_string(layer) + "\" color=\"10,20,30\">\n      <objects>\n";
        for (int i = 0; i < 10000; ++i, ++id) {
            const std::string x = std::to_string(id % 1000), y = std::to_string(id / 1000);
            xml += "        <pline id=\"" + std::to_string(id) +
                   "\" Closed=\"true\"><mat m=\"1 0 0 0 0 1 0 0 0 0 1 0 0.5 0.25 0 1\"/><pts><p b=\"0.41421356\">" + x +
                   "," + y + ",0</p><p>" + x + ".75," + y + ",0</p><p>" + x + ".75," + y + ".5,0</p><p>" + x + "," + y +
                   ".5,0</p></pts></pline>\n";
        }
        xml += "      </objects>\n    </layer>\n";
    }
    xml += "  </layers>\n  <parts><part><machineops>\n";
    for (int i = 0; i < 100; ++i)
        xml += "    <profile><Name>Op " + std::to_string(i) + "</Name><primitive><prim>" + std::to_string(i + 1) +
               "</prim></primitive><CutFeedrate state=\"Value\">800</CutFeedrate></profile>\n";
    xml += "  </machineops></part></parts>\n</CADFile>\n";
    return xml;
}

// About 20 MB: 100,000 polylines (400,000 points) in ten layers.
inline const std::string& largeProject() {
    static const std::string bytes = projectOfLayers(10);
    return bytes;
}

}  // namespace qv::bench
