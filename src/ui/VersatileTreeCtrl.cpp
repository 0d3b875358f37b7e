/*
 * Provides a one-column tree with multiple selection that reports check-box changes through
 * checkChanged, telling user toggles from inserted checked items. Mouse and key handling runs
 * inside AsUser, while InsertItem and SetChecked set programmatic_ so that their changes are not
 * reported as toggles. ItemChanged compares the check state with the copy kept under kCheckedRole,
 * to ignore other edits of an item. A double click on a check box is swallowed together with its
 * following release.
 */
#include "ui/VersatileTreeCtrl.h"

#include <functional>
#include <utility>

#include <QMouseEvent>
#include <QStyle>

namespace quillon::ui {

namespace {
// The check state as last known, to tell the user's changes from other item changes.
constexpr int kCheckedRole = Qt::UserRole + 100;
}  // namespace

CVersatileTreeCtrl::CVersatileTreeCtrl(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setUniformRowHeights(true);
    connect(this, &QTreeWidget::itemChanged, this, &CVersatileTreeCtrl::ItemChanged);
    connect(this, &QTreeWidget::itemExpanded, this, &CVersatileTreeCtrl::ItemExpanded);
}

// A style option built like the view's own for this row lets the style report where it draws the
// check indicator; non-checkable items give an empty rect.
QRect CVersatileTreeCtrl::CheckBoxRect(const QTreeWidgetItem* item) const {
    if (!IsCheckable(item)) return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex index = indexFromItem(item);
    option.rect = visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.checkState = item->checkState(0);
    option.text = item->text(0);
    option.index = index;
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

void CVersatileTreeCtrl::ItemExpanded(QTreeWidgetItem* item) {
    // Only user actions are undone here, so code can still expand a disabled item.
    if (userAction_ && !IsItemEnabled(item)) item->setExpanded(false);
}

void CVersatileTreeCtrl::mousePressEvent(QMouseEvent* event) {
    swallowRelease_ = false;
    AsUser([&] { QTreeWidget::mousePressEvent(event); });
}

void CVersatileTreeCtrl::mouseReleaseEvent(QMouseEvent* event) {
    // The release after a swallowed double click is dropped too, so the box is not toggled a
    // second time.
    if (std::exchange(swallowRelease_, false)) return;
    AsUser([&] { QTreeWidget::mouseReleaseEvent(event); });
}

void CVersatileTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    // In a check box the first click has toggled it: the second neither toggles nor expands.
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    if (item && CheckBoxRect(item).contains(event->position().toPoint())) {
        swallowRelease_ = true;
        event->accept();
        return;
    }
    AsUser([&] { QTreeWidget::mouseDoubleClickEvent(event); });
}

void CVersatileTreeCtrl::keyPressEvent(QKeyEvent* event) {
    AsUser([&] { QTreeWidget::keyPressEvent(event); });
}

QTreeWidgetItem* CVersatileTreeCtrl::InsertItem(QTreeWidgetItem* parent, const QString& text, bool checkable,
                                                bool checked, bool enabled, bool bold) {
    // The flag is saved and restored rather than cleared, so a call nested in another programmatic
    // change leaves it set.
    const bool was = programmatic_;
    programmatic_ = true;
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, text);
    Qt::ItemFlags flags = Qt::ItemIsSelectable;
    if (enabled) flags |= Qt::ItemIsEnabled;
    if (checkable) flags |= Qt::ItemIsUserCheckable;
    item->setFlags(flags);
    if (checkable) {
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
        // The stored copy matches the new state, so ItemChanged does not take it for a toggle.
        item->setData(0, kCheckedRole, checked);
    }
    if (bold) {
        QFont f = font();
        f.setBold(true);
        item->setFont(0, f);
    }
    programmatic_ = was;
    // Emitted after the flag is restored, and only for items inserted checked; unchecked inserts
    // report nothing.
    if (checkable && checked) Q_EMIT checkChanged(item, true, InsertedChecked);
    return item;
}

bool CVersatileTreeCtrl::IsCheckable(const QTreeWidgetItem* item) {
    return item && (item->flags() & Qt::ItemIsUserCheckable);
}
bool CVersatileTreeCtrl::IsChecked(const QTreeWidgetItem* item) {
    return IsCheckable(item) && item->checkState(0) == Qt::Checked;
}
bool CVersatileTreeCtrl::IsItemEnabled(const QTreeWidgetItem* item) {
    return item && (item->flags() & Qt::ItemIsEnabled);
}

void CVersatileTreeCtrl::SetChecked(QTreeWidgetItem* item, bool checked) {
    if (!IsCheckable(item)) return;
    const bool was = programmatic_;
    programmatic_ = true;
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    // No signal is emitted here; a non-checkable item is left unchanged.
    item->setData(0, kCheckedRole, checked);
    programmatic_ = was;
}

void CVersatileTreeCtrl::ItemChanged(QTreeWidgetItem* item, int column) {
    if (programmatic_ || column != 0 || !IsCheckable(item)) return;
    const bool now = item->checkState(0) == Qt::Checked;
    if (item->data(0, kCheckedRole).toBool() == now) return;  // another change of the item
    // The copy is updated before emitting, so a further itemChanged with the same state is
    // ignored.
    item->setData(0, kCheckedRole, now);
    Q_EMIT checkChanged(item, now, UserToggle);
}

QList<QTreeWidgetItem*> CVersatileTreeCtrl::SelectedInOrder() const {
    QList<QTreeWidgetItem*> out;
    // itemBelow walks the visible rows, so the list is in screen order and skips selected items
    // under collapsed parents.
    for (QTreeWidgetItem* item = topLevelItem(0); item; item = itemBelow(item))
        if (item->isSelected()) out << item;
    return out;
}

QList<QTreeWidgetItem*> CVersatileTreeCtrl::AllItems() const {
    QList<QTreeWidgetItem*> out;
    // Depth-first, with parents before children, covering collapsed branches too.
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        out << item;
        for (int i = 0; i < item->childCount(); ++i) walk(item->child(i));
    };
    for (int i = 0; i < topLevelItemCount(); ++i) walk(topLevelItem(i));
    return out;
}

}  // namespace quillon::ui
