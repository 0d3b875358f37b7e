#pragma once
// "O programu": the program's icon, its version text and when this build was made.

#include "ui/Dialog.h"

namespace quillon::ui {

class CAboutDlg : public CDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    static QString Text();
};

}  // namespace quillon::ui
