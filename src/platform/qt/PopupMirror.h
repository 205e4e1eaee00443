// Showing a controller's list in a pop-up without rebuilding it when nothing changed.
#pragma once

#include <string>
#include <vector>

#include <QComboBox>

namespace qv {

// Sets the pop-up's entries when they differ from what it lists, then its choice (-1: none).
inline void mirrorPopup(QComboBox* popup, const std::vector<std::string>& titles, int index) {
    bool same = popup->count() == static_cast<int>(titles.size());
    for (int i = 0; same && i < popup->count(); ++i)
        same = popup->itemText(i) == QString::fromStdString(titles[static_cast<size_t>(i)]);
    if (!same) {
        popup->clear();
        for (const std::string& title : titles) popup->addItem(QString::fromStdString(title));
    }
    popup->setCurrentIndex(index < popup->count() ? index : -1);
}

}  // namespace qv
