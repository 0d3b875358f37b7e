#pragma once
// Keeps an idle TCP connection alive while a task holds it: a one-second tick reads one byte
// once 15 s have passed without a frame exchange.

#include <cstdint>
#include <functional>

#include "device/TickCount.h"

namespace quillon {

class CKVDev;

// The owner of the periodic tick (a timer on a thread of its own in the GUI). It calls
// _kvdev_conn_timer::OnTick(id) on any thread: a tick never runs while a call of the connection
// is in progress, and a call made during a tick waits for it (CKVDev::callLock).
class IConnTickSource {
public:
    virtual ~IConnTickSource() = default;
    virtual bool StartTimer(int id, unsigned periodMs) = 0;
    virtual void KillTimer(int id) = 0;
};

// A scope object: the tick runs from its construction to its destruction. It works on
// process-wide values (the connection, the tick source, the timer id), so one exists at a time.
struct _kvdev_conn_timer {
    static constexpr int kTimerId = 6;
    static constexpr unsigned kPeriodMs = 1000;
    static constexpr std::int64_t kIdleMs = 15000;
    using Clock = std::function<std::int64_t()>;

    _kvdev_conn_timer(CKVDev* connection, IConnTickSource* source, Clock clock = TickCountMs);
    virtual ~_kvdev_conn_timer();
    _kvdev_conn_timer(const _kvdev_conn_timer&) = delete;
    _kvdev_conn_timer& operator=(const _kvdev_conn_timer&) = delete;

    // One tick of the timer `id`; ticks of other timers do nothing.
    static void OnTick(int id);
};

}  // namespace quillon
