/*
 * Lets the user tick which values of the request's meter data are archived, in a tree of meters,
 * their channels and the "+4B" items that continue a channel's value, with a text table of the
 * chosen values below. Fill() builds the tree from SelectableItems and links each descriptor to
 * its tree item through `treeItem`, while each item keeps its index into `items_` under
 * kItemIndexRole. Every tick, whether by the check box, the context menu or a collapsed parent
 * passing it on, writes `inUse` on the descriptor at once; the table is rebuilt later by the
 * timer-driven Tick(). When Fill() fails the tree stays empty and neither the table nor the timer
 * is started.
 */
#include "ui/CustomTreeCtrlDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <fmt/format.h>

#include "config/ArchiveSettingsFile.h"
#include "ui/Pictures.h"
#include "ui/VersatileTreeCtrl.h"
#include "ui/WrappedToolTip.h"

namespace quillon::ui {

namespace {
// Meter rows store −1, so Markable() rejects them and SetMark() never indexes `items_` with it.
constexpr int kItemIndexRole = Qt::UserRole + 1;  // index into the selectable items; −1 for a meter

// A "+4B" item holds four more bytes of the value its channel item starts: which one, in words.
QString ContinuationToolTip(const _mbus_dataDsc& channel) {
    std::string unit;
    double multiplier = 1;
    ReadUnitMarker(channel.text, unit, multiplier);
    // The unit marker is cut from the shown text; without "@Unit(" the find gives npos and the
    // whole text is kept.
    const std::string text = channel.text.substr(0, channel.text.find("@Unit("));
    QString tip = QStringLiteral("Pokračování hodnoty kanálu %1: %2")
                      .arg(channel.channel)
                      .arg(QString::fromStdString(text).trimmed());
    if (!unit.empty()) tip += QStringLiteral(" [%1]").arg(QString::fromStdString(unit));
    return WrappedToolTip(tip, 300);
}
}  // namespace

CCustomTreeCtrlDlg::CCustomTreeCtrlDlg(ValueSelectionRequest& request, QWidget* parent)
    : CDialog(parent), request_(request) {
    // The window title is the file name of the control file, without its folder.
    setWindowTitle(QString::fromStdString(request.configPath.filename().string()));
    setWindowIcon(ProgramIcon());
    setSizeGripEnabled(true);
    tree_ = new CVersatileTreeCtrl;
    QPalette pal = tree_->palette();
    pal.setColor(QPalette::Base, Qt::white);
    tree_->setPalette(pal);
    expand_ = new QCheckBox(QStringLiteral("Rozbalit strom"));
    auto* caption = new QLabel(QStringLiteral("Tabulka vybraných hodnot (počet:"));
    counts_ = new QLabel;
    auto* lineLabels = new QLabel(QStringLiteral("ID\nFormát\nAdr(kánal)"));
    table_ = new QPlainTextEdit;
    table_->setReadOnly(true);
    table_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPointSize(8);
    table_->setFont(mono);
    lineLabels->setFont(mono);
    QPalette tp = table_->palette();
    tp.setColor(QPalette::Base, palette().color(QPalette::Button));
    table_->setPalette(tp);
    // Fixed to four lines of the 8-point monospaced font plus 12 pixels; a line spacing of 13
    // gives 64 pixels.
    table_->setFixedHeight(QFontMetrics(mono).lineSpacing() * 4 + 12);
    cancel_ = new QPushButton(QStringLiteral("Zrušit"));
    ok_ = new QPushButton(QStringLiteral("Přidat k nastavení"));

    auto* countsRow = new QHBoxLayout;
    countsRow->addWidget(caption);
    countsRow->addWidget(counts_);
    countsRow->addStretch(1);
    countsRow->addWidget(expand_);
    auto* tableRow = new QHBoxLayout;
    tableRow->addWidget(lineLabels, 0, Qt::AlignTop);
    tableRow->addWidget(table_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(ok_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tree_, 1);
    layout->addLayout(countsRow);
    layout->addLayout(tableRow);
    layout->addLayout(buttons);
    RemoveDefaultButton();
    resize(660, 560);

    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(expand_, &QCheckBox::toggled, this, [this](bool on) {
        // After expanding or collapsing, the view scrolls back to the first meter.
        on ? tree_->expandAll() : tree_->collapseAll();
        if (tree_->topLevelItemCount()) tree_->scrollToItem(tree_->topLevelItem(0), QAbstractItemView::PositionAtTop);
    });
    connect(tree_, &CVersatileTreeCtrl::checkChanged, this, &CCustomTreeCtrlDlg::CheckChanged);
    connect(tree_, &QWidget::customContextMenuRequested, this, &CCustomTreeCtrlDlg::ShowMenu);
    connect(&timer_, &QTimer::timeout, this, &CCustomTreeCtrlDlg::Tick);

    // Only a filled tree gets a table and a running timer, so Tick() never runs after a failed
    // Fill().
    filled_ = Fill();
    if (filled_) {
        RebuildTable();
        timer_.start(80);
        RequestRefresh();
    }
}

bool CCustomTreeCtrlDlg::Fill() {
    if (!request_.datas || request_.datas->empty()) return false;
    for (const auto& d : *request_.datas)
        if (!d->meter || d->meter->channelCount == 0xFFFFFFFF) return false;
    items_ = SelectableItems(*request_.datas);
    _mbus_meterDsc* meter = nullptr;
    QTreeWidgetItem* meterItem = nullptr;
    QTreeWidgetItem* channelItem = nullptr;
    const _mbus_dataDsc* channelData = nullptr;
    // A meter row starts whenever the meter changes from the previous item, so a meter whose items
    // are not consecutive gets a second row.
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const SelectableItem& s = items_[i];
        _mbus_dataDsc& d = *s.data;
        if (d.meter != meter) {
            meter = d.meter;
            // The label is shown in quotes only when it is not empty.
            const std::string label = meter->label.empty() ? std::string() : "\"" + meter->label + "\"";
            meterItem = tree_->InsertItem(nullptr,
                                          QString::fromStdString(fmt::format("{} Adresa {}  ( Update {}s, DataTout {}s )",
                                                                             label, meter->Address(), meter->updatePeriod,
                                                                             meter->dataTimeout)),
                                          false, false, true, true);
            meterItem->setData(0, kItemIndexRole, -1);
            meter->treeItem = meterItem;
        }
        QTreeWidgetItem* item;
        if (s.channelItem) {
            // The channel item becomes the parent of the following "+4B" items, and its descriptor
            // feeds their tooltip.
            channelData = &d;
            item = channelItem = tree_->InsertItem(
                meterItem, QString::fromStdString(fmt::format("kanál ({}) \t{}", d.channel, d.text)), true, s.enabled,
                s.enabled, false);
        } else {
            item = tree_->InsertItem(channelItem, QStringLiteral("+4B"), true, s.enabled, s.enabled, false);
            item->setToolTip(0, ContinuationToolTip(*channelData));
        }
        // The index lets the check handlers reach the item's descriptor in `items_`.
        item->setData(0, kItemIndexRole, static_cast<int>(i));
        d.treeItem = item;
        // Shown unticked, so not archived: the mark follows the tree from the start.
        if (!s.enabled) d.inUse = 0;
    }
    if (tree_->topLevelItemCount()) tree_->scrollToItem(tree_->topLevelItem(0), QAbstractItemView::PositionAtTop);
    return true;
}

QTreeWidgetItem* CCustomTreeCtrlDlg::ItemOf(const _mbus_dataDsc* data) const {
    return data ? static_cast<QTreeWidgetItem*>(data->treeItem) : nullptr;
}

bool CCustomTreeCtrlDlg::Markable(const QTreeWidgetItem* item) const {
    return CVersatileTreeCtrl::IsCheckable(item) && CVersatileTreeCtrl::IsItemEnabled(item) &&
           item->data(0, kItemIndexRole).toInt() >= 0;
}

// Changes the tree and the descriptor's `inUse` together; callers check Markable() first, as the
// index must not be −1.
void CCustomTreeCtrlDlg::SetMark(QTreeWidgetItem* item, bool checked) {
    tree_->SetChecked(item, checked);
    items_[static_cast<std::size_t>(item->data(0, kItemIndexRole).toInt())].data->inUse = checked ? 1 : 0;
}

void CCustomTreeCtrlDlg::PassOn(QTreeWidgetItem* item, bool checked) {
    // A collapsed item carries its state to every descendant that can be ticked.
    if (item->childCount() == 0 || item->isExpanded()) return;
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        if (Markable(child)) SetMark(child, checked);
        PassOn(child, checked);
    }
}

