// The report of one round-trip comparison in a small window of read-only monospaced text.
#pragma once

#include <string>
#include <vector>

#include <QWidget>

class QPlainTextEdit;

namespace qv {

// 820 × 520, titled with the two files' names, the report in the fixed-pitch font at 12 points,
// wrapped to the window's width with a vertical scroll bar. The names (of the files, of layers) show as
// stored in every language.
class CompareWindow final : public QWidget {
    Q_OBJECT
public:
    CompareWindow(const std::string& title, const std::string& text, const std::vector<std::string>& names = {},
                  QWidget* parent = nullptr);
    QPlainTextEdit* report() const { return report_; }

private:
    QPlainTextEdit* report_ = nullptr;
};

}  // namespace qv
