// The Qt side of the translation layer: texts that reach Qt's translation lookup (tr()) are translated
// by Loc::t.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QString>
#include <QTranslator>

#include "platform/Loc.h"

namespace qv {

// An interface text as shown: the Polish text through the translation layer.
inline QString uiText(std::string_view polish) { return QString::fromStdString(Loc::t(polish)); }
// The same for a text that holds names from the document or the user, each shown as stored.
inline QString uiText(std::string_view polish, const std::vector<std::string>& names) {
    return QString::fromStdString(Loc::t(polish, names));
}

class LocTranslator final : public QTranslator {
    Q_OBJECT
public:
    using QTranslator::QTranslator;

    // The translation of the source text; a null string when Loc::t leaves it as it is, so that Qt
    // falls back to the source text.
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }

    // Installs one translator on the application when Loc::install() put a language other than Polish in
    // place; at most once per process. Returns the installed translator, null when none is.
    static LocTranslator* installIfNeeded();
};

// Puts Qt's own texts (file dialog labels, standard buttons, context menus) in the language with the code
// ("pl", "de" ...): Qt's translation of that language from Qt's translation folder replaces the one this
// function installed before. False, and Qt's texts in English, when Qt has no translation for it.
bool installQtTranslation(std::string_view code);

}  // namespace qv
