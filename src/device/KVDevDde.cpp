/*
 * Carries out memory and bit transfers over DDE. Each public call takes callLock and fills a
 * _vudOZU_rwpar in Run, then runs ReadOperation directly or under the prompter's progress display.
 * PrepareDdeCall validates the call against the memory map in the information image. Transfer then
 * sends it as one bit item or a series of value items through Request, which repeats refused
 * transactions. Failures leave a code and text in the call block, which Fail turns into lastError
 * and lastErrorText.
 */
#include "device/KVDevDde.h"

#include <algorithm>
#include <fmt/format.h>
#include <new>

#include "device/DDEClient.h"
#include "device/DdeErrorText.h"
#include "device/DdeItems.h"
#include "device/QrspErrorText.h"
#include "device/ValueType.h"
#include "support/Prompter.h"

namespace quillon {

namespace {

// Stored when the worker fails with only a text of its own (Stop), and by Fail when it finds text
// but no code.
constexpr int kNoCodeWorker = 0x80A1;
// Fail uses these for a failed read or write that left neither a code nor a text.
constexpr int kNoCodeRead = 0x81A1;
constexpr int kNoCodeWrite = 0x82A1;

// The DDE server serves only the spaces addressed byte by byte.
bool IsServedSpace(std::uint32_t base) {
    static const std::uint32_t kServed[] = {0x00000000, 0x00000200, 0x000003E0, 0x000005F8, 0x00000600,
                                            0x00001800, 0x00007400, 0x00008010, 0x20000000, 0x21000000,
                                            0x21030000, 0x22000000, 0x23000000, 0x24000000, 0x30000000};
    if (base >= 0x01000000u && base <= 0x04000000u) return true;
    return std::find(std::begin(kServed), std::end(kServed), base) != std::end(kServed);
}

// Returns false so that a transfer step can end with return Stop(...).
bool Stop(_vudOZU_rwpar& call, std::string text) {
    call.errorText = std::move(text);
    call.error = kNoCodeWorker;
    return false;
}

}  // namespace

int PrepareDdeCall(_vudOZU_rwpar& call, const std::uint8_t* info) {
    // A write needs the caller's bytes; a read must arrive without a buffer, since one is
    // allocated below.
    if (call.write ? call.writeData == nullptr : call.readData != nullptr) return qrsp::ErrParam;
    if (call.station >= 32) return qrsp::ErrStation;
    if (call.count == 0) return qrsp::ErrZeroLength;
    if (!FindQrspSpace(call.deviceType, call.deviceSubType, info[241], call.address, call.space))
        return qrsp::ErrSpace;
    // Counts the bytes left in the space, in 64 bits. With base 0x200, size 0x100 and address
    // 0x2F0, 0x10 bytes are left, so a count of 0x20 fails.
    if (call.count > std::uint64_t{call.space.base} + call.space.size - call.address) return qrsp::ErrRange;
    call.type = FindDdeValueType(call.valueType);
    if (!call.type) return qrsp::ErrDataType;
    if (!IsServedSpace(call.space.base)) return qrsp::ErrSpace;
    // Values must fill whole elements (count 6 with a 2-byte type gives 3), and a bit call moves
    // exactly one byte.
    if (call.valueType != VtBit ? call.count % call.type->size != 0 : call.count != 1) return qrsp::ErrAlignment;
    call.topic = "var";
    if (!call.write) {
        // Allocates one byte more than requested. nothrow turns an allocation failure into
        // ErrNoMemory instead of an exception.
        call.readData.reset(new (std::nothrow) std::uint8_t[call.count + 1]);
        if (!call.readData) return qrsp::ErrNoMemory;
    }
    return 0;
}

CKVDevDde::CKVDevDde(std::string serviceName, IDdeBackend& backend)
    : service(std::move(serviceName)), backend_(backend) {
    connKind = KindDde;
}

CKVDevDde::~CKVDevDde() = default;

bool CKVDevDde::Open(std::string& errorText) {
    // The keeper is created once and reused by later Open calls; a failed connection drops it so
    // the next Open starts afresh.
    if (!keeper_) keeper_ = std::make_unique<CDDEClient>(service, "var", backend_);
    if (keeper_->Connect(errorText)) return true;
    keeper_.reset();
    return false;
}

void CKVDevDde::ReadOperation(CDlgProgressParam* param) {
    auto& call = static_cast<_vudOZU_rwpar&>(*param);
    call.error = PrepareDdeCall(call, call.device->infoPtr);
    if (call.error == 0) call.device->Transfer(call);
}

// Writes share the read path because PrepareDdeCall and Transfer branch on call.write.
void CKVDevDde::WriteOperation(CDlgProgressParam* param) { ReadOperation(param); }

void CKVDevDde::Transfer(_vudOZU_rwpar& call) {
    if (call.valueType == VtBit) {
        // A refused bit needs no conversation.
        const DdeValueType* var = FindDdeValueType(bitVarType);
        // The bit's variable type must be known and must not itself be the bit type, because its
        // size bounds the index.
        if (!var || var->code == VtBit) {
            Stop(call, "Chybný typ proměnné pro bitový přístup");
            return;
        }
        // With a variable of size 1, indices 0..7 pass and 8 is refused.
        if (bitIndex >= static_cast<unsigned>(var->size) * 8) {
            Stop(call, "Zadán index bitu mimo povolené meze");
            return;
        }
    }
    // Builds a fresh client per transfer from the call's service and topic; a failed connect ends
    // the call with the connect reason.
    CDDEClient client(call.service, call.topic, backend_);
    std::string reason;
    if (!client.Connect(reason)) {
        Stop(call, reason);
        return;
    }
    IDdeConversation& conversation = *client.Conversation();
    // ok is set only when every transaction was accepted; otherwise the text and code set by Stop
    // remain for Fail.
    if (call.valueType == VtBit ? TransferBit(call, conversation) : TransferValues(call, conversation)) call.ok = 1;
}

bool CKVDevDde::TransferBit(_vudOZU_rwpar& call, IDdeConversation& conversation) {
    const DdeValueType& var = *FindDdeValueType(bitVarType);
    const std::string item = call.write
                                 ? DdeWriteBitItem(var, bitIndex, call.station, call.address, call.writeData[0] != 0)
                                 : DdeReadBitItem(var, bitIndex, call.station, call.address);
    std::string reply;
    unsigned ddeError = 0;
    if (!Request(conversation, call, item, reply, ddeError)) return Stop(call, DdeErrorText(ddeError));
    // Only the reply text is checked. A write must be answered "OK", and a read "0" or "1", which
    // becomes byte 0 or 1.
    if (call.write) {
        if (reply != "OK") return Stop(call, DdeUnexpectedReplyText(reply));
    } else {
        if (reply != "0" && reply != "1") return Stop(call, DdeUnexpectedReplyText(reply));
        call.readData[0] = reply == "1" ? 1 : 0;
    }
    call.done = 1;
    return true;
}

bool CKVDevDde::TransferValues(_vudOZU_rwpar& call, IDdeConversation& conversation) {
    const DdeValueType& t = *call.type;
    const std::uint64_t n = call.count / t.size;
    if (n == 0) return Stop(call, "Požadavek 0 položek");
    const unsigned perTransaction = call.write ? DdeWritePerTransaction(t) : DdeReadPerTransaction(t);
    std::uint64_t elements = 0;
    while (elements < n) {
        if (elements > 0) {
            // Pending messages are let through between transactions. A write also first reads one
            // byte at the call's start address. If that read fails, its complete message is kept
            // via finalText.
            conversation.LetMessagesRun(0);
            if (call.write && !ReadOneByte(call.address)) {
                call.error = lastError;
                call.errorText = lastErrorText;
                call.finalText = true;
                return false;
            }
        }
        // Sends chunks of at most perTransaction elements. With 10 per transaction and n = 25, the
        // loop sends 10, 10 and 5, advancing address and buffer offset by elements * t.size.
        const auto m = static_cast<unsigned>(std::min<std::uint64_t>(perTransaction, n - elements));
        const auto address = static_cast<std::uint32_t>(call.address + elements * t.size);
        const std::size_t offset = elements * t.size;
        const std::string item = call.write ? DdeWriteItem(t, call.station, address, call.writeData + offset, m)
                                            : DdeReadItem(t, call.station, address, m);
        std::string reply;
        unsigned ddeError = 0;
        if (!Request(conversation, call, item, reply, ddeError)) return Stop(call, DdeErrorText(ddeError));
        // A read reply is parsed straight into the buffer at the chunk's offset.
        const bool accepted = call.write ? reply == "OK" : ParseDdeReadReply(t, reply, m, call.readData.get() + offset);
        if (!accepted) return Stop(call, DdeUnexpectedReplyText(reply));
        elements += m;
        call.done = elements * t.size;
        if (call.hwnd) call.lastPercent = PostProgress(call, call.done, call.count, call.lastPercent);
        // Cancellation is checked only between chunks, never after the last, and the consumed
        // abortRequest is cleared.
        if (elements < n && (call.cancel.load() != 0 || abortRequest.load() != 0)) {
            abortRequest = 0;
            return Stop(call, call.write ? "Zápis přerušen uživatelem" : "Čtení přerušeno uživatelem");
        }
    }
    return true;
}

bool CKVDevDde::Request(IDdeConversation& conversation, const _vudOZU_rwpar& call, const std::string& item,
                        std::string& reply, unsigned& error) {
    if (trace_) trace_(true, item);
    for (int attempt = 0;; ++attempt) {
        if (conversation.Request(item, call.timeoutMs, reply, error)) {
            if (trace_) trace_(false, reply + "\n");
            return true;
        }
        if (trace_) trace_(false, fmt::format("DDE 0x{:04X}: {}\n", error, DdeErrorText(error)));
        // Memory and bit items set absolute values: one that went through twice does no harm.
        if (error != kDmlErrNotProcessed || attempt == kMaxRetries) return false;
        ++retries;
        // Waiting longer each time lets the server's answers to the previous transaction in.
        conversation.LetMessagesRun(1 << std::min(attempt, 4));
        if (trace_) trace_(true, fmt::format("{}  [retry {}]", item, attempt + 1));
    }
}

bool CKVDevDde::ReadOneByte(std::uint32_t address) {
    _vudOZU_rwpar call;
    call.address = address;
    call.count = 1;
    call.valueType = VtByte;
    call.station = station;
    call.device = this;
    call.deviceType = infoPtr[242];
    call.deviceSubType = infoPtr[204];
    call.service = service;
    ReadOperation(&call);
    if (call.ok) return true;
    // Fail with no display fills lastError and lastErrorText, which TransferValues copies into the
    // write's call block.
    Fail(call, false, nullptr);
    return false;
}

void CKVDevDde::Run(const std::string* title, _vudOZU_rwpar& call, CPrompter* parent) {
    // Clearing abortRequest at the start means a request left from an earlier call cannot cancel
    // this one.
    abortRequest = 0;
    call.station = station;
    call.device = this;
    // Device type and subtype come from image bytes 242 and 204, so they reflect the last
    // RefreshInfo.
    call.deviceType = infoPtr[242];
    call.deviceSubType = infoPtr[204];
    call.service = service;
    ProgressOperation operation = call.write ? &WriteOperation : &ReadOperation;
    // The progress display needs both a title and a parent; otherwise the operation runs on the
    // calling thread.
    if (title && parent)
        parent->RunWithProgress(*title, call, operation);
    else
        operation(&call);
}

void CKVDevDde::Fail(const _vudOZU_rwpar& call, bool showError, CPrompter* parent) {
    // Picks the message in this order: a complete text from a nested read, then the worker's text
    // (code defaulting to kNoCodeWorker), then the code's QRSP message, then a generic read or
    // write code.
    if (call.finalText) {
        lastError = call.error;
        lastErrorText = call.errorText;
    } else if (!call.errorText.empty()) {
        lastError = call.error ? call.error : kNoCodeWorker;
        lastErrorText = fmt::format("Chyba DDEML :\n-> {}.", call.errorText);
    } else if (call.error) {
        lastError = call.error;
        lastErrorText = fmt::format("Chyba DDEML :\n-> {} (kód 0x{:04X}).", QrspErrorMessage(call.error), call.error);
    } else {
        lastError = call.write ? kNoCodeWrite : kNoCodeRead;
        lastErrorText = "Chyba DDEML :\n-> Blíže nespecifikovaná chyba.";
    }
    ShowError(showError, parent, lastErrorText);
}

std::unique_ptr<std::uint8_t[]> CKVDevDde::RunRead(const std::string* title, std::uint32_t address,
                                                   std::int32_t count, int valueType, bool showError,
                                                   CPrompter* parent) {
    std::lock_guard lock(callLock);
    _vudOZU_rwpar call;
    call.address = address;
    // Widened through int64, so a negative count becomes huge (-1 gives 2^64 - 1). The range check
    // then refuses it, unless the space lookup fails first.
    call.count = static_cast<std::uint64_t>(static_cast<std::int64_t>(count));
    call.valueType = valueType;
    Run(title, call, parent);
    if (call.ok) return std::move(call.readData);
    Fail(call, showError, parent);
    return nullptr;
}

bool CKVDevDde::RunWrite(const std::string* title, std::uint32_t address, const std::uint8_t* data,
                         std::int32_t count, int valueType, bool showError, CPrompter* parent) {
    std::lock_guard lock(callLock);
    _vudOZU_rwpar call;
    call.write = true;
    call.address = address;
    call.count = static_cast<std::uint64_t>(static_cast<std::int64_t>(count));
    call.valueType = valueType;
    call.writeData = data;
    Run(title, call, parent);
    if (call.ok) return true;
    Fail(call, showError, parent);
    return false;
}

std::unique_ptr<std::uint8_t[]> CKVDevDde::ReadMem(std::uint32_t address, std::int32_t count, int valueType,
                                                   bool showError, CPrompter* parent) {
    return RunRead(nullptr, address, count, valueType, showError, parent);
}

std::unique_ptr<std::uint8_t[]> CKVDevDde::ReadMemProgress(const std::string& title, std::uint32_t address,
                                                           std::int32_t count, int valueType, bool showError,
                                                           CPrompter* parent) {
    return RunRead(&title, address, count, valueType, showError, parent);
}

bool CKVDevDde::WriteMem(std::uint32_t address, const std::uint8_t* data, std::int32_t count, int valueType,
                         bool showError, CPrompter* parent) {
    return RunWrite(nullptr, address, data, count, valueType, showError, parent);
}

bool CKVDevDde::WriteMemProgress(const std::string& title, std::uint32_t address, const std::uint8_t* data,
                                 std::int32_t count, int valueType, bool showError, CPrompter* parent) {
    return RunWrite(&title, address, data, count, valueType, showError, parent);
}

bool CKVDevDde::ReadBit(std::uint32_t address, std::uint8_t bit, int& value, bool showError, CPrompter* parent) {
    std::lock_guard lock(callLock);
    // bitIndex is set under callLock before the nested ReadMem, which re-takes the recursive lock,
    // so another thread's bit call cannot change it in between.
    bitIndex = bit;
    auto byte = ReadMem(address, 1, VtBit, showError, parent);
    if (!byte) return false;
    value = byte[0] != 0 ? 1 : 0;
    return true;
}

bool CKVDevDde::WriteBit(std::uint32_t address, std::uint8_t bit, int value, bool showError, CPrompter* parent) {
    std::lock_guard lock(callLock);
    bitIndex = bit;
    // The value travels as a one-byte 0 or 1, which TransferBit turns into the write item.
    const std::uint8_t byte = value ? 1 : 0;
    return WriteMem(address, &byte, 1, VtBit, showError, parent);
}

}  // namespace quillon
