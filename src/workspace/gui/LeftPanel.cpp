// The left panel: tabs, the project and System trees, the inspector pane and the split between them.
#include "workspace/gui/LeftPanel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCollator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/DocumentSession.h"
#include "platform/qt/LocTranslator.h"
#include "workspace/TreeItem.h"
#include "workspace/gui/InspectorView.h"
#include "workspace/gui/ProjectTreeView.h"

namespace qv {

namespace {

// Assembles the panel's widgets and connects them to an Inspector and its table model. Data flows
// one way from the project tree to the inspector, whose change callback makes showInspector update
// the labels and reload the table. The order buttons and the advanced box feed back through
// changeInspectorOrder. The tabs only swap which of two tree widgets is visible in the upper pane,
// and the System tree is refilled from the session and canvas state when it is shown. The
// destructor detaches the callbacks, because the project tree lives longer than the panel.
QColor accent() { return QColor(0, 122, 255); }
QColor label() { return QColor(0, 0, 0, 217); }

// Adds the item and then its children, depth first. The item constructors attach the node to its
// owner, so no separate insert is needed; a null parent makes a top-level row.
void addSystemItem(QTreeWidgetItem* parent, QTreeWidget* tree, const SystemTreeItem& item) {
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    node->setText(0, uiText(item.title));
    node->setToolTip(0, uiText(item.title));
    node->setIcon(0, treeSymbol(item.symbol, accent()));
    node->setSizeHint(0, QSize(-1, 22));
    for (const SystemTreeItem& child : item.children) addSystemItem(node, tree, child);
}

}  // namespace

// The order of construction counts: the model holds on to the inspector, and the order buttons and
// advanced box further down take their starting state from it.
LeftPanel::LeftPanel(DocumentSession& session, ProjectTree& tree, QWidget* treeView, const CanvasState& canvas,
                     std::function<ToolSnapshot()> tools, std::function<void(const std::function<void()>&)> run,
                     std::function<void()> help, QWidget* parent)
    : QWidget(parent), session_(session), tree_(tree), canvas_(canvas), treeView_(treeView) {
    setObjectName(QStringLiteral("leftPanel"));
    setMinimumWidth(300);
    inspector_ = std::make_unique<Inspector>(session, tree, std::move(tools));
    // Labels compare as the user's language orders them.
    auto collator = std::make_shared<QCollator>();
    // The lambda shares ownership of the collator, which would otherwise end with this
    // constructor. Labels that collate as equal give false both ways, as a strict ordering needs.
    inspector_->setLabelOrder([collator](const std::string& a, const std::string& b) {
        return collator->compare(QString::fromStdString(a), QString::fromStdString(b)) < 0;
    });
    model_ = std::make_unique<InspectorTableModel>(*inspector_, run);
    inspector_->changed = [this] { showInspector(); };
    inspector_->followTree();

    leftTabs_ = new QTabBar(this);
    leftTabs_->setObjectName(QStringLiteral("leftTabs"));
    leftTabs_->setDrawBase(false);
    leftTabs_->setExpanding(false);
    leftTabs_->addTab(treeSymbol("doc.richtext", label()), uiText("Rysunek"));
    leftTabs_->addTab(treeSymbol("wrench.and.screwdriver", label()), uiText("System"));
    // Connected only after both tabs exist: adding the first tab makes it current and emits
    // currentChanged, which would run switchLeftTab while systemTree_ is still null.
    connect(leftTabs_, &QTabBar::currentChanged, this, [this] { switchLeftTab(); });

    systemTree_ = new QTreeWidget(this);
    systemTree_->setObjectName(QStringLiteral("systemTree"));
    systemTree_->setHeaderHidden(true);
    systemTree_->setColumnCount(1);
    // No selection, editing or focus: the rows are for reading only and take nothing from the
    // project tree's selection.
    systemTree_->setSelectionMode(QAbstractItemView::NoSelection);
    systemTree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    systemTree_->setFocusPolicy(Qt::NoFocus);
    systemTree_->setIconSize(QSize(16, 16));
    systemTree_->setFrameShape(QFrame::NoFrame);
    systemTree_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Matches the first tab being current at the start. The tree stays empty until switchLeftTab
    // fills it.
    systemTree_->hide();

    // The order control (categories / alphabetical) and the advanced view.
    categories_ = new QToolButton(this);
    categories_->setObjectName(QStringLiteral("inspectorCategories"));
    alphabetical_ = new QToolButton(this);
    alphabetical_->setObjectName(QStringLiteral("inspectorAlphabetical"));
    categories_->setIcon(treeSymbol("list.bullet.indent", label()));
    alphabetical_->setIcon(treeSymbol("textformat.abc", label()));
    categories_->setAccessibleName(uiText("Kategorie"));
    alphabetical_->setAccessibleName(uiText("Alfabetycznie"));
    auto* order = new QButtonGroup(this);
    // Exclusive, so checking one button unchecks the other and the state of alphabetical_ alone
    // tells which order is chosen.
    order->setExclusive(true);
    for (QToolButton* button : {categories_, alphabetical_}) {
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setFixedSize(28, 22);
        button->setToolTip(uiText("Kategorie / alfabetycznie"));
        order->addButton(button);
    }
    (inspector_->order().alphabetical ? alphabetical_ : categories_)->setChecked(true);
    // buttonClicked comes only from clicks, not from setChecked, but it also comes when the button
    // that is already checked is clicked again.
    connect(order, &QButtonGroup::buttonClicked, this, [this] { changeInspectorOrder(true); });
    advancedToggle_ = new QCheckBox(uiText("Widok zaawansowany"), this);
    advancedToggle_->setObjectName(QStringLiteral("advancedToggle"));
    // Set before the connection below, since toggled fires on changes made by code too and would
    // send the starting state back as a change.
    advancedToggle_->setChecked(inspector_->order().advanced);
    connect(advancedToggle_, &QCheckBox::toggled, this, [this] { changeInspectorOrder(false); });
    auto* helpButton = new QToolButton(this);
    helpButton->setObjectName(QStringLiteral("inspectorHelp"));
    helpButton->setText(QStringLiteral("?"));
    helpButton->setFixedSize(22, 22);
    helpButton->setToolTip(uiText("Pomoc: sterowanie, skróty, stany parametrów"));
    connect(helpButton, &QToolButton::clicked, this, [help = std::move(help)] {
        if (help) help();
    });

    heading_ = new QLabel(uiText(idleInspectorHeading), this);
    heading_->setObjectName(QStringLiteral("inspectorHeading"));
    QFont headingFont = heading_->font();
    headingFont.setBold(true);
    headingFont.setPixelSize(13);
    heading_->setFont(headingFont);
    // Without an explicit minimum, a long object name in the label would force the whole panel to
    // be at least as wide as the text.
    heading_->setMinimumWidth(10);
    subtitle_ = new QLabel(uiText("Wybierz obiekt lub operację z drzewa."), this);
    subtitle_->setObjectName(QStringLiteral("inspectorSubtitle"));
    QFont subtitleFont = subtitle_->font();
    subtitleFont.setPixelSize(11);
    subtitle_->setFont(subtitleFont);
    subtitle_->setWordWrap(true);
    // Room for two wrapped lines and two spare pixels: a line spacing of 14 gives 30. A longer
    // subtitle is cut off rather than pushing the table down.
    subtitle_->setMaximumHeight(QFontMetrics(subtitleFont).lineSpacing() * 2 + 2);
    QPalette grey = subtitle_->palette();
    grey.setColor(QPalette::WindowText, QColor(0, 0, 0, 128));
    subtitle_->setPalette(grey);

    table_ = new InspectorTable(*model_, this);

    // Tree pane above, inspector pane below.
    auto* treePane = new QWidget(this);
    treePane->setObjectName(QStringLiteral("treePane"));
    treePane->setMinimumHeight(140);
    auto* treeLayout = new QVBoxLayout(treePane);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->setSpacing(0);
    // The layout reparents the view into this pane, so it is destroyed with the panel unless it is
    // deleted earlier. TreeController holds it through a QPointer for that reason.
    treeLayout->addWidget(treeView_);
    treeLayout->addWidget(systemTree_);

    auto* inspectorPane = new QWidget(this);
    inspectorPane->setObjectName(QStringLiteral("inspectorPane"));
    inspectorPane->setMinimumHeight(200);
    auto* controls = new QHBoxLayout();
    controls->setContentsMargins(8, 6, 8, 0);
    controls->setSpacing(8);
    auto* orderRow = new QHBoxLayout();
    orderRow->setSpacing(0);
    orderRow->addWidget(categories_);
    orderRow->addWidget(alphabetical_);
    controls->addLayout(orderRow);
    controls->addWidget(advancedToggle_);
    controls->addStretch(1);
    controls->addWidget(helpButton);
    auto* texts = new QVBoxLayout();
    texts->setContentsMargins(10, 6, 10, 0);
    texts->setSpacing(1);
    texts->addWidget(heading_);
    texts->addWidget(subtitle_);
    auto* inspectorLayout = new QVBoxLayout(inspectorPane);
    inspectorLayout->setContentsMargins(0, 0, 0, 0);
    inspectorLayout->setSpacing(0);
    inspectorLayout->addLayout(controls);
    inspectorLayout->addLayout(texts);
    inspectorLayout->addSpacing(6);
    inspectorLayout->addWidget(table_, 1);

    leftSplit_ = new QSplitter(Qt::Vertical, this);
    leftSplit_->setObjectName(QStringLiteral("leftSplit"));
    leftSplit_->setHandleWidth(1);
    leftSplit_->setChildrenCollapsible(false);
    leftSplit_->addWidget(treePane);
    leftSplit_->addWidget(inspectorPane);
    // When the panel grows by 100 pixels, the tree pane keeps its height and the inspector gets
    // all 100. The sizes below set only the starting proportion.
    leftSplit_->setStretchFactor(0, 0);
    leftSplit_->setStretchFactor(1, 1);
    leftSplit_->setSizes({330, 500});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(6);
    auto* tabsRow = new QHBoxLayout();
    tabsRow->setContentsMargins(8, 0, 8, 0);
    tabsRow->addWidget(leftTabs_);
    tabsRow->addStretch(1);
    layout->addLayout(tabsRow);
    layout->addWidget(leftSplit_, 1);
}

LeftPanel::~LeftPanel() {
    // The tree outlives the panel: it must not call into the inspector any more.
    tree_.hooks.selectionChanged = {};
    // Stops a late notification from reaching showInspector during teardown. Members then go in
    // reverse order of declaration, so model_ is destroyed before the inspector it uses.
    inspector_->changed = {};
}

void LeftPanel::refillInspector() { inspector_->refill(); }

void LeftPanel::showInspector() {
    // A name is shown exactly as it is stored, while a fixed heading goes through uiText like the
    // other interface texts.
    heading_->setText(inspector_->headingIsName() ? QString::fromStdString(inspector_->heading()) : uiText(inspector_->heading()));
    subtitle_->setText(QString::fromStdString(inspector_->shownSubtitle()));
    model_->reload();
}

// An empty optional means that the advanced box was the source, so no choice of order is passed
// along; the advanced state is passed in both cases.
void LeftPanel::changeInspectorOrder(bool fromOrderControl) {
    inspector_->changeOrder(fromOrderControl ? std::optional<bool>(alphabetical_->isChecked()) : std::nullopt,
                            advancedToggle_->isChecked());
}

void LeftPanel::switchLeftTab() {
    const bool system = leftTabs_->currentIndex() == 1;
    // Refilled before it becomes visible, so rows left from the previous visit are not shown.
    if (system) rebuildSystemTree();
    systemTree_->setVisible(system);
    treeView_->setVisible(!system);
}

// The counter goes up on direct calls too, not only on tab switches.
void LeftPanel::rebuildSystemTree() {
    ++systemRebuilds_;
    systemTree_->clear();
    // The inputs are read at this moment; later changes in the session or canvas appear only after
    // another rebuild.
    for (const SystemTreeItem& root : systemTreeRoots(systemTreeInputs(session_, canvas_)))
        addSystemItem(nullptr, systemTree_, root);
    // Must follow the filling, because new items start collapsed.
    systemTree_->expandAll();
}

}  // namespace qv
