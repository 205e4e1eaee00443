// Writes a text object's string into its box on the canvas, for texts drawn without their outlines.
#pragma once

#include <array>

#include <QColor>
#include <QPointF>
#include <QString>

class QPainter;

namespace qv::CanvasTextPainter {

// The string, one line per line, stretched over the box given by its corners in widget points
// (bottom-left, bottom-right, top-right, top-left of the text, so a turned or mirrored text stays so), in
// the colour. A box smaller than a point draws nothing.
void drawBoxText(QPainter& painter, const std::array<QPointF, 4>& corners, const QString& text, const QColor& colour);

}  // namespace qv::CanvasTextPainter
