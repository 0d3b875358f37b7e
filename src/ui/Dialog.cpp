/*
 * Keeps the main window pointer that parentless dialogs fall back on, and gives every dialog its
 * key handling: Escape is swallowed unless escapeCancels_ is set, and Enter clicks only the button
 * chosen with SetDefaultButton, and only while that button is enabled.
 */
#include "ui/Dialog.h"

#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

namespace quillon::ui {

namespace {
// A QPointer becomes null by itself when the main window is destroyed, so MainWindow never hands
// out a dangling pointer.
QPointer<QWidget> g_mainWindow;
}

QWidget* MainWindow() { return g_mainWindow.data(); }
void SetMainWindow(QWidget* window) { g_mainWindow = window; }

CDialog::CDialog(QWidget* parent) : QDialog(parent ? parent : MainWindow()) {}

void CDialog::RemoveDefaultButton() {
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setDefault(false);
        b->setAutoDefault(false);
    }
    default_ = nullptr;
}

void CDialog::SetDefaultButton(QPushButton* button) {
    RemoveDefaultButton();
    default_ = button;
    if (button) button->setDefault(true);
}

void CDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            if (escapeCancels_) return QDialog::keyPressEvent(event);
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (default_ && default_->isEnabled()) default_->click();
            event->accept();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

}  // namespace quillon::ui