void CCustomTreeCtrlDlg::CheckChanged(QTreeWidgetItem* item, bool checked, int reason) {
    // Checks that are not the user's toggle are ignored here.
    if (reason != CVersatileTreeCtrl::UserToggle || !Markable(item)) return;
    // The tree already shows the new state, so only `inUse` is written, unlike SetMark().
    items_[static_cast<std::size_t>(item->data(0, kItemIndexRole).toInt())].data->inUse = checked ? 1 : 0;
    PassOn(item, checked);
    RequestRefresh();
}

void CCustomTreeCtrlDlg::MarkSelected(bool checked) {
    for (QTreeWidgetItem* item : tree_->SelectedInOrder()) {
        if (!Markable(item)) continue;
        SetMark(item, checked);
        PassOn(item, checked);
    }
    RequestRefresh();
}

QStringList CCustomTreeCtrlDlg::MenuEntries() const {
    const auto selected = tree_->SelectedInOrder();
    // The menu appears only for two or more selected items; a single item is ticked with its own
    // check box.
    if (selected.size() < 2) return {};
    bool anyUnchecked = false, anyChecked = false;
    for (QTreeWidgetItem* item : selected) {
        if (!Markable(item)) continue;
        (CVersatileTreeCtrl::IsChecked(item) ? anyChecked : anyUnchecked) = true;
    }
    QStringList entries;
    if (anyUnchecked) entries << QStringLiteral("Označit");
    if (anyChecked) entries << QStringLiteral("Zrušit označení");
    return entries;
}

