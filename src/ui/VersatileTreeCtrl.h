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

    // Where the check box of `item` is drawn (empty without one).
    QRect CheckBoxRect(const QTreeWidgetItem* item) const;

Q_SIGNALS:
    void checkChanged(QTreeWidgetItem* item, bool checked, int reason);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ItemChanged(QTreeWidgetItem* item, int column);
    // The user may collapse a disabled item but not expand it.
    void ItemExpanded(QTreeWidgetItem* item);
    // Runs a base handler as the user's action.
    template <class F>
    void AsUser(F&& handler) {
        const bool was = userAction_;
        userAction_ = true;
        handler();
        userAction_ = was;
    }

    bool programmatic_ = false;
    bool userAction_ = false;
    bool swallowRelease_ = false;  // the release that ends a double-click in a check box
};

}  // namespace quillon::ui
