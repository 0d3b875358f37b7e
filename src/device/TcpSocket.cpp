/*
 * Wraps a Boost.Asio TCP socket for a single connection that one thread drives. Connect and Listen
 * only start an asynchronous open, which advances when the caller calls Poll or Wait; these two
 * also enforce the open deadline. Once connected, Write and ReadSome work synchronously, each
 * against its own deadline. Outside Windows they use blocking send/recv with socket time-outs; on
 * Windows they use a non-blocking socket and run the io_context in 50 ms slices. Each failure is
 * recorded in lastError with its tick and usually closes the socket; HasFailed, ErrorText and
 * ErrorTick report it.
 */
#include "device/TcpSocket.h"

#include <cerrno>
#include <chrono>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/time.h>
#endif

#include "device/AsioInclude.h"
#include "device/TickCount.h"
#include "support/SystemErrorText.h"

namespace quillon {

namespace asio = boost::asio;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using boost::system::error_code;

namespace {
// Caps each wait in RunUntil and in BlockingRead when a cancel check is given.
constexpr auto kSlice = std::chrono::milliseconds(50);  // how often a stop request is looked at

// The system's own words for system errors (in the user's language); the library's otherwise.
std::string Describe(const error_code& ec) {
    if (ec.category() == boost::system::system_category()) return SystemErrorText(ec.value());
    return ec.message();
}
}  // namespace

struct CTcpSocket::Impl {
    // A connection is driven by one thread at a time, so the I/O service needs no locks.
    asio::io_context io{BOOST_ASIO_CONCURRENCY_HINT_UNSAFE};
    tcp::resolver resolver{io};
    tcp::socket socket{io};
    tcp::acceptor acceptor{io};

    // The connect/accept deadline; reads and writes keep theirs on the stack of the call.
    bool openArmed = false;
    bool openTimedOut = false;
    Clock::time_point openDeadline;
    int openTimeoutMs = 0;

    tcp::resolver::results_type endpoints;
    // Connect tries the resolved endpoints one after another.
    tcp::resolver::results_type::const_iterator nextEndpoint;

    error_code lastError;
    // -1: nothing has been recorded since the last Connect or Listen.
    std::int64_t lastErrorTick = -1;
    bool closed = true;
    bool connected = false;
    bool listening = false;
    // While this is set, HasFailed stays false even if an attempt has already failed.
    bool pending = false;  // a connect or accept is under way

    void Record(const error_code& ec) {
        lastError = ec;
        lastErrorTick = TickCountMs();
    }

    void Fail(const error_code& ec) {
        Record(ec);
        // A closed socket makes Write and ReadSome refuse at once until a new open succeeds.
        CloseSocket();
    }

    void CloseSocket() {
        error_code ignored;
        socket.close(ignored);
        connected = false;
        closed = true;
    }

    void Arm(int timeoutMs) {
        openArmed = timeoutMs > 0;
        openTimedOut = false;
        openDeadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    }

    void Established() {
        pending = false;
        openArmed = false;
        connected = true;
        closed = false;
        lastError.clear();
        error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);  // frames are small and must go at once
#ifdef _WIN32
        socket.non_blocking(true, ignored);  // a synchronous call never waits
#else
        // Once connected, a frame is one send and its reply one receive that blocks in the kernel
        // until the bytes are there, with the call's deadline as the socket's time-out.
        socket.non_blocking(false, ignored);
        // A new socket has default time-outs, so the cached values are forgotten and the first
        // read or write sets them again.
        recvTimeoutMs = sendTimeoutMs = -1;
#endif
    }

#ifndef _WIN32
    int recvTimeoutMs = -1;  // what the socket has been told; -1: not yet
    int sendTimeoutMs = -1;

    // Sets SO_RCVTIMEO/SO_SNDTIMEO, but only when it changes: in a read-out it never does.
    static bool SetTimeout(int fd, int option, int ms, int& current) {
        // A failed setsockopt leaves `current` unchanged, so the next call tries again. 1500 ms
        // becomes 1 s plus 500000 µs.
        if (ms == current) return true;
        timeval tv{};
        tv.tv_sec = ms / 1000;
        tv.tv_usec = (ms % 1000) * 1000;
        if (::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) != 0) return false;
        current = ms;
        return true;
    }
    void FailErrno(int error) { Fail(error_code(error, boost::system::system_category())); }

    bool BlockingWrite(const char* data, std::size_t size, int timeoutMs);
    ReadResult BlockingRead(char* buffer, std::size_t capacity, std::size_t& received, int timeoutMs,
                            const std::function<bool()>& cancelled);
