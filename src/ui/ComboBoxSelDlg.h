#pragma once
// A choice from a drop-down list, confirmed with OK.

#include <QStringList>

#include "ui/DialogPositionable.h"

class QComboBox;
class QPushButton;

namespace quillon::ui {

class CComboBoxSelDlg : public CDialogPositionable {
    Q_OBJECT
public:
    explicit CComboBoxSelDlg(QWidget* parent = nullptr);

    QStringList entries;
    int chosen = -1;          // set before opening to preselect; the entry's position after OK, or −1
    QString title;
    bool dropDownOnShow = false;

    int exec() override;
    void Build();
    QComboBox* Combo() const { return combo_; }
    QPushButton* OkButton() const { return ok_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* combo_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace quillon::ui
