// Widget tests: screenshots written to the build folder, for a person to open and look at.
#pragma once

#include <QImage>
#include <QString>
#include <QTest>
#include <QWidget>

namespace qv::test {

// The widget as it is painted now, saved under `name` (a PNG file name).
inline void shoot(QWidget* widget, const char* name) {
    const QImage image = widget->grab().toImage();
    QVERIFY(!image.isNull());
    QVERIFY(image.save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/") + QString::fromLatin1(name)));
}

inline void saveShot(const QImage& image, const QString& name) {
    QVERIFY(image.save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/") + name));
}

}  // namespace qv::test
