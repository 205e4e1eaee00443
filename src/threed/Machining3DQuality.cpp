// Judging a simulated stock against the model's relief.
#include "threed/Machining3DQuality.h"

#include <algorithm>
#include <cmath>

namespace qv::Machining3D {

// Maps each stock cell's centre to the relief cell under it and folds the height differences into
// two running maxima and a sum, averaged at the end.
Quality quality(const StockHeightmap& map, const Relief& relief) {
    Quality q;
    double sum = 0;
    std::int64_t count = 0;
    for (std::int64_t i = 0; i < map.ny; ++i) {
        const double y = map.minY + map.cell * (static_cast<double>(i) + 0.5);
        const double r = std::floor((y - relief.minY) / relief.cell);
        // Tested as a double so that NaN or a huge value never reaches the int cast; with ny = 5,
        // rows 1 to 3 pass.
        if (!(r >= 1 && r <= relief.ny - 2)) continue;
        for (std::int64_t k = 0; k < map.nx; ++k) {
            const double x = map.minX + map.cell * (static_cast<double>(k) + 0.5);
            const double c = std::floor((x - relief.minX) / relief.cell);
            if (!(c >= 1 && c <= relief.nx - 2)) continue;
            const int column = static_cast<int>(c), row = static_cast<int>(r);
            const double s = map.height(k, i);
            const double z = relief.at(column, row);
            double m = z;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) m = std::min(m, static_cast<double>(relief.at(column + dx, row + dy)));
            // On a steep wall with z = -2, a neighbour at -5 and s = -4, m - s is -1: no gouge.
            q.gouge = std::max(q.gouge, m - s);
            q.maxLeft = std::max(q.maxLeft, s - z);
            sum += std::max(s - z, 0.0);
            ++count;
        }
    }
    // With nothing compared, 0 / 0 would give NaN.
    if (count > 0) q.meanLeft = sum / static_cast<double>(count);
    return q;
}

}  // namespace qv::Machining3D
