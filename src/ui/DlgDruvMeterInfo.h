#pragma once
// The overview of an archive and its meters, shown before the read-out goes on. In mode 0 the
// user chooses between the archive of values and the archive of changes; modes 1 and 2 show the
// choice already made.

#include "ui/Dialog.h"

class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace quillon::ui {

class CDlgDruvMeterInfo : public CDialog {
    Q_OBJECT
public:
    CDlgDruvMeterInfo(int mode, const QString& text, const QString& title, QWidget* parent = nullptr);

    bool archiveOfValues;
    QPlainTextEdit* Edit() const { return edit_; }
    QRadioButton* ValuesRadio() const { return values_; }
    QRadioButton* ChangesRadio() const { return changes_; }
    QPushButton* GoButton() const { return go_; }

private:
    QPlainTextEdit* edit_;
    QRadioButton *values_, *changes_;
    QPushButton* go_;
};

}  // namespace quillon::ui
