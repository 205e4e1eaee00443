// Opening links with the desktop's default applications (QDesktopServices).
#include "platform/qt/QtLinkOpener.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace qv {

bool QtLinkOpener::open(std::string_view url) {
    // The text is already percent-encoded: take it as it stands.
    const QUrl link(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())), QUrl::StrictMode);
    return link.isValid() && QDesktopServices::openUrl(link);
}

}  // namespace qv
