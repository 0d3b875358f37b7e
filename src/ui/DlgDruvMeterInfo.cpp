/*
 * Shows the archive overview text in a read-only, unwrapped Courier New edit. Below it sit the
 * archive choice and the button that accepts the window; the caller reads archiveOfValues
 * afterwards.
 */
#include "ui/DlgDruvMeterInfo.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace quillon::ui {

CDlgDruvMeterInfo::CDlgDruvMeterInfo(int mode, const QString& text, const QString& title, QWidget* parent)
    : CDialog(parent), archiveOfValues(mode != 2) {
    setWindowTitle(title.isEmpty() ? QStringLiteral("Dostupné údaje k archivu") : title);
    setSizeGripEnabled(true);
    edit_ = new QPlainTextEdit;
    edit_->setReadOnly(true);
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A maximum of 0 means no block limit, so a long overview is kept whole.
    edit_->setMaximumBlockCount(0);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(10);
    edit_->setFont(font);
    QPalette pal = edit_->palette();
    pal.setColor(QPalette::Base, QColor(0xF8, 0xFD, 0xFD));
    edit_->setPalette(pal);
    edit_->setPlainText(text);
    edit_->moveCursor(QTextCursor::Start);

    values_ = new QRadioButton(QStringLiteral("archiv hodnot"));
    changes_ = new QRadioButton(QStringLiteral("archiv změn"));
    (archiveOfValues ? values_ : changes_)->setChecked(true);
    go_ = new QPushButton(QStringLiteral("Přejít k vyčtení"));
    // Only clicks change the flag, and setChecked above emits no clicked, so the starting value
    // stays the one derived from mode.
    connect(values_, &QRadioButton::clicked, this, [this] { archiveOfValues = true; });
    connect(changes_, &QRadioButton::clicked, this, [this] { archiveOfValues = false; });
    connect(go_, &QPushButton::clicked, this, &QDialog::accept);
    // Modes 1 and 2 hide the radios, so archiveOfValues keeps the value derived from mode.
    if (mode != 0) {
        values_->hide();
        changes_->hide();
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(values_);
    buttons->addWidget(changes_);
    buttons->addWidget(go_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edit_, 1);
    layout->addLayout(buttons);
    RemoveDefaultButton();
    escapeCancels_ = true;
    const QFontMetrics fm(font);
    // Sized for about 60 digit widths and 24 lines of the edit's font, plus room for the margins
    // and the button row.
    resize(fm.horizontalAdvance(QString(60, QLatin1Char('0'))) + 60, fm.lineSpacing() * 24 + 80);
}

}  // namespace quillon::ui
