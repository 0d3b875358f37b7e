/*
 * Carries out memory and bit transfers as QRSP text frames over the link returned by Link(). Each
 * public call takes callLock and fills a QRSP_CALL_X in Run. ReadOperation or WriteOperation
 * validate it with PrepareQrspCall against the image's memory map, then drive Transfer. Transfer
 * sends a frame whenever the previous one has been fully answered and feeds each reply to
 * ParseQrspReply until count bytes are done. Reads are turned from the PLC's byte order into the
 * PC's before they are returned.
 */
#include "device/KVDevQrsp.h"

#include <algorithm>
#include <new>

#include "device/QrspErrorText.h"
#include "device/QrspFrameBuilder.h"
#include "device/QrspReplyParser.h"
#include "device/ValueType.h"
#include "support/Prompter.h"

namespace quillon {

namespace {

int ElementSize(int valueType) {
    switch (valueType) {
        // Only ordinary spaces use this, to demand whole elements and to swap bytes after a read.
        case VtWord: case VtInt: return 2;
        case VtLongword: case VtLongint: case VtFloat: return 4;
        default: return 1;
    }
}

int NormalisedType(int valueType) {
    switch (valueType) {
        case VtInt: return VtWord;
        case VtLongint: case VtFloat: return VtLongword;
        default: return valueType;
    }
}

// The PLC keeps multi-byte elements most significant byte first.
void ToPcOrder(std::uint8_t* data, std::uint64_t count, int elementSize) {
    if (elementSize < 2) return;
    // Reverses each element in place, so word bytes 12 34 become 34 12; a trailing partial element
    // is left as is.
    for (std::uint64_t i = 0; i + elementSize <= count; i += elementSize) std::reverse(data + i, data + i + elementSize);
}

}  // namespace

int PrepareQrspCall(QRSP_CALL_X& call, const std::uint8_t* info) {
    // A write needs the caller's bytes; a read must come without a buffer, which is allocated
    // below.
    if (call.write ? call.writeData == nullptr : call.readData != nullptr) return qrsp::ErrParam;
    if (call.station > 31) return qrsp::ErrStation;
    if (call.count == 0) return qrsp::ErrZeroLength;
    if (!FindQrspSpace(call.deviceType, call.deviceSubType, info[241], call.address, call.space))
        return qrsp::ErrSpace;
    // Checked in 64 bits against the space as found, before the write remapping below.
    if (call.count > std::uint64_t{call.space.base} + call.space.size - call.address) return qrsp::ErrRange;

    // Writes into the program spaces go through their page-wise twins at 0x91..0x94.
    if (call.write && call.space.base >= 0x01000000u && call.space.base <= 0x04000000u) {
        // For example, 0x02000000 becomes 0x92000000; base and address move together so offsets
        // within the space are unchanged.
        call.space.base |= 0x90000000u;
        call.address |= 0x90000000u;
    }
    if (call.space.IsPage()) {
        // Page spaces move whole 256-byte pages. Address 0x100 with count 512 passes; address
        // 0x180 or count 300 does not.
        if (call.count % 256 != 0 || (call.address & 0xFF) != 0) return qrsp::ErrAlignment;
        // Run copies replyTimeoutMs into each new call, so this doubling never accumulates.
        if (call.station == 31) call.replyTimeout *= 2;
    } else if (call.space.IsOrdinary()) {
        call.elementSize = ElementSize(call.valueType);
        // For example, a word read of 5 bytes is refused.
        if (call.count % call.elementSize != 0) return qrsp::ErrAlignment;
    }

    call.stream.reset(new (std::nothrow) QrspStream);
    if (!call.stream) return qrsp::ErrNoMemory;
    QrspStream& s = *call.stream;
    if (!call.write) {
        call.readData.reset(new (std::nothrow) std::uint8_t[call.count]);
        if (!call.readData) return qrsp::ErrNoMemory;
        s.bufferStart = call.readData.get();
        s.store = call.space.IsPage() ? QrspStore::Page : QrspStore::Ordinary;
    }
    // Every frame text starts from '@' followed by the station, written by AppendHexByte.
    s.sendText.assign(1, '@');
    AppendHexByte(s.sendText, call.station);
    return 0;
}

void CKVDevQrsp::ReadOperation(CDlgProgressParam* param) {
    auto& call = static_cast<QRSP_CALL_X&>(*param);
    call.error = PrepareQrspCall(call, call.device->infoPtr);
    if (call.error) return;
    call.device->TransferRead(call);
    // Bytes are swapped only after a complete read; a failure without its own code is reported as
    // incomplete.
    if (call.ok)
        ToPcOrder(call.readData.get(), call.count, call.elementSize);
    else if (call.error == 0)
        call.error = qrsp::ErrReadIncomplete;
}

void CKVDevQrsp::WriteOperation(CDlgProgressParam* param) {
    auto& call = static_cast<QRSP_CALL_X&>(*param);
    call.error = PrepareQrspCall(call, call.device->infoPtr);
    if (call.error) return;
    call.device->TransferWrite(call);
    if (!call.ok && call.error == 0) call.error = qrsp::ErrWriteIncomplete;
}

void CKVDevQrsp::Run(const std::string* title, QRSP_CALL_X& call, CPrompter* parent) {
    abortRequest = 0;
    call.station = station;
    call.replyTimeout = replyTimeoutMs;
    call.device = this;
    call.deviceType = infoPtr[242];
    call.deviceSubType = infoPtr[204];
    ProgressOperation operation = call.write ? &WriteOperation : &ReadOperation;
    // The progress display needs both a title and a parent; otherwise the operation runs on the
    // calling thread.
    if (title && parent)
        parent->RunWithProgress(*title, call, operation);
    else
        operation(&call);
}

void CKVDevQrsp::Fail(int error, bool showError, CPrompter* parent) {
    lastError = error;
    lastErrorText = QrspErrorText(error);
    ShowError(showError, parent, lastErrorText);
}

std::unique_ptr<std::uint8_t[]> CKVDevQrsp::RunRead(const std::string* title, std::uint32_t address,
                                                    std::int32_t count, int valueType, bool showError,
                                                    CPrompter* parent) {
    std::lock_guard lock(callLock);
    QRSP_CALL_X call;
    call.address = address;
    // Widened through int64, so a negative count becomes huge (-1 gives 2^64 - 1) and fails the
    // range check, unless the address lies outside the map.
    call.count = static_cast<std::uint64_t>(static_cast<std::int64_t>(count));
    call.valueType = valueType;
    Run(title, call, parent);
    if (call.ok) return std::move(call.readData);
    Fail(call.error, showError, parent);
    return nullptr;  // a partly filled buffer goes with the call
}

bool CKVDevQrsp::RunWrite(const std::string* title, std::uint32_t address, const std::uint8_t* data,
                          std::int32_t count, int valueType, bool showError, CPrompter* parent) {
    std::lock_guard lock(callLock);
    QRSP_CALL_X call;
    call.write = true;
    call.address = address;
    call.count = static_cast<std::uint64_t>(static_cast<std::int64_t>(count));
    call.valueType = valueType;
    call.writeData = data;
    Run(title, call, parent);
    if (call.ok) return true;
    Fail(call.error, showError, parent);
    return false;
}

std::unique_ptr<std::uint8_t[]> CKVDevQrsp::ReadMem(std::uint32_t address, std::int32_t count, int valueType,
                                                    bool showError, CPrompter* parent) {
    return RunRead(nullptr, address, count, valueType, showError, parent);
}

std::unique_ptr<std::uint8_t[]> CKVDevQrsp::ReadMemProgress(const std::string& title, std::uint32_t address,
                                                            std::int32_t count, int valueType, bool showError,
                                                            CPrompter* parent) {
    return RunRead(&title, address, count, valueType, showError, parent);
}

bool CKVDevQrsp::WriteMem(std::uint32_t address, const std::uint8_t* data, std::int32_t count, int valueType,
                          bool showError, CPrompter* parent) {
    return RunWrite(nullptr, address, data, count, valueType, showError, parent);
}

bool CKVDevQrsp::WriteMemProgress(const std::string& title, std::uint32_t address, const std::uint8_t* data,
                                  std::int32_t count, int valueType, bool showError, CPrompter* parent) {
    return RunWrite(&title, address, data, count, valueType, showError, parent);
}

bool CKVDevQrsp::ReadBit(std::uint32_t address, std::uint8_t bit, int& value, bool showError,
                         CPrompter* parent) {
    std::lock_guard lock(callLock);
    // The bit index is checked before any transfer and gets its own error code and text.
    if (bit > 7) {
        lastError = qrsp::ErrBitIndex;
        lastErrorText = QrspBitIndexText(false, bit);
        ShowError(showError, parent, lastErrorText);
        return false;
    }
    auto byte = ReadMem(address, 1, VtByte, showError, parent);
    if (!byte) return false;
    // For example, byte 0x24 with bit 2 gives (0x24 >> 2) & 1 = 1.
    value = (byte[0] >> bit) & 1;
    return true;
}

bool CKVDevQrsp::WriteBit(std::uint32_t address, std::uint8_t bit, int value, bool showError,
                          CPrompter* parent) {
    std::lock_guard lock(callLock);
    if (bit > 7) {
        lastError = qrsp::ErrBitIndex;
        lastErrorText = QrspBitIndexText(true, bit);
        ShowError(showError, parent, lastErrorText);
        return false;
    }
    // Builds one command byte: the bit number, plus 8 to set it. Bit 3 set gives 11 and bit 3
    // cleared gives 3; VtBit marks the write as a bit command.
    const std::uint8_t command = static_cast<std::uint8_t>(bit + (value ? 8 : 0));
    return WriteMem(address, &command, 1, VtBit, showError, parent);
}

void CKVDevQrsp::TransferRead(QRSP_CALL_X& call) { Transfer(call); }
void CKVDevQrsp::TransferWrite(QRSP_CALL_X& call) { Transfer(call); }

void CKVDevQrsp::Transfer(QRSP_CALL_X& call) {
    IQrspLink& link = Link();
    QrspStream& s = *call.stream;
    // The first pass normalises the value type and starts the link's call; clearing setup stops a
    // later pass from repeating it.
    if (call.setup) {
        call.valueType = NormalisedType(call.valueType);
        link.BeginCall();
        call.setup = 0;
    }
    // Cancellation comes from the progress display, abortRequest or the task's stopRequest. It is
    // checked before each new frame and by the link while it waits.
    const IQrspLink::CancelCheck cancelled = [&] {
        return call.cancel.load() != 0 || abortRequest.load() != 0 || (stopRequest && stopRequest->load() != 0);
    };
    auto stop = [&](int error) {
        // Only a cancellation consumes abortRequest; other errors leave it set.
        if (error == qrsp::ErrCancelled) abortRequest = 0;
        call.error = error;
    };
    if (!link.Drain()) return stop(qrsp::ErrLink);

    std::string raw;
    for (;;) {
        // A new frame goes out only once expectedIndex has caught up with nextIndex, that is,
        // every frame sent has been answered; the loop ends there once done reaches count.
        if (s.expectedIndex == s.nextIndex) {
            if (s.done >= call.count) break;
            if (cancelled()) return stop(qrsp::ErrCancelled);
            if (!BuildQrspFrame(call)) return stop(call.error ? call.error : qrsp::ErrNoFrame);
            if (trace_) trace_(true, s.sendText);
            if (!link.Send(s.sendText)) return stop(qrsp::ErrLink);
            s.sendText.clear();
            ++s.nextIndex;
        }
        raw.clear();
        // Each read waits up to replyTimeout; every outcome but Data ends the call with its own
        // error.
        switch (link.Read(raw, call.replyTimeout, cancelled)) {
            case IQrspLink::ReadStatus::Data: break;
            case IQrspLink::ReadStatus::Cancelled: return stop(qrsp::ErrCancelled);
            case IQrspLink::ReadStatus::TimedOut: return stop(qrsp::ErrTimeout);
            case IQrspLink::ReadStatus::Failed: return stop(qrsp::ErrLink);
        }
        if (trace_) trace_(false, raw);
        // More waits for another piece of the same reply. Final closes the frame and, for writes
        // with a window, posts progress from done.
        switch (ParseQrspReply(call, FilterQrspReply(raw))) {
            case QrspParse::More: break;
            case QrspParse::Failed: return stop(call.error ? call.error : qrsp::ErrUnspecified);
            case QrspParse::Final:
                link.FrameDone();
                if (call.write && call.hwnd) s.lastPercent = PostProgress(call, s.done, call.count, s.lastPercent);
                break;
        }
    }
    // A write succeeds when there is no error; a read also needs stored to equal count.
    if (call.error == 0 && (call.write || s.stored == call.count)) call.ok = 1;
}

}  // namespace quillon
