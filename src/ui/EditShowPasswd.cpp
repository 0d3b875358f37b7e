/*
 * Shows a password field's text in clear while the pointer is over it and revealKey is held.
 * Entering or moving over the field starts tracking once and starts a 200 ms timer. Each tick
 * hides the text when the key is up, and otherwise reveals it if the field was in password mode
 * when the pointer came. Leaving stops the timer and restores password mode.
 */
#include "ui/EditShowPasswd.h"

#include <QGuiApplication>

namespace quillon::ui {

CEditShowPasswd::CEditShowPasswd(QWidget* parent) : QLineEdit(parent) {
    setMouseTracking(true);
    // The default test reads the live modifier state rather than key events, so the timer sees the
    // key even when this field gets no key event.
    keyDown = [](Qt::KeyboardModifier key) { return (QGuiApplication::queryKeyboardModifiers() & key) != 0; };
    timer_.setInterval(200);
    connect(&timer_, &QTimer::timeout, this, &CEditShowPasswd::Tick);
}

void CEditShowPasswd::enterEvent(QEnterEvent* event) {
    PointerOver();
    QLineEdit::enterEvent(event);
}

void CEditShowPasswd::mouseMoveEvent(QMouseEvent* event) {
    PointerOver();
    QLineEdit::mouseMoveEvent(event);
}

void CEditShowPasswd::PointerOver() {
    // With no reveal key, tracking never starts and the timer stays off.
    if (revealKey == Qt::NoModifier) {
        hadPassword_ = false;
        return;
    }
    if (tracking_) return;
    tracking_ = true;
    hadPassword_ = echoMode() == QLineEdit::Password;
    RevealIfKeyDown();
    timer_.start();
}

void CEditShowPasswd::RevealIfKeyDown() {
    if (!hadPassword_ || revealed_ || !keyDown(revealKey)) return;
    revealed_ = true;
    setEchoMode(QLineEdit::Normal);
}

void CEditShowPasswd::Hide() {
    if (!revealed_) return;
    revealed_ = false;
    setEchoMode(QLineEdit::Password);
}

void CEditShowPasswd::Tick() {
    if (revealed_ && !keyDown(revealKey))
        Hide();
    else
        RevealIfKeyDown();
}

void CEditShowPasswd::leaveEvent(QEvent* event) {
    tracking_ = false;
    timer_.stop();
    Hide();
    QLineEdit::leaveEvent(event);
}

}  // namespace quillon::ui
