#pragma once
// Memory and bit access over the QRSP frame protocol. The frames, the reply parsing, the memory
// map, the byte order and the error texts live here; a derived class supplies the byte link.

#include <functional>
#include <string_view>

#include "device/KVDev.h"
#include "device/QrspCall.h"
#include "device/QrspLink.h"

namespace quillon {

class CKVDevQrsp : public CKVDev {
public:
    std::unique_ptr<std::uint8_t[]> ReadMem(std::uint32_t address, std::int32_t count, int valueType,
                                            bool showError, CPrompter* parent) override;
    std::unique_ptr<std::uint8_t[]> ReadMemProgress(const std::string& title, std::uint32_t address,
                                                    std::int32_t count, int valueType, bool showError,
                                                    CPrompter* parent) override;
    bool WriteMem(std::uint32_t address, const std::uint8_t* data, std::int32_t count, int valueType,
                  bool showError, CPrompter* parent) override;
    bool WriteMemProgress(const std::string& title, std::uint32_t address, const std::uint8_t* data,
                          std::int32_t count, int valueType, bool showError, CPrompter* parent) override;
    bool ReadBit(std::uint32_t address, std::uint8_t bit, int& value, bool showError, CPrompter* parent) override;
    bool WriteBit(std::uint32_t address, std::uint8_t bit, int value, bool showError, CPrompter* parent) override;

    // Every frame sent and every chunk received.
    void SetTrace(TraceSink sink) override { trace_ = std::move(sink); }

    // Longest wait for reply data, in ms (doubled for the page spaces at station 31).
    int replyTimeoutMs = 3000;

    // The exchange of a prepared call: sets call.ok when all of `count` went through, else
    // leaves call.error set.
    virtual void TransferRead(QRSP_CALL_X& call);
    virtual void TransferWrite(QRSP_CALL_X& call);

protected:
    virtual IQrspLink& Link() = 0;

private:
    static void ReadOperation(CDlgProgressParam* param);
    static void WriteOperation(CDlgProgressParam* param);

    std::unique_ptr<std::uint8_t[]> RunRead(const std::string* title, std::uint32_t address, std::int32_t count,
                                            int valueType, bool showError, CPrompter* parent);
    bool RunWrite(const std::string* title, std::uint32_t address, const std::uint8_t* data, std::int32_t count,
                  int valueType, bool showError, CPrompter* parent);
    void Run(const std::string* title, QRSP_CALL_X& call, CPrompter* parent);
    void Fail(int error, bool showError, CPrompter* parent);
    void Transfer(QRSP_CALL_X& call);

    TraceSink trace_;
};

// Checks a call and gets it ready for its first frame (memory map, alignment, buffer, stream).
// Returns the error code, 0 when the call may go ahead.
int PrepareQrspCall(QRSP_CALL_X& call, const std::uint8_t* info);

}  // namespace quillon
