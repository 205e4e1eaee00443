// The drafting tools of the canvas: their state machine, ghost outlines and live sizes.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "document/V.h"

namespace qv {

// The 18 canvas tools, in their fixed order.
struct DraftMode {
    enum Value {
        select, rectangle, circle, circle2, circleTangent, polyline, measure, move, dimension, arc3,
        centreRectangle, polygon, fillet, trim, extend, mirror, constrain, link
    };
    Value value = select;

    constexpr DraftMode(Value v = select) : value(v) {}
    friend constexpr bool operator==(DraftMode, DraftMode) = default;

    static const std::array<DraftMode, 18>& allCases();
    // The tool with this raw value ("select", "circle2", "centreRectangle" …); none for any other text.
    static std::optional<DraftMode> fromRawValue(std::string_view raw);
    std::string_view rawValue() const;
    // The tool's name on the drafting bar.
    std::string_view title() const;
    // The hint shown while the tool is active.
    std::string_view instruction() const;
};

// A finished measurement between two world points (mm).
struct DraftMeasurement {
    V start;
    V end;
    friend bool operator==(const DraftMeasurement&, const DraftMeasurement&) = default;

    V delta() const { return end - start; }
    // Planar; z takes no part.
    double distance() const { return delta().length(); }
    // From +X, -180 … 180.
    double angleDegrees() const;
    // "Odległość XY: …  •  ΔX: …  •  ΔY: …  •  Kąt: …°" in the display unit.
    std::string text() const;
};

// The figure a finished gesture yields, applied to the project by the shell.
struct DraftCommand {
    // Axis-parallel; origin is the corner with the smallest x and y, both sizes positive.
    struct Rectangle {
        V origin;
        double width = 0;
        double height = 0;
    };
    struct Circle {
        V center;
        double diameter = 0;
    };
    // A vertex's bulge describes the arc to the next vertex; a closed polyline does not repeat its start.
    struct Polyline {
        std::vector<V> points;
        bool closed = false;
    };
    // From the reference point to the target point.
    struct Move {
        V delta;
    };
    // Two distinct points of the mirror axis.
    struct Mirror {
        V a;
        V b;
    };

    std::variant<Rectangle, Circle, Polyline, Move, Mirror> figure;

    template <class T>
    const T* as() const {
        return std::get_if<T>(&figure);
    }
};

// The drafting state machine. Points come in already snapped, in world mm on the XY plane. Every
// operation that throws (CAMError with a Polish message) leaves all fields exactly as they were.
struct DraftEngine {
    // The smallest accepted distance between points (mm); also the default closing tolerance.
    static constexpr double minimumLength = 1e-7;
    // The most points one polyline may stage.
    static constexpr int maximumPoints = 10000;

    DraftMode mode = DraftMode::select;
    std::vector<V> anchors;                         // clicked points of the current figure
    std::optional<V> cursor;                        // the latest valid pointer point
    std::optional<DraftMeasurement> lastMeasurement;
    int polygonSides = 6;                           // set by the polygon command, 3 … 200
    // Sizes typed into the bar for the current figure (mm), in typedLabels order; each one replaces the
    // pointer's size in the ghost outline and the size texts. Cleared when a figure starts or ends.
    std::array<std::optional<double>, 2> typedSizes;

    friend bool operator==(const DraftEngine&, const DraftEngine&) = default;

    DraftEngine() = default;
    explicit DraftEngine(DraftMode m) : mode(m) {}

    // Starts a tool afresh: no anchors, cursor or measurement; the side count stays.
    void begin(DraftMode m);
    // Back to select in the same clean state.
    void cancel();
    // The cursor becomes the point (z and bulge 0) when it is drawable, otherwise none.
    void updateCursor(const V& p);
    // One drawing click; the closing tolerance (mm) applies to polylines.
    std::optional<DraftCommand> click(const V& p, double closeTolerance = minimumLength);
    // Ends the polyline being drawn (Enter: open); none in any other tool.
    std::optional<DraftCommand> finishPolyline(bool closed = false);
    // The captions of the typed-size fields of the current tool.
    std::vector<std::string> typedLabels() const;
    // The sizes the cursor would give now, to fill the typed fields.
    std::optional<std::vector<double>> typedLive() const;
    // The figure built from typed sizes (mm) and the first clicked point.
    std::optional<DraftCommand> commitTyped(const std::vector<double>& values);
    // The ghost outline of the gesture, world points joined in order.
    std::vector<V> preview() const;
    // The live sizes of the gesture; "" when there are none.
    std::string dimensions() const;
};

}  // namespace qv
