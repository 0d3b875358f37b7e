#pragma once
// Answers the modal windows a test's task opens, one step at a time: a timer on the UI thread
// looks at the modal window in front (timers run inside a modal window's own loop too) and,
// when the next step accepts it, acts on it.

#include <algorithm>
#include <deque>
#include <vector>
#include <functional>

#include <QApplication>
#include <QDialog>
#include <QStringList>
#include <QPushButton>
#include <QTimer>

#include "ui/DialogPictTxtBtn.h"

namespace quillon::ui::uitest {

class ModalScript : public QObject {
public:
    // A step returns true when it has handled the window (it is then taken off the queue).
    using Step = std::function<bool(QWidget* modal)>;

    // The newest script alive answers; an older one waits until the newer has gone.
    ModalScript() {
        Scripts().push_back(this);
        connect(&timer_, &QTimer::timeout, this, &ModalScript::Poll);
        timer_.start(15);
    }
    ~ModalScript() override { Scripts().erase(std::find(Scripts().begin(), Scripts().end(), this)); }

    // Acts on the next modal window of type T.
    template <class T>
    ModalScript& On(std::function<void(T&)> act) {
        steps_.push_back([act](QWidget* w) {
            auto* d = qobject_cast<T*>(w);
            if (!d || !d->isVisible()) return false;
            act(*d);
            return true;
        });
        return *this;
    }
    // Presses the message's button with the given label and keeps the message's text.
    ModalScript& Press(const QString& label) {
        return On<CDialogPictTxtBtn>([this, label](CDialogPictTxtBtn& d) {
            messages << d.text;
            for (QPushButton* b : d.Buttons())
                if (b->text() == label) return b->click();
            messages << QStringLiteral("(no button %1)").arg(label);
            d.reject();
        });
    }
    bool Done() const { return steps_.empty(); }

    // Every message seen by the script, in order; messages nobody expected are closed with
    // their first button and kept too.
    QStringList messages;
    bool answerUnexpected = true;

private:
    static std::vector<ModalScript*>& Scripts() {
        static std::vector<ModalScript*> scripts;
        return scripts;
    }

    void Poll() {
        if (Scripts().empty() || Scripts().back() != this) return;
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        if (qEnvironmentVariableIsSet("QUILLON_TEST_TRACE") && modal != lastSeen_) {
            lastSeen_ = modal;
            auto* m = qobject_cast<CDialogPictTxtBtn*>(modal);
            qInfo("modal %s: %s", modal->metaObject()->className(), m ? qPrintable(m->text) : "");
        }
        if (!steps_.empty() && steps_.front()(modal)) {
            steps_.pop_front();
            return;
        }
        if (steps_.empty() && answerUnexpected) {
            if (auto* m = qobject_cast<CDialogPictTxtBtn*>(modal); m && m->isVisible() && !m->Buttons().isEmpty()) {
                messages << m->text;
                m->Buttons().front()->click();
            }
        }
    }

    std::deque<Step> steps_;
    QTimer timer_;
    QWidget* lastSeen_ = nullptr;
};

}  // namespace quillon::ui::uitest
