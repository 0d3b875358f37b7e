#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/MemoryMap.h"

namespace plcsim {

// Error sub-codes this PLC puts into '?' and '!' replies.
enum SubCode : std::uint8_t {
    kSubFrameSum = 0x32,   // no checksum field
    kSubChecksum = 0x33,   // checksum does not match
    kSubLength = 0x40,     // data length does not match the length byte
    kSubInternal = 0x56,   // the simulator failed while carrying out the command
    kSubFormat = 0x57,     // unknown command or malformed fields
    kSubAddress = 0x59,    // outside the memory map or past a space's end
    kSubPageWrite = 0x63,  // page write step out of sequence
    kSubPageRead = 0x64,   // page read step out of sequence
};

// A reply before it becomes text: start character and the bytes between it and '#'
// (command, index, fields; for error replies the sub-code comes last).
struct Reply {
    char start = '-';
    std::vector<std::uint8_t> bytes;
};

struct ReplyStyle {
    bool lower = false;        // lower-case hex digits
    bool badChecksum = false;  // checksum off by one
    int prefixStation = -1;    // >= 0: "@XX" before the start character
};

// "-2E00...#CS\r". The checksum covers every character from the prefix or start character to the
// last hex digit, counted in upper case, so lower-casing keeps it valid.
std::string RenderReply(const Reply& reply, const ReplyStyle& style = {});

// What the protocol needs from PLC memory. Ranges are checked against Map() before they are used.
class MemoryPort {
public:
    virtual ~MemoryPort() = default;
    virtual const MemoryMap& Map() const = 0;
    virtual void Load(std::uint32_t address, std::uint8_t* out, std::size_t count) = 0;
    virtual void Store(std::uint32_t address, const std::uint8_t* bytes, std::size_t count) = 0;
    virtual void StoreBit(std::uint32_t address, unsigned bit, bool value) = 0;
};

// The PLC's side of one connection: takes request lines (without CR/LF), keeps the connection's
// station and page-transfer state, and produces the reply.
class QrspResponder {
public:
    QrspResponder(int station, MemoryPort& memory) : station_(station), memory_(memory) {}

    // No value when the frame is addressed to another station.
    std::optional<Reply> Handle(std::string_view line);

private:
    enum class PageStep { Idle, Opened, ReadSelected, ReadArmed, WriteLoaded, WriteSelected };

    std::optional<Reply> Answer(std::string_view line);
    Reply Dispatch(const std::vector<std::uint8_t>& bytes);
    Reply ReadMemory(const std::vector<std::uint8_t>& bytes);
    Reply WriteMemory(const std::vector<std::uint8_t>& bytes);
    Reply PageFrame(const std::vector<std::uint8_t>& bytes);
    bool SelectPage(std::uint8_t p, std::uint8_t h);

    int station_;
    MemoryPort& memory_;
    int lastPrefix_ = -1;  // station named by the last "@XX" on this connection

    PageStep step_ = PageStep::Idle;
    std::uint32_t pageAddress_ = 0;
    std::array<std::uint8_t, 256> pageData_{};
};

}  // namespace plcsim
