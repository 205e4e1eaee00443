// Writes a text object's string into its box on the canvas.
#include "canvas/gui/CanvasTextPainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>
#include <QStringList>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace qv::CanvasTextPainter {

void drawBoxText(QPainter& painter, const std::array<QPointF, 4>& corners, const QString& text, const QColor& colour) {
    auto length = [](QPointF d) { return std::hypot(d.x(), d.y()); };
    const double wide = length(corners[1] - corners[0]), high = length(corners[3] - corners[0]);
    if (!(wide >= 1) || !(high >= 1) || !std::isfinite(wide) || !std::isfinite(high)) return;
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Laid out at a fixed size, then mapped onto the box: the font never has to be tiny or huge.
    QFont font = painter.font();
    font.setPixelSize(40);
    const QFontMetricsF metrics(font);
    double width = 1;
    for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
    const double lineHeight = metrics.height();
    const double height = lineHeight * static_cast<double>(lines.size());
    // Text space (y down) from the box's top-left corner onto the widget's corners.
    const QPolygonF from({QPointF(0, height), QPointF(width, height), QPointF(width, 0), QPointF(0, 0)});
    const QPolygonF to({corners[0], corners[1], corners[2], corners[3]});
    QTransform map;
    if (!QTransform::quadToQuad(from, to, map)) return;
    painter.save();
    painter.setTransform(map, true);
    painter.setFont(font);
    painter.setPen(colour);
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(QPointF(0, lineHeight * static_cast<double>(i) + metrics.ascent()), lines[i]);
    painter.restore();
}

}  // namespace qv::CanvasTextPainter
