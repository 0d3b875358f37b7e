/*
 * Records an anchor point at construction: the centre of the visible owning window, or else of the
 * primary screen. The dialog is moved onto the anchor the first time it shows, when its frame size
 * is known.
 */
#include "ui/DialogPositionable.h"

#include <QGuiApplication>
#include <QScreen>

namespace quillon::ui {

CDialogPositionable::CDialogPositionable(QWidget* parent) : CDialog(parent) {
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (owner && owner->isVisible()) {
        anchor = owner->frameGeometry().center();
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        anchor = screen->geometry().center();
    }
    anchored = true;
    centring = 3;
}

void CDialogPositionable::PositionOnAnchor() {
    if (!anchored) return;
    const QSize size = frameGeometry().size();
    int x = anchor.x(), y = anchor.y();
    if (centring & 1) x -= size.width() / 2;
    if (centring & 2) y -= size.height() / 2;
    // fx and fy shift the position by fractions of the frame size; e.g. fx of -0.5 with horizontal
    // centring off also centres the dialog horizontally.
    move(x + static_cast<int>(size.width() * fx), y + static_cast<int>(size.height() * fy));
}

void CDialogPositionable::showEvent(QShowEvent* event) {
    CDialog::showEvent(event);
    if (!positioned_) {
        positioned_ = true;
        PositionOnAnchor();
    }
}

}  // namespace quillon::ui
