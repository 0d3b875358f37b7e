#pragma once
// A password field that shows its text in clear while the pointer rests over it and the reveal
// key (Ctrl) is held; the text hides again within 200 ms of the key's release or at once when
// the pointer leaves.

#include <functional>

#include <QLineEdit>
#include <QTimer>

namespace quillon::ui {

class CEditShowPasswd : public QLineEdit {
    Q_OBJECT
public:
    explicit CEditShowPasswd(QWidget* parent = nullptr);

    Qt::KeyboardModifier revealKey = Qt::ControlModifier;  // Qt::NoModifier disables the feature
    // Tells whether the reveal key is down now (the keyboard's state; tests replace it).
    std::function<bool(Qt::KeyboardModifier)> keyDown;

    bool Revealed() const { return revealed_; }
    bool Tracking() const { return tracking_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void PointerOver();
    void RevealIfKeyDown();
    void Hide();
    void Tick();

    bool tracking_ = false;
    bool revealed_ = false;
    bool hadPassword_ = false;  // the field hid its text when the pointer came
    QTimer timer_;
};

}  // namespace quillon::ui
