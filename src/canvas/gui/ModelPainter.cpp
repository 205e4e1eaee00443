// The 3D models on the canvas: picture, dashed outline and label of every model whose grid is ready.
#include "canvas/gui/ModelPainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>
#include <QTransform>

#include "canvas/CanvasTheme.h"

namespace qv {

namespace {

QColor modelBrown(double alpha) {
    const Color& c = SystemColors::brown;
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(alpha));
}

}  // namespace

const QImage& ModelPainter::picture(const std::shared_ptr<const Image>& image) {
    auto found = pictures_.find(image.get());
    if (found == pictures_.end()) {
        const QImage wrapped(image->rgba.data(), image->width, image->height, image->width * 4,
                             QImage::Format_RGBA8888_Premultiplied);
        found = pictures_.emplace(image.get(), Kept{image, wrapped.convertToFormat(QImage::Format_ARGB32_Premultiplied)})
                    .first;
    }
    return found->second.picture;
}

void ModelPainter::draw(QPainter& painter, const std::vector<CanvasModels::Shown>& models,
                        const ViewportCamera::Projection& camera, double height, const QFont& labelFont) {
    // Pictures no longer shown are let go.
    for (auto it = pictures_.begin(); it != pictures_.end();) {
        bool shown = false;
        for (const CanvasModels::Shown& model : models) shown = shown || model.image.get() == it->first;
        it = shown ? std::next(it) : pictures_.erase(it);
    }
    auto widget = [height](ViewPoint p) { return QPointF(p.x, height - p.y); };
    for (const CanvasModels::Shown& model : models) {
        const ModelPlacement place = modelPlacement(*model.relief, camera);
        const QPointF a = widget(place.a), b = widget(place.b), c = widget(place.c), d = widget(place.d);
        if (model.image && model.image->width > 0 && model.image->height > 0) {
            const QImage& image = picture(model.image);
            // Pixel (u, v) of the picture, v down from its top row, lies at C + u/w (B − A) + v/h (A − C).
            const double w = image.width(), h = image.height();
            const QTransform map((b.x() - a.x()) / w, (b.y() - a.y()) / w, (a.x() - c.x()) / h, (a.y() - c.y()) / h,
                                 c.x(), c.y());
            painter.save();
            painter.setOpacity(pictureOpacity);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.setTransform(map, true);
            painter.drawImage(QPointF(0, 0), image);
            painter.restore();
        }
        painter.save();
        QPen outline(modelBrown(outlineOpacity), 1);
        outline.setDashPattern({5, 3});
        outline.setDashOffset(0);
        painter.setPen(outline);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(QPolygonF({a, b, d, c}));
        painter.setFont(labelFont);
        painter.setPen(modelBrown(1));
        // The label's lower-left corner at its view point: the baseline lies the descent above it.
        const QPointF label = widget(place.label);
        painter.drawText(QPointF(label.x(), label.y() - QFontMetricsF(labelFont).descent()),
                         QString::fromStdString(model.label));
        painter.restore();
    }
}

}  // namespace qv
