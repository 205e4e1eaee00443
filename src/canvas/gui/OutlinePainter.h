// Paints the objects of a drawing from their sampled outlines and a toolpath from its lines, on the window's
// thread or on a worker, directly or into a layer of their own.
#pragma once

#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "canvas/CanvasSamples.h"
#include "canvas/CanvasToolpath.h"
#include "canvas/ViewportCamera.h"
#include "document/DerivedData.h"
#include "document/Shape.h"
#include "sketch/VertexEditing.h"

class QPainter;

namespace qv {

class Project;

// Everything the objects are painted from; nothing else is read.
struct OutlineScene {
    const Project& project;
    const CanvasSamples& samples;
    // The samples are the project's own (shape k is shapes()[k]); else the shapes are found by id.
    bool current = false;
    ViewportCamera::Projection camera;
    double width = 0, height = 0;  // of the view, in points
    const std::set<std::string, std::less<>>& selected;
    bool showHidden = false;
    // The vertex handles of a selected shape, by its id.
    std::function<const std::vector<VertexHandle>&(const std::string& id)> handles;
    // A vertex drag's shape as it would be after it, drawn in place of the shape with that id.
    std::optional<std::pair<std::string, Shape>> dragged = std::nullopt;
};

// Scratch buffers kept between paints, so that repaints of a large drawing do not reallocate them.
struct OutlineBuffers {
    std::vector<QLineF> lines;
    std::vector<QRectF> markers;
    std::vector<QPointF> points;
};

// The objects in the painter's widget points (y down): each shape's outline in its colour (orange when
// selected, faint when hidden), point crosses, region loops, text boxes, and the vertex markers of the
// selected editable contours.
void paintOutlines(QPainter& painter, const OutlineScene& scene, OutlineBuffers& buffers);

// The toolpath's lines: the cutting moves green, the rapids dashed in faint yellow over them.
void paintToolpathLines(QPainter& painter, const ToolpathLines& lines, std::vector<QLineF>& buffer);

// A layer of the canvas painted apart, on any thread: transparent where nothing is drawn, so that drawn over
// the layers under it in the kept image it gives what painting there directly gives.
struct CanvasRaster final : DerivedData {
    QImage image;
};
// A layer of a view of this size (points) at the pixel ratio, painted by `paint` with antialiasing.
std::shared_ptr<const CanvasRaster> paintRaster(int width, int height, double pixelRatio,
                                                const std::function<void(QPainter&)>& paint);

}  // namespace qv
