#pragma once
// Memory reads and writes over a RawLink, as a PC would make them: byte frames of at most 63
// bytes, bit writes, and the four-frame page write of the spaces 0x91..0x95.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "RawLink.h"

namespace simtest {

// Keeps one frame index across all calls, so frames from Write, WriteBit, WritePage and Read may
// be mixed on one link.
class PlcWire {
public:
    explicit PlcWire(std::uint16_t port) : link_(port) {}

    void Write(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
        // Splits the bytes into frames of at most 63 bytes, each with byte size code 0x40 and the
        // count in the low bits. For example, 100 bytes go as 0x7F at address and 0x65 at
        // address+63.
        for (std::size_t at = 0; at < bytes.size(); at += 63) {
            const std::size_t n = std::min<std::size_t>(63, bytes.size() - at);
            std::string body = Head("+2F", address + std::uint32_t(at)) + Hex2(0x40 | unsigned(n));
            for (std::size_t i = 0; i < n; ++i) body += Hex2(bytes[at + i]);
            Expect(body, "-2F");
        }
    }
    void WriteBit(std::uint32_t address, unsigned bit, bool value) {
        // The data byte is the bit number, plus 8 to set it. For example, 0x0B sets bit 3 and 0x07
        // clears bit 7.
        Expect(Head("+2F", address) + Hex2(bit | (value ? 8u : 0u)), "-2F");
    }
    // One 256-byte page at a page-aligned address in 0x95000000.
    void WritePage(std::uint32_t address, const std::vector<std::uint8_t>& page) {
        std::string data;
        for (std::uint8_t b : page) data += Hex2(b);
        Expect("+33" + Hex2(index_++) + "0207", "-33");
        Expect("+33" + Hex2(index_++) + "01C100" + data, "-33");
        // The selector is 0xF0 with address bits 16-19, and the next byte is bits 8-15. For
        // example, 0x95010300 gives F1 03. The low byte is dropped, so the address must be
        // page-aligned.
        Expect("+33" + Hex2(index_++) + "008B" + Hex2(0xF0 | (address >> 16 & 0xF)) + Hex2(address >> 8 & 0xFF), "-33");
        Expect("+34" + Hex2(index_++) + "02021F3E", "-34");
    }
    std::vector<std::uint8_t> Read(std::uint32_t address, std::size_t count) {
        std::vector<std::uint8_t> out;
        for (std::size_t at = 0; at < count; at += 63) {
            const std::size_t n = std::min<std::size_t>(63, count - at);
            const std::string body = Head("+2E", address + std::uint32_t(at)) + Hex2(0x40 | unsigned(n));
            const auto reply = link_.Call(body);
            if (!reply || reply->rfind("-2E", 0) != 0) {
                // A failed frame returns only the bytes gathered so far, so the caller sees a
                // short vector.
                ADD_FAILURE() << body << " -> " << reply.value_or("(nothing)");
                return out;
            }
            // Reply data starts after "-2E", two index digits, eight address digits and two length
            // digits, that is, at character 15.
            for (std::size_t i = 0; i < n; ++i) out.push_back(std::uint8_t(std::stoul(reply->substr(15 + 2 * i, 2), nullptr, 16)));
        }
        return out;
    }

private:
    static std::string Hex2(unsigned v) {
        char t[3];
        std::snprintf(t, sizeof t, "%02X", v & 0xFF);
        return t;
    }
    std::string Head(const char* command, std::uint32_t address) {
        char t[16];
        std::snprintf(t, sizeof t, "%08X", address);
        // Each frame takes the next index. Hex2 keeps the low byte, so indices wrap after 0xFF.
        return command + Hex2(index_++) + t;
    }
    void Expect(const std::string& body, const std::string& start) {
        const auto reply = link_.Call(body);
        // Only the reply's opening is checked. A mismatch is recorded, and the sequence carries
        // on.
        EXPECT_TRUE(reply && reply->rfind(start, 0) == 0) << body.substr(0, 40) << " -> " << reply.value_or("(nothing)");
    }

    RawLink link_;
    unsigned index_ = 0;
};

}  // namespace simtest
