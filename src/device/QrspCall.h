#pragma once
// The call block of one QRSP memory operation and the state of its frame stream.

#include <cstdint>
#include <memory>
#include <string>

#include "device/QrspMemoryMap.h"
#include "support/DlgProgressParam.h"

namespace quillon {

class CKVDevQrsp;

// What a reply's data bytes are for.
enum class QrspStore { None, Ordinary, Page };

struct QrspStream {
    std::uint32_t done = 0;          // bytes requested (read) or sent (write)
    std::uint8_t nextIndex = 0;      // index of the next request frame
    std::uint8_t expectedIndex = 0;  // index the next accepted reply must carry
    std::uint8_t replyCommand = 0;   // first byte of the reply being parsed
    char replyStart = 0;             // start character of the reply being parsed, 0 between replies
    int digitCount = 0;              // hex digits of the current byte (0 or 1)
    int byteCount = 0;               // complete bytes of the reply so far (k)
    bool inReply = false;            // something of a reply has been seen since the last one ended
    bool inChecksum = false;         // '#' seen
    int checksumDigits = 0;
    std::uint8_t checksum = 0;
    std::uint8_t sum = 0;            // running checksum of the reply, digits taken as upper case
    std::uint8_t highNibble = 0;     // first digit of the byte being read
    std::uint8_t lastByte = 0;
    std::uint8_t errorByte = 0;      // the byte before '#'
    std::uint8_t replyIndex = 0;
    bool pageData = false;           // the page reply carries the page (its 4th byte is 0xC0)
    int pageStep = 0;                // frame of the current page group, 0..3

    // What the reply to the frame in flight must echo: its command, and for a read of an ordinary
    // space its address. A reply that echoes something else is a late one of an earlier call.
    std::uint8_t frameCommand = 0;
    bool frameHasAddress = false;
    std::uint32_t frameAddress = 0;
    bool staleReply = false;         // the reply being parsed is skipped up to its line end

    std::string sendText;            // station prefix, then each finished frame
    std::string frameText;           // the frame being built

    QrspStore store = QrspStore::None;
    std::uint8_t* bufferStart = nullptr;
    std::uint64_t stored = 0;        // bytes in the read buffer
    unsigned lastPercent = ~0u;      // progress last posted
};

class QRSP_CALL_X : public CDlgProgressParam {
public:
    std::uint8_t station = 31;
    int replyTimeout = 3000;         // ms
    CKVDevQrsp* device = nullptr;
    int deviceType = 0;
    int deviceSubType = 0;
    int error = 0;
    std::uint32_t address = 0;
    std::uint64_t count = 0;
    std::unique_ptr<std::uint8_t[]> readData;  // read: allocated by the call
    const std::uint8_t* writeData = nullptr;   // write: the caller's bytes
    QrspSpace space;
    int valueType = 0;
    int elementSize = 1;
    std::unique_ptr<QrspStream> stream;
    int setup = 1;                   // nonzero until the transport has prepared its link
    bool write = false;
};

}  // namespace quillon