void CCustomTreeCtrlDlg::ShowMenu(const QPoint& at) {
    const QStringList entries = MenuEntries();
    if (entries.isEmpty()) return;
    QMenu menu(this);
    for (const QString& e : entries) {
        // The action is chosen by comparing the entry text with the label used in MenuEntries(),
        // so both must stay equal.
        const bool check = e == QStringLiteral("Označit");
        menu.addAction(e, this, [this, check] { MarkSelected(check); });
    }
    // `at` is mapped from the tree's viewport to screen coordinates.
    menu.exec(tree_->viewport()->mapToGlobal(at));
}

void CCustomTreeCtrlDlg::Tick() {
    // A change is shown once things have been quiet for 200 ms, so a burst of clicks rebuilds once.
    if (refreshState_ == 1) {
        refreshState_ = 2;
        // The quiet clock starts on the first tick after a change; if the state is set back to 1
        // before the rebuild, the next tick restarts it. With 80 ms ticks the rebuild comes on the
        // third tick after the clock starts, at about 240 ms.
        changeTick_.start();
    } else if (refreshState_ == 2 && changeTick_.elapsed() >= 200) {
        refreshState_ = 0;
        RebuildTable();
    }
}

void CCustomTreeCtrlDlg::RebuildTable() {
    const ValueTable table = MakeValueTable(items_);
    counts_->setText(QString::fromStdString(table.counts));
    // Carriage returns are dropped so each line ends with a plain newline.
    table_->setPlainText(QString::fromStdString(table.text).remove(QLatin1Char('\r')));
}

}  // namespace quillon::ui
