#pragma once
// A tree whose items may carry a check box, may be disabled (grey, cannot be ticked) or bold, and
// that can hold several selected items at once (Ctrl, Shift, Ctrl+A). It reports the user's
// check changes with their item, apart from the changes its owner makes.

#include <QTreeWidget>

namespace quillon::ui {

class CVersatileTreeCtrl : public QTreeWidget {
    Q_OBJECT
public:
    enum Reason { UserToggle = 0, InsertedChecked = 1, Deleted = 2 };

    explicit CVersatileTreeCtrl(QWidget* parent = nullptr);

    // Inserts an item under `parent` (top level when null).
    QTreeWidgetItem* InsertItem(QTreeWidgetItem* parent, const QString& text, bool checkable, bool checked,
                                bool enabled, bool bold);
    static bool IsCheckable(const QTreeWidgetItem* item);
    static bool IsChecked(const QTreeWidgetItem* item);
    static bool IsItemEnabled(const QTreeWidgetItem* item);
    // Sets a check box without reporting it as the user's change.
    void SetChecked(QTreeWidgetItem* item, bool checked);
    // The selected items in the order they are shown (items in collapsed branches are not collected).
    QList<QTreeWidgetItem*> SelectedInOrder() const;
    // Every item in tree order.
    QList<QTreeWidgetItem*> AllItems() const;

Q_SIGNALS:
    void checkChanged(QTreeWidgetItem* item, bool checked, int reason);

private:
    void ItemChanged(QTreeWidgetItem* item, int column);

    bool programmatic_ = false;
};

}  // namespace quillon::ui
