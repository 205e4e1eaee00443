// Draws the stored 3D models on the canvas: each shaded picture mapped onto its grid's corners, the
// dashed brown outline and the "3D: " label, under the drawing.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include <QFont>
#include <QImage>

#include "canvas/CanvasModels.h"

class QPainter;

namespace qv {

class ModelPainter {
public:
    static constexpr double pictureOpacity = 0.9;
    static constexpr double outlineOpacity = 0.9;

    // Draws the models with the camera into a painter in widget points (y down) of a view `height` high.
    // The pictures are scaled by the painter's transform, never resampled here.
    void draw(QPainter& painter, const std::vector<CanvasModels::Shown>& models,
              const ViewportCamera::Projection& camera, double height, const QFont& labelFont);

private:
    // A preview in the painter's native pixel format, converted once and kept while it is shown.
    const QImage& picture(const std::shared_ptr<const Image>& image);

    struct Kept {
        std::shared_ptr<const Image> source;  // holds the key's preview alive
        QImage picture;
    };
    std::map<const Image*, Kept> pictures_;
};

}  // namespace qv
