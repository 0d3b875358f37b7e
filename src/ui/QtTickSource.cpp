/*
 * Runs the keep-alive timers on a thread of their own. A context object moved to that thread owns
 * every QTimer, and each call is forwarded there through a blocking queued invocation. As a result
 * timers_ is touched only on that thread, and each change is done when the call returns. Each
 * timer's timeout calls _kvdev_conn_timer::OnTick with its id.
 */
#include "ui/QtTickSource.h"

#include <QMetaObject>
#include <QTimer>

namespace quillon::ui {

CQtTickSource::CQtTickSource() : context_(new QObject) {
    thread_.setObjectName(QStringLiteral("keep-alive"));
    context_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, context_, &QObject::deleteLater);
    thread_.start();
}

CQtTickSource::~CQtTickSource() {
    // Timers are deleted on their own thread before it stops; the context goes by deleteLater once
    // the thread finishes.
    QMetaObject::invokeMethod(context_, [this] {
        for (auto& [id, timer] : timers_) delete timer;
        timers_.clear();
    }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

bool CQtTickSource::StartTimer(int id, unsigned periodMs) {
    QMetaObject::invokeMethod(context_, [this, id, periodMs] {
        QTimer*& timer = timers_[id];
        if (!timer) {
            timer = new QTimer(context_);
            QObject::connect(timer, &QTimer::timeout, context_, [id] { _kvdev_conn_timer::OnTick(id); });
        }
        // Starting a known id again restarts its timer with the new period.
        timer->start(static_cast<int>(periodMs));
    }, Qt::BlockingQueuedConnection);
    return true;
}

void CQtTickSource::KillTimer(int id) {
    QMetaObject::invokeMethod(context_, [this, id] {
        auto it = timers_.find(id);
        if (it == timers_.end()) return;
        delete it->second;
        timers_.erase(it);
    }, Qt::BlockingQueuedConnection);
}

bool CQtTickSource::Running(int id) const {
    bool running = false;
    QMetaObject::invokeMethod(context_, [&] {
        auto it = timers_.find(id);
        running = it != timers_.end() && it->second->isActive();
    }, Qt::BlockingQueuedConnection);
    return running;
}

}  // namespace quillon::ui
