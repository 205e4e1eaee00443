// The drawing the DXF benchmarks import: 75,000 squares of four loose lines each, every square a chain
// that joins into one closed contour.
#pragma once

#include <string>

#include "document/NumberText.h"

namespace qv::bench {

// Hands the four sides of 75,000 squares of side 5, 300 to a row, 10 apart, to line(x0, y0, x1, y1), each
// square as a chain that joins.
template <class Line>
void squareLines(Line&& line) {
    for (int i = 0; i < 75000; ++i) {
        const double x = (i % 300) * 10.0, y = (i / 300) * 10.0;
        line(x, y, x + 5, y);
        line(x + 5, y, x + 5, y + 5);
        line(x + 5, y + 5, x, y + 5);
        line(x, y + 5, x, y);
    }
}

// The 300,000 lines as a short DXF: only the ENTITIES section, one layer.
inline std::string squaresDXF() {
    std::string text = "0\nSECTION\n2\nENTITIES\n";
    auto line = [&](double x0, double y0, double x1, double y1) {
        text += "0\nLINE\n8\nRysunek\n10\n" + formatGeneral(x0, 12) + "\n20\n" + formatGeneral(y0, 12) + "\n11\n" +
                formatGeneral(x1, 12) + "\n21\n" + formatGeneral(y1, 12) + "\n";
    };
    squareLines(line);
    return text + "0\nENDSEC\n0\nEOF\n";
}

}  // namespace qv::bench
