// The relief of the 3D benchmarks: 1000 × 1000 cells of 0.1 mm, a gentle wave between −5 and −1 mm, and
// optionally grooves 4 mm wide and 2 mm deep every 20 mm in X and Y that a large finishing ball cannot reach.
#pragma once

#include <cmath>
#include <cstddef>

#include "threed/Relief.h"

namespace qv::bench {

inline Relief makeWavyRelief(bool grooves) {
    Relief r;
    r.cell = 0.1;
    r.nx = r.ny = 1000;
    r.z.resize(1'000'000);
    for (int iy = 0; iy < r.ny; ++iy)
        for (int ix = 0; ix < r.nx; ++ix) {
            const double x = (ix + 0.5) * 0.1, y = (iy + 0.5) * 0.1;
            const bool groove =
                grooves && (std::fabs(std::fmod(x, 20) - 10) < 2 || std::fabs(std::fmod(y, 20) - 10) < 2);
            r.z[static_cast<std::size_t>(iy) * r.nx + ix] =
                static_cast<float>(-3 - 2 * std::sin(ix * 0.013) * std::cos(iy * 0.021) - (groove ? 2 : 0));
        }
    return r;
}

}  // namespace qv::bench
