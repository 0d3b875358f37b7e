#pragma once
// A plain blocking client for driving the simulated PLC in tests: POSIX sockets, every wait bounded.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

namespace simtest {

// The request frame: body (prefix included), "#", checksum of every character before "#", CR.
inline std::string Frame(const std::string& body) {
    unsigned sum = 0;
    for (unsigned char c : body) sum += c;
    char tail[5];
    std::snprintf(tail, sizeof tail, "#%02X\r", sum & 0xFF);
    return body + tail;
}

// The link's password scrambling as the client side does it, written down separately from the
// simulator's: key byte 3-i from bits 5i..5i+4, raised by 4i+9 when below 3.
class TestScrambler {
public:
    explicit TestScrambler(std::uint32_t password) {
        if (password == 0) return;
        for (int i = 0; i < 4; ++i) {
            unsigned v = (password >> (5 * i)) & 0x1F;
            key_[3 - i] = std::uint8_t(v < 3 ? v + 4 * i + 9 : v);
        }
    }
    std::string Apply(std::string text) {
        if (key_ == std::array<std::uint8_t, 4>{}) return text;
        for (char& ch : text) {
            const auto c = std::uint8_t(ch);
            if (c >= 0x80)
                ch = char(c ^ (key_[pos_] & 0x7F));
            else if (c >= 0x20)
                ch = char(c ^ (key_[pos_] & 0x1F));
            pos_ = (c == '\r' || c == '\n') ? 0 : (pos_ + 1) % 4;
        }
        return text;
    }

private:
    std::array<std::uint8_t, 4> key_{};
    int pos_ = 0;
};

class RawLink {
public:
    explicit RawLink(std::uint16_t port, std::uint32_t password = 0) : tx_(password), rx_(password) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            throw std::runtime_error("cannot connect to 127.0.0.1:" + std::to_string(port));
        }
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    // Takes over a socket that is already connected (say, one accepted from the simulator's dial).
    struct Adopt {
        int fd;
    };
    RawLink(Adopt socket, std::uint32_t password = 0) : fd_(socket.fd), tx_(password), rx_(password) {
        if (fd_ < 0) throw std::runtime_error("no connection to adopt");
    }
    ~RawLink() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawLink(const RawLink&) = delete;
    RawLink& operator=(const RawLink&) = delete;

    void SendRaw(const std::string& text) {
        const std::string out = tx_.Apply(text);
        if (::send(fd_, out.data(), out.size(), MSG_NOSIGNAL) != ssize_t(out.size()))
            throw std::runtime_error("send failed");
    }
    void Send(const std::string& body) { SendRaw(Frame(body)); }

    // The next line up to and including CR, unscrambled; no value when nothing complete arrives in time.
    std::optional<std::string> ReadLine(int timeoutMs = 2000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto cr = buffer_.find('\r');
            if (cr != std::string::npos) {
                std::string line = buffer_.substr(0, cr + 1);
                buffer_.erase(0, cr + 1);
                return line;
            }
            if (!Fill(until)) return std::nullopt;
        }
    }

    // The reply to one request: sends it and reads one line.
    std::optional<std::string> Call(const std::string& body, int timeoutMs = 2000) {
        Send(body);
        return ReadLine(timeoutMs);
    }

    // Everything that arrives within the time, unscrambled.
    std::string ReadFor(int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (Fill(until)) {
        }
        std::string all;
        all.swap(buffer_);
        return all;
    }

    // True when the peer closes the connection within the time.
    bool PeerClosed(int timeoutMs = 2000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Fill(until)) {
        }
        return eof_;
    }

    // How many reads have brought data so far.
    int Chunks() const { return chunks_; }

private:
    bool Fill(std::chrono::steady_clock::time_point until) {
        if (eof_) return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) <= 0) return false;
        char chunk[4096];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) {
            eof_ = true;
            return false;
        }
        ++chunks_;
        buffer_ += rx_.Apply(std::string(chunk, std::size_t(n)));
        return true;
    }

    int fd_ = -1;
    TestScrambler tx_, rx_;
    std::string buffer_;
    bool eof_ = false;
    int chunks_ = 0;
};

}  // namespace simtest
