// The fixed colours of the canvas: background, grid and axes, and the named colours of everything else
// drawn on it (selection, drafting feedback, toolpath, rubber band …).
#pragma once

#include "document/Color.h"

namespace qv {

// The canvas is dark whatever the desktop's appearance.
namespace CanvasTheme {

inline constexpr Color background{0.155, 0.165, 0.185, 1};
inline constexpr Color grid{0.3, 0.3, 0.3, 0.55};
inline constexpr Color xAxis{0.86, 0.27, 0.25, 0.85};
inline constexpr Color yAxis{0.3, 0.72, 0.36, 0.85};

}  // namespace CanvasTheme

// The named system colours, one fixed sRGB value each, shared by every window that draws.
namespace SystemColors {

inline constexpr Color rgb(int red, int green, int blue) { return Color{red / 255.0, green / 255.0, blue / 255.0, 1}; }

inline constexpr Color orange = rgb(255, 149, 0);    // selection
inline constexpr Color cyan = rgb(50, 173, 230);     // drafting feedback
inline constexpr Color green = rgb(52, 199, 89);     // feed moves
inline constexpr Color yellow = rgb(255, 204, 0);    // rapid moves
inline constexpr Color blue = rgb(0, 122, 255);      // rubber band, active navigation tool
inline constexpr Color teal = Color::systemTeal();   // objects of a layer without a readable colour
inline constexpr Color red = rgb(255, 59, 48);
inline constexpr Color purple = rgb(175, 82, 222);
inline constexpr Color lightGray = rgb(170, 170, 170);  // help line
inline constexpr Color brown = rgb(162, 132, 94);       // 3D models: outline and label

}  // namespace SystemColors

}  // namespace qv
