// Part generators: pure functions from a few numbers to closed contours (mm, z 0, counter-clockwise,
// first point not repeated), and the edit that puts generated contours on their own layer.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/V.h"
#include "platform/RunControl.h"

namespace qv {

class Project;

// One generated contour: a closed polyline (bulges allowed), or a circle when `circle` is set.
struct GeneratedShape {
    struct Circle {
        V c;       // centre
        double d;  // diameter, mm
    };
    std::vector<V> points;
    std::optional<Circle> circle;
};

namespace Generators {

struct BoxPanel {
    struct Size {
        double w = 0;
        double h = 0;
    };
    std::string name;
    std::vector<V> outline;  // counter-clockwise, already moved to its place in the layout
    Size size;               // the nominal rectangle the outline was cut from
};

inline constexpr std::string_view boxSizeMessage =
    "Pudełko: wymiary większe niż 3 × grubość, wczep większy niż pół grubości, luz od 0 do pół wczepu.";
inline constexpr std::string_view gearMessage = "Koło zębate: moduł > 0, od 6 do 400 zębów, kąt przyporu 10–30°.";
inline constexpr std::string_view plateMessage = "Płyta: od 1 do 400 gniazd, rozstaw większy od wycięcia.";
inline constexpr std::string_view plateScrewMessage =
    "Płyta: margines musi zmieścić otwór montażowy i co najmniej 1 mm materiału do krawędzi i do wycięć.";
inline constexpr double plateScrewWeb = 1;  // mm
inline constexpr std::string_view gridMessage =
    "Siatka otworów: rozstaw większy od średnicy, otwór musi zmieścić się w marginesie.";
inline constexpr std::string_view gridCountMessage =
    "Siatka otworów: od 1 do 5000 otworów (limit jednej siatki). Przy zbyt wielu otworach zwiększ rozstaw albo "
    "zmniejsz wymiary.";
inline constexpr std::string_view honeycombMessage = "Plaster miodu: wymiary, komórka i ścianka > 0.";
inline constexpr std::string_view honeycombFitMessage =
    "Plaster miodu: żadna komórka nie mieści się w obszarze. Zmniejsz komórkę, ściankę albo margines.";
inline constexpr std::string_view honeycombCountMessage =
    "Plaster miodu: ponad 5000 komórek (limit jednego plastra). Zwiększ komórkę albo zmniejsz wymiary.";

// Edge flags of a finger panel: none keeps the edge straight; true cuts the odd segments (the corners
// keep material), false the even ones. Order: bottom, right, top, left.
using EdgeFlags = std::array<std::optional<bool>, 4>;

// A rectangle with quarter-circle corners of radius r (reduced to fit; none below 1e-9 mm).
std::vector<V> roundedRect(double x, double y, double width, double height, double r);
// The corner radius roundedRect gives a width × height rectangle asked for r; 0 for square corners.
double roundedCornerRadius(double width, double height, double r);

// Even-odd point test against the straight edges of the polygon (bulges ignored).
bool contains(const std::vector<V>& polygon, V point);

// Signed area, positive for counter-clockwise.
double polygonArea(const std::vector<V>& points);

// The odd number (at least 3) of equal segments an edge of length L is cut into for fingers of width f.
int segments(double length, double finger);

// A width × height finger panel from (0, 0) with notches of the given depth; throws CAMError when the
// fingers cut it apart.
std::vector<V> panel(double width, double height, double depth, double clearance, double finger, EdgeFlags edges);

// The panels of a finger-jointed box laid out left to right on y = 0; throws CAMError.
std::vector<BoxPanel> fingerBox(double width, double depth, double height, double thickness, double finger,
                                double clearance, bool lid, double gap = 10);

// The involute spur gear outline about the origin; throws CAMError.
std::vector<V> spurGear(double module, int teeth, double pressureAngle = 20, int pointsPerFlank = 12);

// The plate outline, the square cut-outs column by column, then the four screw holes, each centred
// margin / 2 from two edges; throws CAMError. A screw hole must keep at least plateScrewWeb mm of
// material to the plate's (rounded) outline and to the nearest cut-out.
std::vector<GeneratedShape> keyboardPlate(long long cols, long long rows, double pitch = 19.05, double cutout = 14,
                                          double margin = 6, double radius = 3, double screw = 0);

// Optional sheet outline, then round holes row by row from the bottom; throws CAMError.
std::vector<GeneratedShape> holeGrid(double width, double height, double diameter, double pitch, double margin,
                                     bool staggered, bool outline);

// Optional sheet outline, then hexagonal cells; the placement search runs on the run's threads (one
// unless asked) with the same result as on one. Throws CAMError.
std::vector<GeneratedShape> honeycomb(double width, double height, double cell, double wall, double margin,
                                      bool outline, const RunControl& run = RunControl::limitedTo(1));

}  // namespace Generators

// Adds the shapes (closed polylines and circles) to the layer of that name, created with the colour
// "r,g,b" when missing; returns the new ids in input order. Every shape is checked before the first is
// added, so a refused shape leaves the document unchanged. The project's target layer is restored.
std::vector<std::string> addGenerated(Project& project, const std::vector<GeneratedShape>& shapes,
                                      const std::string& layer, const std::string& color = "60,180,230");

}  // namespace qv
