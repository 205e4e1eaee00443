// Showing a controller's list in a pop-up without rebuilding it when nothing changed.
#pragma once

#include <string>
#include <vector>

#include <QComboBox>

#include "platform/qt/LocTranslator.h"

namespace qv {

// Sets the pop-up's entries when they differ from what it lists, then its choice (-1: none). Entries that
// hold interface texts (a tool's kind, "— własne parametry —") pass the translation layer; names from the
// document are shown as they are, also the `names` that interface entries hold (a tool's own name).
enum class PopupTexts { names, interface };
inline void mirrorPopup(QComboBox* popup, const std::vector<std::string>& titles, int index, PopupTexts texts = PopupTexts::names,
                        const std::vector<std::string>& names = {}) {
    const auto shown = [texts, &names](const std::string& title) {
        return texts == PopupTexts::interface ? uiText(title, names) : QString::fromStdString(title);
    };
    bool same = popup->count() == static_cast<int>(titles.size());
    for (int i = 0; same && i < popup->count(); ++i) same = popup->itemText(i) == shown(titles[static_cast<size_t>(i)]);
    if (!same) {
        popup->clear();
        for (const std::string& title : titles) popup->addItem(shown(title));
    }
    popup->setCurrentIndex(index < popup->count() ? index : -1);
}

}  // namespace qv
