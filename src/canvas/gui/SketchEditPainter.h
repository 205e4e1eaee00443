// What the sketch edit tools draw on the canvas: the piece a trim removes, the end an extend grows, the
// corner a fillet rounds, and the translucent shading of closed contours.
#pragma once

class QPainter;

namespace qv {

class DrawingView;
class SketchEditCommands;

// The trim preview (3 points wide, dashed 6 on and 4 off, red) and the extend ring, over the drafting
// overlay; nothing outside those tools.
void paintTrimPreview(QPainter& painter, const DrawingView& canvas, SketchEditCommands& edits);
// The ring on the corner under the cursor in the fillet tool.
void paintFilletHover(QPainter& painter, const DrawingView& canvas, SketchEditCommands& edits);
// Closed contours filled translucent blue, even-odd, under the objects.
void paintShading(QPainter& painter, const DrawingView& canvas, SketchEditCommands& edits);

}  // namespace qv
