/*
 * Carries the QRSP frames of CKVDevQrsp over one TCP socket. Connect and Listen only start the
 * opening, and the caller polls the socket until it is open. Each call begins with BeginCall,
 * which resets the scrambler, and then Drain. After that, Send writes the frames, scrambled when
 * the scrambler is active, and Read appends the unscrambled reply chunks. A Read ended by a stop
 * request sets replyInFlight_, and the next Drain uses it to swallow that late reply.
 */
#include "device/KVDevTcp.h"

#include <chrono>
#include <cstring>
#include <functional>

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
    // Set only when the listen socket started, so it stays -1 after a failed Listen or in client
    // mode.
    listenPort = port;
    return true;
}

void CKVDevTcp::BeginCall() { scrambler_.Reset(); }

bool CKVDevTcp::Drain() {
    // The flag is cleared before waiting, so a failed or abandoned drain does not make the next
    // call wait again.
    if (replyInFlight_) {
        replyInFlight_ = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(inFlightTimeoutMs_);
        // The deadline matches the time-out of the cancelled Read. `late` cancels the read once it
        // passes, and the socket's own limit is 1000 ms longer, so the deadline ends the wait.
        const std::function<bool()> late = [&] { return std::chrono::steady_clock::now() >= deadline; };
        for (;;) {
            std::size_t got = 0;
            const auto r = socket_.ReadSome(receiveBuffer_, sizeof receiveBuffer_, got, inFlightTimeoutMs_ + 1000, late);
            if (r == CTcpSocket::ReadResult::Failed) return false;
            if (r == CTcpSocket::ReadResult::Cancelled) break;  // it never came: go on
            // A CR or LF marks the end of the abandoned reply line, so nothing more of it is
            // pending.
            if (std::memchr(receiveBuffer_, '\r', got) || std::memchr(receiveBuffer_, '\n', got)) break;
        }
    }
    return socket_.Drain(kDrainTimeoutMs);
}

bool CKVDevTcp::Send(const std::string& frame) {
    if (!scrambler_.Active()) return socket_.Write(frame.data(), frame.size(), kWriteTimeoutMs);
    // The frame is const, so it is scrambled in a reused member copy instead.
    sendCopy_.assign(frame);
    scrambler_.Outgoing(sendCopy_.data(), sendCopy_.size());
    return socket_.Write(sendCopy_.data(), sendCopy_.size(), kWriteTimeoutMs);
}

IQrspLink::ReadStatus CKVDevTcp::Read(std::string& chunk, int timeoutMs, const CancelCheck& cancelled) {
    std::size_t received = 0;
    switch (socket_.ReadSome(receiveBuffer_, sizeof receiveBuffer_, received, timeoutMs, cancelled)) {
        case CTcpSocket::ReadResult::Data: break;
        case CTcpSocket::ReadResult::Cancelled:
            // Remembers that a reply may still arrive and how long to wait for it, for the next
            // Drain.
            replyInFlight_ = true;
            inFlightTimeoutMs_ = timeoutMs;
            return ReadStatus::Cancelled;
        case CTcpSocket::ReadResult::Failed: return ReadStatus::Failed;
    }
    scrambler_.Incoming(receiveBuffer_, received);
    // Appends rather than replaces, so the caller can collect a reply across several chunks.
    chunk.append(receiveBuffer_, received);
    return ReadStatus::Data;
}

void CKVDevTcp::FrameDone() { lastActivity = TickCountMs(); }

}  // namespace quillon
