// Whether a window's texts read whole: no label, button or check box shorter than its text, no wrapped
// label with lines hidden, nothing standing out past the right edge of the window or of the scroll area
// it is in. The window and form checks of every language use it.
#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <string>

#include "platform/LanguageScope.h"
#include "platform/Loc.h"

namespace qv::test {

// What a user reads of a label: all of its text (on one line, or wrapped with all its lines shown).
inline bool labelReadsWhole(const QLabel* label) {
    const QRect inside = label->contentsRect();
    if (label->wordWrap()) return label->heightForWidth(label->width()) <= label->height();
    return label->fontMetrics().horizontalAdvance(label->text()) <= inside.width();
}

// The visible texts under the root that a user cannot read whole, each as "kind: text (why)". Combo
// boxes named in `dataPopups` list data (models, tools) and may elide their current entry; every other
// combo box shows its current entry whole.
inline QStringList cutTexts(QWidget* root, const QStringList& dataPopups = {}) {
    QStringList cut;
    const auto visible = [root](const QWidget* w) { return w->isVisibleTo(root) && w->width() > 0; };
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (!visible(label) || label->text().isEmpty() || label->textFormat() == Qt::RichText) continue;
        if (!labelReadsWhole(label)) cut << QStringLiteral("label: %1 (%2 wide)").arg(label->text()).arg(label->width());
    }
    for (const QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (!visible(button) || button->text().isEmpty()) continue;
        // A tool button's icon and frame are its own; its text is what must fit.
        const bool tool = button->inherits("QToolButton");
        if (tool ? button->fontMetrics().horizontalAdvance(button->text()) > button->width() - 4
                 : button->sizeHint().width() > button->width())
            cut << QStringLiteral("button: %1 (%2 of %3 wide)").arg(button->text()).arg(button->width()).arg(button->sizeHint().width());
    }
    for (const QComboBox* box : root->findChildren<QComboBox*>()) {
        if (!visible(box) || dataPopups.contains(box->objectName()) || box->currentText().isEmpty()) continue;
        // The entry's text between the frame and the arrow.
        const int room = box->width() - (box->sizeHint().width() - box->fontMetrics().horizontalAdvance(box->currentText()));
        if (box->fontMetrics().horizontalAdvance(box->currentText()) > room + 1)
            cut << QStringLiteral("pop-up: %1 (%2 wide)").arg(box->currentText()).arg(box->width());
    }
    // Nothing reaches past the right edge of what shows it: the window, or the scroll area's viewport.
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!visible(widget) || widget->isWindow()) continue;
        QWidget* frame = root;
        for (QWidget* up = widget->parentWidget(); up && up != root; up = up->parentWidget())
            if (auto* scroll = qobject_cast<QAbstractScrollArea*>(up); scroll && scroll->viewport()->isAncestorOf(widget)) {
                frame = scroll->viewport();
                break;
            }
        const int right = widget->mapTo(frame, QPoint(widget->width(), 0)).x();
        if (right > frame->width() + 1 && (qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget) ||
                                           qobject_cast<QComboBox*>(widget) || widget->inherits("QLineEdit")))
            cut << QStringLiteral("%1 %2 ends at %3 of %4").arg(QString::fromLatin1(widget->metaObject()->className()),
                                                                widget->objectName()).arg(right).arg(frame->width());
    }
    return cut;
}

// Runs `check` once in each of the ten languages, the language's table loaded from the sources, and
// puts Polish back afterwards. A run of the tests in another language (which records the texts its table
// lacks) checks that language alone: the program never changes its language while it runs.
inline void inEveryLanguage(const std::function<void(const std::string& code)>& check) {
    if (Loc::code() != "pl") {
        check(Loc::code());
        return;
    }
    for (const Loc::Language& language : Loc::languages) {
        Loc::load(language.code, languageTables());
        check(std::string(language.code));
    }
    Loc::load("pl", std::nullopt);
}

// Whether pictures are kept of the language: Polish, English and German.
inline bool picturedLanguage(const std::string& code) { return code == "pl" || code == "en" || code == "de"; }

}  // namespace qv::test
