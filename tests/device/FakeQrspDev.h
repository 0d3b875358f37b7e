#pragma once
// A QRSP connection over a scripted link: what the engine sends is recorded, and each request
// frame is answered by a function of the test (or by nothing, to let the read time out).

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "device/KVDevQrsp.h"

namespace quillon::test {

// "-2E00..." -> "-2E00...#CS\r": appends the checksum of the text and CR.
std::string WithChecksum(const std::string& body);

class CFakeQrspLink : public IQrspLink {
public:
    // Answers one request frame with the chunks the PLC would send (may be empty: silence).
    std::function<std::vector<std::string>(const std::string& frame)> answer;
    std::vector<std::string> sent;
    std::deque<std::string> pending;   // chunks still to be read
    int drains = 0, calls = 0;
    bool failSend = false;
    std::function<void()> onRead;      // runs before each read (e.g. to raise a stop request)

    void BeginCall() override { ++calls; }
    bool Drain() override {
        ++drains;
        pending.clear();
        return true;
    }
    bool Send(const std::string& frame) override;
    ReadStatus Read(std::string& chunk, int timeoutMs, const CancelCheck& cancelled) override;
};

class CFakeQrspDev : public CKVDevQrsp {
public:
    explicit CFakeQrspDev(int deviceType = 49) {
        connKind = KindTcp;
        info[242] = static_cast<std::uint8_t>(deviceType);
        info[204] = 0;
    }
    CFakeQrspLink link;

protected:
    IQrspLink& Link() override { return link; }
};

// Answers "+2E" reads from `memory` (indexed from `base`) the way a PLC does, elements most
// significant byte first; answers "+2F" writes with an empty acknowledgement.
std::vector<std::string> AnswerFromMemory(const std::string& frame, std::uint32_t base,
                                          std::vector<std::uint8_t>& memory);

}  // namespace quillon::test
