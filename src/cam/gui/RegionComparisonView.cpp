// Drawing of the two candidate pocket regions: panel 0 the XOR reading, panel 1 the union with islands.
#include "cam/gui/RegionComparisonView.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/qt/LocTranslator.h"

namespace qv {

// Keeps both candidate regions and redraws them from scratch on each paint, in two panels 300
// pixels wide. The size is fixed because the drawing offsets are fixed too.
RegionComparisonView::RegionComparisonView(std::vector<GeometryRing> xorRegion, std::vector<GeometryRing> unionRegion,
                                           QWidget* parent)
    : QWidget(parent), xor_(std::move(xorRegion)), union_(std::move(unionRegion)) {
    setObjectName(QStringLiteral("regionComparison"));
    setFixedSize(600, 240);
}

void RegionComparisonView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor::fromRgbF(0.07f, 0.07f, 0.07f));
    // The bounds take in both regions, so a point they share lands at the same place in each
    // panel. With no points they stay inverted and only the background is drawn.
    double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
    for (const auto* region : {&xor_, &union_})
        for (const GeometryRing& ring : *region)
            for (const V& p : ring.points) {
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
            }
    if (minX > maxX) return;
    // One scale for both panels, so their sizes compare; points map with the y axis up.
    const double s = std::min(260 / std::max(maxX - minX, 1.0), 180 / std::max(maxY - minY, 1.0));
    // Extents below 1 count as 1 in the scale, so a flat region does not divide by zero.
    const double h = height();
    const QColor fills[] = {QColor(48, 176, 199), QColor(255, 149, 0)};
    const char* captions[] = {"XOR — naprzemiennie", "Suma — zagnieżdżone wyspy"};
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    for (int k = 0; k < 2; ++k) {
        QPainterPath path;
        // An area within two nested rings is left unfilled, so islands show as holes whatever
        // direction the rings run.
        path.setFillRule(Qt::OddEvenFill);
        for (const GeometryRing& ring : k == 0 ? xor_ : union_) {
            // At a height of 240 the lower left corner of the bounds lands at (20, 210) in panel 0
            // and (320, 210) in panel 1, above the captions at 230.
            QPolygonF polygon;
            for (const V& p : ring.points)
                polygon << QPointF(k * 300 + 20 + s * (p.x - minX), h - (30 + s * (p.y - minY)));
            path.addPolygon(polygon);
            path.closeSubpath();
        }
        QColor fill = fills[k];
        fill.setAlphaF(0.65f);
        painter.fillPath(path, fill);
        painter.setPen(Qt::white);
        painter.drawText(QPointF(k * 300 + 14, h - 10), uiText(captions[k]));
    }
}

}  // namespace qv
