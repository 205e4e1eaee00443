// The credits window: the licences of the software the program uses, in a scrolling text.
#pragma once

#include <string>

class QDialog;
class QWidget;

namespace qv {

// A modal dialog titled "Licencje i podziękowania": the text in a read-only 520 × 320 scrolling view
// (named "creditsText") and one button "Zamknij". Not yet shown.
QDialog* buildCreditsWindow(const std::string& text, QWidget* parent);
// Builds the window from the credits resources and runs it.
void showCredits(QWidget* parent);

}  // namespace qv
