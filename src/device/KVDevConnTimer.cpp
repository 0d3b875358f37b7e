#include "device/KVDevConnTimer.h"

#include "device/KVDevTcp.h"
#include "device/ValueType.h"

namespace quillon {

namespace {
CKVDev* g_connection = nullptr;
IConnTickSource* g_source = nullptr;
int g_timerId = 0;
_kvdev_conn_timer::Clock g_clock;
}  // namespace

_kvdev_conn_timer::_kvdev_conn_timer(CKVDev* connection, IConnTickSource* source, Clock clock) {
    g_connection = connection;
    g_source = source;
    g_clock = std::move(clock);
    g_timerId = 0;
    if (source && source->StartTimer(kTimerId, kPeriodMs)) g_timerId = kTimerId;
}

_kvdev_conn_timer::~_kvdev_conn_timer() {
    if (g_timerId != 0 && g_source) g_source->KillTimer(g_timerId);
    g_connection = nullptr;
    g_source = nullptr;
    g_timerId = 0;
    g_clock = nullptr;
}

void _kvdev_conn_timer::OnTick(int id) {
    if (id == 0 || id != g_timerId || !g_connection) return;
    if (g_connection->connKind != CKVDev::KindTcp || !g_connection->IsOpen()) return;
    auto* tcp = dynamic_cast<CKVDevTcp*>(g_connection);
    if (!tcp) return;
    const std::int64_t now = g_clock ? g_clock() : TickCountMs();
    if (now - tcp->lastActivity < kIdleMs) return;
    tcp->ReadMem(0, 1, VtByte, false, nullptr);  // only the exchange matters, not the byte
}

}  // namespace quillon
