#pragma once
// The connection to the PLC: memory and bit access by address. A plain CKVDev is the virtual
// connection that exists before anything has been opened; it refuses every action.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace quillon {

class CPrompter;

class CKVDev {
public:
    enum : int { KindUsb = 0, KindDde = 1, KindTcp = 2, KindVirtual = 3 };

    CKVDev();
    CKVDev(const CKVDev&) = delete;
    CKVDev& operator=(const CKVDev&) = delete;
    virtual ~CKVDev() = default;

    // `parent` may be null: nothing can be shown then, and showError acts as false.
    virtual bool IsOpen();
    // A new buffer of `count` bytes in the PC's order, or null on failure.
    virtual std::unique_ptr<std::uint8_t[]> ReadMem(std::uint32_t address, std::int32_t count, int valueType,
                                                    bool showError, CPrompter* parent);
    virtual std::unique_ptr<std::uint8_t[]> ReadMemProgress(const std::string& title, std::uint32_t address,
                                                            std::int32_t count, int valueType, bool showError,
                                                            CPrompter* parent);
    virtual bool WriteMem(std::uint32_t address, const std::uint8_t* data, std::int32_t count, int valueType,
                          bool showError, CPrompter* parent);
    virtual bool WriteMemProgress(const std::string& title, std::uint32_t address, const std::uint8_t* data,
                                  std::int32_t count, int valueType, bool showError, CPrompter* parent);
    virtual bool ReadBit(std::uint32_t address, std::uint8_t bit, int& value, bool showError, CPrompter* parent);
    virtual bool WriteBit(std::uint32_t address, std::uint8_t bit, int value, bool showError, CPrompter* parent);

    // Sees what goes to the PLC (sent = true) and what comes back, in plain text, for --trace.
    // Connections that have nothing to show ignore it.
    using TraceSink = std::function<void(bool sent, std::string_view text)>;
    virtual void SetTrace(TraceSink) {}

    // Bytes 252-253 of the information image, big-endian; call after the image was (re)read.
    void UpdateDeviceNumber();
    // Reads the upper 64 bytes of the PLC's system information (0x200000C0..0x200000FF, type
    // "byte") into info[192..255], as every task does before it uses the memory map.
    bool RefreshInfo(bool showError, CPrompter* parent);

    int connKind = KindVirtual;
    std::uint8_t station = 31;
    std::array<std::uint8_t, 256> info;
    std::uint8_t* infoPtr = nullptr;  // the image the QRSP layer consults
    int deviceNumber = -1;
    int lastError = 0;
    std::string lastErrorText;       // complete, ready to show
    std::atomic<int> abortRequest{0};
    // A stop request of the task, when set: it ends a call's wait as abortRequest does (and stays).
    const std::atomic<int>* stopRequest = nullptr;

    // Held for the whole of every memory and bit call, whichever thread makes it. The keep-alive
    // tick runs only when it can take it at once, so a tick never interleaves with a transfer
    // (nor with the silence before a transfer's first frame), and a call made during a tick
    // waits for it. Recursive: a bit call is made of memory calls.
    std::recursive_mutex callLock;

protected:
    // Shows `text` as an error message when asked to and when there is someone to show it to.
    static void ShowError(bool showError, CPrompter* parent, const std::string& text);

private:
    bool Refuse(bool showError, CPrompter* parent);
};

}  // namespace quillon
