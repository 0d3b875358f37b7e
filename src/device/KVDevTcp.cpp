#include "device/KVDevTcp.h"

#include "device/TickCount.h"

namespace quillon {

CKVDevTcp::CKVDevTcp() { connKind = KindTcp; }

bool CKVDevTcp::IsOpen() { return socket_.IsConnected(); }

bool CKVDevTcp::Connect(const std::string& hostText, const std::string& serviceText, int timeoutMs,
                        std::string& errorText) {
    return socket_.Connect(hostText, serviceText, timeoutMs, errorText);
}

bool CKVDevTcp::Listen(std::uint16_t port, int timeoutMs, std::string& errorText, const std::string& bindAddress) {
    if (!socket_.Listen(port, timeoutMs, errorText, bindAddress)) return false;
    listenPort = port;
    return true;
}

void CKVDevTcp::BeginCall() { scrambler_.Reset(); }

bool CKVDevTcp::Drain() { return socket_.Drain(kDrainTimeoutMs); }

bool CKVDevTcp::Send(const std::string& frame) {
    if (!scrambler_.Active()) return socket_.Write(frame.data(), frame.size(), kWriteTimeoutMs);
    sendCopy_.assign(frame);
    scrambler_.Outgoing(sendCopy_.data(), sendCopy_.size());
    return socket_.Write(sendCopy_.data(), sendCopy_.size(), kWriteTimeoutMs);
}

IQrspLink::ReadStatus CKVDevTcp::Read(std::string& chunk, int timeoutMs, const CancelCheck& cancelled) {
    std::size_t received = 0;
    switch (socket_.ReadSome(receiveBuffer_, sizeof receiveBuffer_, received, timeoutMs, cancelled)) {
        case CTcpSocket::ReadResult::Data: break;
        case CTcpSocket::ReadResult::Cancelled: return ReadStatus::Cancelled;
        case CTcpSocket::ReadResult::Failed: return ReadStatus::Failed;
    }
    scrambler_.Incoming(receiveBuffer_, received);
    chunk.append(receiveBuffer_, received);
    return ReadStatus::Data;
}

void CKVDevTcp::FrameDone() { lastActivity = TickCountMs(); }

}  // namespace quillon
