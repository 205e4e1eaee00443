// Checks of a 3D view's picture shared by the tests of the stock preview, the part window and the 3D
// machining window.
#pragma once

#include <QImage>
#include <QString>

namespace qv::test {

// The view's background colour as the picture holds it.
inline QRgb meshViewBackground() { return qRgb(18, 23, 31); }

// Whether all four corners (two pixels in) show the background: the mesh is framed inside the view.
inline bool cornersShowBackground(const QImage& picture) {
    const int w = picture.width(), h = picture.height();
    for (const QPoint corner : {QPoint(2, 2), QPoint(w - 3, 2), QPoint(2, h - 3), QPoint(w - 3, h - 3)})
        if (picture.pixel(corner) != meshViewBackground()) return false;
    return true;
}

// Whether the pixel is the tan of lit material: red over green over blue, red at least minRed.
inline bool isTan(QRgb pixel, int minRed = 0) {
    return qRed(pixel) > qGreen(pixel) && qGreen(pixel) > qBlue(pixel) && qRed(pixel) >= minRed;
}

inline QString rgbText(QRgb pixel) {
    return QStringLiteral("(%1, %2, %3)").arg(qRed(pixel)).arg(qGreen(pixel)).arg(qBlue(pixel));
}

}  // namespace qv::test
