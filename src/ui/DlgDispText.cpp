/*
 * Shows a text in a read-only, unwrapped, fixed-pitch edit. SetText sets the caption and the text,
 * then either selects all of it or puts the cursor at the start, so the window opens at the top.
 */
#include "ui/DlgDispText.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillon::ui {

QFont CDlgDispText::TextFont() {
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // Without Courier New, the system's fixed font at the same size.
    if (!QFontInfo(font).fixedPitch()) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSize(10);
    }
    return font;
}

CDlgDispText::CDlgDispText(bool selectAll, QWidget* parent) : CDialog(parent), selectAll_(selectAll) {
    edit_ = new QPlainTextEdit;
    edit_->setReadOnly(true);
    // Text stays selectable by both mouse and keyboard, so the read-only content can still be
    // copied.
    edit_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    edit_->setFont(TextFont());
    QPalette pal = edit_->palette();
    pal.setColor(QPalette::Base, QColor(0xFD, 0xFD, 0xF8));
    edit_->setPalette(pal);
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