#endif

    void ConnectNext() {
        // Once the endpoints are used up, clearing `pending` leaves the last failure in lastError,
        // so HasFailed turns true.
        if (nextEndpoint == endpoints.end()) {
            pending = false;
            openArmed = false;
            return;
        }
        error_code ec;
        socket.close(ec);
        closed = false;
        // Each endpoint gets the full time-out again, so the whole connect can take the time-out
        // times the number of endpoints.
        Arm(openTimeoutMs);
        socket.async_connect(nextEndpoint->endpoint(), [this](const error_code& result) {
            // After CheckOpenDeadline closes the socket, the handler sees an abort; openTimedOut
            // makes it record timed_out instead.
            error_code ec = openTimedOut ? asio::error::timed_out : result;
            if (!ec) return Established();
            Fail(ec);
            ++nextEndpoint;
            ConnectNext();
        });
    }

    // Stops a connect or accept whose time is up; its handler then records the time-out.
    void CheckOpenDeadline() {
        // Only called from Poll, so the deadline is noticed only as often as Poll or Wait runs.
        if (!openArmed || Clock::now() < openDeadline) return;
        openArmed = false;
        openTimedOut = true;
        error_code ignored;
        if (listening)
            acceptor.close(ignored);
        else
            socket.close(ignored);
    }

    // Runs handlers until `done` or the deadline; returns false when the deadline came first.
    template <class Done>
    bool RunUntil(Done done, Clock::time_point deadline, const std::function<bool()>* cancelled, bool& stopped) {
        // Without restart, an io_context that has run out of work would return at once from every
        // run call.
        io.restart();
        while (!done()) {
            auto now = Clock::now();
            if (now >= deadline) return false;
            // `cancelled` points to a function that may be empty. A stop returns true with
            // `stopped` set, so callers must test `stopped` before the result.
            if (cancelled && *cancelled && (*cancelled)()) {
                stopped = true;
                return true;
            }
            io.run_one_for(std::min<Clock::duration>(deadline - now, kSlice));
        }
        return true;
    }

    // Lets a cancelled or closed operation's handler run so that its buffers are released.
    template <class Done>
    void Finish(Done done) {
        io.restart();
        // run_one returns 0 once no work is left, so the loop ends even if `done` is never set.
        while (!done() && io.run_one() != 0) {
        }
    }
};

CTcpSocket::CTcpSocket() : impl_(std::make_unique<Impl>()) {}

CTcpSocket::~CTcpSocket() {
    error_code ignored;
    impl_->acceptor.close(ignored);
    impl_->socket.close(ignored);
}

bool CTcpSocket::Connect(const std::string& host, const std::string& service, int timeoutMs,
                         std::string& errorText) {
    Impl& d = *impl_;
    d.lastError.clear();
    d.lastErrorTick = -1;
    error_code ec;
    // Name resolution is synchronous and not bound by `timeoutMs`.
    d.endpoints = d.resolver.resolve(host, service, ec);
    if (ec) {
        d.Record(ec);
        errorText = Describe(ec);
        return false;
    }
    d.nextEndpoint = d.endpoints.begin();
    d.openTimeoutMs = timeoutMs;
    d.pending = true;
    d.ConnectNext();
    // True only means the attempt has started; its outcome shows later through IsConnected or
    // HasFailed.
    return true;
}

