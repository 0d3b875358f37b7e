/*
 * Holds the state every connection shares and gives the virtual connection its behaviour. The
 * constructor and RefreshInfo manage the 256-byte information image. Every transfer method refuses
 * through Refuse, which shows the refusal text when asked to and returns false. RefreshInfo
 * reaches the PLC through whichever ReadMem a derived connection overrides.
 */
#include "device/KVDev.h"

#include <algorithm>

#include "device/ValueType.h"
#include "support/Prompter.h"

namespace quillon {

namespace {
const char* const kVirtualRefusal = "Akci nelze provést s virtuálním spojením.";
}

CKVDev::CKVDev() {
    // Until RefreshInfo succeeds, every byte reads 0xFF, so deviceNumber would come out as 65535.
    info.fill(0xFF);
    infoPtr = info.data();
}

// Example: info[252] = 0x01 and info[253] = 0x2C give 1 * 256 + 44 = 300.
void CKVDev::UpdateDeviceNumber() { deviceNumber = info[252] * 256 + info[253]; }

bool CKVDev::RefreshInfo(bool showError, CPrompter* parent) {
    // Points infoPtr back at this object's own image before reading into it.
    infoPtr = info.data();
    auto upper = ReadMem(0x200000C0, 64, VtByte, showError, parent);
    if (!upper) return false;
    // Only bytes 192..255 are replaced; the lower 192 keep their earlier contents.
    std::copy(upper.get(), upper.get() + 64, info.begin() + 192);
    UpdateDeviceNumber();
    return true;
}

void CKVDev::ShowError(bool showError, CPrompter* parent, const std::string& text) {
    if (showError && parent) parent->Error(text);
}

bool CKVDev::Refuse(bool showError, CPrompter* parent) {
    ShowError(showError, parent, kVirtualRefusal);
    return false;
}

bool CKVDev::IsOpen() { return false; }

std::unique_ptr<std::uint8_t[]> CKVDev::ReadMem(std::uint32_t, std::int32_t, int, bool showError,
                                                CPrompter* parent) {
    Refuse(showError, parent);
    return nullptr;
}

std::unique_ptr<std::uint8_t[]> CKVDev::ReadMemProgress(const std::string&, std::uint32_t, std::int32_t, int,
                                                        bool showError, CPrompter* parent) {
    Refuse(showError, parent);
    return nullptr;
}

bool CKVDev::WriteMem(std::uint32_t, const std::uint8_t*, std::int32_t, int, bool showError, CPrompter* parent) {
    return Refuse(showError, parent);
}

bool CKVDev::WriteMemProgress(const std::string&, std::uint32_t, const std::uint8_t*, std::int32_t, int,
                              bool showError, CPrompter* parent) {
    return Refuse(showError, parent);
}

bool CKVDev::ReadBit(std::uint32_t, std::uint8_t, int&, bool showError, CPrompter* parent) {
    return Refuse(showError, parent);
}

bool CKVDev::WriteBit(std::uint32_t, std::uint8_t, int, bool showError, CPrompter* parent) {
    return Refuse(showError, parent);
}

}  // namespace quillon
