#pragma once
// One TCP connection driven from the caller's thread: every connect, accept, read and write has
// its own deadline. Connecting and accepting run in the I/O service inside Poll and Wait; once
// connected, a write is one send and a read one receive that blocks in the kernel with the deadline
// as the socket's time-out (on Windows, the I/O service again). Nothing waits in a sleep, so a
// reply is taken the moment it arrives.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quillon {

class CTcpSocket {
public:
    enum class ReadResult { Data, Cancelled, Failed };

    CTcpSocket();
    ~CTcpSocket();
    CTcpSocket(const CTcpSocket&) = delete;
    CTcpSocket& operator=(const CTcpSocket&) = delete;

    // Client mode: resolves `host`/`service` and starts connecting; each resolved address gets
    // `timeoutMs`. False (with the reason) when the name cannot be resolved.
    bool Connect(const std::string& host, const std::string& service, int timeoutMs, std::string& errorText);
    // Listen mode: waits up to `timeoutMs` for one peer on `port` of every IPv4 address (or only
    // of `bindAddress`). False (with the reason) when the port cannot be opened.
    bool Listen(std::uint16_t port, int timeoutMs, std::string& errorText, const std::string& bindAddress = {});
    // The port actually listened on (useful after Listen on port 0); 0 when not listening.
    std::uint16_t ListenPort() const;

    // Runs the handlers that are ready, without blocking.
    void Poll();
    // Blocks in the I/O service until a handler has run or `ms` have passed.
    void Wait(int ms);

    bool IsConnected() const;
    // An error has ended the connection or the attempt to make one (nothing is pending any more).
    bool HasFailed() const;
    std::string ErrorText() const;
    // Steady-clock milliseconds at which the last error was recorded; -1 when none.
    std::int64_t ErrorTick() const;

    // Discards pending input. False when the socket has failed.
    bool Drain(int timeoutMs);
    // Writes all of `data`. False (socket closed) on error or when `timeoutMs` pass first.
    bool Write(const char* data, std::size_t size, int timeoutMs);
    // Reads what arrives first (at most `capacity` bytes). `cancelled` is looked at every 50 ms;
    // a stop request leaves the socket open. Failed: error or `timeoutMs` without data (closed).
    ReadResult ReadSome(char* buffer, std::size_t capacity, std::size_t& received, int timeoutMs,
                        const std::function<bool()>& cancelled);

    void Close();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quillon
