#pragma once
// The keep-alive tick of a held connection, driven by a timer on a thread of its own: the tick
// may wait for a reply, which must never stall the UI thread.

#include <map>

#include <QObject>
#include <QThread>

#include "device/KVDevConnTimer.h"

class QTimer;

namespace quillon::ui {

class CQtTickSource : public QObject, public IConnTickSource {
    Q_OBJECT
public:
    CQtTickSource();
    ~CQtTickSource() override;

    bool StartTimer(int id, unsigned periodMs) override;
    void KillTimer(int id) override;
    bool Running(int id) const;

private:
    QThread thread_;
    QObject* context_;                 // lives on thread_
    std::map<int, QTimer*> timers_;    // touched on thread_ only
};

}  // namespace quillon::ui
