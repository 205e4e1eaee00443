// The Qt side of the translation layer.
#include "platform/qt/LocTranslator.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>

#include <cstring>

#include "platform/Loc.h"

namespace qv {

QString LocTranslator::translate(const char* context, const char* sourceText, const char*, int) const {
    if (!sourceText || !*sourceText) return {};
    // Qt's own texts (contexts named after its classes) come from Qt's translations.
    if (context && context[0] == 'Q') return {};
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

bool installQtTranslation(std::string_view code) {
    static QPointer<QTranslator> installed;
    if (!QCoreApplication::instance()) return false;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    auto* translator = new QTranslator(QCoreApplication::instance());
    // The locale finds the regional file where Qt has only that ("pt" reads qtbase_pt_BR.qm).
    const QLocale locale(QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size())));
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

}  // namespace qv
