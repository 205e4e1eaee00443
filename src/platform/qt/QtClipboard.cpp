// Copied shapes on QClipboard under "application/x-quorvane-shapes".
#include "platform/qt/QtClipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace qv {

namespace {

// Puts shape text on the system clipboard as raw bytes under one MIME type and reads it back only
// when that type is present, so ordinary copied text is not taken for shapes.
QString mimeType() { return QString::fromLatin1(shapesMimeType.data(), static_cast<qsizetype>(shapesMimeType.size())); }

}  // namespace

void QtClipboard::setShapes(const std::string& text) {
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    auto* data = new QMimeData();
    data->setData(mimeType(), QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    clipboard->setMimeData(data);  // the clipboard owns the data from here on
}

std::optional<std::string> QtClipboard::shapes() const {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(mimeType())) return std::nullopt;
    const QByteArray bytes = data->data(mimeType());
    // Built with an explicit length, so zero bytes inside the data do not cut it short.
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace qv
