#pragma once
// The number of records a new archive keeps, with the estimate, updated while typing, of how
// full the PLC's archive data memory will then be.

#include "config/RecordCount.h"
#include "ui/DialogPositionable.h"

class QLabel;
class QPushButton;

namespace quillon::ui {

class CEditNumeric;

class CDlgArchSelNumRec : public CDialogPositionable {
    Q_OBJECT
public:
    explicit CDlgArchSelNumRec(RecordCountRequest& request, QWidget* parent = nullptr);

    CEditNumeric* Edit() const { return edit_; }
    QLabel* Estimate() const { return estimate_; }
    QPushButton* OkButton() const { return ok_; }

private:
    void UpdateEstimate();

    RecordCountRequest& request_;
    CEditNumeric* edit_;
    QLabel* estimate_;
    QPushButton* ok_;
};

}  // namespace quillon::ui
