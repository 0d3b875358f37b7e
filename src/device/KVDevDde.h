#pragma once
// Memory and bit access through a DDE server that relays to the PLC (service "vudozu" by
// default, topic "var"): every transfer is a series of request transactions whose item names
// are text commands, answered with the values as text.

#include <memory>

#include "device/DdeConversation.h"
#include "device/KVDev.h"
#include "device/QrspMemoryMap.h"
#include "support/DlgProgressParam.h"

namespace quillon {

class CDDEClient;
class CKVDevDde;
struct DdeValueType;

// The call block of one DDE memory operation.
class _vudOZU_rwpar : public CDlgProgressParam {
public:
    CKVDevDde* device = nullptr;
    std::unique_ptr<std::uint8_t[]> readData;  // read: allocated by the call
    const std::uint8_t* writeData = nullptr;   // write: the caller's bytes
    std::uint64_t count = 0;
    std::uint32_t address = 0;
    int valueType = 0;
    unsigned station = 31;
    int deviceType = 0;
    int deviceSubType = 0;
    int error = 0;
    QrspSpace space;
    const DdeValueType* type = nullptr;
    std::uint64_t done = 0;       // bytes moved
    unsigned lastPercent = ~0u;
    int timeoutMs = 3000;
    std::string service;
    std::string topic = "??";
    std::string errorText;        // the worker's own account of the failure
    bool finalText = false;       // errorText is already complete (a failed read inside a write)
    bool write = false;
};

class CKVDevDde : public CKVDev {
public:
    explicit CKVDevDde(std::string service, IDdeBackend& backend = SystemDdeBackend());
    ~CKVDevDde() override;

    // Opens the conversation of the calling thread and keeps it for as long as this connection
    // lives, so that the calls made on this thread share it. False with the reason.
    bool Open(std::string& errorText);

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
    // Every item asked for, every reply and every repeated transaction.
    void SetTrace(TraceSink sink) override { trace_ = std::move(sink); }

    // A transaction refused with DMLERR_NOTPROCESSED is repeated up to this many times. wine's
    // DDEML refuses a request that follows another closely now and then; the messages that let
    // the next one through arrive within a few milliseconds.
    static constexpr int kMaxRetries = 8;

    const std::string service;
    std::atomic<unsigned> retries{0};  // transactions repeated, since the connection was made
    int reserved = 0;
    unsigned bitIndex = 0xFFFF;  // bit of the next bit operation
    int bitVarType = 1;          // value type of the variable that holds a bit ("byte")

private:
    static void ReadOperation(CDlgProgressParam* param);
    static void WriteOperation(CDlgProgressParam* param);
    void Transfer(_vudOZU_rwpar& call);
    bool TransferBit(_vudOZU_rwpar& call, IDdeConversation& conversation);
    bool TransferValues(_vudOZU_rwpar& call, IDdeConversation& conversation);
    // One request transaction, repeated while the system refuses it as not processed.
    bool Request(IDdeConversation& conversation, const _vudOZU_rwpar& call, const std::string& item,
                 std::string& reply, unsigned& error);

    std::unique_ptr<std::uint8_t[]> RunRead(const std::string* title, std::uint32_t address, std::int32_t count,
                                            int valueType, bool showError, CPrompter* parent);
    bool RunWrite(const std::string* title, std::uint32_t address, const std::uint8_t* data, std::int32_t count,
                  int valueType, bool showError, CPrompter* parent);
    void Run(const std::string* title, _vudOZU_rwpar& call, CPrompter* parent);
    void Fail(const _vudOZU_rwpar& call, bool showError, CPrompter* parent);
    // The one-byte read between write transactions: on the worker's thread, no display.
    bool ReadOneByte(std::uint32_t address);

    IDdeBackend& backend_;
    std::unique_ptr<CDDEClient> keeper_;
    TraceSink trace_;
};

// Checks a call and gets it ready: buffer, station, length, memory map, value type, alignment.
// Returns the error code (the QRSP table's), 0 when the call may go ahead.
int PrepareDdeCall(_vudOZU_rwpar& call, const std::uint8_t* info);

}  // namespace quillon
