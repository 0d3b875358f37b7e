/*
 * A single-line numeric edit with an OK button. The caller fills the public fields, exec runs
 * Build to put the starting text into the edit, and after OK the typed text sits in `entered`.
 */
#include "ui/DialogChooseNumber.h"

#include "ui/EditNumeric.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace quillon::ui {

CDialogChooseNumber::CDialogChooseNumber(QWidget* parent) : CDialogPositionable(parent) {
    edit_ = new CEditNumeric;
    edit_->setMinimumWidth(160);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    connect(ok, &QPushButton::clicked, this, [this] {
        entered = edit_->text();
        accept();
    });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(edit_, 1);
    layout->addWidget(ok);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // No default button: Enter and Escape do nothing, only OK confirms.
    RemoveDefaultButton();
}

// For the starting text the unsigned value wins over the signed one, and a non-empty initialText
// overrides both; e.g. unsignedValue 5 with initialText "1,2" shows "1,2". The text is selected so
// that typing replaces it.
void CDialogChooseNumber::Build() {
    if (!title.isEmpty()) setWindowTitle(title);
    QString text;
    if (unsignedValue)
        text = QString::number(*unsignedValue);
    else if (signedValue)
        text = QString::number(*signedValue);
    if (!initialText.isEmpty()) text = initialText;
    edit_->setText(text);
    edit_->setFocus();
    edit_->selectAll();
}

int CDialogChooseNumber::exec() {
    Build();
    return CDialogPositionable::exec();
}

}  // namespace quillon::ui