bool CTcpSocket::Listen(std::uint16_t port, int timeoutMs, std::string& errorText, const std::string& bindAddress) {
    Impl& d = *impl_;
    d.lastError.clear();
    d.lastErrorTick = -1;
    error_code ec;
    // An empty bindAddress means every IPv4 address; an unparsable one sets `ec`, and the steps
    // after it are skipped.
    auto address = bindAddress.empty() ? asio::ip::address_v4::any() : asio::ip::make_address_v4(bindAddress, ec);
    if (!ec) d.acceptor.open(tcp::v4(), ec);
    if (!ec) d.acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) d.acceptor.bind(tcp::endpoint(address, port), ec);
    if (!ec) d.acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        d.Record(ec);
        error_code ignored;
        d.acceptor.close(ignored);
        errorText = Describe(ec);
        return false;
    }
    d.closed = false;
    d.listening = true;
    d.pending = true;
    d.Arm(timeoutMs);
    d.acceptor.async_accept(d.socket, [&d](const error_code& result) {
        // As in ConnectNext, the abort caused by a time-out is recorded as timed_out.
        error_code ec = d.openTimedOut ? asio::error::timed_out : result;
        d.listening = false;
        if (!ec) {
            d.Established();
        } else {
            d.pending = false;
            d.openArmed = false;
            d.Fail(ec);
        }
        // One peer only: nobody else is let in behind it.
        error_code ignored;
        // The acceptor closes after the first accept, successful or not.
        d.acceptor.close(ignored);
    });
    return true;
}

std::uint16_t CTcpSocket::ListenPort() const {
    error_code ec;
    auto endpoint = impl_->acceptor.local_endpoint(ec);
    // 0 whenever the acceptor is not open, for example after its one accept.
    return ec ? 0 : endpoint.port();
}

void CTcpSocket::Poll() {
    Impl& d = *impl_;
    d.io.restart();
    // Runs only the handlers that are ready, without blocking.
    d.io.poll();
    if (d.openArmed && Clock::now() >= d.openDeadline) {
        d.CheckOpenDeadline();
        d.io.restart();
        // A second poll lets the handler of the operation just closed record the time-out at once.
        d.io.poll();
    }
}

void CTcpSocket::Wait(int ms) {
    Impl& d = *impl_;
    auto until = Clock::now() + std::chrono::milliseconds(ms);
    // The wait is cut short at the open deadline so that Poll can act on it without delay.
    if (d.openArmed && d.openDeadline < until) until = d.openDeadline;
    d.io.restart();
    d.io.run_one_until(until);
    Poll();
}

bool CTcpSocket::IsConnected() const { return impl_->connected; }

// True only when no connect or accept is under way, the socket is not connected, and an error has
// been recorded.
bool CTcpSocket::HasFailed() const { return !impl_->pending && !impl_->connected && impl_->lastError; }

std::string CTcpSocket::ErrorText() const { return Describe(impl_->lastError); }

std::int64_t CTcpSocket::ErrorTick() const { return impl_->lastErrorTick; }

bool CTcpSocket::Drain(int timeoutMs) {
    Impl& d = *impl_;
    if (!d.connected) return false;
    char scratch[512];
    for (;;) {
        error_code ec;
        std::size_t pending = d.socket.available(ec);
        if (ec) {
            d.Fail(ec);
            return false;
        }
        if (pending == 0) return true;
        std::size_t got = 0;
        // Each discarded chunk is read with the full time-out and no cancel check; any failure
        // ends the drain with false.
        if (ReadSome(scratch, sizeof scratch, got, timeoutMs, nullptr) != ReadResult::Data) return false;
    }
}

#ifndef _WIN32
bool CTcpSocket::Impl::BlockingWrite(const char* data, std::size_t size, int timeoutMs) {
    const int fd = socket.native_handle();
    // One deadline covers every partial send of the frame.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (size > 0) {
        // Rounding up keeps a last fraction of a millisecond from counting as the deadline passed.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            // CloseSocket does not touch lastError, so the time-out recorded after it is the one
            // kept.
            CloseSocket();
            Record(asio::error::timed_out);
            return false;
        }
        if (!SetTimeout(fd, SO_SNDTIMEO, int(left), sendTimeoutMs)) {
            FailErrno(errno);
            return false;
        }
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE
        // signal.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= std::size_t(n);
        } else if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            FailErrno(errno);
            return false;
        }
    }
    return true;
}

