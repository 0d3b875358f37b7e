/*
 * Implements the QRSP test link and a PLC-like answering function. Send records each frame and
 * queues the answer's chunks, and Read hands them back one per call. AnswerFromMemory builds
 * checksummed replies from a byte vector.
 */
#include "FakeQrspDev.h"

#include <fmt/format.h>

namespace quillon::test {

std::string WithChecksum(const std::string& body) {
    // The checksum is the byte sum modulo 256, in two hex digits: "AB" sums to 0x41 + 0x42 = 0x83
    // and becomes "AB#83\r".
    unsigned sum = 0;
    for (unsigned char c : body) sum += c;
    return fmt::format("{}#{:02X}\r", body, sum & 0xFF);
}

bool CFakeQrspLink::Send(const std::string& frame) {
    // A failing send records nothing and queues no answer.
    if (failSend) return false;
    sent.push_back(frame);
    if (answer)
        for (auto& chunk : answer(frame)) pending.push_back(chunk);
    return true;
}

IQrspLink::ReadStatus CFakeQrspLink::Read(std::string& chunk, int, const CancelCheck& cancelled) {
    if (onRead) onRead();
    // Cancellation is checked before the queue, so a stop request wins over pending data. An empty
    // queue reads as a timeout, and the timeout value is not used.
    if (cancelled()) return ReadStatus::Cancelled;
    if (pending.empty()) return ReadStatus::TimedOut;
    chunk += pending.front();
    pending.pop_front();
    return ReadStatus::Data;
}

std::vector<std::string> AnswerFromMemory(const std::string& frame, std::uint32_t base,
                                          std::vector<std::uint8_t>& memory) {
    // Request: [@SS]+CCIIAAAAAAAALL[data]#KK\r
    std::size_t plus = frame.find('+');
    // Field byte i is the two hex digits starting at plus + 1 + 2i.
    auto byteAt = [&](std::size_t i) { return static_cast<unsigned>(std::stoul(frame.substr(plus + 1 + 2 * i, 2), nullptr, 16)); };
    unsigned command = byteAt(0), index = byteAt(1);
    std::uint32_t address = (byteAt(2) << 24) | (byteAt(3) << 16) | (byteAt(4) << 8) | byteAt(5);
    unsigned length = byteAt(6);
    // Length code: bits 6-7 the element size (1, 2, 4 bytes; 0 for a bit command, one byte).
    unsigned size = (length >> 6) ? 1u << ((length >> 6) - 1) : 1u;
    unsigned n = (length & 0x3F) ? (length & 0x3F) : 64;
    if (command == 0x2F) return {WithChecksum(fmt::format("-2F{:02X}", index))};
    std::string body = fmt::format("-2E{:02X}{:08X}{:02X}", index, address, length);
    // Memory is little-endian; elements travel most significant byte first.
    for (unsigned e = 0; e < n; ++e)
        for (unsigned b = size; b-- > 0;) body += fmt::format("{:02X}", memory.at(address - base + e * size + b));
    return {WithChecksum(body)};
}

}  // namespace quillon::test
