// Painting of dimensions, tool picks, constraint glyphs and link connectors on the canvas, from the plain
// figures the canvas core lays out in view points.
#pragma once

#include <string>
#include <vector>

#include <QColor>

#include "canvas/ConstraintTools.h"
#include "canvas/DimensionLayout.h"

class QPainter;
class QWidget;

namespace qv {

class DrawingView;

namespace DimensionPainter {

// The colour of drawn dimensions, and of the glyphs' symbols and links.
QColor dimensionColour();
QColor glyphColour();
QColor linkColour();

// The label of a dimension measured in the dimension font (system font, 12 view points).
TextSize measureLabel(const QWidget& widget, const std::string& text);
// A glyph or link symbol measured in the glyph font (system font, 10 view points, semibold).
TextSize measureGlyph(const QWidget& widget, const std::string& text);

// One dimension in one colour: lines and centre cross 0.8 wide, filled arrowheads, the label upright on a
// plate of the canvas background.
void drawLayout(QPainter& painter, const DrawingView& view, const DimensionLayout& layout, const QColor& colour);
// A picked segment or outline: 3 wide, cyan at alpha 0.8.
void drawPick(QPainter& painter, const DrawingView& view, const std::vector<ViewPoint>& path);
// Constraint plates: grey plates, green symbols.
void drawGlyphs(QPainter& painter, const DrawingView& view, const std::vector<GlyphPlate>& glyphs);
// Link connectors dashed 2 on 3 off, 0.8 wide, with their plates.
void drawLinks(QPainter& painter, const DrawingView& view, const std::vector<LinkGlyph>& links);

}  // namespace DimensionPainter

}  // namespace qv
