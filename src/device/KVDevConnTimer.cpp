#include "device/KVDevConnTimer.h"

#include <mutex>

#include "device/KVDevTcp.h"
#include "device/ValueType.h"

namespace quillon {

namespace {
// The tick runs on the tick source's thread while the task that owns the connection may be
// starting or ending the scope on its own: `g_state` guards the values and is held for a whole
// tick, so a scope never ends (and its connection is never destroyed) under a running tick.
std::mutex g_state;
CKVDev* g_connection = nullptr;
IConnTickSource* g_source = nullptr;
int g_timerId = 0;
_kvdev_conn_timer::Clock g_clock;
}  // namespace

_kvdev_conn_timer::_kvdev_conn_timer(CKVDev* connection, IConnTickSource* source, Clock clock) {
    {
        std::lock_guard lock(g_state);
        g_connection = connection;
        g_source = source;
        g_clock = std::move(clock);
        g_timerId = 0;
    }
    // The source is asked outside the guard: it may wait for its own thread, which may be in a tick.
    if (source && source->StartTimer(kTimerId, kPeriodMs)) {
        std::lock_guard lock(g_state);
        if (g_source == source) g_timerId = kTimerId;
    }
}

_kvdev_conn_timer::~_kvdev_conn_timer() {
    IConnTickSource* source = nullptr;
    int id = 0;
    {
        std::lock_guard lock(g_state);
        source = g_source;
        id = g_timerId;
        g_connection = nullptr;
        g_source = nullptr;
        g_timerId = 0;
        g_clock = nullptr;
    }
    if (id != 0 && source) source->KillTimer(id);
}

void _kvdev_conn_timer::OnTick(int id) {
    std::lock_guard state(g_state);
    if (id == 0 || id != g_timerId || !g_connection) return;
    if (g_connection->connKind != CKVDev::KindTcp) return;
    auto* tcp = dynamic_cast<CKVDevTcp*>(g_connection);
    if (!tcp) return;
    // A call in progress (or about to send its first frame) is activity enough; never join it.
    std::unique_lock call(tcp->callLock, std::try_to_lock);
    if (!call.owns_lock() || !tcp->IsOpen()) return;
    const std::int64_t now = g_clock ? g_clock() : TickCountMs();
    if (now - tcp->lastActivity < kIdleMs) return;
    tcp->ReadMem(0, 1, VtByte, false, nullptr);  // only the exchange matters, not the byte
}

}  // namespace quillon
