#pragma once
// A resizable window that shows a text to read or copy.

#include <QFont>

#include "ui/Dialog.h"

class QPlainTextEdit;

namespace quillon::ui {

class CDlgDispText : public CDialog {
    Q_OBJECT
public:
    explicit CDlgDispText(bool selectAll, QWidget* parent = nullptr);

    void SetText(const QString& title, const QString& text);
    QPlainTextEdit* Edit() const { return edit_; }
    // "Courier New" 10 pt, or the system's fixed font when it is missing.
    static QFont TextFont();

private:
    QPlainTextEdit* edit_ = nullptr;
    bool selectAll_;
};

}  // namespace quillon::ui
