/*
 * Builds the About dialog: the program icon beside the version text and the build's date and time,
 * with an OK button that accepts. The text label can be selected with the mouse, so its contents
 * can be copied.
 */
#include "ui/AboutDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "support/VersionText.h"
#include "ui/Pictures.h"

namespace quillon::ui {

QString CAboutDlg::Text() {
    // The compiler's date ("Dec 12 2026") and time, as the build made them.
    return QStringLiteral("%1\nBuild:  %2 %3")
        .arg(QString::fromStdString(VersionText()), QStringLiteral(__DATE__), QStringLiteral(__TIME__));
}

CAboutDlg::CAboutDlg(QWidget* parent) : CDialog(parent) {
    setWindowTitle(QStringLiteral("O programu"));
    auto* picture = new QLabel;
    picture->setPixmap(ProgramIcon().pixmap(48, 48));
    auto* text = new QLabel(Text());
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addWidget(picture, 0, Qt::AlignTop);
    row->addSpacing(12);
    row->addWidget(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(ok, 0, Qt::AlignRight);
    // SetFixedSize sizes the dialog to its contents and keeps it from being resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    SetDefaultButton(ok);
    escapeCancels_ = true;
}

}  // namespace quillon::ui
