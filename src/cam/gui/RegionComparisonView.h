// The two readings of a pocket with overlapping contours side by side: the XOR region and the union with
// nested islands, at one common scale, y axis up.
#pragma once

#include <QWidget>

#include <vector>

#include "geometry/Geometry.h"

namespace qv {

class RegionComparisonView final : public QWidget {
    Q_OBJECT
public:
    // Fixed at 600 × 240.
    RegionComparisonView(std::vector<GeometryRing> xorRegion, std::vector<GeometryRing> unionRegion,
                         QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<GeometryRing> xor_;
    std::vector<GeometryRing> union_;
};

}  // namespace qv
