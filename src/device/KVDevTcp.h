#pragma once
// QRSP over one TCP connection, in client mode (we dial the PLC) or listen mode (the PLC dials
// us), optionally scrambled with the connection password.

#include <atomic>
#include <cstdint>
#include <string>

#include "device/KVDevQrsp.h"
#include "device/TcpScrambler.h"
#include "device/TcpSocket.h"

namespace quillon {

class CKVDevTcp : public CKVDevQrsp, private IQrspLink {
public:
    CKVDevTcp();

    bool IsOpen() override;

    void SetPassword(std::uint32_t number) { scrambler_.SetPassword(number); }
    const CTcpScrambler& Scrambler() const { return scrambler_; }

    // Both start the opening and return at once; the caller then polls (Poll or Wait) until
    // IsOpen() or HasFailed(). False, with the reason, when the first step fails already.
    bool Connect(const std::string& host, const std::string& service, int timeoutMs, std::string& errorText);
    bool Listen(std::uint16_t port, int timeoutMs, std::string& errorText, const std::string& bindAddress = {});
    std::uint16_t ListenPort() const { return socket_.ListenPort(); }

    void Poll() { socket_.Poll(); }
    // Blocks in the I/O service for at most `ms`; returns early when something happened.
    void Wait(int ms) { socket_.Wait(ms); }
    bool HasFailed() const { return socket_.HasFailed(); }
    std::string SocketErrorText() const { return socket_.ErrorText(); }

    std::string host;       // kept after a successful client-mode connect
    std::string service;
    int listenPort = -1;
    // TickCountMs() at connect and after every frame exchange; read by the keep-alive tick, which
    // may run on another thread than the transfer.
    std::atomic<std::int64_t> lastActivity{-1};

    static constexpr int kWriteTimeoutMs = 1200;
    static constexpr int kDrainTimeoutMs = 500;

protected:
    IQrspLink& Link() override { return *this; }

private:
    void BeginCall() override;
    bool Drain() override;
    bool Send(const std::string& frame) override;
    ReadStatus Read(std::string& chunk, int timeoutMs, const CancelCheck& cancelled) override;
    void FrameDone() override;

    CTcpSocket socket_;
    CTcpScrambler scrambler_;
    char receiveBuffer_[4096];
    // A stop request ended a call while its reply was on its way: the next call waits for that
    // reply (at most its time-out) and throws it away, so that it starts clean.
    bool replyInFlight_ = false;
    int inFlightTimeoutMs_ = 0;
    std::string sendCopy_;
};

}  // namespace quillon
