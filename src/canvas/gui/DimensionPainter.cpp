// Dimensions, picks, glyphs and link connectors in QPainter; view points are y-up and flipped once here.
#include "canvas/gui/DimensionPainter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QWidget>

#include "canvas/CanvasTheme.h"
#include "canvas/gui/CanvasStrokes.h"
#include "canvas/gui/DrawingView.h"

namespace qv::DimensionPainter {

namespace {

// The widget's font at a size in view points (one view point is one logical pixel).
QFont sizedFont(const QWidget& widget, double points, bool semibold) {
    // Starting from the widget's own font keeps its family and other settings; only the size and,
    // on request, the weight change.
    QFont font = widget.font();
    // The cast drops any fraction, so 10.9 gives 10. Qt rejects a pixel size of zero or less, so
    // the size must be at least 1.
    font.setPixelSize(static_cast<int>(points));
    if (semibold) font.setWeight(QFont::DemiBold);
    return font;
}

// The height is the font's line height, not that of the inked letters, so it is the same for every
// single-line text and an empty text still has it, with width 0.
TextSize measure(const QFont& font, const std::string& text) {
    const QFontMetricsF metrics(font);
    const QString shown = QString::fromStdString(text);
    return TextSize{metrics.horizontalAdvance(shown), metrics.height()};
}

// Draws the text with its bottom-left corner at the view point.
void textAt(QPainter& painter, const DrawingView& view, ViewPoint at, const QString& text) {
    // The metrics come from the painter's current font, so the caller must set that font first.
    const QFontMetricsF metrics(painter.font());
    // drawText places the baseline, not the bottom edge. In a view 600 high, a corner at y 100
    // with a descent of 3 gives a baseline at 600 - 100 - 3 = 497, and the descenders end at 500.
    painter.drawText(QPointF(at.x, view.height() - at.y - metrics.descent()), text);
}

// Leaves the pen and brush changed, so callers wrap it in save and restore.
void plates(QPainter& painter, const DrawingView& view, const GlyphPlate& glyph, const QColor& textColour) {
    // The plate's y is its bottom edge, while QRectF wants the top: in a view 600 high, y 100 with
    // height 14 gives a top at 486.
    const QRectF rect(glyph.plate.x, view.height() - glyph.plate.y - glyph.plate.height, glyph.plate.width,
                      glyph.plate.height);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.22f, 0.22f, 0.22f, 0.9f));
    painter.drawRoundedRect(rect, 3, 3);
    // Text is drawn with the pen, which was switched off for the borderless plate.
    painter.setPen(textColour);
    textAt(painter, view, glyph.textOrigin, QString::fromStdString(glyph.text));
}

}  // namespace

QColor dimensionColour() { return QColor::fromRgbF(0.78f, 0.86f, 0.92f, 1); }
QColor glyphColour() { return QColor::fromRgbF(0.55f, 0.85f, 0.45f, 1); }
QColor linkColour() { return QColor::fromRgbF(0.95f, 0.75f, 0.3f, 1); }

// Must use the same font as the label in drawLayout, or the text will not fit the size measured
// here.
TextSize measureLabel(const QWidget& widget, const std::string& text) {
    return measure(sizedFont(widget, DimensionStyle::fontSize, false), text);
}

// Size 10 and semibold are repeated in drawGlyphs and drawLinks; change all three together.
TextSize measureGlyph(const QWidget& widget, const std::string& text) {
    return measure(sizedFont(widget, 10, true), text);
}

