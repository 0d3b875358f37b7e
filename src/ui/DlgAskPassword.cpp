/*
 * Builds the password prompt. On OK it stores the typed text in `password` as a number, but only
 * when it reads as an unsigned value no greater than 0xFFFFF; otherwise it shows an error and the
 * window stays open.
 */
#include "ui/DlgAskPassword.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "support/NumberText.h"
#include "support/Prompter.h"
#include "ui/EditShowPasswd.h"

namespace quillon::ui {

CDlgAskPassword::CDlgAskPassword(CPrompter& prompter, QWidget* parent) : CDialog(parent), prompter_(prompter) {
    setWindowTitle(QStringLiteral("Heslo"));
    edit_ = new CEditShowPasswd;
    edit_->setEchoMode(QLineEdit::Password);
    edit_->setMinimumWidth(160);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Zadej heslo spojení.")), 0, 0, 1, 2);
    layout->addWidget(edit_, 1, 0);
    layout->addWidget(ok, 1, 1);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    SetDefaultButton(ok);
    connect(ok, &QPushButton::clicked, this, &CDlgAskPassword::OnOk);
}

void CDlgAskPassword::OnOk() {
    const NumberText n = ReadNumber(edit_->text().toStdString());
    // This is the same limit the connection settings dialog applies to its TCP password. A
    // rejected text leaves `password` unchanged.
    if (!n.IsUnsignedUpTo(0xFFFFF)) {
        prompter_.Error("Zadaný text nemá očekávaný formát pro heslo.");
        return;
    }
    // The cast loses nothing because the magnitude has already been checked to be at most 0xFFFFF.
    password = static_cast<std::uint32_t>(n.magnitude);
    accept();
}

}  // namespace quillon::ui
