#include "ui/DlgDispText.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillon::ui {

CDlgDispText::CDlgDispText(bool selectAll, QWidget* parent) : CDialog(parent), selectAll_(selectAll) {
    edit_ = new QPlainTextEdit;
    edit_->setReadOnly(true);
    edit_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    edit_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edit_);
    setMinimumSize(160, 160);
    resize(640, 300);
    // Enter closes the window.
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->hide();
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    SetDefaultButton(ok);
    escapeCancels_ = true;
}

void CDlgDispText::SetText(const QString& title, const QString& text) {
    setWindowTitle(title);
    edit_->setPlainText(text);
    edit_->setFocus();
    if (selectAll_) {
        edit_->selectAll();
    } else {
        QTextCursor c = edit_->textCursor();
        c.movePosition(QTextCursor::Start);
        edit_->setTextCursor(c);
    }
    edit_->ensureCursorVisible();
}

}  // namespace quillon::ui
