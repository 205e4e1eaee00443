// The user manual in a window of the program: the HTML among the resources with its pictures, its section
// links followed inside the window.
#include "shell/ManualWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/qt/LocTranslator.h"

namespace qv {

namespace {

// The section of the manual that lists the others.
constexpr const char* contentsAnchor = "spis";

}  // namespace

ManualWindow::ManualWindow(const std::filesystem::path& manual, QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("manualWindow"));
    setWindowTitle(uiText("Instrukcja obsługi"));

    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("manualText"));
    // Links to other places open in the desktop's programs; the manual's own sections open here.
    browser_->setOpenExternalLinks(true);
    browser_->setOpenLinks(true);
    // The manual is long: a scroll bar always there keeps the column the pictures are fitted to.
    browser_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    browser_->setSource(QUrl::fromLocalFile(QString::fromStdString(manual.string())));
    browser_->document()->setUndoRedoEnabled(false);
    browser_->viewport()->installEventFilter(this);
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] { fitPictures(); });

    back_ = new QPushButton(uiText("Wstecz"), this);
    forward_ = new QPushButton(uiText("Naprzód"), this);
    auto* contents = new QPushButton(uiText("Spis treści"), this);
    auto* close = new QPushButton(uiText("Zamknij"), this);
    back_->setObjectName(QStringLiteral("manualBack"));
    forward_->setObjectName(QStringLiteral("manualForward"));
    contents->setObjectName(QStringLiteral("manualContents"));
    close->setObjectName(QStringLiteral("manualClose"));
    back_->setEnabled(false);
    forward_->setEnabled(false);
    connect(back_, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward_, &QPushButton::clicked, browser_, &QTextBrowser::forward);
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QPushButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QPushButton::setEnabled);
    connect(contents, &QPushButton::clicked, this, [this] {
        QUrl url = browser_->source();
        url.setFragment(QString::fromLatin1(contentsAnchor));
        browser_->setSource(url);
    });
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(back_);
    buttons->addWidget(forward_);
    buttons->addWidget(contents);
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    layout->addLayout(buttons);
    layout->addWidget(browser_, 1);

    QSize size(920, 760);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    resize(size);
}

bool ManualWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == browser_->viewport() && event->type() == QEvent::Resize) fitPictures();
    return QWidget::eventFilter(watched, event);
}

void ManualWindow::fitPictures() {
    QTextDocument* document = browser_->document();
    const QTextFrameFormat page = document->rootFrame()->frameFormat();
    const double pageIndents = 2 * (page.margin() + page.padding() + page.border());
    // Found first and changed afterwards: a format change rearranges the fragments being walked.
    std::vector<std::pair<int, QTextImageFormat>> fitted;
    // The blocks holding a picture whose line takes the page's line height (1.5 lines): that height is a
    // share of the tallest thing on the line, so the picture's line would end half a picture below it.
    std::vector<int> pictureLines;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // The column a picture may fill: the text width less the page's and the block's indents.
        const QTextBlockFormat format = block.blockFormat();
        const double column = browser_->viewport()->width() - pageIndents - format.leftMargin() - format.rightMargin() -
                              format.textIndent() - 2;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat()) continue;
            if (format.lineHeightType() != QTextBlockFormat::SingleHeight &&
                (pictureLines.empty() || pictureLines.back() != block.position()))
                pictureLines.push_back(block.position());
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            const QVariant loaded = document->resource(QTextDocument::ImageResource, QUrl(image.name()));
            QSize natural = qvariant_cast<QImage>(loaded).size();
            if (natural.isEmpty()) natural = qvariant_cast<QPixmap>(loaded).size();
            if (natural.isEmpty() || column <= 0) continue;
            const double width = std::min<double>(natural.width(), column);
            if (image.width() == width) continue;
            image.setWidth(width);
            image.setHeight(width * natural.height() / natural.width());
            // Each picture is one character of its fragment.
            for (int i = 0; i < fragment.length(); ++i) fitted.emplace_back(fragment.position() + i, image);
        }
    }
    if (fitted.empty() && pictureLines.empty()) return;
    QTextCursor cursor(document);
    for (const int position : pictureLines) {
        cursor.setPosition(position);
        QTextBlockFormat single = cursor.blockFormat();
        single.setLineHeight(0, QTextBlockFormat::SingleHeight);
        cursor.setBlockFormat(single);
    }
    for (const auto& [position, image] : fitted) {
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(image);
    }
    // Every block below a picture moves: the whole page is laid out again, not only the pictures' lines.
    document->markContentsDirty(0, document->characterCount());
}

void ManualWindow::showStart() {
    QUrl url = browser_->source();
    url.setFragment(QString());
    browser_->setSource(url);
    browser_->verticalScrollBar()->setValue(0);
}

}  // namespace qv