// Paints lines, then arrowheads, then the label, so that the label's plate covers any line running
// beneath it.
void drawLayout(QPainter& painter, const DrawingView& view, const DimensionLayout& layout, const QColor& colour) {
    painter.save();
    QPainterPath path;
    // Each line starts its own subpath with moveTo, so separate lines are stroked in one call
    // without being joined.
    for (const std::vector<ViewPoint>& line : layout.lines) {
        if (line.empty()) continue;
        path.moveTo(view.toWidget(line.front()));
        for (size_t k = 1; k < line.size(); ++k) path.lineTo(view.toWidget(line[k]));
    }
    // The arms are 5 view points long, so the cross keeps its size on screen at any zoom.
    if (layout.centreMark) {
        const ViewPoint c = *layout.centreMark;
        path.moveTo(view.toWidget({c.x - 5, c.y}));
        path.lineTo(view.toWidget({c.x + 5, c.y}));
        path.moveTo(view.toWidget({c.x, c.y - 5}));
        path.lineTo(view.toWidget({c.x, c.y + 5}));
    }
    // A brush would fill the area enclosed by the open lines.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, 0.8));
    painter.drawPath(path);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    for (const DimensionArrow& arrow : layout.arrows) {
        // The direction has to be of unit length for the arrow to keep its size. For tip (100, 50)
        // and direction (1, 0), the base lies arrowLength to the left and the side vector is (0,
        // arrowHalfWidth).
        const ViewPoint base{arrow.tip.x - arrow.dir.x * DimensionStyle::arrowLength,
                             arrow.tip.y - arrow.dir.y * DimensionStyle::arrowLength};
        const ViewPoint side{-arrow.dir.y * DimensionStyle::arrowHalfWidth, arrow.dir.x * DimensionStyle::arrowHalfWidth};
        const QPointF triangle[3] = {view.toWidget(arrow.tip), view.toWidget({base.x + side.x, base.y + side.y}),
                                     view.toWidget({base.x - side.x, base.y - side.y})};
        painter.drawPolygon(triangle, 3);
    }
    // The label in its own frame: y down in Qt, so the counter-clockwise angle turns the other way.
    const double w = layout.textSize.width, h = layout.textSize.height;
    // Moving before turning makes the label's centre the pivot. Everything drawn until restore()
    // uses this frame.
    painter.translate(view.toWidget(layout.textAt));
    painter.rotate(-layout.textAngle * 180 / std::numbers::pi);
    // The plate reaches 2 points past the text at each end: a label 40 by 14 gets a plate from -22
    // to 22 across and from -7 to 7 down.
    painter.fillRect(QRectF(-w / 2 - 2, -h / 2, w + 4, h), withAlpha(CanvasTheme::background, 0.85));
    painter.setFont(sizedFont(view, DimensionStyle::fontSize, false));
    painter.setPen(colour);
    painter.drawText(QRectF(-w / 2, -h / 2, w, h), Qt::AlignCenter, QString::fromStdString(layout.dim.label()));
    painter.restore();
}

void drawPick(QPainter& painter, const DrawingView& view, const std::vector<ViewPoint>& path) {
    // One point makes no line, and front() needs at least one.
    if (path.size() < 2) return;
    QPainterPath line(view.toWidget(path.front()));
    for (size_t k = 1; k < path.size(); ++k) line.lineTo(view.toWidget(path[k]));
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withAlpha(SystemColors::cyan, 0.8), 3));
    painter.drawPath(line);
    painter.restore();
}

void drawGlyphs(QPainter& painter, const DrawingView& view, const std::vector<GlyphPlate>& glyphs) {
    if (glyphs.empty()) return;
    painter.save();
    // Set once for all plates, since textAt places the text by the painter's font.
    painter.setFont(sizedFont(view, 10, true));
    for (const GlyphPlate& glyph : glyphs) plates(painter, view, glyph, glyphColour());
    painter.restore();
}

void drawLinks(QPainter& painter, const DrawingView& view, const std::vector<LinkGlyph>& links) {
    if (links.empty()) return;
    painter.save();
    painter.setFont(sizedFont(view, 10, true));
    QColor dashed = linkColour();
    dashed.setAlphaF(0.6f);
    QPen pen(dashed, 0.8);
    pen.setDashPattern({2 / 0.8, 3 / 0.8});  // Qt measures dashes in pen widths
    for (const LinkGlyph& link : links) {
        // Set again for each link, because plates() replaces both pen and brush.
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawLine(view.toWidget(link.from), view.toWidget(link.to));
        // Drawn after its connector, so the plate lies on top where they overlap.
        plates(painter, view, link.plate, linkColour());
    }
    painter.restore();
}

}  // namespace qv::DimensionPainter
