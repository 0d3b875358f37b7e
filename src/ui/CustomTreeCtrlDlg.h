#pragma once
// The choice of the values a new archive records: the meters and data items of a meter
// configuration as a tree with check boxes, and below it the table of the chosen values, rebuilt
// shortly after every change. The marks go straight into the data descriptors' `inUse`.

#include <vector>

#include <QElapsedTimer>
#include <QTimer>

#include "config/ValueSelection.h"
#include "ui/Dialog.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidgetItem;

namespace quillon::ui {

class CVersatileTreeCtrl;

class CCustomTreeCtrlDlg : public CDialog {
    Q_OBJECT
public:
    CCustomTreeCtrlDlg(ValueSelectionRequest& request, QWidget* parent = nullptr);

    // False when the tree could not be made from the lists (the caller shows the message).
    bool Filled() const { return filled_; }

    CVersatileTreeCtrl* Tree() const { return tree_; }
    QPlainTextEdit* Table() const { return table_; }
    QLabel* Counts() const { return counts_; }
    QCheckBox* ExpandBox() const { return expand_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    // The tree item of a data descriptor.
    QTreeWidgetItem* ItemOf(const _mbus_dataDsc* data) const;

    // The context menu's command: ticks (or clears) every selected item that can be ticked.
    void MarkSelected(bool checked);
    // The menu as it would open now (empty when fewer than two items are selected).
    QStringList MenuEntries() const;

private:
    bool Fill();
    void CheckChanged(QTreeWidgetItem* item, bool checked, int reason);
    void SetMark(QTreeWidgetItem* item, bool checked);
    void PassOn(QTreeWidgetItem* item, bool checked);
    void RequestRefresh() { refreshState_ = 1; }
    void Tick();
    void RebuildTable();
    void ShowMenu(const QPoint& at);
    bool Markable(const QTreeWidgetItem* item) const;

    ValueSelectionRequest& request_;
    std::vector<SelectableItem> items_;
    CVersatileTreeCtrl* tree_;
    QCheckBox* expand_;
    QLabel* counts_;
    QPlainTextEdit* table_;
    QPushButton *ok_, *cancel_;
    bool filled_ = false;
    int refreshState_ = 0;
    QElapsedTimer changeTick_;
    QTimer timer_;
};

}  // namespace quillon::ui