CTcpSocket::ReadResult CTcpSocket::Impl::BlockingRead(char* buffer, std::size_t capacity, std::size_t& received,
                                                      int timeoutMs, const std::function<bool()>& cancelled) {
    const int fd = socket.native_handle();
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto slice = std::chrono::duration_cast<std::chrono::milliseconds>(kSlice).count();
    for (;;) {
        if (cancelled && cancelled()) return ReadResult::Cancelled;
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            CloseSocket();
            Record(asio::error::timed_out);
            return ReadResult::Failed;
        }
        // A stop request is looked at between slices; without one the whole time is one wait.
        if (cancelled && left > slice) left = slice;
        if (!SetTimeout(fd, SO_RCVTIMEO, int(left), recvTimeoutMs)) {
            FailErrno(errno);
            return ReadResult::Failed;
        }
        const ssize_t n = ::recv(fd, buffer, capacity, 0);
        if (n > 0) {
            // Whatever arrived is returned, possibly only part of a reply.
            received = std::size_t(n);
            return ReadResult::Data;
        }
        if (n == 0) {
            // A zero-byte receive means the peer closed the connection; it is recorded as end of
            // file.
            Fail(asio::error::eof);
            return ReadResult::Failed;
        }
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            FailErrno(errno);
            return ReadResult::Failed;
        }
    }
}
#endif

bool CTcpSocket::Write(const char* data, std::size_t size, int timeoutMs) {
    Impl& d = *impl_;
    if (!d.connected) {
        // An earlier error is kept rather than overwritten by not_connected.
        if (!d.lastError) d.Record(asio::error::not_connected);
        return false;
    }
#ifndef _WIN32
    return d.BlockingWrite(data, size, timeoutMs);
#else
    // A frame nearly always fits the socket's send buffer at once; only what does not is left
    // to the I/O service and its deadline.
    error_code result;
    const std::size_t sent = d.socket.write_some(asio::buffer(data, size), result);
    // On the non-blocking socket, "would block" only means nothing could be sent yet; the rest
    // goes to async_write.
    if (result == asio::error::would_block || result == asio::error::try_again)
        result.clear();
    else if (result) {
        d.Fail(result);
        return false;
    }
    if (sent == size) return true;
    bool done = false;
    // The handler writes to locals of this call, so it must have run before the call returns; that
    // is what Finish ensures on a time-out.
    asio::async_write(d.socket, asio::buffer(data + sent, size - sent), [&](const error_code& ec, std::size_t) {
        done = true;
        result = ec;
    });
    bool stopped = false;
    if (!d.RunUntil([&] { return done; }, Clock::now() + std::chrono::milliseconds(timeoutMs), nullptr, stopped)) {
        // Closing aborts the pending write, and Finish runs its handler before this frame's locals
        // go away.
        d.CloseSocket();
        d.Finish([&] { return done; });
        d.Record(asio::error::timed_out);
        return false;
    }
    if (result) {
        d.Fail(result);
        return false;
    }
    return true;
#endif
}

CTcpSocket::ReadResult CTcpSocket::ReadSome(char* buffer, std::size_t capacity, std::size_t& received,
                                            int timeoutMs, const std::function<bool()>& cancelled) {
    Impl& d = *impl_;
    received = 0;
    if (!d.connected) {
        if (!d.lastError) d.Record(asio::error::not_connected);
        return ReadResult::Failed;
    }
#ifndef _WIN32
    return d.BlockingRead(buffer, capacity, received, timeoutMs, cancelled);
#else
    bool done = false;
    error_code result;
    d.socket.async_read_some(asio::buffer(buffer, capacity), [&](const error_code& ec, std::size_t n) {
        done = true;
        result = ec;
        received = n;
    });
    bool stopped = false;
    const bool inTime =
        d.RunUntil([&] { return done; }, Clock::now() + std::chrono::milliseconds(timeoutMs), &cancelled, stopped);
    if (stopped) {
        error_code ignored;
        // A stop cancels the read but keeps the connection. If data was taken before the cancel,
        // it is still returned.
        d.socket.cancel(ignored);
        d.Finish([&] { return done; });
        if (!result && received > 0) return ReadResult::Data;  // it came just in time
        return d.connected ? ReadResult::Cancelled : ReadResult::Failed;
    }
    if (!inTime) {
        // A read time-out closes the socket, unlike a stop request.
        d.CloseSocket();
        d.Finish([&] { return done; });
        d.Record(asio::error::timed_out);
        return ReadResult::Failed;
    }
    if (result) {
        d.Fail(result);
        return ReadResult::Failed;
    }
    return ReadResult::Data;
#endif
}

void CTcpSocket::Close() { impl_->CloseSocket(); }

}  // namespace quillon
