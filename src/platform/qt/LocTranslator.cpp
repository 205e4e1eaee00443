// The Qt side of the translation layer.
#include "platform/qt/LocTranslator.h"

#include <QCoreApplication>
#include <QPointer>

#include <cstring>

#include "platform/Loc.h"

namespace qv {

QString LocTranslator::translate(const char*, const char* sourceText, const char*, int) const {
    if (!sourceText || !*sourceText) return {};
    const std::string translated = Loc::t(sourceText);
    if (translated == sourceText) return {};
    return QString::fromStdString(translated);
}

LocTranslator* LocTranslator::installIfNeeded() {
    static QPointer<LocTranslator> installed;
    static bool done = false;
    if (done) return installed;
    if (!Loc::installed() || Loc::code() == "pl" || !QCoreApplication::instance()) return nullptr;
    done = true;
    installed = new LocTranslator(QCoreApplication::instance());
    QCoreApplication::installTranslator(installed);
    return installed;
}

}  // namespace qv
