// The drawing the dimension, constraint and link tool tests share, at one view point per millimetre.
#pragma once

#include <string>

#include "canvas/CanvasState.h"

namespace qv::test {

// 1: a 40 × 20 rectangle at the origin with horizontal and vertical constraints on its four sides;
// 2: an open sloped line (100,0)–(130,40); 3: a circle of diameter 20 at (200,0); 4: a circle scaled
// twice as wide as high at (300,0) (an ellipse); 5: a free quadrilateral (0,100) (40,100) (45,130) (0,120);
// 6: a 10 × 10 square on a hidden layer at (0,-100); 12: a square (100,100)–(120,120); 17: a square
// (150,100)–(160,110).
inline std::string dimensionDrawing() {
    auto pline = [](const std::string& id, const std::string& points, const std::string& markers = "") {
        return "<pline id=\"" + id + "\" Closed=\"true\"><mat m=\"Identity\"/><pts>" + points + "</pts>" + markers +
               "</pline>";
    };
    auto marker = [](const std::string& key) { return "<!--VorelCAM.Dimension.v1:" + key + "-->"; };
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"W\">"
           "<layers><layer name=\"L\" color=\"1,2,3\"><objects>" +
           pline("1", "<p>0,0,0</p><p>40,0,0</p><p>40,20,0</p><p>0,20,0</p>",
                 marker("ch:0") + marker("cv:1") + marker("ch:2") + marker("cv:3")) +
           "<pline id=\"2\" Closed=\"false\"><mat m=\"Identity\"/><pts><p>100,0,0</p><p>130,40,0</p></pts></pline>"
           "<circle id=\"3\" c=\"200,0,0\" d=\"20\"><mat m=\"Identity\"/></circle>"
           "<circle id=\"4\" c=\"0,0,0\" d=\"20\"><mat m=\"2 0 0 0 0 1 0 0 0 0 1 0 300 0 0 1\"/></circle>" +
           pline("5", "<p>0,100,0</p><p>40,100,0</p><p>45,130,0</p><p>0,120,0</p>") +
           pline("12", "<p>100,100,0</p><p>120,100,0</p><p>120,120,0</p><p>100,120,0</p>") +
           pline("17", "<p>150,100,0</p><p>160,100,0</p><p>160,110,0</p><p>150,110,0</p>") +
           "</objects></layer><layer name=\"H\" color=\"1,2,3\" visible=\"false\"><objects>" +
           pline("6", "<p>0,-100,0</p><p>10,-100,0</p><p>10,-90,0</p><p>0,-90,0</p>", marker("ch:0")) +
           "</objects></layer></layers></CADFile>\n";
}

// One view point per millimetre, the world origin at the view origin.
inline void unitView(CanvasState& canvas) {
    canvas.camera.scale = 1;
    canvas.camera.origin = ViewPoint{0, 0};
    canvas.camera.center = V();
}

}  // namespace qv::test
